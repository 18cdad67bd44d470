#include "processor/BrelvonProcessor.h"
#include "common/JsonObject.h"
#include "common/StrictUtf8.h"
#include "common/VarNumbers.h"

// The state stored in the host's project: one line of JSON with "tone", "ui",
// "w", "h" and "v" (version 2), in that order.
void BrelvonProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = std::make_unique<juce::DynamicObject>();

    {
        const juce::ScopedLock lock (stateLock);
        state->setProperty ("tone", toneState);
        state->setProperty ("ui", uiState);
    }

    state->setProperty ("w", (int) editorWidth.load());
    state->setProperty ("h", (int) editorHeight.load());
    state->setProperty ("v", 2);

    const auto text = juce::JSON::toString (juce::var (state.release()),
                                            juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::singleLine)
                                                                      .withMaxDecimalPlaces (15));
    destination.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void BrelvonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size would make the text run to the first zero byte, past
    // the data the host handed over; it counts as no data. With the patched
    // JUCE (07-parser-nesting-limit.patch), JSON nested deeper than 64 levels fails to
    // parse, so a crafted project cannot overflow the stack of the thread that
    // loads it; a stock JUCE's parser has no such bound.
    if (data == nullptr || sizeInBytes <= 0 || sizeInBytes > maximumStateBytes)
        return;

    const auto parsed = juce::JSON::parse (textFromUTF8 (data, (size_t) sizeInBytes));

    if (! isJsonObject (parsed))
        return;

    setUiState (parsed.getProperty ("ui", "").toString());

    if (toInt (parsed.getProperty ("v", 1)) < 2)
    {
        editorWidth.store (0);
        editorHeight.store (0);
    }
    else
    {
        editorWidth.store (juce::jlimit (360, 3000, toInt (parsed.getProperty ("w", 0))));
        editorHeight.store (juce::jlimit (420, 2000, toInt (parsed.getProperty ("h", 0))));
    }

    const auto tone = parsed.getProperty ("tone", {});

    if (isJsonObject (tone))
        selectTone (tone);
}

void BrelvonProcessor::setUiState (const juce::String& state)
{
    storeLocked (uiState, state);
    stateChanged();
}

juce::String BrelvonProcessor::getUiState() const
{
    return readLocked (uiState);
}
