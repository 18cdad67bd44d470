/*
 * Adapts a juce::AudioProcessor to the C function tables that a CLAP host calls. Static callbacks
 * find their object through plugin_data and run their work in guarded, which checks the calling
 * thread and keeps exceptions from reaching the host. init makes the processor, and activate reads
 * its buses and reserves the buffers that process uses for each block. A block travels from the
 * host's events and channels into those buffers, through processBlock, and back out. getExtension
 * hands out the tables for ports, state, latency, tail and, depending on the platform, the editor
 * and event loop.
 */
#include "clap/ClapInstance.h"

#include "clap/JuceLifetime.h"
#include "clap/MidiEvents.h"

#include <cstring>
#include <limits>
#include <new>

namespace
{
// CLAP lets ids overlap between input and output ports, so both can be 0. An id must stay stable,
// as hosts use it to recognise the port.
constexpr uint32_t clapNoteInputId = 0;
constexpr uint32_t clapNoteOutputId = 0;
constexpr const char* noteInputName = "JUCE Note Input";
constexpr const char* noteOutputName = "JUCE Note Output";

// Cuts a long name to CLAP_NAME_SIZE - 1 bytes. The last byte is set by hand because strncpy adds
// no terminator when the name fills the space it is given.
void copyName (char (&destination)[CLAP_NAME_SIZE], const char* name)
{
    std::strncpy (destination, name, CLAP_NAME_SIZE - 1);
    destination[CLAP_NAME_SIZE - 1] = '\0';
}
}

//==============================================================================
const clap_plugin_t* ClapInstance::create (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor,
                                           ProcessorFactory makeProcessor) noexcept
{
    // create is noexcept, so a failed allocation has to arrive as null and not as an exception.
    // The host receives only the address of the plugin member; the object itself lives until
    // destroy deletes it.
    auto* instance = new (std::nothrow) ClapInstance (host, descriptor, std::move (makeProcessor));
    return instance != nullptr ? &instance->plugin : nullptr;
}

// Stores the factory without calling it: the processor is made in init, once JUCE has been
// started. The descriptor is kept by address and must outlive the instance.
ClapInstance::ClapInstance (const clap_host_t& hostToUse, const clap_plugin_descriptor_t& descriptor,
                            ProcessorFactory processorFactory)
    : host (hostToUse),
      makeProcessor (std::move (processorFactory)),
      guard (hostToUse, descriptor.name)
{
    plugin.desc = &descriptor;
    // from reads this pointer back in each callback, so it has to be set before the host sees the
    // table.
    plugin.plugin_data = this;
    plugin.init = pluginInit;
    plugin.destroy = pluginDestroy;
    plugin.activate = pluginActivate;
    plugin.deactivate = pluginDeactivate;
    plugin.start_processing = pluginStartProcessing;
    plugin.stop_processing = pluginStopProcessing;
    plugin.reset = pluginReset;
    plugin.process = pluginProcess;
    plugin.get_extension = pluginGetExtension;
    plugin.on_main_thread = pluginOnMainThread;
}

ClapInstance& ClapInstance::from (const clap_plugin_t* p) noexcept
{
    return *static_cast<ClapInstance*> (p->plugin_data);
}

// Runs the body of a callback that returns a value. The host gets refused, the value that means
// failure for that function, if the guard denies the thread or the body throws; otherwise it gets
// the body's own result. Result is deduced from refused alone, so its type must be able to hold
// what the body returns.
template <typename Result, typename Call>
Result ClapInstance::guarded (const clap_plugin_t* p, ClapThread thread, const char* function, Result refused,
                              Call&& call) noexcept
{
    auto& instance = from (p);

    if (! instance.guard.allows (thread, function))
        return refused;

    try
    {
        return call (instance);
    }
    catch (...)
    {
        // Caught here because the callbacks are noexcept: an exception passing through them would
        // terminate the host's process.
        instance.guard.exceptionEscaped (function);
    }

    return refused;
}

// The same for callbacks without a result. After call has returned normally, instance must not be
// touched: pluginDestroy deletes the object inside it.
template <typename Call>
void ClapInstance::guarded (const clap_plugin_t* p, ClapThread thread, const char* function, Call&& call) noexcept
{
    auto& instance = from (p);

    if (! instance.guard.allows (thread, function))
        return;

    try
    {
        call (instance);
    }
    catch (...)
    {
        instance.guard.exceptionEscaped (function);
    }
}

