#include "processor/StandaloneAutosave.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The standalone wrapper's holder, header only, needs the modules above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

StandaloneAutosave::StandaloneAutosave (juce::AudioProcessor& processorToSave)
    : processor (processorToSave)
{
}

StandaloneAutosave::~StandaloneAutosave()
{
    stopTimer();
}

void StandaloneAutosave::stateChanged()
{
    if (! isTimerRunning())
        startTimer (delayMs);
}

void StandaloneAutosave::timerCallback()
{
    stopTimer();
    auto* holder = juce::StandalonePluginHolder::getInstance();

    if (holder == nullptr || holder->processor.get() != &processor)
        return;

    // The holder puts the state into its settings, which mark themselves
    // changed only when it differs; the file is then written at once
    // (through a temporary file beside it, synced and renamed into place)
    // instead of after JUCE's own delay of three seconds.
    holder->savePluginState();

    if (auto* file = dynamic_cast<juce::PropertiesFile*> (holder->settings.get()))
        file->saveIfNeeded();
}
