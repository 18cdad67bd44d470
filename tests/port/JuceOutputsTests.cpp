#include "port/MidiOutputSystem.h"

#include <gtest/gtest.h>

namespace
{
// The system's own outputs are whatever JUCE's MidiOutput reports; on the
// build machines that is usually no port at all.
TEST (JuceOutputs, ListWhatMidiOutputListsAndRefuseAnUnknownPort)
{
    const auto outputs = MidiOutputSystem::createDefault();

    const auto listed = outputs->getAvailableDevices();
    const auto expected = juce::MidiOutput::getAvailableDevices();

    ASSERT_EQ (listed.size(), expected.size());
    for (int i = 0; i < listed.size(); ++i)
        EXPECT_EQ (listed[i], expected[i]);
    EXPECT_EQ (outputs->openDevice ("no such port"), nullptr);
}
} // namespace
