/*
 * Answers the snd_seq_* calls from one process-wide table of ports and records the events sent
 * through it. Creating a port adds a row and, unless the kept count is 0, a buffer under the same
 * number. Sending copies an event's fields into its source port's buffer and raises a total, and
 * the fake_alsa_sequencer functions read both back. The mutex guards the table and the creation of
 * buffers; sending takes no lock and relies on atomics.
 */
#include "bench/support/FakeAlsaSequencer.h"

#include <juce_core/juce_core.h>

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
struct Port
{
    int client, port;
    std::string name;
    unsigned int capability;
};

// Higher than the keyboards' 20 and 24, so the program's ports, appended at the end, keep the
// table ascending by client. clients() and both query functions depend on that order.
constexpr int ownClient = 128;

// What one port has handed over. Each port has one sending thread, and the
// room is reserved when the port is made, so recording takes no lock and never
// allocates: a sender is never held up by another port's. A delivery counts
// once it is written, so a reader may look while the port sends.
struct Recording
{
    explicit Recording (size_t capacity) : deliveries (capacity) {}

    std::vector<fake_alsa_sequencer::Delivery> deliveries;
    std::atomic<size_t> count { 0 };
};

// Numbers are not reused, so this limits the recorded ports created over a whole run, not those
// open at once.
constexpr int maximumPorts = 4096;

// The sequencer's whole state.
struct Sequencer
{
    std::mutex lock;
    // These two ports have no recording: recordings is indexed by the numbers of the program's own
    // ports, which also start at 0.
    std::vector<Port> ports {
        { 20, 0, fake_alsa_sequencer::keyboardName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE },
        { 24, 0, fake_alsa_sequencer::otherKeyboardName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE },
    };
    int nextPort = 0;
    std::atomic<int> lastCreated { -1 };
    // A slot, once filled, is neither replaced nor emptied, which lets the sender read it without
    // the lock.
    std::unique_ptr<Recording> recordings[maximumPorts];
    size_t eventsKeptPerPort = 1 << 18;
    std::atomic<std::uint64_t> total { 0 };
    int quietFd = eventfd (0, EFD_NONBLOCK);  // input that never comes

    // Call with the lock held. Only neighbouring duplicates collapse, so ports of clients 20, 24,
    // 128, 128 give 20, 24, 128.
    std::vector<int> clients()
    {
        std::vector<int> ids;

        for (const auto& p : ports)
            if (ids.empty() || ids.back() != p.client)
                ids.push_back (p.client);

        return ids;
    }
};

Sequencer& sequencer()
{
    static Sequencer instance;
    return instance;
}

// Sits behind the opaque snd_seq_t pointer. It holds no ports: every handle reports the same
// client and works on the shared table.
struct FakeHandle
{
    int client = ownClient;
};
} // namespace

// The opaque info records of the real library, as far as JUCE reads them.
struct _snd_seq_system_info { int clients; };
struct _snd_seq_client_info { int client; int ports; };
struct _snd_seq_port_info { int client; int port; unsigned int capability; char name[64]; };

namespace fake_alsa_sequencer
{
int lastCreatedPort() { return sequencer().lastCreated.load(); }

std::vector<Delivery> deliveriesSince (int port, size_t first)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);
    std::vector<Delivery> seen;

    if (port >= 0 && port < maximumPorts && s.recordings[port] != nullptr)
    {
        const auto& recording = *s.recordings[port];
        // Pairs with the release store in snd_seq_event_output_direct, so every entry below count
        // is fully written. With first 3 and count 5, entries 3 and 4 are copied; a first at or
        // beyond count gives an empty result.
        const auto count = recording.count.load (std::memory_order_acquire);

        if (first < count)
            seen.assign (recording.deliveries.begin() + (std::ptrdiff_t) first,
                         recording.deliveries.begin() + (std::ptrdiff_t) count);
    }

    return seen;
}

