// A window in which the test hosts on JUCE's VST3 hosting show a plug-in's
// editor, as a host's plug-in window would.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct HostedEditorWindow final : juce::DocumentWindow
{
    explicit HostedEditorWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Brelvon", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
    }
};
