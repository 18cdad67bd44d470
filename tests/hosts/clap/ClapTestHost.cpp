/*
 * Plays the CLAP host for the tests: it loads the module, offers it host callbacks, runs blocks
 * and turns the message loop. Module keeps the loaded library and its entry in globals, so open
 * must come before a Plugin is made, and plug-ins must be gone before reload. The callbacks find
 * their Plugin through host_data and record timers, descriptors and requests in it; pumpUntil then
 * acts on those records. Blocks need activate first, which sizes the output buffers. The log has a
 * lock, since the plug-in may report from another thread.
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <stdexcept>

// On Windows the module keeps its own C runtime, which no counting allocator
// of the host's can see, and JUCE's message loop needs no descriptors.
#ifdef _WIN32
 #include <windows.h>
#else
 #include "tests/support/AllocationCounter.h"

 #include <dlfcn.h>
 #include <poll.h>
#endif

namespace clap_test
{
namespace
{
void* moduleHandle = nullptr;
// Null while no module is open. entry and factory dereference it unchecked, so they need a
// successful open first.
const clap_plugin_entry_t* moduleEntry = nullptr;
// Kept so that reload can find the same file again.
std::string modulePath;

// The steady clock does not jump when the system time is set, so timeouts and timer periods keep
// their length.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}
}

// Loads the library, looks up clap_entry and runs its init, which CLAP wants before other use of
// the entry. Throws when one of these steps fails.
void Module::open (const std::string& path)
{
    // reload passes modulePath itself, which makes this a self-assignment; std::string allows
    // that.
    modulePath = path;
   #ifdef _WIN32
    moduleHandle = LoadLibraryA (path.c_str());

    if (moduleHandle == nullptr)
        throw std::runtime_error ("LoadLibrary failed: error " + std::to_string (GetLastError()));

    moduleEntry = reinterpret_cast<const clap_plugin_entry_t*> (GetProcAddress (static_cast<HMODULE> (moduleHandle), "clap_entry"));
   #else
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    moduleHandle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (moduleHandle == nullptr)
        throw std::runtime_error (std::string ("dlopen failed: ") + dlerror());

    moduleEntry = static_cast<const clap_plugin_entry_t*> (dlsym (moduleHandle, "clap_entry"));
   #endif

    if (moduleEntry == nullptr || ! moduleEntry->init (path.c_str()))
        throw std::runtime_error ("no clap_entry, or its init failed");
}

// Runs deinit but leaves the library mapped; unmapping is up to reload. A second call does
// nothing, because the entry is null by then.
void Module::close()
{
    if (moduleEntry != nullptr)
        moduleEntry->deinit();

    moduleEntry = nullptr;
}

// Unloads the module, finds out whether it really left memory, and opens it again either way.
// Returns true if it had gone. Pointers and references into the old module are no good afterwards.
bool Module::reload()
{
   #ifdef _WIN32
    // Whether the code that held clap_entry still belongs to a loaded module.
    const auto* oldEntry = moduleEntry;
    // deinit is code inside the library, so it has to run before the library is freed.
    close();
    FreeLibrary (static_cast<HMODULE> (moduleHandle));
    moduleHandle = nullptr;

    // Looks the module up by an address inside it. The old entry serves as a mere number here and
    // is not read; the unchanged reference count means there is nothing to release.
    HMODULE still = nullptr;
    const bool stillThere = GetModuleHandleExA (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                reinterpret_cast<LPCSTR> (oldEntry), &still) != 0;
   #else
    close();
    dlclose (moduleHandle);
    moduleHandle = nullptr;

    // RTLD_NOLOAD loads nothing: it gives a handle if the library is still resident and null if
    // not. Such a handle counts as a reference, so it is closed again.
    auto* handle = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    const bool stillThere = handle != nullptr;

    if (handle != nullptr)
        dlclose (handle);
   #endif

    open (modulePath);
    return ! stillThere;
}

const clap_plugin_entry_t& Module::entry()
{
    return *moduleEntry;
}

const clap_plugin_factory_t& Module::factory()
{
    // Asks the entry anew on each call, so the result belongs to the module loaded now, also after
    // a reload.
    return *static_cast<const clap_plugin_factory_t*> (moduleEntry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

//==============================================================================
EventList& EventList::midi (uint32_t time, std::vector<uint8_t> bytes)
{
    // Zeroed first, so a message shorter than three bytes is filled up with 0. Bytes past the
    // third are dropped.
    AnyEvent e {};
    e.midi.header = { sizeof (clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    std::copy (bytes.begin(), bytes.begin() + (long) std::min<size_t> (3, bytes.size()), e.midi.data);
    events.push_back (e);
    // Returning the list lets calls be chained. Events stay in the order they were added; nothing
    // sorts them by time.
    return *this;
}

// Serves note-on and note-off alike, as type says. Port index stays 0 from the zeroing.
EventList& EventList::note (uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity)
{
    AnyEvent e {};
    e.note.header = { sizeof (clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    // In CLAP -1 means that no note id is given, so the note is known by its channel and key.
    e.note.note_id = -1;
    e.note.channel = channel;
    e.note.key = key;
    e.note.velocity = velocity;
    events.push_back (e);
    return *this;
}

EventList& EventList::transport (double bpm, bool playing, double beats)
{
    AnyEvent e {};
    e.transport.header = { sizeof (clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    e.transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | (playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
    e.transport.tempo = bpm;
    // CLAP gives beats in fixed point with a factor of 2^31, so 4.0 beats become 8589934592.
    e.transport.song_pos_beats = (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
    e.transport.tsig_num = 4;
    e.transport.tsig_denom = 4;
    events.push_back (e);
    return *this;
}

//==============================================================================
Plugin& Plugin::from (const clap_host_t* h)
{
    // host_data holds the address of the Plugin, so the object has to stay where it was built
    // while the plug-in lives.
    return *static_cast<Plugin*> (h->host_data);
}

// Fills in the host's tables first and then creates and initialises the plug-in, which may ask for
// extensions and register timers during init. The lambdas capture nothing, as C function pointers
// require, and reach their object through from.
Plugin::Plugin (const char* id, Offers offersToMake)
    : offers (offersToMake)
{
    timerSupport.register_timer = [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId)
    {
        auto& self = from (h);
        *timerId = self.nextTimerId++;
        // First due one full period from now. Ids count upwards and are not handed out again, so a
        // late unregister cannot hit a newer timer.
        self.timers[*timerId] = { periodMs, nowMs() + periodMs };
        return true;
    };
    // erase tells how many entries went, so an unknown id gives false.
    timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id timerId) { return from (h).timers.erase (timerId) == 1; };

    // emplace leaves an existing entry alone, so registering a descriptor twice gives false and
    // keeps the first flags.
    fdSupport.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) { return from (h).descriptors.emplace (fd, flags).second; };
    fdSupport.modify_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        auto& descriptors = from (h).descriptors;
        const auto found = descriptors.find (fd);
        // The comma stores the new flags and then yields true; for an unknown descriptor the &&
        // stops before the assignment.
        return found != descriptors.end() && (found->second = flags, true);
    };
    fdSupport.unregister_fd = [] (const clap_host_t* h, int fd) { return from (h).descriptors.erase (fd) == 1; };

    hostGui.resize_hints_changed = [] (const clap_host_t*) {};
    hostGui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
    {
        from (h).resizeRequests.emplace_back (width, height);
        return true;
    };
    hostGui.request_show = [] (const clap_host_t*) { return false; };
    hostGui.request_hide = [] (const clap_host_t*) { return false; };
    hostGui.closed = [] (const clap_host_t*, bool) {};

    threadCheck.is_main_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == from (h).mainThread; };
    // The tests run process on the main thread, so that one thread answers yes to both questions
    // and another thread gets no twice.
    threadCheck.is_audio_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == from (h).mainThread; };

    log.log = [] (const clap_host_t* h, clap_log_severity severity, const char* message)
    {
        auto& self = from (h);
        // The wrong-thread tests make the plug-in log from a second thread, and logged may read
        // the entries from the first.
        const std::lock_guard<std::mutex> lock (self.logLock);
        self.logEntries.push_back ({ severity, message });
    };

    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Brelvon test host";
    host.vendor = "Brelvon Studio";
    host.url = "";
    host.version = "1";
    // Compares names by content, since the module passes its own copies of the strings. Null tells
    // the plug-in that the host lacks an extension, which is how offers switches some of them off.
    host.get_extension = [] (const clap_host_t* h, const char* extensionId) -> const void*
    {
        auto& self = from (h);
        if (std::strcmp (extensionId, CLAP_EXT_TIMER_SUPPORT) == 0)    return &self.timerSupport;
        if (std::strcmp (extensionId, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return self.offers.fdSupport ? &self.fdSupport : nullptr;
        if (std::strcmp (extensionId, CLAP_EXT_GUI) == 0)              return &self.hostGui;
        if (std::strcmp (extensionId, CLAP_EXT_THREAD_CHECK) == 0)     return self.offers.threadCheck ? &self.threadCheck : nullptr;
        if (std::strcmp (extensionId, CLAP_EXT_LOG) == 0)              return self.offers.log ? &self.log : nullptr;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    // Sets a flag and no more; pumpUntil makes the on_main_thread call later. Several requests
    // before that turn into one call.
    host.request_callback = [] (const clap_host_t* h) { from (h).callbackRequested = true; };

    plugin = Module::factory().create_plugin (&Module::factory(), &host, id);

    if (plugin == nullptr)
        throw std::runtime_error (std::string ("no plug-in for ") + id);

    if (! plugin->init (plugin))
    {
        // When a constructor throws, the destructor does not run, so the plug-in has to be
        // destroyed here.
        plugin->destroy (plugin);
        throw std::runtime_error ("plug-in init failed");
    }
}

Plugin::~Plugin()
{
    close();
}

// Takes the plug-in down in the order CLAP asks for: stop processing, deactivate, destroy. May be
// called more than once, so a test can close early and still let the destructor run.
void Plugin::close()
{
    if (plugin == nullptr)
        return;

    if (active)
    {
        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        active = false;
    }

    // The host tables and maps are still alive at this point, so the plug-in can unregister its
    // timers and descriptors from within destroy.
    plugin->destroy (plugin);
    plugin = nullptr;
}

void Plugin::activate()
{
    if (! plugin->activate (plugin, sampleRate, 1, maxFrames) || ! plugin->start_processing (plugin))
        throw std::runtime_error ("activation failed");

    active = true;
    // Two channels at the largest block size, so run need not resize them. A block must not be
    // longer than maxFrames.
    outputs.assign (2, std::vector<float> (maxFrames));
}

std::vector<OutputEvent> Plugin::process (const EventList& events, uint32_t numFrames)
{
    std::vector<OutputEvent> pushed;
    pushed.reserve (64);

    if (run (events, numFrames, pushed) == CLAP_PROCESS_ERROR)
        throw std::runtime_error ("process failed");

    return pushed;
}

// Gives back the bare status where process would throw, so a test can look at a refusal. Events
// that were pushed are dropped.
clap_process_status Plugin::processStatus (uint32_t numFrames)
{
    std::vector<OutputEvent> pushed;
    pushed.reserve (64);
    return run ({}, numFrames, pushed);
}

// Runs one block, collects the events the plug-in pushes, and notes the heap calls and block
// length for the checks that follow.
clap_process_status Plugin::run (const EventList& events, uint32_t numFrames, std::vector<OutputEvent>& pushed)
{
    clap_output_events_t out { &pushed, [] (const clap_output_events_t* list, const clap_event_header_t* header)
    {
       #ifndef _WIN32
        // The copying below allocates on the host's behalf, inside the plug-in's process call. The
        // pause keeps that out of the plug-in's count.
        const allocations::Pause hostWork;
       #endif
        auto& target = *static_cast<std::vector<OutputEvent>*> (list->ctx);
        // Types other than MIDI and SysEx keep empty bytes, so they still show up in a comparison.
        OutputEvent copy { header->time, header->type, {} };

        if (header->type == CLAP_EVENT_MIDI)
        {
            const auto& midi = *reinterpret_cast<const clap_event_midi_t*> (header);
            copy.bytes.assign (midi.data, midi.data + 3);
        }
        else if (header->type == CLAP_EVENT_MIDI_SYSEX)
        {
            const auto& sysex = *reinterpret_cast<const clap_event_midi_sysex_t*> (header);
            copy.bytes.assign (sysex.buffer, sysex.buffer + sysex.size);
        }

        target.push_back (std::move (copy));
        return true;
    } };

    float* channels[2];

    for (size_t i = 0; i < 2; ++i)
    {
        // A value other than 0 shows whether the plug-in wrote its output: channels it leaves
        // untouched do not pass for silence.
        std::fill (outputs[i].begin(), outputs[i].end(), 0.25f);
        channels[i] = outputs[i].data();
    }

    clap_audio_buffer_t output { channels, nullptr, 2, 0, 0 };
    // The transport pointer stays null from the zeroing, so tempo and position reach the plug-in
    // through the event list alone.
    clap_process_t p {};
    // In CLAP -1 says that the host has no steady sample counter.
    p.steady_time = -1;
    p.frames_count = numFrames;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = events.get();
    p.out_events = &out;

   #ifdef _WIN32
    const auto status = plugin->process (plugin, &p);
   #else
    // Counting starts right before the call and ends right after it, so the host's preparation
    // stays out of the number.
    allocations::startCountingThisThread();
    const auto status = plugin->process (plugin, &p);
    heapCalls = allocations::stopCounting();
   #endif
    lastFrames = numFrames;
    return status;
}

std::vector<LogEntry> Plugin::logged() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    return logEntries;
}

// Looks at the frames of the last block and no further, because the rest of each buffer still
// holds the 0.25 fill.
bool Plugin::lastOutputWasSilent() const
{
    return std::all_of (outputs.begin(), outputs.end(), [this] (const auto& channel)
    {
        return std::all_of (channel.begin(), channel.begin() + lastFrames, [] (float sample) { return sample == 0.0f; });
    });
}

std::string Plugin::saveState() const
{
    std::string bytes;
    clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
    {
        // Takes at most 7 bytes a call, so the plug-in has to loop.
        const auto taken = std::min<uint64_t> (size, 7);
        static_cast<std::string*> (s->ctx)->append (static_cast<const char*> (buffer), (size_t) taken);
        return (int64_t) taken;
    } };

    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);

    if (state == nullptr || ! state->save (plugin, &stream))
        throw std::runtime_error ("state save failed");

    return bytes;
}

bool Plugin::loadState (const std::string& bytes)
{
    // Hands out at most 5 bytes a call, so the plug-in has to loop here too. A state of 12 bytes
    // arrives as 5, 5 and 2, and then 0, which marks the end of the stream.
    struct Reader { const std::string& bytes; size_t position; } reader { bytes, 0 };
    clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reader*> (s->ctx);
        const auto n = std::min<uint64_t> ({ size, 5, r.bytes.size() - r.position });
        std::memcpy (buffer, r.bytes.data() + r.position, (size_t) n);
        r.position += (size_t) n;
        return (int64_t) n;
    } };

    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &stream);
}

// Offers a state of the given length without building it in memory: spaces are written straight
// into the plug-in's buffer. bytesRead tells how far the plug-in read, also when it refuses the
// state.
bool Plugin::loadStateOfLength (uint64_t length, uint64_t& bytesRead)
{
    struct Reader { uint64_t left; uint64_t& read; } reader { length, bytesRead };
    bytesRead = 0;
    clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reader*> (s->ctx);
        const auto n = std::min (size, r.left);
        std::memset (buffer, ' ', (size_t) n);
        r.left -= n;
        r.read += n;
        return (int64_t) n;
    } };

    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &stream);
}

// The condition is never met, so this runs the loop for the whole time.
void Plugin::pump (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

// Stands in for the host's main loop: waits for a descriptor, a timer or the end of a slice,
// delivers what is due, and asks done again. Returns whether done was met within the time. Must
// run on the main thread with the plug-in open.
bool Plugin::pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto* onTimer = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const auto* onFd = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto end = nowMs() + timeoutMs;

    for (auto now = nowMs(); now < end; now = nowMs())
    {
        if (done())
            return true;

        // Short slices, so that done() is asked often.
        auto wake = std::min (end, now + 50);

        // Wakes early for the nearest timer: at time 0 with a timer due at 20 the wait is 20 ms,
        // not 50. An overdue timer gives a negative wait, which is raised to 0 below.
        for (const auto& [id, timer] : timers)
            wake = std::min (wake, timer.dueMs);

       #ifdef _WIN32
        // The thread's window messages are the plug-in's message loop.
        static_cast<void> (onFd);
        MsgWaitForMultipleObjects (0, nullptr, FALSE, (DWORD) std::max<int64_t> (0, wake - now), QS_ALLINPUT);

        for (MSG message; PeekMessage (&message, nullptr, 0, 0, PM_REMOVE);)
        {
            TranslateMessage (&message);
            DispatchMessage (&message);
        }
       #else
        // A copy of the registrations, so a callback may add or remove descriptors while the loop
        // over the results goes on.
        std::vector<pollfd> polled;

        for (const auto& [fd, flags] : descriptors)
            polled.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });

        ::poll (polled.data(), polled.size(), (int) std::max<int64_t> (0, wake - now));

        for (const auto& descriptor : polled)
        {
            clap_posix_fd_flags_t happened = 0;
            if ((descriptor.revents & POLLIN) != 0)                happened |= CLAP_POSIX_FD_READ;
            if ((descriptor.revents & POLLOUT) != 0)               happened |= CLAP_POSIX_FD_WRITE;
            if ((descriptor.revents & (POLLERR | POLLHUP)) != 0)   happened |= CLAP_POSIX_FD_ERROR;

            // An earlier callback in this pass may have unregistered this descriptor, so it is
            // looked up again before the call.
            if (happened != 0 && onFd != nullptr && descriptors.count (descriptor.fd) == 1)
                onFd->on_fd (plugin, descriptor.fd, happened);
        }
       #endif

        // Due ids are gathered first and called afterwards, since on_timer may change the map that
        // the first loop walks.
        std::vector<clap_id> due;

        for (auto& [id, timer] : timers)
            if (timer.dueMs <= nowMs())
            {
                due.push_back (id);
                // Counted from now and not from the missed date, so delays are not made up: a 10
                // ms timer due at 100 but seen at 137 fires once and is next due at 147.
                timer.dueMs = nowMs() + timer.periodMs;
            }

        for (auto id : due)
            if (onTimer != nullptr && timers.count (id) == 1)
                onTimer->on_timer (plugin, id);

        // The flag is cleared before the call, so a request made inside on_main_thread is kept for
        // the next pass.
        if (std::exchange (callbackRequested, false))
            plugin->on_main_thread (plugin);
    }

    // Asks once more, because the last slice may have met the condition; with a timeout of 0 this
    // is the sole check.
    return done();
}
}
