#include "processor/BrelvonProcessor.h"

#include "processor/PluginState.h"

#include <optional>
#include <utility>

namespace
{
// The editor's event for one incoming message; none for messages other than
// notes, controllers and program changes.
std::optional<EditorMidiEvent> editorEventFor (const juce::uint8* data, int size)
{
    if (size < 1)
        return {};

    const int high = data[0] & 0xF0;
    const int byte1 = size > 1 ? data[1] : 0;
    const int byte2 = size > 2 ? data[2] : 0;

    EditorMidiEvent event;
    event.channel = (data[0] & 0x0F) + 1;

    if (high == 0x90 || high == 0x80)
    {
        event.data1 = byte1;
        event.data2 = byte2;
        event.noteOn = high == 0x90 && byte2 != 0;
        event.kind = EditorMidiEventKind::note;
    }
    else if (high == 0xB0)
    {
        event.data1 = byte1;
        event.data2 = byte2;
        event.kind = EditorMidiEventKind::controller;
    }
    else if (high == 0xC0)
    {
        event.data1 = byte1;
        event.data2 = 0;
        event.kind = EditorMidiEventKind::programChange;
    }
    else
    {
        return {};
    }

    return event;
}

// JUCE's build step that writes the LV2 description loads the plug-in into a
// program of its own and makes a processor there. That processor leaves the
// system's MIDI alone: it would open the builder's remembered keyboard port
// and an ALSA client for the device list, which also prints an error during
// the build wherever the machine has no sequencer.
bool madeForTheLv2Description()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2
           && juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName()
                  == BRELVON_LV2_DESCRIPTION_WRITER;
}
} // namespace

BrelvonProcessor::BrelvonProcessor (std::unique_ptr<MidiOutputSystem> outputs, std::unique_ptr<MidiInputSystem> inputs)
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      groove (wrapperType == wrapperType_Standalone ? GroovePlayer::Clock::ownOnly : GroovePlayer::Clock::followsHost),
      directPort (std::move (outputs), directPortHooks()),
      keyboardInput (inputs != nullptr || wrapperType != wrapperType_Standalone ? std::move (inputs)
                                                                                : MidiInputSystem::createForStandalone())
{
    // Every new processor reopens the remembered port, a host's plug-in scan
    // included.
    restoreDirectOutput();
    keyboardInput.restore ([this] { return directPort.openName(); });

    if (wrapperType == wrapperType_Standalone)
        standaloneAutosave = std::make_unique<StandaloneAutosave> (*this);
}

// The direct port closes its port under its lock as it goes.
BrelvonProcessor::~BrelvonProcessor() = default;

const juce::String BrelvonProcessor::getName() const { return "Brelvon"; }

void BrelvonProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void BrelvonProcessor::releaseResources() {}

double BrelvonProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrelvonProcessor::acceptsMidi() const { return true; }
bool BrelvonProcessor::producesMidi() const { return true; }
juce::AudioProcessorEditor* BrelvonProcessor::createEditor() { return createBrelvonEditor (*this); }
bool BrelvonProcessor::hasEditor() const { return true; }
// LV2 hosts meet programs only as presets, and a menu of 128 presets named
// by number chose nothing a player could recognise: LV2 gets none.
int BrelvonProcessor::getNumPrograms() { return wrapperType == wrapperType_LV2 ? 0 : 128; }
int BrelvonProcessor::getCurrentProgram() { return currentProgram; }

void BrelvonProcessor::setCurrentProgram (int index)
{
    currentProgram = index;
    pendingHostProgram.exchange (index);
}

const juce::String BrelvonProcessor::getProgramName (int index)
{
    return "Program " + juce::String (index + 1);
}

void BrelvonProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
// The block callback, step by step. It never waits: atomics, the two queues
// and one-attempt tries of the groove's and the direct port's locks.
void BrelvonProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    audio.clear();
    const auto transport = readTransport();
    captureIncoming (midi);
    echoIncoming (midi);
    midi.clear();
    emitHostProgram (midi);
    selectedTone.appendPendingTone (midi);
    drainOutgoingMidi (midi);
    panic.appendPending (midi);
    groove.process (midi, audio.getNumSamples(), sampleRate, transport.playing, transport.ppq, transport.bpm);
    sendToDirectOutput (midi);
}

// A host that reports no tempo keeps the last known one, and a missing musical
// position counts as beat 0.
BrelvonProcessor::Transport BrelvonProcessor::readTransport()
{
    Transport transport { transportBpm.load(), 0.0, false };

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            transport.playing = position->getIsPlaying();

            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;

            if (const auto ppq = position->getPpqPosition())
                transport.ppq = *ppq;
        }
    }

    transportBpm.store (transport.bpm);
    transportPlaying.store (transport.playing);
    return transport;
}

// Notes, controllers and program changes become events for the editor; a
// full queue drops the event.
void BrelvonProcessor::captureIncoming (const juce::MidiBuffer& incoming)
{
    for (const auto metadata : incoming)
        if (const auto event = editorEventFor (metadata.data, metadata.numBytes))
            editorEvents.push (*event);
}

// Echoes everything the host sent, untouched, to the direct port.
void BrelvonProcessor::echoIncoming (const juce::MidiBuffer& incoming)
{
    if (echoEnabled.load())
        sendToDirectOutput (incoming);
}