//==============================================================================
bool ClapInstance::pluginInit (const clap_plugin_t* p) noexcept
{
    // Stands outside the guarded call because guarded consults the guard before it runs any body.
    from (p).guard.attach();
    return guarded (p, ClapThread::main, "clap_plugin.init", false, [] (ClapInstance& i) { return i.init(); });
}

// Refused on a wrong thread, the instance stays: a leak, where going on
// would race the host's main thread.
void ClapInstance::pluginDestroy (const clap_plugin_t* p) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin.destroy", [] (ClapInstance& i) { i.destroy(); });
}

// The minimum block size is ignored, since process checks a block only against the maximum.
bool ClapInstance::pluginActivate (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin.activate", false,
                    [=] (ClapInstance& i) { return i.activate (rate, maxFrames); });
}

void ClapInstance::pluginDeactivate (const clap_plugin_t* p) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin.deactivate", [] (ClapInstance& i) { i.deactivate(); });
}

bool ClapInstance::pluginStartProcessing (const clap_plugin_t* p) noexcept
{
    // activate has already prepared everything, so the thread check is all that happens here.
    return guarded (p, ClapThread::audio, "clap_plugin.start_processing", false, [] (ClapInstance&) { return true; });
}

void ClapInstance::pluginStopProcessing (const clap_plugin_t* p) noexcept
{
    guarded (p, ClapThread::audio, "clap_plugin.stop_processing", [] (ClapInstance&) {});
}

void ClapInstance::pluginReset (const clap_plugin_t* p) noexcept
{
    // Only the processor has something to reset: process clears the audio and MIDI buffers at the
    // start of each block anyway.
    guarded (p, ClapThread::audio, "clap_plugin.reset", [] (ClapInstance& i) { i.processor->reset(); });
}

// A block that fails leaves its output to be discarded, as CLAP has it.
clap_process_status ClapInstance::pluginProcess (const clap_plugin_t* p, const clap_process_t* process) noexcept
{
    // The cast makes Result the status type instead of the enum that holds the constant.
    return guarded (p, ClapThread::audio, "clap_plugin.process", (clap_process_status) CLAP_PROCESS_ERROR,
                    [process] (ClapInstance& i) { return i.process (*process); });
}

const void* ClapInstance::pluginGetExtension (const clap_plugin_t* p, const char* id) noexcept
{
    // Without the cast Result would be the type of nullptr, which cannot carry the address of a
    // table.
    return guarded (p, ClapThread::any, "clap_plugin.get_extension", (const void*) nullptr,
                    [id] (ClapInstance& i) { return i.getExtension (id); });
}

void ClapInstance::pluginOnMainThread (const clap_plugin_t* p) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin.on_main_thread", [] (ClapInstance& i)
    {
       #if JUCE_LINUX
        if (i.eventLoop != nullptr)
            i.eventLoop->syncDescriptors();
       #else
        juce::ignoreUnused (i);
       #endif
    });
}

bool ClapInstance::init()
{
    // JUCE has to be running before the processor is made, as a processor's constructor may
    // already use its message thread. JuceLifetime::stop is called when the module's entry point
    // is closed.
    JuceLifetime::start();
    processor = makeProcessor();

    if (processor == nullptr)
        return false;

    // The processor keeps this pointer, so playHead has to stay in place as long as the processor
    // can use it. process updates it before each block.
    processor->setPlayHead (&playHead);
   #if JUCE_LINUX
    eventLoop = std::make_unique<EventLoopBridge> (host);
   #endif
    // Hosts ask for the ports before they activate the plug-in, so the lists must be filled by
    // now.
    readPorts();
    return true;
}

void ClapInstance::destroy()
{
    // Releases the processor's resources even if the host destroys an instance that it never
    // deactivated.
    if (active)
        deactivate();

    // Must stay the last statement, as no member exists after it. It matches the new in create.
    delete this;
}

