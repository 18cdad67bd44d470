/*
 * Plays notes on a fake keyboard and follows them to the events the page receives. The fake input
 * hands each message to the audio player, the player passes it to the processor with the next
 * block, and a push call emits what the processor captured. No audio thread runs: the test calls
 * the player's callback itself, so each message must be played before the block that is to carry
 * it, and the push comes after the blocks.
 */
#include "editor/EventPush.h"
#include "processor/BrelvonProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FakeMidiInputSystem.h"
#include "tests/support/FakeMidiOutputSystem.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The audio device the standalone program's player runs on, as far as the
// player asks: 48 kHz, blocks of 256, two outputs.
class SilentDevice final : public juce::AudioIODevice
{
public:
    SilentDevice() : AudioIODevice ("silent", "test") {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    // In JUCE an empty text from open means success, not an unknown error.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // The callback is not kept, as the test drives the player directly.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask, not a count: 3 sets bits 0 and 1, the two outputs.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};
} // namespace

// The standalone program with a fake device pair: picking the keyboard's
// output opens its input, and what the keyboard plays there goes the way of
// the program's MIDI (the holder's device manager hands it to the player,
// the player to the block) to the page's monitor as "bvNote" and "bvMidi".
TEST (KeyboardInputMonitor, NotesPlayedOnTheKeyboardReachThePage)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // An input remembered from an earlier run could be opened at once, and the check that nothing
    // is listened to yet would fail.
    KeyboardInput::directInputFile().deleteFile();
    FakeMidiOutputs outputs { { "Midi Through Port-0", "CASIO USB-MIDI MIDI 1" } };
    FakeMidiInputs inputs { { "Midi Through Port-0", "CASIO USB-MIDI MIDI 1" } };
    // Declared after both fakes, so it is destroyed before the systems it was built on.
    BrelvonProcessor processor { outputs.createSystem(), inputs.createSystem() };
    inputs.runReadyCalls();

    SilentDevice device;
    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    // This gives the player the device's rate and block size, which it needs before it can collect
    // MIDI and place it in a block, so it comes before the first message.
    player.audioDeviceAboutToStart (&device);
    inputs.setReceiver (&player);

    std::vector<float> left (256), right (256);
    float* channels[] { left.data(), right.data() };
    // Each call fills one block of 256 samples and hands the processor the MIDI collected since
    // the call before.
    const auto runBlock = [&] { player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, 256, {}); };

    std::vector<std::pair<juce::String, std::string>> emitted;
    const EventPush::Emit emit = [&] (const juce::Identifier& id, const juce::var& payload)
    {
        emitted.emplace_back (id.toString(), toJson (payload));
    };

    EXPECT_FALSE (inputs.play ("CASIO USB-MIDI MIDI 1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)))
        << "nothing is listened to before the keyboard is picked";

    // With "auto" the keyboard is chosen although the through port stands first in the list, and
    // the answer names the input opened along with the output.
    EXPECT_EQ (processor.selectDirectOutput ("auto")["input"].toString(), "CASIO USB-MIDI MIDI 1");

    ASSERT_TRUE (inputs.play ("CASIO USB-MIDI MIDI 1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)));
    ASSERT_TRUE (inputs.play ("CASIO USB-MIDI MIDI 1", juce::MidiMessage::controllerEvent (1, 64, 127)));
    // The through port stays closed, so note 62 must not turn up among the events below.
    EXPECT_FALSE (inputs.play ("Midi Through Port-0", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90)));
    runBlock();
    ASSERT_TRUE (inputs.play ("CASIO USB-MIDI MIDI 1", juce::MidiMessage::noteOff (1, 60)));
    runBlock();
    EventPush::pushMidiEvents (processor, emit);

    // Three messages make five events, since the controller has no note event. The single push
    // after both blocks keeps the order in which they were played.
    const std::vector<std::pair<juce::String, std::string>> expected {
        { "bvNote", normalisedJson (R"({"ch":1,"note":60,"vel":90,"on":true})") },
        { "bvMidi", normalisedJson (R"({"kind":"note","ch":1,"d1":60,"d2":90})") },
        { "bvMidi", normalisedJson (R"({"kind":"cc","ch":1,"d1":64,"d2":127})") },
        { "bvNote", normalisedJson (R"({"ch":1,"note":60,"vel":0,"on":false})") },
        { "bvMidi", normalisedJson (R"({"kind":"note","ch":1,"d1":60,"d2":0})") },
    };
    EXPECT_EQ (emitted, expected);

    // The player does not own the processor, so it is stopped and detached while both still exist.
    player.audioDeviceStopped();
    player.setProcessor (nullptr);
}
