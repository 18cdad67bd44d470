#pragma once

#include "clap/ClapEditor.h"
#include "clap/EventLoopBridge.h"
#include "clap/TransportPlayHead.h"

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One CLAP plug-in instance around one JUCE AudioProcessor made by
// createPluginFilter. The host's clap_plugin_t leads back to the instance
// through plugin_data.
class ClapInstance
{
public:
    // Any thread, no JUCE yet: the processor is made in init on the main thread.
    static const clap_plugin_t* create (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);

private:
    // One audio port: a processor bus with its place in the process buffer.
    struct AudioPort
    {
        juce::String name;
        int numChannels = 0;
        int firstChannel = 0;
    };

    ClapInstance (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);

    static ClapInstance& from (const clap_plugin_t* plugin);

    bool init();
    void destroy();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // The process call's steps, in the order they run.
    const clap_event_transport_t* readInputEvents (const clap_input_events_t* events, int numFrames);
    void readInputAudio (const clap_process_t& process, juce::AudioBuffer<float>& buffer) const;
    void runProcessor (juce::AudioBuffer<float>& buffer);
    void writeOutputAudio (const clap_process_t& process, const juce::AudioBuffer<float>& buffer) const;
    void writeOutputEvents (const clap_output_events_t* events, int numFrames) const;

    void readPorts();
    bool saveState (const clap_ostream_t& stream) const;
    bool loadState (const clap_istream_t& stream);
    uint32_t latencySamples() const;
    uint32_t tailSamples() const;

    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_note_ports_t notePortsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_tail_t tailExtension;
    static const clap_plugin_gui_t guiExtension;
    static const clap_plugin_timer_support_t timerExtension;
    static const clap_plugin_posix_fd_support_t fdExtension;

    // Room for the MIDI of one block, reserved in activate so that process
    // never allocates.
    static constexpr int midiBufferBytes = 64 * 1024;

    clap_plugin_t plugin;
    const clap_host_t& host;

    // Declared in this order so that they go in reverse: the editor and the
    // processor before the event loop.
    std::unique_ptr<EventLoopBridge> eventLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapEditor> editor;

    TransportPlayHead playHead;
    std::vector<AudioPort> inputPorts, outputPorts;
    juce::AudioBuffer<float> processBuffer;
    juce::MidiBuffer midi;
    double sampleRate = 44100.0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (ClapInstance)
};
