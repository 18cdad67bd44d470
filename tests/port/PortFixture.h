/*
 * Gives each test a BrelvonProcessor over fake MIDI outputs, which the test then plugs, unplugs
 * and inspects through outputs.
 */
#pragma once

#include "port/PortSuggestion.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/FakeMidiOutputSystem.h"

#include <gtest/gtest.h>

// A processor over fake ports. The remembered choice lives in one file per
// user, so every test starts and ends without it.
class PortFixture : public ::testing::Test
{
protected:
    void SetUp() override { DirectPort::directOutputFile().deleteFile(); }

    void TearDown() override
    {
        // Destroyed before the file is deleted, so nothing it does while closing can leave a file
        // behind.
        processor.reset();
        DirectPort::directOutputFile().deleteFile();
    }

    BrelvonProcessor& createProcessor (const juce::StringArray& portNames)
    {
        outputs.setPortNames (portNames);
        // On a second call the new processor is built before the old one is destroyed.
        processor = std::make_unique<BrelvonProcessor> (outputs.createSystem());
        return *processor;
    }

    static juce::String fileContent() { return DirectPort::directOutputFile().loadFileAsString(); }

    // Declared before the processor, so it outlives it.
    FakeMidiOutputs outputs;
    std::unique_ptr<BrelvonProcessor> processor;
};

// Gives an empty list for anything but an object.
inline juce::StringArray propertyNames (const juce::var& object)
{
    juce::StringArray names;

    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            names.add (property.name.toString());

    return names;
}
