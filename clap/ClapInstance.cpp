#include "clap/ClapInstance.h"

#include "clap/JuceLifetime.h"
#include "clap/MidiEvents.h"

#include <cstring>
#include <limits>

namespace
{
constexpr uint32_t clapNoteInputId = 0;
constexpr uint32_t clapNoteOutputId = 0;
constexpr const char* noteInputName = "JUCE Note Input";
constexpr const char* noteOutputName = "JUCE Note Output";

void copyName (char (&destination)[CLAP_NAME_SIZE], const char* name)
{
    std::strncpy (destination, name, CLAP_NAME_SIZE - 1);
    destination[CLAP_NAME_SIZE - 1] = '\0';
}
}

//==============================================================================
const clap_plugin_t* ClapInstance::create (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor)
{
    return &(new ClapInstance (host, descriptor))->plugin;
}

ClapInstance::ClapInstance (const clap_host_t& hostToUse, const clap_plugin_descriptor_t& descriptor)
    : host (hostToUse)
{
    plugin.desc = &descriptor;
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

ClapInstance& ClapInstance::from (const clap_plugin_t* p)
{
    return *static_cast<ClapInstance*> (p->plugin_data);
}

//==============================================================================
bool ClapInstance::pluginInit (const clap_plugin_t* p) { return from (p).init(); }
void ClapInstance::pluginDestroy (const clap_plugin_t* p) { from (p).destroy(); }

bool ClapInstance::pluginActivate (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
{
    return from (p).activate (rate, maxFrames);
}

void ClapInstance::pluginDeactivate (const clap_plugin_t* p) { from (p).deactivate(); }
bool ClapInstance::pluginStartProcessing (const clap_plugin_t*) { return true; }
void ClapInstance::pluginStopProcessing (const clap_plugin_t*) {}
void ClapInstance::pluginReset (const clap_plugin_t* p) { from (p).processor->reset(); }

clap_process_status ClapInstance::pluginProcess (const clap_plugin_t* p, const clap_process_t* process)
{
    return from (p).process (*process);
}

const void* ClapInstance::pluginGetExtension (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); }

void ClapInstance::pluginOnMainThread (const clap_plugin_t* p)
{
   #if JUCE_LINUX
    if (auto& loop = from (p).eventLoop)
        loop->syncDescriptors();
   #else
    juce::ignoreUnused (p);
   #endif
}

bool ClapInstance::init()
{
    JuceLifetime::start();
    processor.reset (createPluginFilter());

    if (processor == nullptr)
        return false;

    processor->setPlayHead (&playHead);
   #if JUCE_LINUX
    eventLoop = std::make_unique<EventLoopBridge> (host);
   #endif
    readPorts();
    return true;
}

void ClapInstance::destroy()
{
    if (active)
        deactivate();

    delete this;
}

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
    sampleRate = rate;
    const auto blockSize = (int) juce::jmin (maxFrames, (uint32_t) std::numeric_limits<int>::max());
    readPorts();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto numChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    processBuffer.setSize (numChannels, blockSize, false, true, false);
    midi.ensureSize (midiBufferBytes);
    active = true;
    return true;
}

void ClapInstance::deactivate()
{
    processor->releaseResources();
    active = false;
}

//==============================================================================
clap_process_status ClapInstance::process (const clap_process_t& p)
{
    // The host promised at most the maximum given to activate.
    if (p.frames_count > (uint32_t) processBuffer.getNumSamples())
        return CLAP_PROCESS_ERROR;

    const auto numFrames = (int) p.frames_count;

    const juce::ScopedNoDenormals noDenormals;
    midi.clear();
    const auto* transport = readInputEvents (p.in_events, numFrames);
    playHead.update (p.transport != nullptr ? p.transport : transport, sampleRate);

    // Refers to the buffer reserved in activate: no allocation.
    juce::AudioBuffer<float> buffer (processBuffer.getArrayOfWritePointers(), processBuffer.getNumChannels(), numFrames);
    readInputAudio (p, buffer);
    runProcessor (buffer);
    writeOutputAudio (p, buffer);
    writeOutputEvents (p.out_events, numFrames);
    return CLAP_PROCESS_CONTINUE;
}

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

        if (transport == nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_TRANSPORT)
            transport = reinterpret_cast<const clap_event_transport_t*> (header);
    }

    return transport;
}

