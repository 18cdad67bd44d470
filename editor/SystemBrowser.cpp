#include "editor/SystemBrowser.h"

// The text goes to the system's handler as it is: a juce::URL made from it
// would be parsed and written anew, which drops a query parameter without a
// value ("?a&b=1" becomes "?b=1") and encodes the fragment again.
void handToSystemBrowser (const juce::String& address)
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE hands the address to /bin/sh inside double quotes, where these
    // characters would run commands; escaped they mean the same to a browser.
    // A stream: appending to a String copies all of it each time, and a page's
    // address may be megabytes long.
    juce::MemoryOutputStream safe;

    for (auto c : address)
    {
        if (c == '"' || c == '$' || c == '`' || c == '\\' || c < 0x20)
            safe << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        else
            safe << juce::String::charToString (c);
    }

    juce::Process::openDocument (safe.toUTF8(), {});
   #else
    // Windows hands the text to the shell's own handler, with no command line
    // in between (not verifiable on the Linux build machines).
    juce::Process::openDocument (address, {});
   #endif
}