std::vector<Delivery> takeDeliveries (int port)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);
    std::vector<Delivery> taken;

    if (port >= 0 && port < maximumPorts && s.recordings[port] != nullptr)
    {
        auto& recording = *s.recordings[port];
        // Only the count goes back to 0; the room is used again from the start. A sender that had
        // already loaded the old count would store it back plus one, hence the need for a quiet
        // port.
        const auto count = std::min (recording.count.exchange (0), recording.deliveries.size());
        taken.assign (recording.deliveries.begin(), recording.deliveries.begin() + (std::ptrdiff_t) count);
    }

    return taken;
}

std::uint64_t totalDeliveries() { return sequencer().total.load(); }

void setEventsKeptPerPort (size_t count)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);
    s.eventsKeptPerPort = count;
}
} // namespace fake_alsa_sequencer

extern "C"
{
// The caller owns the handle until snd_seq_close deletes it.
int snd_seq_open (snd_seq_t** handle, const char*, int, int)
{
    *handle = reinterpret_cast<snd_seq_t*> (new FakeHandle());
    return 0;
}

int snd_seq_close (snd_seq_t* handle)
{
    delete reinterpret_cast<FakeHandle*> (handle);
    return 0;
}

int snd_seq_nonblock (snd_seq_t*, int) { return 0; }
int snd_seq_set_client_name (snd_seq_t*, const char*) { return 0; }
int snd_seq_client_id (snd_seq_t* handle) { return reinterpret_cast<FakeHandle*> (handle)->client; }

int snd_seq_create_simple_port (snd_seq_t*, const char* name, unsigned int caps, unsigned int)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);
    const auto id = s.nextPort++;
    s.ports.push_back ({ ownClient, id, name != nullptr ? name : "", caps });

    // With 0 kept, no slot is touched, so port numbers may run past maximumPorts.
    if (s.eventsKeptPerPort > 0)
    {
        if (id >= maximumPorts)
            return -ENOMEM;

        // Filled before the number is returned, so whoever sends with that number finds the buffer
        // in place.
        s.recordings[id] = std::make_unique<Recording> (s.eventsKeptPerPort);
    }

    s.lastCreated = id;
    return id;
}

// The recording outlives the port, so its deliveries can still be read after the output is closed.
// An unknown port also returns 0.
int snd_seq_delete_simple_port (snd_seq_t*, int port)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);

    for (auto i = s.ports.begin(); i != s.ports.end(); ++i)
        if (i->client == ownClient && i->port == port)
        {
            s.ports.erase (i);
            break;
        }

    return 0;
}

int snd_seq_connect_from (snd_seq_t*, int, int, int) { return 0; }
int snd_seq_connect_to (snd_seq_t*, int, int, int) { return 0; }

int snd_seq_poll_descriptors_count (snd_seq_t*, short) { return 1; }

int snd_seq_poll_descriptors (snd_seq_t*, struct pollfd* pfds, unsigned int space, short events)
{
    if (space < 1)
        return 0;

    // Nothing writes to this eventfd, so its counter stays 0 and a thread polling it for input is
    // not woken by it.
    pfds[0] = { sequencer().quietFd, events, 0 };
    return 1;
}

int snd_seq_event_input (snd_seq_t*, snd_seq_event_t** ev)
{
    *ev = nullptr;
    return -EAGAIN;
}

int snd_seq_event_input_pending (snd_seq_t*, int) { return 0; }
int snd_seq_free_event (snd_seq_event_t*) { return 0; }

