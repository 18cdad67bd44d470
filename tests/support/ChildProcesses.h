// The processes this one started that still exist, read from /proc: running,
// or ended but never waited for (zombies, state "Z").
#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

struct ChildProcess
{
    juce::String pidAndName;
    juce::String state;
};

inline juce::Array<ChildProcess> childProcesses()
{
    juce::Array<ChildProcess> children;
    const auto self = juce::String ((int) getpid());

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");

        if (fields.size() > 1 && fields[1] == self)
            children.add ({ stat.upToLastOccurrenceOf (")", true, false), fields[0] });
    }

    return children;
}

inline juce::StringArray zombieChildren()
{
    juce::StringArray zombies;

    for (const auto& child : childProcesses())
        if (child.state == "Z")
            zombies.add (child.pidAndName);

    return zombies;
}
