/*
 * Judges MIDI ports by their names alone: one test looks for keywords anywhere in a name, the
 * other strips an output's and an input's names of direction words and compares what is left.
 */
#include "port/PortSuggestion.h"

namespace
{
// Software synths and virtual loop-back ports are never the keyboard, even
// when their names also carry a maker's name, so exclusion is checked first.
const char* const excludedPortKeywords[] = { "microsoft gs", "wavetable", "loopmidi", "iac" };

const char* const favouredPortKeywords[] = { "casio", "usb-midi", "usb midi", "piano", "keyboard",
                                             "cdp", "roland", "yamaha", "korg" };

template <size_t size>
bool containsAny (const juce::String& text, const char* const (&keywords)[size])
{
    for (auto* keyword : keywords)
        if (text.indexOf (keyword) >= 0)
            return true;

    return false;
}
} // namespace

bool isSuggestedPort (const juce::MidiDeviceInfo& device)
{
    // The keywords are lower case and indexOf is case-sensitive, so the name must be lowered
    // first.
    const auto name = device.name.toLowerCase();
    return ! containsAny (name, excludedPortKeywords) && containsAny (name, favouredPortKeywords);
}

namespace
{
juce::String withoutDirection (const juce::String& name)
{
    auto words = juce::StringArray::fromTokens (name.toLowerCase(), " ", "");
    words.removeEmptyStrings();
    juce::StringArray kept;

    for (const auto& word : words)
    {
        if (word == "in" || word == "input" || word == "out" || word == "output")
            continue;

        // The port number survives: "midiout2" and "midiin2" both become "midi2", which still
        // differs from "midi3".
        if (word.startsWith ("midiout"))
            kept.add ("midi" + word.substring (7));
        else if (word.startsWith ("midiin"))
            kept.add ("midi" + word.substring (6));
        else
            kept.add (word);
    }

    return kept.joinIntoString (" ");
}
} // namespace

bool namesTheSameDevice (const juce::String& outputName, const juce::String& inputName)
{
    const auto device = withoutDirection (outputName);
    // Names such as "Out" and "In" both reduce to nothing; without the emptiness check they would
    // match.
    return device.isNotEmpty() && device == withoutDirection (inputName);
}
