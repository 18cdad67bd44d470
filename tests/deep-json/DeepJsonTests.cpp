// Deeply nested JSON from outside (a crafted project, a download) must be
// refused before it overflows the stack of the thread that parses it, and
// refused like any invalid text: a state changes nothing, a version document
// announces nothing. Everything runs on a thread with a small stack, as hosts'
// loader threads have; a program of its own, since the fault is a crash.
#include "editor/UpdateCheck.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/NoMidiPorts.h"
#include "tests/support/SmallStack.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr size_t smallStackBytes = 256 * 1024;

void onSmallStack (std::function<void()> work)
{
    ASSERT_TRUE (runOnSmallStack (smallStackBytes, std::move (work)));
}

// Values nested `levels` deep: arrays, objects, or both in turn.
enum class Nesting { arrays, objects, mixed };

juce::String nested (Nesting kind, int levels, const juce::String& innermost = "0")
{
    juce::String open, close;

    for (int level = 0; level < levels; ++level)
    {
        const bool array = kind == Nesting::arrays || (kind == Nesting::mixed && level % 2 == 0);
        open << (array ? "[" : "{\"a\":");
    }

    for (int level = levels - 1; level >= 0; --level)
    {
        const bool array = kind == Nesting::arrays || (kind == Nesting::mixed && level % 2 == 0);
        close << (array ? "]" : "}");
    }

    return open + innermost + close;
}

// A tone object whose "x" holds a value nested further, so the tone itself is
// `levels` deep.
juce::String deepTone (Nesting kind, int levels)
{
    return R"({"name":"deep","pc":7,"x":)" + nested (kind, levels - 1) + "}";
}

juce::String stateOf (BrelvonProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString();
}

void load (BrelvonProcessor& processor, const juce::String& text)
{
    onSmallStack ([&] { processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()); });
}

struct StateCase
{
    const char* what;
    std::function<juce::String()> text;
    bool applies;
};

void PrintTo (const StateCase& c, std::ostream* os) { *os << c.what; }

class DeepState : public testing::TestWithParam<StateCase> {};

TEST_P (DeepState, IsRefusedLikeInvalidTextWithoutOverflowingASmallStack)
{
    BrelvonProcessor processor (std::make_unique<NoMidiPorts>());
    load (processor, R"({"tone":{"name":"before","pc":1},"ui":"before","w":800,"h":600,"v":2})");
    const auto before = stateOf (processor);

    load (processor, GetParam().text());

    if (GetParam().applies)
        EXPECT_EQ (processor.getUiState(), "applied");
    else
        EXPECT_EQ (stateOf (processor), before);
}

// 64 levels is the limit: the state object itself is the first.
INSTANTIATE_TEST_SUITE_P (Nesting, DeepState, testing::Values (
    StateCase { "a few hundred kilobytes of [", [] { return juce::String::repeatedString ("[", 300000); }, false },
    StateCase { "arrays 100000 deep", [] { return nested (Nesting::arrays, 100000); }, false },
    StateCase { "objects 100000 deep", [] { return nested (Nesting::objects, 100000); }, false },
    StateCase { "a tone nested 100000 deep", [] { return R"({"ui":"applied","v":2,"tone":)" + deepTone (Nesting::mixed, 100000) + "}"; }, false },
    StateCase { "a page string nested 100000 deep", [] { return R"({"v":2,"ui":)" + nested (Nesting::mixed, 100000) + "}"; }, false },
    StateCase { "a tone 63 deep, 64 in all", [] { return R"({"ui":"applied","v":2,"tone":)" + deepTone (Nesting::objects, 63) + "}"; }, true },
    StateCase { "a tone 64 deep, 65 in all", [] { return R"({"ui":"applied","v":2,"tone":)" + deepTone (Nesting::objects, 64) + "}"; }, false },
    StateCase { "arrays 64 deep beside the page string", [] { return R"({"ui":"applied","x":)" + nested (Nesting::arrays, 63) + "}"; }, true },
    StateCase { "arrays 65 deep beside the page string", [] { return R"({"ui":"applied","x":)" + nested (Nesting::arrays, 64) + "}"; }, false },
    StateCase { "more than 16 MB", [] { return R"({"ui":"applied","x":")" + juce::String::repeatedString ("x", 16 * 1024 * 1024) + "\"}"; }, false }));

// The deepest tone a page's message can bring (its call wraps the tone in
// three levels) is stored, written into the state and loaded back whole.
TEST (DeepTone, TheDeepestTheBridgeDeliversSurvivesTheProject)
{
    BrelvonProcessor first (std::make_unique<NoMidiPorts>());
    const auto tone = juce::JSON::parse ("[" + deepTone (Nesting::mixed, 61) + "]")[0];
    ASSERT_TRUE (tone.isObject());
    first.rememberTone (tone);

    BrelvonProcessor second (std::make_unique<NoMidiPorts>());
    load (second, stateOf (first));

    EXPECT_EQ (juce::JSON::toString (second.getTone(), true), juce::JSON::toString (tone, true));
}

// Bodies within the document's size limit, so that only their depth refuses them.
class DeepVersionDocument : public testing::TestWithParam<std::pair<juce::String, bool>> {};

TEST_P (DeepVersionDocument, AnnouncesNothingAndKeepsASmallStack)
{
    LocalHttpServer server;
    server.set ("/plugin/version.json", { 200, GetParam().first });

    ServiceSettings service;
    service.root = server.root();
    service.connectionTimeoutMs = 2000;
    service.plainHttpAllowed = true;

    int posts = 0;
    onSmallStack ([&]
    {
        RefreshJob job;
        checkForUpdate (service, job, std::make_shared<std::atomic<bool>> (true), [&] (const juce::var&) { ++posts; });
    });

    EXPECT_EQ (posts, GetParam().second ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Nesting, DeepVersionDocument, testing::Values (
    std::pair { juce::String::repeatedString ("[", 60000), false },
    std::pair { R"({"latest":"9.0","notes":)" + nested (Nesting::objects, 10000) + "}", false },
    std::pair { R"({"latest":"9.0","notes":)" + nested (Nesting::mixed, 10000) + "}", false },
    std::pair { R"({"latest":"9.0","notes":)" + nested (Nesting::arrays, 63) + "}", true },
    std::pair { R"({"latest":"9.0","notes":)" + nested (Nesting::arrays, 64) + "}", false }));
} // namespace
