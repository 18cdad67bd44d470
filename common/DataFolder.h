#pragma once

#include <juce_core/juce_core.h>

// The per-user folder that every instance of every deliverable shares
// ("Brelvon" in the user's application data folder), created when missing.
juce::File getDataFolder();