void ClapInstance::readInputAudio (const clap_process_t& p, juce::AudioBuffer<float>& buffer) const
{
    buffer.clear();

    for (size_t port = 0; port < inputPorts.size() && port < p.audio_inputs_count; ++port)
    {
        const auto& host32 = p.audio_inputs[port];

        if (host32.data32 == nullptr)
            continue;

        const auto& ours = inputPorts[port];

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
        processor->processBlock (buffer, midi);
        return;
    }

    buffer.clear();
    midi.clear();
}

void ClapInstance::writeOutputAudio (const clap_process_t& p, const juce::AudioBuffer<float>& buffer) const
{
    for (uint32_t port = 0; port < p.audio_outputs_count; ++port)
    {
        auto& host32 = p.audio_outputs[port];
        host32.constant_mask = 0;

        if (host32.data32 == nullptr)
            continue;

        const auto* ours = port < outputPorts.size() ? &outputPorts[port] : nullptr;

        for (uint32_t channel = 0; channel < host32.channel_count; ++channel)
        {
            auto* destination = host32.data32[channel];

            if (destination == nullptr)
                continue;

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
    auto remaining = (int64_t) state.getSize();

    while (remaining > 0)
    {
        const auto written = stream.write (&stream, bytes, (uint64_t) remaining);

        if (written <= 0)
            return false;

        bytes += written;
        remaining -= written;
    }

    return true;
}

bool ClapInstance::loadState (const clap_istream_t& stream)
{
    juce::MemoryOutputStream state;
    char chunk[4096];

    for (;;)
    {
        const auto read = stream.read (&stream, chunk, sizeof (chunk));

        if (read < 0)
            return false;

        if (read == 0)
            break;

        state.write (chunk, (size_t) read);
    }

    if (state.getDataSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    processor->setStateInformation (state.getData(), (int) state.getDataSize());
    return true;
}

uint32_t ClapInstance::latencySamples() const
{
    return (uint32_t) juce::jmax (0, processor->getLatencySamples());
}

uint32_t ClapInstance::tailSamples() const
{
    const auto samples = processor->getTailLengthSeconds() * sampleRate;

    if (! (samples < (double) std::numeric_limits<int32_t>::max()))
        return (uint32_t) std::numeric_limits<int32_t>::max();

    return (uint32_t) juce::jmax (0, juce::roundToInt (samples));
}

//==============================================================================
uint32_t ClapInstance::audioPortsCount (const clap_plugin_t* p, bool isInput)
{
    auto& instance = from (p);
    return (uint32_t) (isInput ? instance.inputPorts : instance.outputPorts).size();
}

bool ClapInstance::audioPortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    const auto& ports = isInput ? from (p).inputPorts : from (p).outputPorts;

    if (index >= ports.size() || info == nullptr)
        return false;

    const auto& port = ports[index];
    info->id = index;
    copyName (info->name, port.name.toRawUTF8());
    info->flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info->channel_count = (uint32_t) port.numChannels;
    info->port_type = port.numChannels == 2 ? CLAP_PORT_STEREO : port.numChannels == 1 ? CLAP_PORT_MONO : nullptr;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t ClapInstance::notePortsCount (const clap_plugin_t* p, bool isInput)
{
    const auto& processor = *from (p).processor;
    return (uint32_t) ((isInput ? processor.acceptsMidi() : processor.producesMidi()) ? 1 : 0);
}

bool ClapInstance::notePortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
{
    const auto& processor = *from (p).processor;

    if (index != 0 || info == nullptr || ! (isInput ? processor.acceptsMidi() : processor.producesMidi()))
        return false;

    info->id = isInput ? clapNoteInputId : clapNoteOutputId;
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyName (info->name, isInput ? noteInputName : noteOutputName);
    return true;
}

bool ClapInstance::stateSave (const clap_plugin_t* p, const clap_ostream_t* stream)
{
    return stream != nullptr && from (p).saveState (*stream);
}

bool ClapInstance::stateLoad (const clap_plugin_t* p, const clap_istream_t* stream)
{
    return stream != nullptr && from (p).loadState (*stream);
}

uint32_t ClapInstance::latencyGet (const clap_plugin_t* p) { return from (p).latencySamples(); }
uint32_t ClapInstance::tailGet (const clap_plugin_t* p) { return from (p).tailSamples(); }

const clap_plugin_audio_ports_t ClapInstance::audioPortsExtension { audioPortsCount, audioPortsGet };
const clap_plugin_note_ports_t ClapInstance::notePortsExtension { notePortsCount, notePortsGet };
const clap_plugin_state_t ClapInstance::stateExtension { stateSave, stateLoad };
const clap_plugin_latency_t ClapInstance::latencyExtension { latencyGet };
const clap_plugin_tail_t ClapInstance::tailExtension { tailGet };

//==============================================================================
#if JUCE_LINUX || JUCE_WINDOWS
ClapEditor* ClapInstance::editorOf (const clap_plugin_t* p) { return from (p).editor.get(); }

bool ClapInstance::guiIsApiSupported (const clap_plugin_t*, const char* api, bool isFloating)
{
    return ClapEditor::isApiSupported (api, isFloating);
}

bool ClapInstance::guiGetPreferredApi (const clap_plugin_t*, const char** api, bool* isFloating)
{
    *api = ClapEditor::windowApi;
    *isFloating = false;
    return true;
}

bool ClapInstance::guiCreate (const clap_plugin_t* p, const char* api, bool isFloating)
{
    auto& instance = from (p);

    if (! ClapEditor::isApiSupported (api, isFloating))
        return false;

    if (instance.editor == nullptr)
        instance.editor = ClapEditor::create (instance.host, *instance.processor);

    return instance.editor != nullptr;
}

void ClapInstance::guiDestroy (const clap_plugin_t* p) { from (p).editor.reset(); }

// JUCE takes the scale from the display.
bool ClapInstance::guiSetScale (const clap_plugin_t*, double) { return false; }

bool ClapInstance::guiGetSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->getSize (*width, *height);
}

bool ClapInstance::guiCanResize (const clap_plugin_t* p)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->canResize();
}

bool ClapInstance::guiGetResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->getResizeHints (*hints);
}

