#pragma once

#include <clap/clap.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small CLAP host of our own: loads a module once per program, creates
// plug-ins from it and drives them from the calling thread, which is both
// the main and the audio thread. Its reactor (timers, file descriptors and
// request_callback) runs only inside pump().
namespace clap_test
{
constexpr const char* pluginId = "studio.brelvon.plugin";

// The module given on the command line, loaded and initialised once.
struct Module
{
    static void open (const std::string& path);
    static void close();
    // deinit, unload and open again; false when the module stayed mapped.
    static bool reload();
    static const clap_plugin_entry_t& entry();
    static const clap_plugin_factory_t& factory();
};

// What the plug-in pushed to the output event list, copied.
struct OutputEvent
{
    uint32_t time = 0;
    uint16_t type = 0;
    std::vector<uint8_t> bytes;

    bool operator== (const OutputEvent& other) const
    {
        return time == other.time && type == other.type && bytes == other.bytes;
    }
};

// Input events of one block, in the order given (sorted by time by the caller).
class EventList
{
public:
    EventList() = default;
    EventList (const EventList&) = delete;
    EventList& midi (uint32_t time, std::vector<uint8_t> bytes);
    EventList& note (uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity);
    EventList& transport (double bpm, bool playing, double beats);

    const clap_input_events_t* get() const { return &list; }

private:
    union AnyEvent
    {
        clap_event_header_t header;
        clap_event_midi_t midi;
        clap_event_note_t note;
        clap_event_transport_t transport;
    };

    std::vector<AnyEvent> events;
    clap_input_events_t list { this,
                               [] (const clap_input_events_t* l) { return (uint32_t) static_cast<const EventList*> (l->ctx)->events.size(); },
                               [] (const clap_input_events_t* l, uint32_t i) { return &static_cast<const EventList*> (l->ctx)->events.at (i).header; } };
};

class Plugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t maxFrames = 512;

    // Creates and initialises a plug-in with this identifier; throws when
    // that fails. Without fd support the host offers its timers only.
    explicit Plugin (const char* id, bool offerFdSupport = true);
    ~Plugin();

    const clap_plugin_t& get() const { return *plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    void activate();

    // One process call of numFrames; fills the outputs with non-zero samples first.
    std::vector<OutputEvent> process (const EventList& events = {}, uint32_t numFrames = 256);
   #ifndef _WIN32
    // The heap calls the plug-in made during the last process call.
    size_t lastProcessHeapCalls() const { return heapCalls; }
   #endif

    bool lastOutputWasSilent() const;

    std::string saveState() const;
    bool loadState (const std::string& state);

    // Runs the host's reactor for this long, or until done() says so.
    void pump (int milliseconds);
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs);

    // Stops, deactivates and destroys the plug-in before the host goes.
    void close();
    size_t registeredTimers() const { return timers.size(); }
    size_t registeredDescriptors() const { return descriptors.size(); }

    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

private:
    struct Timer { uint32_t periodMs; int64_t dueMs; };

    static Plugin& from (const clap_host_t* host);

    clap_host_t host {};
    clap_host_timer_support_t timerSupport {};
    clap_host_posix_fd_support_t fdSupport {};
    clap_host_gui_t hostGui {};
    const clap_plugin_t* plugin = nullptr;
    bool offersFdSupport;
    bool active = false;
    bool callbackRequested = false;
    std::map<clap_id, Timer> timers;
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> descriptors;
    std::vector<std::vector<float>> outputs;
    uint32_t lastFrames = 0;
    size_t heapCalls = 0;
};
}
