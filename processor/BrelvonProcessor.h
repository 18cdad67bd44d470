#pragma once

#include "port/DirectPort.h"
#include "port/KeyboardInput.h"
#include "processor/EditorMidiEvent.h"
#include "processor/GroovePlayer.h"
#include "processor/Panic.h"
#include "processor/SpscQueue.h"
#include "processor/StandaloneAutosave.h"
#include "processor/ToneSelection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// The plug-in's processor. It makes no sound: every block clears the audio
// and does MIDI only (capture for the editor, echo, tones, host programs, raw
// messages, grooves, and the direct port to the keyboard). The audio thread
// never waits: atomics, two lock-free queues and one-attempt lock tries.
class BrelvonProcessor : public juce::AudioProcessor
{
public:
    // Without inputs of its own, the processor the standalone program's holder
    // makes listens to the holder's MIDI inputs; any other has none.
    explicit BrelvonProcessor (std::unique_ptr<MidiOutputSystem> outputs = MidiOutputSystem::createDefault(),
                               std::unique_ptr<MidiInputSystem> inputs = {});
    ~BrelvonProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    // The state in the host's project, as PluginState writes and reads it.
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Tones (message thread, or the host's thread for a restored state).
    // Selecting sends the tone and its mixer on the next block; remembering
    // sends nothing and keeps the tone's mixer for the next time the tone is
    // sent (to a port that comes back).
    void selectTone (const juce::var& tone);
    void rememberTone (const juce::var& tone);
    juce::var getTone() const;

    // The page's own state string.
    void setUiState (const juce::String& state);
    juce::String getUiState() const;

    // Raw messages of at most 3 bytes for the next block; dropped when the queue is full.
    void queueMidi (const juce::MidiMessage& message);

    void setEcho (bool enabled);
    bool isEchoEnabled() const;

    // The queues between the audio thread and the others: captured MIDI for
    // the editor, raw messages for the next block. A full queue drops new items.
    static constexpr int queueSlots = 512;
    static constexpr int editorEventCapacity = SpscQueue<EditorMidiEvent, queueSlots>::capacity;

    // The editor's timer takes captured MIDI from here, oldest first.
    bool popEditorEvent (EditorMidiEvent& event);

    double getTransportBpm() const;
    bool isTransportPlaying() const;

    void setEditorSize (int width, int height);
    int getEditorWidth() const;
    int getEditorHeight() const;

    GroovePlayer& getGroove();

    // Message thread: the next block sends sustain off, All Sound Off and All
    // Notes Off on every channel, to the host and the direct port, and turns
    // off the groove's notes. It happens by itself when the direct port is
    // lost while the groove holds notes.
    void sendPanic();

    // The direct port to the keyboard (message thread), see DirectPort. In the
    // standalone program a successful selection also answers "input", the
    // input listened to afterwards (see KeyboardInput).
    juce::var listMidiOutputs();
    juce::var selectDirectOutput (const juce::String& name);
    void restoreDirectOutput();

    // The MIDI input the standalone program listens to (message thread), see
    // KeyboardInput; plug-ins have none.
    juce::var listMidiInputs();
    juce::var selectMidiInput (const juce::String& choice);

    // Message thread: the oldest thing that happened to the direct port by
    // itself (lost, reconnected, could not be reopened) not yet taken.
    bool popPortEvent (DirectPort::Event& event);

    // Audio thread: queues a block on the open direct port, if any; never waits.
    void sendToDirectOutput (const juce::MidiBuffer& buffer);

private:
    // What the play head said for this block.
    struct Transport
    {
        double bpm;
        double ppq;
        bool playing;
    };

    // The block callback's steps, in the order they run.
    Transport readTransport();
    void captureIncoming (const juce::MidiBuffer& incoming);
    void echoIncoming (const juce::MidiBuffer& incoming);
    void emitHostProgram (juce::MidiBuffer& midi);
    void drainOutgoingMidi (juce::MidiBuffer& midi);

    DirectPort::Hooks directPortHooks();

    std::atomic<bool> echoEnabled { false };
    GroovePlayer groove;
    std::atomic<double> transportBpm { 120.0 };
    std::atomic<bool> transportPlaying { false };
    std::atomic<int32_t> editorWidth { 0 }, editorHeight { 0 };
    SpscQueue<OutgoingMidiRecord, queueSlots> outgoingMidi;
    SpscQueue<EditorMidiEvent, queueSlots> editorEvents;
    ToneSelection selectedTone;
    Panic panic;
    // The direct port went while the groove held notes on it: the keyboard may
    // still sound them when it comes back. Message thread only.
    bool portLostWhileSounding = false;
    std::atomic<int32_t> pendingHostProgram { -1 };
    DirectPort directPort;
    KeyboardInput keyboardInput;
    int32_t currentProgram = 0;
    // The tone and the page's state are saved together, so one lock guards both.
    juce::CriticalSection stateLock;
    juce::var toneState;
    juce::String uiState;

    template <typename Value>
    void storeLocked (Value& field, const Value& value)
    {
        const juce::ScopedLock lock (stateLock);
        field = value;
    }

    template <typename Value>
    Value readLocked (const Value& field) const
    {
        const juce::ScopedLock lock (stateLock);
        return field;
    }
    double sampleRate = 44100.0;

    // The tone, the page's state or the editor's size changed.
    void stateChanged();
    // In the standalone program only. Last, so it goes first.
    std::unique_ptr<StandaloneAutosave> standaloneAutosave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrelvonProcessor)
};

// The processor's editor, made by the editor's own code: the processor needs
// no more of it than this, so processor/ includes nothing of editor/.
juce::AudioProcessorEditor* createBrelvonEditor (BrelvonProcessor& processor);
