/*
 * Resolves the shared folder afresh on each call, caching no path.
 */
#include "common/DataFolder.h"

juce::File getDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Brelvon");
    folder.createDirectory();
    return folder;
}
