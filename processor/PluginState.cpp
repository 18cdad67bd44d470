#include "processor/PluginState.h"

#include "common/JsonObject.h"
#include "common/StrictUtf8.h"
#include "common/VarNumbers.h"

juce::String PluginState::toText() const
{
    auto state = std::make_unique<juce::DynamicObject>();
    state->setProperty ("tone", tone);
    state->setProperty ("ui", ui);
    state->setProperty ("w", editorWidth);
    state->setProperty ("h", editorHeight);
    state->setProperty ("v", 2);

    return juce::JSON::toString (juce::var (state.release()),
                                 juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::singleLine)
                                                           .withMaxDecimalPlaces (15));
}

std::optional<PluginState> PluginState::fromText (const void* data, int sizeInBytes)
{
    // A negative size would make the text run to the first zero byte, past
    // the data the host handed over; it counts as no data. With the patched
    // JUCE (07-parser-nesting-limit.patch), JSON nested deeper than 64 levels fails to
    // parse, so a crafted project cannot overflow the stack of the thread that
    // loads it; a stock JUCE's parser has no such bound.
    if (data == nullptr || sizeInBytes <= 0 || sizeInBytes > maximumBytes)
        return std::nullopt;

    const auto parsed = juce::JSON::parse (textFromUTF8 (data, (size_t) sizeInBytes));

    if (! isJsonObject (parsed))
        return std::nullopt;

    PluginState state;
    state.ui = parsed.getProperty ("ui", "").toString();

    if (toInt (parsed.getProperty ("v", 1)) >= 2)
    {
        state.editorWidth = juce::jlimit (360, 3000, toInt (parsed.getProperty ("w", 0)));
        state.editorHeight = juce::jlimit (420, 2000, toInt (parsed.getProperty ("h", 0)));
    }

    const auto tone = parsed.getProperty ("tone", {});

    if (isJsonObject (tone))
        state.tone = tone;

    return state;
}
