#include "editor/AppAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (AppAddress, BuiltInAddressNamesThePluginAndItsVersion)
{
    EXPECT_EQ (makeAppAddress (std::nullopt),
               "https://brelvon.studio/studio/plugin/app/?host=plugin&v=0.3.9");
}

TEST (AppAddress, EnvironmentValueReplacesTheAddressAsAWhole)
{
    EXPECT_EQ (makeAppAddress (juce::String ("http://127.0.0.1:8000/dev/")), "http://127.0.0.1:8000/dev/");
    EXPECT_EQ (makeAppAddress (juce::String ("not an address")), "not an address");
    EXPECT_EQ (makeAppAddress (juce::String()), "");
}

// Run once without "BRELVON_URL" and once with it set.
TEST (AppAddress, ModuleAddressFollowsTheEnvironmentAtLoad)
{
    if (const auto* value = std::getenv ("BRELVON_URL"))
        EXPECT_EQ (appAddress, juce::String::fromUTF8 (value));
    else
        EXPECT_EQ (appAddress, "https://brelvon.studio/studio/plugin/app/?host=plugin&v=0.3.9");
}
