#include "port/PortSuggestion.h"

#include <gtest/gtest.h>

namespace
{
struct SuggestionCase
{
    const char* portName;
    bool suggested;
};

class PortSuggestion : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P (PortSuggestion, FollowsTheKeywordsWithExclusionWinning)
{
    const juce::MidiDeviceInfo device (GetParam().portName, "id");
    EXPECT_EQ (isSuggestedPort (device), GetParam().suggested) << GetParam().portName;
}

INSTANTIATE_TEST_SUITE_P (Keywords, PortSuggestion, ::testing::Values (
    // Every favoured keyword, in any letter case.
    SuggestionCase { "CASIO CT-S1", true },
    SuggestionCase { "USB-MIDI", true },
    SuggestionCase { "Generic USB MIDI Cable", true },
    SuggestionCase { "Digital Piano", true },
    SuggestionCase { "Stage KEYBOARD 2", true },
    SuggestionCase { "CDP-S110", true },
    SuggestionCase { "Roland UM-ONE", true },
    SuggestionCase { "yamaha p-125", true },
    SuggestionCase { "KORG nanoKEY", true },
    SuggestionCase { "CASIO USB-MIDI", true },
    // Every excluded keyword wins over a favoured one in the same name.
    SuggestionCase { "Microsoft GS Piano Synth", false },
    SuggestionCase { "Microsoft GS Wavetable Synth", false },
    SuggestionCase { "Roland Wavetable", false },
    SuggestionCase { "loopMIDI Keyboard", false },
    SuggestionCase { "IAC Driver Bus 1", false },
    // Plain substrings: "iac" inside a longer word, no separator in "usbmidi".
    SuggestionCase { "Maniac Piano", false },
    SuggestionCase { "usbmidi", false },
    SuggestionCase { "Audio Interface MIDI Out", false },
    SuggestionCase { "", false }));
} // namespace
