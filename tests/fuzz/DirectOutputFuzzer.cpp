// "direct-output.txt" is shared by every instance and may hold anything. A
// new processor reopens the port it names, only that port (the last one of
// that name), or "auto"'s suggestion, and otherwise opens nothing and leaves
// the file as it was.
//
// Input: one byte choosing the ports the system lists, then the file's bytes.
#include "FuzzSupport.h"
#include "port/PortSuggestion.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/FakeMidiOutputSystem.h"

namespace
{
int lastIndexOf (const juce::StringArray& names, const juce::String& name)
{
    for (int i = names.size(); --i >= 0;)
        if (names[i] == name)
            return i;
    return -1;
}

juce::StringArray portsFor (int choice, const juce::String& remembered)
{
    juce::StringArray names { "Midi Through Port-0", "Digital Piano MIDI 1", "USB MIDI Interface",
                              "Digital Piano MIDI 1", juce::CharPointer_UTF8 ("Kl\xc3\xa4vier Port") };
    switch (choice % 4)
    {
        case 0:  return names;
        case 1:  names.add (remembered); return names;
        case 2:  names.insert (0, remembered); names.add (remembered); return names;
        default: return {};
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto file = DirectPort::directOutputFile();
    Fuzz::require (file.replaceWithData (data + 1, size - 1), "the file can be written");

    // Bytes that are not strict UTF-8 name no port, as the processor reads the file.
    const bool wellFormed = Fuzz::isStrictUtf8 (data + 1, size - 1);
    const auto before = wellFormed ? file.loadFileAsString() : juce::String();
    const auto remembered = before.trim();
    // No bytes leave no file (JUCE deletes the file rather than write nothing), which reads as none.
    const auto fileIsAsItWas = [&]
    {
        juce::MemoryBlock now;
        file.loadFileAsData (now);
        return now.getSize() == size - 1 && (size == 1 || std::memcmp (now.getData(), data + 1, size - 1) == 0);
    };
    // The system's port names are well-formed text on one line. (The file is
    // written with JUCE's default line ends, so a name with a line break would
    // not read back the same.)
    const bool couldBeAPortName = wellFormed && ! remembered.containsAnyOf ("\r\n");
    const auto names = portsFor (data[0], couldBeAPortName ? remembered : juce::String ("Other Port"));
    FakeMidiOutputs ports (names, 16);

    if ((data[0] & 4) != 0)
        ports.refuseToOpen (FakeMidiOutputs::identifierOf (lastIndexOf (names, remembered)));

    juce::String expected;
    if (remembered.equalsIgnoreCase ("auto"))
    {
        for (const auto& name : names)
            if (isSuggestedPort ({ name, {} }) && expected.isEmpty())
                expected = name;
    }
    else if (remembered.isNotEmpty() && names.contains (remembered))
    {
        expected = remembered;
    }

    const int expectedIndex = lastIndexOf (names, expected);
    if (expected.isNotEmpty() && (data[0] & 4) != 0 && expectedIndex == lastIndexOf (names, remembered))
        expected = {};

    const auto detail = "file: " + Fuzz::wellFormedText (data + 1, size - 1).quoted() + "\nports: " + names.joinIntoString (" | ").quoted()
                      + "\nexpected: " + expected.quoted();

    BrelvonProcessor processor (ports.createSystem());

    if (expected.isEmpty())
    {
        Fuzz::require (ports.opened().empty(), "nothing opens for a name that is not a usable port", detail);
        Fuzz::require (fileIsAsItWas(), "the file stays as it was when nothing opens", detail);
    }
    else
    {
        Fuzz::require (ports.opened().size() == 1, "exactly one port opens", detail);
        const auto& port = *ports.lastOpened();
        Fuzz::require (port.name == expected && port.started && ! port.closed, "the named port opens and runs", detail);
        Fuzz::require (port.identifier == FakeMidiOutputs::identifierOf (expectedIndex),
                       "of ports sharing a name, the last listed opens", detail);
        Fuzz::require (file.loadFileAsString() == expected, "the file then names the open port", detail);
    }

    int openEntries = 0, entriesNamedSo = 0;
    const auto list = processor.listMidiOutputs();
    for (const auto& entry : *list.getArray())
        openEntries += (bool) entry["open"] ? 1 : 0;
    for (const auto& name : names)
        entriesNamedSo += expected.isNotEmpty() && name == expected ? 1 : 0;
    Fuzz::require (openEntries == entriesNamedSo,
                   "the list marks the open port's name and no other", detail);
    return 0;
}