// Lists the enabled buses that have channels, in bus order. The position in the list is the port
// index the host uses, while the third field is the port's first channel in the one buffer JUCE
// shares among all buses. With a stereo bus, a disabled bus and a mono bus, port 0 has two
// channels from channel 0, and port 1 has one channel at channel 2.
void ClapInstance::readPorts()
{
    const auto read = [this] (bool isInput)
    {
        std::vector<AudioPort> ports;

        for (int bus = 0; bus < processor->getBusCount (isInput); ++bus)
            if (auto* b = processor->getBus (isInput, bus); b != nullptr && b->isEnabled() && b->getNumberOfChannels() > 0)
                ports.push_back ({ b->getName(), b->getNumberOfChannels(), processor->getChannelIndexInProcessBlockBuffer (isInput, bus, 0) });

        return ports;
    };

    inputPorts = read (true);
    outputPorts = read (false);
}

bool ClapInstance::activate (double rate, uint32_t maxFrames)
{
    // Kept for playHead in process and for turning the tail's seconds into samples.
    sampleRate = rate;
    // JUCE counts samples in an int, so a maximum of 4294967295 is lowered to 2147483647 instead
    // of turning negative in the cast.
    const auto blockSize = (int) juce::jmin (maxFrames, (uint32_t) std::numeric_limits<int>::max());
    // The buses may have changed since init, and process finds its channels through these lists.
    readPorts();

    // Comes before prepareToPlay, in which the processor may ask for its own sample rate and block
    // size.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // JUCE processes in place, with inputs and outputs sharing channels, so the larger total is
    // enough: 3 inputs and 2 outputs need 3 channels.
    const auto numChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    processBuffer.setSize (numChannels, blockSize, false, true, false);
    // Reserved here on the main thread, so that collecting input events on the audio thread need
    // not grow the buffer up to this size.
    midi.ensureSize (midiBufferBytes);
    // Set only after all the steps above have worked. If one of them throws, guarded reports false
    // to the host.
    active = true;
    return true;
}

void ClapInstance::deactivate()
{
    processor->releaseResources();
    // Keeps destroy from releasing the resources a second time.
    active = false;
}

//==============================================================================
clap_process_status ClapInstance::process (const clap_process_t& p)
{
    // The host promised at most the maximum given to activate.
    if (p.frames_count > (uint32_t) processBuffer.getNumSamples())
        return CLAP_PROCESS_ERROR;

    // The cast cannot overflow, because the count was just found to be no larger than an int.
    const auto numFrames = (int) p.frames_count;

    // Changes the thread's floating-point mode for this call only; the host's own mode is restored
    // on return.
    const juce::ScopedNoDenormals noDenormals;
    // The same buffer carries input events in and the processor's events out, so what the last
    // block left there would be played again.
    midi.clear();
    const auto* transport = readInputEvents (p.in_events, numFrames);
    // The transport given with the block comes first; the first transport event in the input list
    // is used only when that is null. Without either, update receives null.
    playHead.update (p.transport != nullptr ? p.transport : transport, sampleRate);

    // Refers to the buffer reserved in activate: no allocation.
    juce::AudioBuffer<float> buffer (processBuffer.getArrayOfWritePointers(), processBuffer.getNumChannels(), numFrames);
    // All input is copied into our buffer before any output is written, so the host may use the
    // same memory for both.
    readInputAudio (p, buffer);
    runProcessor (buffer);
    writeOutputAudio (p, buffer);
    writeOutputEvents (p.out_events, numFrames);
    // The host is asked to keep calling even after silence; the processor's tail is reported
    // separately by tailGet.
    return CLAP_PROCESS_CONTINUE;
}

// Collects the block's MIDI into midi and returns the first transport event, or null if there is
// none. The result points into the host's list, so it must not be kept beyond the process call.
const clap_event_transport_t* ClapInstance::readInputEvents (const clap_input_events_t* events, int numFrames)
{
    const clap_event_transport_t* transport = nullptr;

    if (events == nullptr)
        return transport;

    for (uint32_t i = 0, n = events->size (events); i < n; ++i)
    {
        const auto* header = events->get (events, i);

        if (header == nullptr || MidiEvents::read (*header, numFrames, midi, midiBufferBytes))
            continue;

        // An event's type number has a meaning only within its space, so the cast needs both
        // checks.
        if (transport == nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_TRANSPORT)
            transport = reinterpret_cast<const clap_event_transport_t*> (header);
    }

    return transport;
}