// The host's program selection goes out on the tone's channel, and the editor
// hears of it.
void BrelvonProcessor::emitHostProgram (juce::MidiBuffer& midi)
{
    const int program = pendingHostProgram.exchange (-1);

    if (program < 0)
        return;

    const int channel = selectedTone.channel();

    EditorMidiEvent event;
    event.channel = channel;
    event.data1 = program;
    event.data2 = 0;
    event.noteOn = false;
    event.kind = EditorMidiEventKind::hostProgram;
    editorEvents.push (event);

    midi.addEvent (juce::MidiMessage::programChange (channel, program & 0x7F), 0);
}

void BrelvonProcessor::drainOutgoingMidi (juce::MidiBuffer& midi)
{
    outgoingMidi.popAll ([&midi] (const OutgoingMidiRecord& record) { midi.addEvent (record.bytes, record.length, 0); });
}

//==============================================================================
void BrelvonProcessor::selectTone (const juce::var& tone)
{
    storeLocked (toneState, tone);
    selectedTone.select (tone);
    stateChanged();
}

void BrelvonProcessor::rememberTone (const juce::var& tone)
{
    storeLocked (toneState, tone);
    selectedTone.rememberMixer (tone);
    stateChanged();
}

juce::var BrelvonProcessor::getTone() const
{
    return readLocked (toneState);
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

void BrelvonProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    PluginState state;

    {
        const juce::ScopedLock lock (stateLock);
        state.tone = toneState;
        state.ui = uiState;
    }

    state.editorWidth = editorWidth.load();
    state.editorHeight = editorHeight.load();

    const auto text = state.toText();
    destination.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void BrelvonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = PluginState::fromText (data, sizeInBytes);

    if (! state.has_value())
        return;

    setUiState (state->ui);
    editorWidth.store (state->editorWidth);
    editorHeight.store (state->editorHeight);

    if (! state->tone.isVoid())
        selectTone (state->tone);
}

void BrelvonProcessor::queueMidi (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();

    if (size > 3)
        return;

    OutgoingMidiRecord record;
    std::copy_n (message.getRawData(), size, record.bytes);
    record.length = size;
    outgoingMidi.push (record);
}

void BrelvonProcessor::setEcho (bool enabled) { echoEnabled.store (enabled); }
bool BrelvonProcessor::isEchoEnabled() const { return echoEnabled.load(); }

bool BrelvonProcessor::popEditorEvent (EditorMidiEvent& event)
{
    return editorEvents.pop (event);
}

double BrelvonProcessor::getTransportBpm() const { return transportBpm.load(); }
bool BrelvonProcessor::isTransportPlaying() const { return transportPlaying.load(); }

void BrelvonProcessor::setEditorSize (int width, int height)
{
    editorWidth.store (width);
    editorHeight.store (height);
    stateChanged();
}

void BrelvonProcessor::stateChanged()
{
    if (standaloneAutosave != nullptr)
        standaloneAutosave->stateChanged();
}

int BrelvonProcessor::getEditorWidth() const { return editorWidth.load(); }
int BrelvonProcessor::getEditorHeight() const { return editorHeight.load(); }

GroovePlayer& BrelvonProcessor::getGroove() { return groove; }

void BrelvonProcessor::sendPanic()
{
    panic.request();
    groove.releaseNotes();
}

// A port that comes back gets the tone it missed. When the port goes while
// the groove holds notes, a panic ends them on the host's side at once; the
// keyboard, which may have kept them sounding while its cable was out, gets
// the same silence first when it comes back.
DirectPort::Hooks BrelvonProcessor::directPortHooks()
{
    return { [this] (juce::MidiBuffer& midi)
             {
                 if (std::exchange (portLostWhileSounding, false))
                     Panic::appendMessages (midi);

                 selectedTone.appendSentTone (midi);
             },
             [this]
             {
                 if (groove.isHoldingNotes())
                 {
                     sendPanic();
                     portLostWhileSounding = true;
                 }
             },
             [this] (const juce::String& name) { keyboardInput.followOutput (name); } };
}

juce::var BrelvonProcessor::listMidiOutputs() { return directPort.listOutputs(); }
juce::var BrelvonProcessor::selectDirectOutput (const juce::String& name)
{
    auto result = directPort.select (name);

    if (keyboardInput.isAvailable() && (bool) result["ok"])
    {
        keyboardInput.followOutput (directPort.openName());

        if (auto* object = result.getDynamicObject())
            object->setProperty ("input", keyboardInput.listenedName());
    }

    return result;
}

juce::var BrelvonProcessor::listMidiInputs() { return keyboardInput.listInputs (directPort.openName()); }
juce::var BrelvonProcessor::selectMidiInput (const juce::String& choice) { return keyboardInput.select (choice, directPort.openName()); }
void BrelvonProcessor::restoreDirectOutput() { directPort.restore(); }
bool BrelvonProcessor::popPortEvent (DirectPort::Event& event) { return directPort.popEvent (event); }
void BrelvonProcessor::sendToDirectOutput (const juce::MidiBuffer& buffer) { directPort.send (buffer, sampleRate); }

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrelvonProcessor (madeForTheLv2Description() ? MidiOutputSystem::createNone()
                                                            : MidiOutputSystem::createDefault());
}