int snd_seq_event_output_direct (snd_seq_t*, snd_seq_event_t* ev)
{
    fake_alsa_sequencer::Delivery delivery {};
    // Stamped first, so the time excludes the decoding and copying below.
    delivery.atMs = juce::Time::getMillisecondCounterHiRes();
    delivery.type = ev->type;

    switch (ev->type)
    {
        case SND_SEQ_EVENT_NOTEON:
        case SND_SEQ_EVENT_NOTEOFF:
            delivery.channel = ev->data.note.channel;
            delivery.param = ev->data.note.note;
            delivery.value = ev->data.note.velocity;
            break;

        case SND_SEQ_EVENT_CONTROLLER:
        case SND_SEQ_EVENT_PGMCHANGE:
        case SND_SEQ_EVENT_PITCHBEND:
            delivery.channel = ev->data.control.channel;
            delivery.param = ev->data.control.param;
            delivery.value = ev->data.control.value;
            break;

        // Other types are kept with their time and type; the remaining fields stay 0 from the
        // initialiser.
        default:
            break;
    }

    auto& s = sequencer();

    if (ev->source.port < maximumPorts && s.recordings[ev->source.port] != nullptr)
    {
        auto& recording = *s.recordings[ev->source.port];

        // Relaxed is enough because the port's one sending thread is the only one raising count.
        // Once the buffer is full, further events are dropped from it but still enter the total.
        if (const auto at = recording.count.load (std::memory_order_relaxed); at < recording.deliveries.size())
        {
            recording.deliveries[at] = delivery;
            recording.count.store (at + 1, std::memory_order_release);
        }
    }

    ++s.total;
    return (int) sizeof (*ev);
}

size_t snd_seq_system_info_sizeof() { return sizeof (_snd_seq_system_info); }
size_t snd_seq_client_info_sizeof() { return sizeof (_snd_seq_client_info); }
size_t snd_seq_port_info_sizeof() { return sizeof (_snd_seq_port_info); }

int snd_seq_system_info (snd_seq_t*, snd_seq_system_info_t* info)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);
    info->clients = (int) s.clients().size();
    return 0;
}

int snd_seq_system_info_get_cur_clients (const snd_seq_system_info_t* info) { return info->clients; }

// The next client above info's, as the real query walks them.
int snd_seq_query_next_client (snd_seq_t*, snd_seq_client_info_t* info)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);

    // The first larger id is also the smallest, as the ids ascend. Starting from -1, successive
    // calls give 20, 24, then 128 once the program has a port, then -ENOENT.
    for (auto client : s.clients())
        if (client > info->client)
        {
            info->client = client;
            info->ports = 0;

            for (const auto& p : s.ports)
                info->ports += p.client == client ? 1 : 0;

            return 0;
        }

    return -ENOENT;
}

int snd_seq_client_info_get_client (const snd_seq_client_info_t* info) { return info->client; }
int snd_seq_client_info_get_num_ports (const snd_seq_client_info_t* info) { return info->ports; }

void snd_seq_port_info_set_client (snd_seq_port_info_t* info, int client) { info->client = client; }
void snd_seq_port_info_set_port (snd_seq_port_info_t* info, int port) { info->port = port; }

// Walks one client's ports upwards from info->port, and gaps left by deleted ports do no harm:
// with 0 and 2 remaining, 0 leads to 2. info is left unchanged at the end.
int snd_seq_query_next_port (snd_seq_t*, snd_seq_port_info_t* info)
{
    auto& s = sequencer();
    const std::lock_guard<std::mutex> hold (s.lock);

    for (const auto& p : s.ports)
        if (p.client == info->client && p.port > info->port)
        {
            info->port = p.port;
            info->capability = p.capability;
            // Longer names are cut to 63 characters plus the terminator.
            std::snprintf (info->name, sizeof (info->name), "%s", p.name.c_str());
            return 0;
        }

    return -ENOENT;
}

unsigned int snd_seq_port_info_get_capability (const snd_seq_port_info_t* info) { return info->capability; }
// Points into info itself, so the next query on the same record overwrites the text.
const char* snd_seq_port_info_get_name (const snd_seq_port_info_t* info) { return info->name; }
int snd_seq_port_info_get_port (const snd_seq_port_info_t* info) { return info->port; }
} // extern "C"