void ClapInstance::readInputAudio (const clap_process_t& p, juce::AudioBuffer<float>& buffer) const
{
    // Channels the host does not supply, and output channels beyond the inputs, must start silent
    // and not with the last block's audio.
    buffer.clear();

    for (size_t port = 0; port < inputPorts.size() && port < p.audio_inputs_count; ++port)
    {
        const auto& host32 = p.audio_inputs[port];

        // The ports do not announce 64-bit support, so only 32-bit data is read; a port without it
        // stays silent.
        if (host32.data32 == nullptr)
            continue;

        const auto& ours = inputPorts[port];

        // Takes the smaller channel count: if a stereo port gets one channel from the host, the
        // first is copied and the second stays silent. firstChannel then moves the port to its
        // place in the shared buffer.
        for (int channel = 0; channel < ours.numChannels && channel < (int) host32.channel_count; ++channel)
            if (host32.data32[channel] != nullptr)
                buffer.copyFrom (ours.firstChannel + channel, 0, host32.data32[channel], buffer.getNumSamples());
    }
}

void ClapInstance::runProcessor (juce::AudioBuffer<float>& buffer)
{
    // The processor's lock is held only while it is being reconfigured; the
    // audio thread never waits for it and skips the block instead.
    const juce::ScopedTryLock lock (processor->getCallbackLock());

    if (lock.isLocked() && ! processor->isSuspended())
    {
        // The lock is held until the block is done, so code that reconfigures the processor under
        // it waits for at most this one block.
        processor->processBlock (buffer, midi);
        return;
    }

    // Both buffers still hold the input, which would otherwise go out to the host as if it were
    // output.
    buffer.clear();
    midi.clear();
}

// Writes all output channels that have memory, with silence where the processor has nothing for
// them, as the host's buffers may hold old data.
void ClapInstance::writeOutputAudio (const clap_process_t& p, const juce::AudioBuffer<float>& buffer) const
{
    for (uint32_t port = 0; port < p.audio_outputs_count; ++port)
    {
        auto& host32 = p.audio_outputs[port];
        // A set bit would promise the host that a channel holds one constant value. Nothing here
        // checks that, so the bits are cleared.
        host32.constant_mask = 0;

        if (host32.data32 == nullptr)
            continue;

        // Null for a port beyond those of the processor; its channels are then filled with zeros
        // below.
        const auto* ours = port < outputPorts.size() ? &outputPorts[port] : nullptr;

        for (uint32_t channel = 0; channel < host32.channel_count; ++channel)
        {
            auto* destination = host32.data32[channel];

            if (destination == nullptr)
                continue;

            // For a stereo port and a host buffer of four channels, channels 0 and 1 are copied
            // and 2 and 3 are zeroed.
            if (ours != nullptr && (int) channel < ours->numChannels)
                std::memcpy (destination, buffer.getReadPointer (ours->firstChannel + (int) channel),
                             sizeof (float) * (size_t) buffer.getNumSamples());
            else
                std::memset (destination, 0, sizeof (float) * (size_t) buffer.getNumSamples());
        }
    }
}

void ClapInstance::writeOutputEvents (const clap_output_events_t* events, int numFrames) const
{
    // midi stays untouched until the next process call, so sysex events may point into it.
    if (events != nullptr)
        MidiEvents::write (midi, numFrames, *events);
}

//==============================================================================
bool ClapInstance::saveState (const clap_ostream_t& stream) const
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto* bytes = static_cast<const char*> (state.getData());
    // Signed, to match what write returns. An empty state skips the loop and counts as saved.
    auto remaining = (int64_t) state.getSize();

    // The stream may take fewer bytes than it is offered. If it takes at most 4096 at a time, a
    // state of 10000 bytes goes out as 4096, 4096 and 1808.
    while (remaining > 0)
    {
        const auto written = stream.write (&stream, bytes, (uint64_t) remaining);

        // Zero is a failure as well: with no progress the loop would never end.
        if (written <= 0)
            return false;

        bytes += written;
        remaining -= written;
    }

    return true;
}

