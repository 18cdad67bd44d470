#include "editor/SystemBrowser.h"

#include "editor/WebAddress.h"

// The text goes to the system's handler as it is: a juce::URL made from it
// would be parsed and written anew, which drops a query parameter without a
// value ("?a&b=1" becomes "?b=1") and encodes the fragment again.
void handToSystemBrowser (const juce::String& address)
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE hands the address to /bin/sh inside double quotes, where these
    // characters would run commands; escaped they mean the same to a browser.
    const auto readByShell = [] (juce::uint8 c) { return c == '"' || c == '$' || c == '`' || c == '\\' || c < 0x20; };
    juce::Process::openDocument (percentEscaped (address, readByShell), {});
   #else
    // Windows hands the text to the shell's own handler, with no command line
    // in between (not verifiable on the Linux build machines).
    juce::Process::openDocument (address, {});
   #endif
}