bool ClapInstance::guiAdjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->adjustSize (*width, *height);
}

bool ClapInstance::guiSetSize (const clap_plugin_t* p, uint32_t width, uint32_t height)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->setSize (width, height);
}

bool ClapInstance::guiSetParent (const clap_plugin_t* p, const clap_window_t* window)
{
    auto* editor = editorOf (p);
    return editor != nullptr && window != nullptr && editor->setParent (*window);
}

// Embedded only: no floating window to keep above another.
bool ClapInstance::guiSetTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
void ClapInstance::guiSuggestTitle (const clap_plugin_t*, const char*) {}

bool ClapInstance::guiShow (const clap_plugin_t* p)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->setVisible (true);
}

bool ClapInstance::guiHide (const clap_plugin_t* p)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->setVisible (false);
}

const clap_plugin_gui_t ClapInstance::guiExtension {
    guiIsApiSupported, guiGetPreferredApi, guiCreate, guiDestroy, guiSetScale, guiGetSize, guiCanResize,
    guiGetResizeHints, guiAdjustSize, guiSetSize, guiSetParent, guiSetTransient, guiSuggestTitle, guiShow, guiHide
};
#endif

#if JUCE_LINUX
void ClapInstance::timerSupportOnTimer (const clap_plugin_t* p, clap_id timerId)
{
    if (auto& loop = from (p).eventLoop)
        loop->onTimer (timerId);
}

void ClapInstance::posixFdSupportOnFd (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
{
    if (auto& loop = from (p).eventLoop)
        loop->onFd (fd);
}

const clap_plugin_timer_support_t ClapInstance::timerExtension { timerSupportOnTimer };
const clap_plugin_posix_fd_support_t ClapInstance::fdExtension { posixFdSupportOnFd };
#endif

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
    if (is (CLAP_EXT_GUI))               return processor != nullptr && processor->hasEditor() ? &guiExtension : nullptr;
   #endif

    return nullptr;
}