// A stream longer than the largest state the processor reads is refused as
// soon as it is: reading on would only fill memory with what is thrown away.
bool ClapInstance::loadState (const clap_istream_t& stream)
{
    static constexpr size_t maximumStateBytes = CLAP_ADAPTER_MAXIMUM_STATE_BYTES;
    // setStateInformation takes its size as an int, so the limit has to fit one.
    static_assert (maximumStateBytes <= (size_t) std::numeric_limits<int>::max());

    juce::MemoryOutputStream state;
    char chunk[4096];

    for (;;)
    {
        // Asks for up to one byte more than the limit, which is how a stream that is too long
        // shows itself. With a limit of 10000, the third read after two full chunks asks for 1809
        // bytes; getting them all makes 10001 and the load is refused. The subtraction cannot
        // wrap, because the loop goes on only while the size is within the limit.
        const auto wanted = std::min (sizeof (chunk), maximumStateBytes + 1 - state.getDataSize());
        const auto read = stream.read (&stream, chunk, wanted);

        // A negative count is a read error. One above wanted could make the write below read past
        // the end of chunk.
        if (read < 0 || (uint64_t) read > wanted)
            return false;

        if (read == 0)
            break;

        state.write (chunk, (size_t) read);

        if (state.getDataSize() > maximumStateBytes)
            return false;
    }

    // The processor is touched only once the whole stream has arrived, so a failed read leaves its
    // present state alone.
    processor->setStateInformation (state.getData(), (int) state.getDataSize());
    return true;
}

uint32_t ClapInstance::latencySamples() const
{
    // A negative latency counts as none; cast directly, it would become a huge number.
    return (uint32_t) juce::jmax (0, processor->getLatencySamples());
}

uint32_t ClapInstance::tailSamples() const
{
    const auto samples = processor->getTailLengthSeconds() * sampleRate;

    // CLAP takes this value or more as an endless tail, which is how an infinite length is
    // reported. The comparison is negated so that NaN ends up here too and never reaches the
    // rounding. A tail of 2 seconds at 48000 Hz passes on and gives 96000.
    if (! (samples < (double) std::numeric_limits<int32_t>::max()))
        return (uint32_t) std::numeric_limits<int32_t>::max();

    return (uint32_t) juce::jmax (0, juce::roundToInt (samples));
}

//==============================================================================
uint32_t ClapInstance::audioPortsCount (const clap_plugin_t* p, bool isInput) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_audio_ports.count", 0u, [isInput] (ClapInstance& i)
    {
        // Counts the lists last built by readPorts, so count and get agree with what process uses.
        return (uint32_t) (isInput ? i.inputPorts : i.outputPorts).size();
    });
}

bool ClapInstance::audioPortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_audio_ports.get", false, [=] (ClapInstance& i)
    {
        const auto& ports = isInput ? i.inputPorts : i.outputPorts;

        // Has to come before the list is indexed below.
        if (index >= ports.size() || info == nullptr)
            return false;

        const auto& port = ports[index];
        info->id = index;
        copyName (info->name, port.name.toRawUTF8());
        info->flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0;
        info->channel_count = (uint32_t) port.numChannels;
        // CLAP has standard names for mono and stereo only; for other ports the type is null and
        // the host goes by the channel count.
        info->port_type = port.numChannels == 2 ? CLAP_PORT_STEREO : port.numChannels == 1 ? CLAP_PORT_MONO : nullptr;
        // No pairing is offered, because process always works through its own buffer.
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    });
}

uint32_t ClapInstance::notePortsCount (const clap_plugin_t* p, bool isInput) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_note_ports.count", 0u, [isInput] (ClapInstance& i)
    {
        // One port or none in each direction, as the processor decides. notePortsGet repeats the
        // same test, so the two must change together.
        return (uint32_t) ((isInput ? i.processor->acceptsMidi() : i.processor->producesMidi()) ? 1 : 0);
    });
}

bool ClapInstance::notePortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_note_ports.get", false, [=] (ClapInstance& i)
    {
        const auto& processor = *i.processor;

        if (index != 0 || info == nullptr || ! (isInput ? processor.acceptsMidi() : processor.producesMidi()))
            return false;

        info->id = isInput ? clapNoteInputId : clapNoteOutputId;
        // Only MIDI is announced, so the host is to send notes as MIDI events and not as CLAP's
        // own note events.
        info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
        copyName (info->name, isInput ? noteInputName : noteOutputName);
        return true;
    });
}

