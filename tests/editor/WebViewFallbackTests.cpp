/*
 * Checks the fallback's notice: its wording for each failure, and whether the retry button is
 * visible. The button is looked up among the component's children, and the wording is compared
 * with fixed phrases as well as with describe().
 */
#include "editor/WebViewFallback.h"

#include <BrelvonIdentity.h>
#include <gtest/gtest.h>

namespace
{
using Failure = WebViewFallback::Failure;

// Returns the first text button among the direct children, or null if there is none; the fallback
// keeps ownership.
juce::TextButton* retryButtonOf (WebViewFallback& fallback)
{
    for (auto* child : fallback.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return button;

    return nullptr;
}
}

// Each notice says in words what is wrong, and offers "Try again" only where
// another try can help: a build without a web view never has one.
TEST (WebViewFallback, EachFailureIsExplainedAndRetriedOnlyWhereThatCanHelp)
{
    const std::tuple<Failure, const char*, bool> cases[] = {
        { Failure::librariesMissing, "libwebkit2gtk-4.1-0", true },
        { Failure::processGone, "could not start its web view", true },
        { Failure::notInThisBuild, "This build of Brelvon has no web view", false },
    };

    // One component goes through all the rows, so the last row also shows that the button is
    // hidden again after being visible.
    WebViewFallback fallback;
    auto* retry = retryButtonOf (fallback);
    ASSERT_NE (retry, nullptr);
    EXPECT_EQ (retry->getButtonText(), "Try again");

    for (const auto& [failure, words, retried] : cases)
    {
        SCOPED_TRACE (words);
        fallback.showFailure (failure);
        EXPECT_EQ (fallback.getMessage(), WebViewFallback::describe (failure));
        EXPECT_TRUE (fallback.getMessage().contains (words));
        EXPECT_TRUE (fallback.getMessage().endsWith ("Your keyboard and your DAW keep working normally."));
        EXPECT_EQ (retry->isVisible(), retried);
    }
}

TEST (WebViewFallback, ABuildWithoutAWebViewSaysWhereTheFullBuildComesFrom)
{
    const auto message = WebViewFallback::describe (Failure::notInThisBuild);
    // The full stop right after the service root is part of the match, so an address continuing
    // with a path would fail.
    EXPECT_TRUE (message.contains ("The full build for Windows, with the studio, comes from "
                                   + juce::String (BrelvonIdentity::serviceRoot) + "."))
        << message;
}
