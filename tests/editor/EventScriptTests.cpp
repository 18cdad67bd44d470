// Every event and native function result reaches the page as a script that
// WebBrowserComponent builds: the object's JSON as a single-quoted JavaScript
// string, with each backslash and ' escaped once more. The script stays what
// JUCE 8.0.6 built with two String::replace calls, byte for byte, and building
// it costs a fixed number of heap calls beyond writing the JSON, whatever the
// text holds (the replace calls made a new copy of the whole text for each
// character they replaced, so a large page state froze the host's window).

#include "editor/NativeFunctions.h"
#include "tests/support/AllocationCounter.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

namespace
{
// The script as JUCE 8.0.6 built it.
juce::String scriptWithReplace (const juce::Identifier& eventId, const juce::var& object)
{
    const auto escaped = juce::JSON::toString (object, true).replace ("\\", "\\\\").replace ("'", "\\'");
    return "window.__JUCE__.backend.emitByBackend(" + eventId.toString().quoted() + ", " + escaped.quoted ('\'') + ");";
}

juce::var objectWith (const juce::String& text)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("text", text);
    object->setProperty ("list", juce::Array<juce::var> { text, 1.5, -3, true, juce::var() });
    return juce::var (object);
}

// A page state shaped like the studio's tone lists: every name quoted, so its
// JSON inside the native function's result holds a backslash per quote.
juce::String studioState (int tones)
{
    // A stream, as appending to a String finds its end again each time.
    juce::MemoryOutputStream state;
    state << "{\"v\":2,\"lists\":[{\"id\":\"l1\",\"name\":\"It's mine\",\"tones\":[";

    for (int i = 0; i < tones; ++i)
        state << (i > 0 ? "," : "") << "[\"Tone \\\"" << i << "\\\" \\\\ back\",5,0," << (i % 128) << ",\"\",0]";

    state << "]}]}";
    return state.toUTF8();
}
} // namespace

TEST (EventScript, IsTheScriptTheReplaceCallsBuilt)
{
    const juce::String texts[] = {
        "",
        "plain",
        "back\\slash \\\\ two \\n not a line break",
        "it's 'quoted' \\' and \"double\"",
        "'starts and ends with a quote'",
        "line\nbreak\r\ttab \x01 control",
        juce::CharPointer_UTF8 ("line\xe2\x80\xa8separator paragraph\xe2\x80\xa9separator"),
        juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f""e, \xe4\xb8\xad\xe6\x96\x87, \xf0\x9f\x8e\xb9 keys"),
        "</script><script>alert(1)</script>",
        "\\",
        "'",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.toStdString());
        EXPECT_EQ (juce::WebBrowserComponent::makeEmitEventScript ("bvText", objectWith (text)),
                   scriptWithReplace ("bvText", objectWith (text)));
        EXPECT_EQ (juce::WebBrowserComponent::makeEmitEventScript ("bvText", text),
                   scriptWithReplace ("bvText", text));
    }

    for (const auto& value : { juce::var(), juce::var (0), juce::var (2.25), juce::var (false),
                               juce::var (juce::Array<juce::var>{}), juce::var (new juce::DynamicObject()) })
        EXPECT_EQ (juce::WebBrowserComponent::makeEmitEventScript ("__juce__complete", value),
                   scriptWithReplace ("__juce__complete", value));

    const auto state = NativeFunctions::makeLoadStateResult (studioState (500), objectWith ("tone"));
    EXPECT_EQ (juce::WebBrowserComponent::makeEmitEventScript ("__juce__complete", state),
               scriptWithReplace ("__juce__complete", state));
}

TEST (EventScript, CostsFixedHeapCallsBeyondTheJsonForAnyNumberOfEscapes)
{
    // 30,000 tones: a JSON text of about 1.5 MB with some 300,000 characters to escape.
    const auto state = NativeFunctions::makeLoadStateResult (studioState (30000), objectWith ("tone"));

    allocations::startCountingThisThread();
    const auto json = juce::JSON::toString (state, true);
    const auto forJson = allocations::stopCounting();

    allocations::startCountingThisThread();
    const auto script = juce::WebBrowserComponent::makeEmitEventScript ("__juce__complete", state);
    const auto forScript = allocations::stopCounting();

    ASSERT_GT (json.length(), 1000000);
    EXPECT_GT (script.length(), json.length() + 200000);
    EXPECT_LE (forScript, forJson + 40) << "writing the JSON took " << forJson << " heap calls";
}