bool ClapInstance::stateSave (const clap_plugin_t* p, const clap_ostream_t* stream) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_state.save", false,
                    [stream] (ClapInstance& i) { return stream != nullptr && i.saveState (*stream); });
}

bool ClapInstance::stateLoad (const clap_plugin_t* p, const clap_istream_t* stream) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_state.load", false,
                    [stream] (ClapInstance& i) { return stream != nullptr && i.loadState (*stream); });
}

uint32_t ClapInstance::latencyGet (const clap_plugin_t* p) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_latency.get", 0u, [] (ClapInstance& i) { return i.latencySamples(); });
}

uint32_t ClapInstance::tailGet (const clap_plugin_t* p) noexcept
{
    // CLAP allows this call on the audio thread too, so tailSamples has to stay free of locks and
    // allocations of its own.
    return guarded (p, ClapThread::mainOrAudio, "clap_plugin_tail.get", 0u, [] (ClapInstance& i) { return i.tailSamples(); });
}

// getExtension gives out the addresses of these tables, so they are static. The functions are
// matched to the fields by position and must follow the order in CLAP's headers.
const clap_plugin_audio_ports_t ClapInstance::audioPortsExtension { audioPortsCount, audioPortsGet };
const clap_plugin_note_ports_t ClapInstance::notePortsExtension { notePortsCount, notePortsGet };
const clap_plugin_state_t ClapInstance::stateExtension { stateSave, stateLoad };
const clap_plugin_latency_t ClapInstance::latencyExtension { latencyGet };
const clap_plugin_tail_t ClapInstance::tailExtension { tailGet };

//==============================================================================
#if JUCE_LINUX || JUCE_WINDOWS
bool ClapInstance::guiIsApiSupported (const clap_plugin_t* p, const char* api, bool isFloating) noexcept
{
    // Depends on the arguments alone, so the host can ask before there is an editor.
    return guarded (p, ClapThread::main, "clap_plugin_gui.is_api_supported", false,
                    [=] (ClapInstance&) { return ClapEditor::isApiSupported (api, isFloating); });
}

bool ClapInstance::guiGetPreferredApi (const clap_plugin_t* p, const char** api, bool* isFloating) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.get_preferred_api", false, [=] (ClapInstance&)
    {
        *api = ClapEditor::windowApi;
        *isFloating = false;
        return true;
    });
}

bool ClapInstance::guiCreate (const clap_plugin_t* p, const char* api, bool isFloating) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.create", false, [=] (ClapInstance& i)
    {
        if (! ClapEditor::isApiSupported (api, isFloating))
            return false;

        // A repeated create keeps the editor that exists. A second wrapper would take ownership of
        // the same JUCE editor.
        if (i.editor == nullptr)
            i.editor = ClapEditor::create (i.host, *i.processor);

        return i.editor != nullptr;
    });
}

void ClapInstance::guiDestroy (const clap_plugin_t* p) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin_gui.destroy", [] (ClapInstance& i) { i.editor.reset(); });
}

// JUCE takes the scale from the display.
bool ClapInstance::guiSetScale (const clap_plugin_t* p, double) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.set_scale", false, [] (ClapInstance&) { return false; });
}

bool ClapInstance::guiGetSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height) noexcept
{
    // Without an editor the call fails and the host's two values are left as they were.
    return guarded (p, ClapThread::main, "clap_plugin_gui.get_size", false,
                    [=] (ClapInstance& i) { return i.editor != nullptr && i.editor->getSize (*width, *height); });
}

bool ClapInstance::guiCanResize (const clap_plugin_t* p) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.can_resize", false,
                    [] (ClapInstance& i) { return i.editor != nullptr && i.editor->canResize(); });
}

bool ClapInstance::guiGetResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.get_resize_hints", false,
                    [=] (ClapInstance& i) { return i.editor != nullptr && i.editor->getResizeHints (*hints); });
}

