#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The one main of every GoogleTest program: JUCE is initialised once for the
// whole run, as a host would do before creating plug-in instances.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
