#include "editor/SystemBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/wait.h>
 #include <unistd.h>

 #include <cerrno>
 #include <string>

namespace
{
// Where a shell would find the program on the PATH, in absolute folders only:
// an empty or relative entry would be the working folder, where anybody's file
// of that name may lie.
juce::File findOnPath (const juce::String& name)
{
    const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});

    for (const auto& folder : folders)
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto file = juce::File (folder).getChildFile (name);

        if (file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
            return file;
    }

    return {};
}

// The program runs in a grandchild, in a session of its own, and the child
// ends at once: reaped here, it leaves no zombie behind, and the grandchild,
// which may run as long as the browser does, is no child of this process.
// Between fork and exec only async-signal-safe calls: exit() would run this
// process's exit handlers in its copy.
bool startDetached (const juce::File& program, const juce::String& argument)
{
    const auto path = program.getFullPathName().toStdString();
    const auto text = argument.toStdString();
    const char* const argv[] { "xdg-open", text.c_str(), nullptr };

    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        setsid();

        if (fork() == 0)
            execv (path.c_str(), const_cast<char* const*> (argv));

        _exit (0);
    }

    while (waitpid (child, nullptr, 0) < 0 && errno == EINTR) {}

    return true;
}
} // namespace
#endif

bool handToSystemBrowser (const juce::String& address)
{
    if (address.getNumBytesAsUTF8() > (size_t) maximumHandedOffAddressBytes)
        return false;

   #if JUCE_LINUX || JUCE_BSD
    const auto program = findOnPath ("xdg-open");
    return program != juce::File() && startDetached (program, address);
   #else
    // Windows hands the text to the shell's own handler, with no command line
    // in between (not verifiable on the Linux build machines).
    return juce::Process::openDocument (address, {});
   #endif
}
