/*
 * Checks how the page's address and the root of the refresh service are derived from an optional
 * setting. The first tests pass values straight to the two functions, so they don't depend on the
 * environment. The last one compares the two ready-made module values with the environment the
 * process was started with.
 */
#include "editor/AppAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (AppAddress, BuiltInAddressNamesThePluginAndItsVersion)
{
    EXPECT_EQ (makeAppAddress (std::nullopt),
               "https://brelvon.studio/studio/plugin/app/?host=plugin&v=" BRELVON_TEST_VERSION);
}

TEST (AppAddress, EnvironmentValueReplacesTheAddressAsAWhole)
{
    // Any value that is set counts here, even an empty one, which gives an empty address instead
    // of the built-in one.
    EXPECT_EQ (makeAppAddress (juce::String ("http://127.0.0.1:8000/dev/")), "http://127.0.0.1:8000/dev/");
    EXPECT_EQ (makeAppAddress (juce::String ("not an address")), "not an address");
    EXPECT_EQ (makeAppAddress (juce::String()), "");
}

TEST (AppAddress, RefreshServiceRootIsTheBuiltInOneUnlessTheSettingNamesAnother)
{
    // Trailing slashes go first and emptiness is judged after that, so "/" becomes "" and falls
    // back to the built-in root, while "base//" loses both slashes.
    const std::pair<std::optional<juce::String>, const char*> cases[] = {
        { std::nullopt, "https://brelvon.studio" },
        { juce::String(), "https://brelvon.studio" },
        { juce::String ("http://127.0.0.1:8765"), "http://127.0.0.1:8765" },
        { juce::String ("http://127.0.0.1:8765/"), "http://127.0.0.1:8765" },
        { juce::String ("http://localhost:8765/base//"), "http://localhost:8765/base" },
        { juce::String ("/"), "https://brelvon.studio" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (makeRefreshServiceRoot (value), expected) << value.value_or ("(unset)");
}

// Run once without "BRELVON_URL" and "BRELVON_SERVICE" and once with both set.
TEST (AppAddress, ModuleAddressesFollowTheEnvironmentAtLoad)
{
    if (const auto* value = std::getenv ("BRELVON_URL"))
        EXPECT_EQ (appAddress, juce::String::fromUTF8 (value));
    else
        EXPECT_EQ (appAddress, "https://brelvon.studio/studio/plugin/app/?host=plugin&v=" BRELVON_TEST_VERSION);

    if (const auto* value = std::getenv ("BRELVON_SERVICE"))
        EXPECT_EQ (refreshServiceRoot, juce::String::fromUTF8 (value).trimCharactersAtEnd ("/"));
    else
        EXPECT_EQ (refreshServiceRoot, "https://brelvon.studio");
}