bool ClapInstance::guiAdjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height) noexcept
{
    // Both values are input and output: the host's proposal is replaced by the nearest size the
    // editor accepts.
    return guarded (p, ClapThread::main, "clap_plugin_gui.adjust_size", false,
                    [=] (ClapInstance& i) { return i.editor != nullptr && i.editor->adjustSize (*width, *height); });
}

bool ClapInstance::guiSetSize (const clap_plugin_t* p, uint32_t width, uint32_t height) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.set_size", false,
                    [=] (ClapInstance& i) { return i.editor != nullptr && i.editor->setSize (width, height); });
}

bool ClapInstance::guiSetParent (const clap_plugin_t* p, const clap_window_t* window) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.set_parent", false,
                    [=] (ClapInstance& i) { return i.editor != nullptr && window != nullptr && i.editor->setParent (*window); });
}

// Embedded only: no floating window to keep above another.
bool ClapInstance::guiSetTransient (const clap_plugin_t* p, const clap_window_t*) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.set_transient", false, [] (ClapInstance&) { return false; });
}

void ClapInstance::guiSuggestTitle (const clap_plugin_t* p, const char*) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin_gui.suggest_title", [] (ClapInstance&) {});
}

bool ClapInstance::guiShow (const clap_plugin_t* p) noexcept
{
    return guarded (p, ClapThread::main, "clap_plugin_gui.show", false,
                    [] (ClapInstance& i) { return i.editor != nullptr && i.editor->setVisible (true); });
}

bool ClapInstance::guiHide (const clap_plugin_t* p) noexcept
{
    // Only hides the editor; it keeps its state for the next show and goes away in guiDestroy.
    return guarded (p, ClapThread::main, "clap_plugin_gui.hide", false,
                    [] (ClapInstance& i) { return i.editor != nullptr && i.editor->setVisible (false); });
}

const clap_plugin_gui_t ClapInstance::guiExtension {
    guiIsApiSupported, guiGetPreferredApi, guiCreate, guiDestroy, guiSetScale, guiGetSize, guiCanResize,
    guiGetResizeHints, guiAdjustSize, guiSetSize, guiSetParent, guiSetTransient, guiSuggestTitle, guiShow, guiHide
};
#endif

#if JUCE_LINUX
void ClapInstance::timerSupportOnTimer (const clap_plugin_t* p, clap_id timerId) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin_timer_support.on_timer", [timerId] (ClapInstance& i)
    {
        if (i.eventLoop != nullptr)
            i.eventLoop->onTimer (timerId);
    });
}

// The flags are dropped: the bridge is told only which descriptor is ready.
void ClapInstance::posixFdSupportOnFd (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) noexcept
{
    guarded (p, ClapThread::main, "clap_plugin_posix_fd_support.on_fd", [fd] (ClapInstance& i)
    {
        if (i.eventLoop != nullptr)
            i.eventLoop->onFd (fd);
    });
}

const clap_plugin_timer_support_t ClapInstance::timerExtension { timerSupportOnTimer };
const clap_plugin_posix_fd_support_t ClapInstance::fdExtension { posixFdSupportOnFd };
#endif

// Compares the id with each extension supported on this platform. The host may call this from any
// thread, so it only reads, and it returns static tables that need no release.
const void* ClapInstance::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const auto is = [id] (const char* extension) { return std::strcmp (id, extension) == 0; };

    if (is (CLAP_EXT_AUDIO_PORTS))       return &audioPortsExtension;
    if (is (CLAP_EXT_NOTE_PORTS))        return &notePortsExtension;
    if (is (CLAP_EXT_STATE))             return &stateExtension;
    if (is (CLAP_EXT_LATENCY))           return &latencyExtension;
    if (is (CLAP_EXT_TAIL))              return &tailExtension;
   #if JUCE_LINUX
    if (is (CLAP_EXT_TIMER_SUPPORT))     return &timerExtension;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))  return &fdExtension;
   #endif
   #if JUCE_LINUX || JUCE_WINDOWS
    // Offered only when the processor has an editor. The null check covers a host that asks before
    // init has made the processor.
    if (is (CLAP_EXT_GUI))               return processor != nullptr && processor->hasEditor() ? &guiExtension : nullptr;
   #endif

    // Null is CLAP's answer for an extension that is not supported.
    return nullptr;
}
