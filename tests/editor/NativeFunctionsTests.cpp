#include "editor/FileSaveDialog.h"
#include "editor/NativeFunctions.h"
#include "processor/BrelvonProcessor.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Makes one value that holds an array, so that in the tables it counts as a single argument and
// not as the argument list.
juce::var array (std::initializer_list<juce::var> elements)
{
    return juce::var (juce::Array<juce::var> (elements));
}

// A refused message becomes an empty list. That can't be mistaken for an accepted one, which has
// at least one byte, so both fit into the same table.
std::vector<int> bytesOf (const std::optional<juce::MidiMessage>& message)
{
    if (! message)
        return {};

    return { message->getRawData(), message->getRawData() + message->getRawDataSize() };
}
}

TEST (NativeFunctions, SendMidiTakesOneToThreeBytesEachLimitedToAByte)
{
    // The first argument has to be an array of one to three elements; otherwise there is no
    // message at all. The elements themselves are never a reason to refuse: each is converted, cut
    // to a whole number and limited to 0 to 255, so 60.7 gives 60, 300 gives 255 and -5 gives 0.
    // The huge values check that the limit also holds for numbers that no integer type could take.
    const struct { juce::Array<juce::var> args; std::vector<int> bytes; const char* what; } cases[] = {
        { { array ({ 144, 60, 100 }) },            { 0x90, 60, 100 }, "a note-on" },
        { { array ({ 144, 60.7, 300 }) },          { 0x90, 60, 255 }, "fraction truncated, high value limited" },
        { { array ({ -5 }) },                      { 0 },             "one negative byte" },
        { { array ({ 0xC0, 5 }) },                 { 0xC0, 5 },       "two bytes" },
        { { array ({ 0x90, 1.0e20, -1.0e20 }) },   { 0x90, 255, 0 },  "huge doubles" },
        { { array ({ "176", true, 7 }) },          { 176, 1, 7 },     "text and bool converted" },
        { { juce::JSON::parse ("[144, 99999999999999999999, 1e99999999999]") }, { 0x90, 255, 255 },
          "an integer literal beyond int64 and an exponent beyond a double's" },
        { { array ({ 144, 60, 100 }), "extra" },   { 0x90, 60, 100 }, "extra arguments ignored" },
        { { array ({}) },                          {},                "empty array" },
        { { array ({ 144, 60, 100, 1 }) },         {},                "four elements" },
        { { "144 60 100" },                        {},                "a string" },
        { { juce::var() },                         {},                "null" },
        { {},                                      {},                "no argument" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (NativeFunctions::rawMessageFromArguments (c.args)), c.bytes) << c.what;
}

TEST (NativeFunctions, LoadStateAnswersUiThenTone)
{
    // Without saved data both members are still there: "ui" as an empty text, "tone" as null.
    EXPECT_EQ (toJson (NativeFunctions::makeLoadStateResult ({}, {})), normalisedJson (R"({"ui":"","tone":null})"));

    const auto tone = juce::JSON::parse (R"({"name":"Grand","id":"g1","msb":0,"lsb":68,"pc":0,"ch":1})");
    // The page state travels as text and is not parsed, hence the escaped quotes in "ui", while
    // the tone is nested as an object.
    EXPECT_EQ (toJson (NativeFunctions::makeLoadStateResult ("{\"a\":1}", tone)),
               normalisedJson (R"({"ui":"{\"a\":1}","tone":{"name":"Grand","id":"g1","msb":0,"lsb":68,"pc":0,"ch":1}})"));
}

TEST (NativeFunctions, InfoAnswersSevenMembersInOrder)
{
    EXPECT_EQ (toJson (NativeFunctions::makeInfoResult ("Unknown", "Undefined", 120.0, false, {}, "host")),
               normalisedJson (R"({"version":")" BRELVON_TEST_VERSION R"(","host":"Unknown","format":"Undefined","bpm":120.0,"playing":false,"update":null,)"
                               R"("grooveClock":"host"})"));

    const auto update = juce::JSON::parse (R"({"latest":"0.4.0","url":"https://brelvon.studio/get","notes":"x"})");
    EXPECT_EQ (toJson (NativeFunctions::makeInfoResult ("Ardour", "VST3", 98.5, true, update, "own")),
               normalisedJson (R"({"version":")" BRELVON_TEST_VERSION R"(","host":"Ardour","format":"VST3","bpm":98.5,"playing":true,)"
                               R"("update":{"latest":"0.4.0","url":"https://brelvon.studio/get","notes":"x"},"grooveClock":"own"})"));
}

// The standalone program has no host transport: the page learns that its
// grooves run on their own clock there.
TEST (NativeFunctions, InfoSaysWhereGroovesTakeTheirBeat)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& [wrapper, clock] : { std::pair { juce::AudioProcessor::wrapperType_Standalone, "own" },
                                          std::pair { juce::AudioProcessor::wrapperType_VST3, "host" },
                                          std::pair { juce::AudioProcessor::wrapperType_LV2, "host" } })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        BrelvonProcessor processor { std::make_unique<NoMidiPorts>() };
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        const juce::var update;
        FileSaveDialog saveDialog { [] (const juce::var&) {} };
        NativeFunctions functions { processor, update, [] {}, saveDialog };

        juce::var answer;
        functions.info ({}, [&] (juce::var result) { answer = result; });
        EXPECT_EQ (answer["grooveClock"].toString(), clock) << answer["format"].toString();
    }
}

TEST (NativeFunctions, OnlyHttpsAddressesLeaveForTheSystemBrowser)
{
    EXPECT_TRUE (NativeFunctions::isExternalAddress ("https://brelvon.studio/help"));
    // The scheme is matched without regard to case.
    EXPECT_TRUE (NativeFunctions::isExternalAddress ("HTTPS://example.org"));
    EXPECT_FALSE (NativeFunctions::isExternalAddress ("http://example.org"));
    EXPECT_FALSE (NativeFunctions::isExternalAddress ("mailto:help@brelvon.studio"));
    EXPECT_FALSE (NativeFunctions::isExternalAddress (""));
    // A call without arguments yields the empty text, which the check above refuses as an address.
    EXPECT_EQ (NativeFunctions::firstArgumentText ({}), "");
}

// An address too long for a browser is never handed over, and the page hears so.
TEST (NativeFunctions, OpenExternalAnswersFalseForAnAddressTooLongToHandOver)
{
    BrelvonProcessor processor { std::make_unique<NoMidiPorts>() };
    FileSaveDialog saveDialog { [] (const juce::var&) {} };
    NativeFunctions functions { processor, {}, [] {}, saveDialog };
    const auto options = functions.registerWith ({});
    const auto& openExternal = options.getNativeFunctions().at (juce::Identifier ("bvOpenExternal"));

    std::vector<juce::var> answers;
    openExternal ({ "https://evil.example/" + juce::String::repeatedString ("a", 20000) }, [&] (juce::var answer) { answers.push_back (answer); });
    openExternal ({ "mailto:help@brelvon.studio" }, [&] (juce::var answer) { answers.push_back (answer); });

    EXPECT_EQ (toJson (juce::var (juce::Array<juce::var> (answers.data(), (int) answers.size()))), "[false,true]");
}

// The page's names reach the methods through one table: a name missing from
// it, spelled otherwise or tied to another method would leave the page's call
// unanswered or doing the wrong thing.
TEST (NativeFunctions, EveryPageNameIsRegisteredAndAnswersOnceBeforeReturning)
{
    BrelvonProcessor processor { std::make_unique<NoMidiPorts>() };
    const juce::var update = juce::JSON::parse (R"({"latest":"9.0.0"})");
    int retries = 0;
    FileSaveDialog saveDialog { [] (const juce::var&) {} };
    NativeFunctions functions { processor, update, [&] { ++retries; }, saveDialog };

    const auto options = functions.registerWith ({});
    std::set<std::string> registered;

    for (const auto& [name, function] : options.getNativeFunctions())
        registered.insert (name.toString().toStdString());

    const struct { const char* name; juce::Array<juce::var> args; const char* answer; } cases[] = {
        { "bvSelectTone",      {},                                         "true" },
        { "bvRememberTone",    {},                                         "true" },
        { "bvMidiOutputs",     {},                                         "[]" },
        { "bvSetDirectOutput", { "" },                                     R"({"ok":true,"name":""})" },
        { "bvSetEcho",         { true },                                   "true" },
        { "bvSendMidi",        { juce::Array<juce::var> { 0xb0, 120, 0 } }, "true" },
        { "bvPlayGroove",      {},                                         "true" },
        { "bvStopGroove",      {},                                         "true" },
        { "bvSaveState",       { R"({"panel":"tones"})" },                 "true" },
        { "bvLoadState",       {},                                         R"({"ui":"{\"panel\":\"tones\"}","tone":null})" },
        { "bvInfo",            {},                                         nullptr },
        { "bvOpenExternal",    { "mailto:help@brelvon.studio" },           "true" },
        { "bvRetryOnline",     {},                                         "true" },
        { "bvSendPanic",       {},                                         "true" },
        { "bvMidiInputs",      {},                                         R"({"available":false,"choice":"","open":"","inputs":[]})" },
        { "bvSetMidiInput",    { "auto" },
          R"({"ok":false,"choice":"","open":"","error":"the host routes the plug-in's MIDI input"})" },
        { "bvKeyboardModels",  {},                                         nullptr },
        { "bvReadKeyboardModel", { "0000000000000000" },
          R"({"ok":false,"id":"0000000000000000","error":"no keyboard model has this id"})" },
        { "bvSaveFile",        {},                                         R"({"status":"failed","reason":"the page named no file to save"})" },
    };

    std::set<std::string> expected;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expected.insert (c.name);

        const auto& functionsByName = options.getNativeFunctions();
        const auto found = functionsByName.find (juce::Identifier (c.name));
        ASSERT_TRUE (found != functionsByName.end()) << "not registered";

        std::vector<juce::var> answers;
        found->second (c.args, [&] (juce::var answer) { answers.push_back (answer); });

        ASSERT_EQ (answers.size(), 1u);

        if (c.answer != nullptr)
            EXPECT_EQ (toJson (answers[0]), c.answer);
        else if (juce::String (c.name) == "bvInfo")
            EXPECT_EQ (toJson (answers[0]["update"]), toJson (update));
        else
            EXPECT_TRUE (answers[0]["makers"].isArray());
    }

    EXPECT_EQ (registered, expected);
    EXPECT_TRUE (processor.isEchoEnabled());

    // The retry runs after the answer, from the message loop.
    EXPECT_EQ (retries, 0);
    runMessageLoopFor (std::chrono::milliseconds (50));
    EXPECT_EQ (retries, 1);
}
