#pragma once

#include "clap/CallGuard.h"
#include "clap/TransportPlayHead.h"

#if JUCE_LINUX || JUCE_WINDOWS
 #include "clap/ClapEditor.h"
#endif
#if JUCE_LINUX
 #include "clap/EventLoopBridge.h"
#endif

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// One CLAP plug-in instance around one JUCE AudioProcessor, made in init by
// the function it is given (the module gives createPluginFilter). The host
// calls the static functions below through the clap_plugin_t and the
// extension tables; each is named after the CLAP function it implements,
// leads back to its instance through plugin_data and runs through guarded:
// a call on a thread CLAP does not allow it (as the host tells) is refused,
// and no exception reaches the host.
class ClapInstance
{
public:
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    // Any thread, no JUCE yet: the processor is made in init on the main
    // thread. Null when there is no memory for the instance.
    static const clap_plugin_t* create (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor,
                                        ProcessorFactory makeProcessor) noexcept;

private:
    // One audio port: a processor bus with its place in the process buffer.
    struct AudioPort
    {
        juce::String name;
        int numChannels = 0;
        int firstChannel = 0;
    };

    ClapInstance (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor, ProcessorFactory makeProcessor);

    static ClapInstance& from (const clap_plugin_t* plugin) noexcept;

    // The host's call of `function` on `plugin`: call (ClapInstance&) when the
    // thread is one the function may run on, else `refused`, which is also
    // the answer when call throws.
    template <typename Result, typename Call>
    static Result guarded (const clap_plugin_t* plugin, ClapThread thread, const char* function, Result refused,
                           Call&& call) noexcept;
    template <typename Call>
    static void guarded (const clap_plugin_t* plugin, ClapThread thread, const char* function, Call&& call) noexcept;

    // clap_plugin_t
    static bool pluginInit (const clap_plugin_t* plugin) noexcept;
    static void pluginDestroy (const clap_plugin_t* plugin) noexcept;
    static bool pluginActivate (const clap_plugin_t* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames) noexcept;
    static void pluginDeactivate (const clap_plugin_t* plugin) noexcept;
    static bool pluginStartProcessing (const clap_plugin_t* plugin) noexcept;
    static void pluginStopProcessing (const clap_plugin_t* plugin) noexcept;
    static void pluginReset (const clap_plugin_t* plugin) noexcept;
    static clap_process_status pluginProcess (const clap_plugin_t* plugin, const clap_process_t* process) noexcept;
    static const void* pluginGetExtension (const clap_plugin_t* plugin, const char* id) noexcept;
    static void pluginOnMainThread (const clap_plugin_t* plugin) noexcept;

    // clap_plugin_audio_ports_t and clap_plugin_note_ports_t
    static uint32_t audioPortsCount (const clap_plugin_t* plugin, bool isInput) noexcept;
    static bool audioPortsGet (const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info) noexcept;
    static uint32_t notePortsCount (const clap_plugin_t* plugin, bool isInput) noexcept;
    static bool notePortsGet (const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_note_port_info_t* info) noexcept;

    // clap_plugin_state_t, clap_plugin_latency_t and clap_plugin_tail_t
    static bool stateSave (const clap_plugin_t* plugin, const clap_ostream_t* stream) noexcept;
    static bool stateLoad (const clap_plugin_t* plugin, const clap_istream_t* stream) noexcept;
    static uint32_t latencyGet (const clap_plugin_t* plugin) noexcept;
    static uint32_t tailGet (const clap_plugin_t* plugin) noexcept;

    bool init();
    void destroy();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;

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

   #if JUCE_LINUX || JUCE_WINDOWS
    // The editor lives in the host's window (X11 or Win32). On Linux JUCE's
    // message loop runs on the host's timer and descriptor callbacks; on
    // Windows it is the host's own window messages.
    // clap_plugin_gui_t
    static bool guiIsApiSupported (const clap_plugin_t* plugin, const char* api, bool isFloating) noexcept;
    static bool guiGetPreferredApi (const clap_plugin_t* plugin, const char** api, bool* isFloating) noexcept;
    static bool guiCreate (const clap_plugin_t* plugin, const char* api, bool isFloating) noexcept;
    static void guiDestroy (const clap_plugin_t* plugin) noexcept;
    static bool guiSetScale (const clap_plugin_t* plugin, double scale) noexcept;
    static bool guiGetSize (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) noexcept;
    static bool guiCanResize (const clap_plugin_t* plugin) noexcept;
    static bool guiGetResizeHints (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints) noexcept;
    static bool guiAdjustSize (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) noexcept;
    static bool guiSetSize (const clap_plugin_t* plugin, uint32_t width, uint32_t height) noexcept;
    static bool guiSetParent (const clap_plugin_t* plugin, const clap_window_t* window) noexcept;
    static bool guiSetTransient (const clap_plugin_t* plugin, const clap_window_t* window) noexcept;
    static void guiSuggestTitle (const clap_plugin_t* plugin, const char* title) noexcept;
    static bool guiShow (const clap_plugin_t* plugin) noexcept;
    static bool guiHide (const clap_plugin_t* plugin) noexcept;

    static const clap_plugin_gui_t guiExtension;
   #endif

   #if JUCE_LINUX
    // clap_plugin_timer_support_t and clap_plugin_posix_fd_support_t
    static void timerSupportOnTimer (const clap_plugin_t* plugin, clap_id timerId) noexcept;
    static void posixFdSupportOnFd (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags) noexcept;

    static const clap_plugin_timer_support_t timerExtension;
    static const clap_plugin_posix_fd_support_t fdExtension;
   #endif

    // Room for the MIDI of one block, reserved in activate so that process
    // never allocates.
    static constexpr int midiBufferBytes = 64 * 1024;

    clap_plugin_t plugin;
    const clap_host_t& host;
    const ProcessorFactory makeProcessor;
    CallGuard guard;

    TransportPlayHead playHead;
    std::vector<AudioPort> inputPorts, outputPorts;
    juce::AudioBuffer<float> processBuffer;
    juce::MidiBuffer midi;
    double sampleRate = 44100.0;
    bool active = false;

    // Declared last and in this order so that they go first and in reverse:
    // the editor, the processor, then the event loop.
   #if JUCE_LINUX
    std::unique_ptr<EventLoopBridge> eventLoop;
   #endif
    std::unique_ptr<juce::AudioProcessor> processor;
   #if JUCE_LINUX || JUCE_WINDOWS
    std::unique_ptr<ClapEditor> editor;
   #endif

    JUCE_DECLARE_NON_COPYABLE (ClapInstance)
};
