#pragma once

#include <clap/clap.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small CLAP host of our own: loads a module once per program, creates
// plug-ins from it and drives them from the thread that creates them, which
// is both the main and the audio thread (as its thread-check extension says).
// Its reactor (timers, file descriptors and request_callback) runs only
// inside pump().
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

// A message the plug-in logged through the host.
struct LogEntry
{
    clap_log_severity severity;
    std::string message;
};

// The extensions the host offers besides its timers and the gui ones.
struct Offers
{
    bool fdSupport = true;
    bool threadCheck = true;
    bool log = true;
};

class Plugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t maxFrames = 512;

    // Creates and initialises a plug-in with this identifier; throws when
    // that fails.
    explicit Plugin (const char* id, Offers offers = {});
    ~Plugin();

    const clap_plugin_t& get() const { return *plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    void activate();

    // One process call of numFrames; fills the outputs with non-zero samples
    // first. Throws when the plug-in answers with an error.
    std::vector<OutputEvent> process (const EventList& events = {}, uint32_t numFrames = 256);
    // The same call, from any thread, for its status alone.
    clap_process_status processStatus (uint32_t numFrames = 256);
   #ifndef _WIN32
    // The heap calls the plug-in made during the last process call.
    size_t lastProcessHeapCalls() const { return heapCalls; }
   #endif
    bool lastOutputWasSilent() const;

    std::string saveState() const;
    bool loadState (const std::string& state);
    // Offers a state of this many blanks; bytesRead tells how many the plug-in took.
    bool loadStateOfLength (uint64_t length, uint64_t& bytesRead);

    // Runs the host's reactor for this long, or until done() says so.
    void pump (int milliseconds);
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs);

    // Stops, deactivates and destroys the plug-in before the host goes.
    void close();
    size_t registeredTimers() const { return timers.size(); }
    size_t registeredDescriptors() const { return descriptors.size(); }

    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    // What the plug-in has logged so far, from any thread.
    std::vector<LogEntry> logged() const;

private:
    struct Timer { uint32_t periodMs; int64_t dueMs; };

    static Plugin& from (const clap_host_t* host);
    clap_process_status run (const EventList& events, uint32_t numFrames, std::vector<OutputEvent>& pushed);

    clap_host_t host {};
    clap_host_timer_support_t timerSupport {};
    clap_host_posix_fd_support_t fdSupport {};
    clap_host_gui_t hostGui {};
    clap_host_thread_check_t threadCheck {};
    clap_host_log_t log {};
    const clap_plugin_t* plugin = nullptr;
    const Offers offers;
    const std::thread::id mainThread = std::this_thread::get_id();
    mutable std::mutex logLock;
    std::vector<LogEntry> logEntries;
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
