#include "processor/BrelvonProcessor.h"

#include "editor/BrelvonEditor.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace
{
// Flush-to-zero and denormals-are-zero for the block, as juce::ScopedNoDenormals
// does, but inline: the block is short enough for the calls to show.
// Writing the control register is slow, and many hosts already run their audio
// threads with both bits set, so it is written only when a bit is missing.
struct InlineNoDenormals
{
   #if JUCE_USE_SSE_INTRINSICS
    static constexpr unsigned int flushBits = 0x8040u;

    InlineNoDenormals() noexcept : saved (_mm_getcsr())
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr (saved | flushBits);
    }

    ~InlineNoDenormals() noexcept
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr (saved);
    }

    unsigned int saved;
   #else
    const InlineNoDenormals noDenormals;
   #endif
};

// MidiBuffer::isEmpty is out of line; an idle block asks three times.
bool hasEvents (const juce::MidiBuffer& midi) noexcept
{
    return ! midi.data.isEmpty();
}
} // namespace

BrelvonProcessor::BrelvonProcessor (std::unique_ptr<MidiOutputSystem> outputs)
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      directPort (std::move (outputs))
{
    // Every new processor reopens the remembered port, a host's plug-in scan
    // included.
    restoreDirectOutput();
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
juce::AudioProcessorEditor* BrelvonProcessor::createEditor() { return new BrelvonEditor (*this); }
bool BrelvonProcessor::hasEditor() const { return true; }
int BrelvonProcessor::getNumPrograms() { return 128; }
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
void BrelvonProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const InlineNoDenormals noDenormals;

    double bpm = transportBpm.load();
    double ppq = 0.0;
    bool playing = false;
    readTransport (getPlayHead(), bpm, ppq, playing);
    // Readers only want the latest values; no ordering with other state.
    transportBpm.store (bpm, std::memory_order_relaxed);
    transportPlaying.store (playing, std::memory_order_relaxed);

    if (hasEvents (midi))
    {
        captureIncoming (midi);

        if (echoEnabled.load())
            sendToDirectOutput (midi);

        midi.clear();
    }

    emitHostProgram (midi);
    selectedTone.appendPendingTone (midi);
    drainOutgoingMidi (midi);
    groove.process (midi, audio.getNumSamples(), sampleRate, playing, ppq, bpm);

    if (hasEvents (midi))
        sendToDirectOutput (midi);

    // Silence last: nothing above reads the audio.
    audio.clear();
}

// The steps every block runs are forced inline: an idle block is a few dozen
// nanoseconds, and their calls showed in it.
forcedinline void BrelvonProcessor::readTransport (juce::AudioPlayHead* playHead, double& bpm, double& ppq, bool& playing)
{
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return;

    playing = position->getIsPlaying();

    if (const auto hostBpm = position->getBpm())
        bpm = *hostBpm;

    if (const auto hostPpq = position->getPpqPosition())
        ppq = *hostPpq;
}

void BrelvonProcessor::captureIncoming (const juce::MidiBuffer& incoming)
{
    for (const auto metadata : incoming)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;

        if (size < 1)
            continue;

        const int status = data[0];
        const int high = status & 0xF0;
        const int channel = (status & 0x0F) + 1;
        const int byte1 = size > 1 ? data[1] : 0;
        const int byte2 = size > 2 ? data[2] : 0;

        EditorMidiEvent event;
        event.channel = channel;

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
            continue;
        }

        editorEvents.push (event);
    }
}

forcedinline void BrelvonProcessor::emitHostProgram (juce::MidiBuffer& midi)
{
    // A plain read first keeps the idle block free of locked instructions.
    if (pendingHostProgram.load (std::memory_order_relaxed) < 0)
        return;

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

forcedinline void BrelvonProcessor::drainOutgoingMidi (juce::MidiBuffer& midi)
{
    outgoingMidi.popAll ([&midi] (const OutgoingMidiRecord& record) { midi.addEvent (record.bytes, record.length, 0); });
}

//==============================================================================
void BrelvonProcessor::selectTone (const juce::var& tone)
{
    {
        const juce::ScopedLock lock (stateLock);
        toneState = tone;
    }

    selectedTone.select (tone);
}

void BrelvonProcessor::rememberTone (const juce::var& tone)
{
    const juce::ScopedLock lock (stateLock);
    toneState = tone;
}

juce::var BrelvonProcessor::getTone() const
{
    const juce::ScopedLock lock (stateLock);
    return toneState;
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
}

int BrelvonProcessor::getEditorWidth() const { return editorWidth.load(); }
int BrelvonProcessor::getEditorHeight() const { return editorHeight.load(); }

GroovePlayer& BrelvonProcessor::getGroove() { return groove; }

juce::var BrelvonProcessor::listMidiOutputs() { return directPort.listOutputs(); }
juce::var BrelvonProcessor::selectDirectOutput (const juce::String& name) { return directPort.select (name); }
void BrelvonProcessor::restoreDirectOutput() { directPort.restore(); }
void BrelvonProcessor::sendToDirectOutput (const juce::MidiBuffer& buffer) { directPort.send (buffer, sampleRate); }

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrelvonProcessor();
}
