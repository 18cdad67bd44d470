/*
 * Hosts one LV2 bundle inside the test program through lilv, feeding plug-in instances MIDI and
 * state and reading back what they produce. World::load() has to come first, because instances,
 * port lookups and URI nodes all use the world it creates, and instances must be gone before
 * World::unload(). A block travels from MidiEvent values into an atom sequence, through the
 * plug-in's run call, and back out of a second sequence. State takes one of two routes: straight
 * through the plug-in's state interface with an in-memory store, or through lilv's own snapshots
 * and presets. Both routes and all instances share one URID map, so a number means the same URI
 * everywhere.
 */
#include "Lv2TestHost.h"

#include "tests/support/AllocationCounter.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lv2_test
{
namespace
{
LilvWorld* world = nullptr;
// Points into the world, so it is never freed on its own and is void once the world is freed.
const LilvPlugin* loadedPlugin = nullptr;
std::string loadedBundle;

// The size of both atom buffers, the limit for appending input and the sequence size told to the
// plug-in. These must agree, or one side could write past what the other allocated.
constexpr size_t atomBufferBytes = 65536;

// The features every instance gets. The options point at numbers that must
// live as long as the instances, so one set lives for the whole program.
struct HostFeatures
{
    HostFeatures()
    {
        auto& urids = World::urids();
        const auto intType = urids.map (LV2_ATOM__Int);
        // The options hold addresses of this object's own members, and the feature list holds
        // addresses inside its vectors, so a copy of the object would still point into the
        // original.
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        features = { { LV2_URID__map, urids.mapFeatureData() },
                     { LV2_URID__unmap, urids.unmapFeatureData() },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };

        // Addresses are taken only once the vector is complete; adding a feature afterwards could
        // move the elements and leave these pointers dangling.
        for (auto& f : features)
            pointers.push_back (&f);

        // LV2 feature lists end with a null pointer.
        pointers.push_back (nullptr);
    }

    // The largest block offered equals the length of the audio buffers each instance allocates, so
    // run() must not be asked for more frames than this.
    const int32_t minBlock = 1, maxBlock = (int32_t) Instance::maxFrames, sequenceSize = (int32_t) atomBufferBytes;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

const LV2_Feature* const* hostFeatures()
{
    // Built on the first call and then reused for instantiation and for every state call.
    static HostFeatures features;
    return features.pointers.data();
}

// What the state interface hands over and asks back, one property at a time.
struct StateStore
{
    std::map<uint32_t, std::pair<uint32_t, std::string>> values;   // key -> (type, bytes)

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        // The bytes are copied with their explicit size, so zero bytes survive and the plug-in's
        // buffer may go away after the call. Storing a key again replaces its earlier value.
        static_cast<StateStore*> (handle)->values[key] = { type, std::string (static_cast<const char*> (value), size) };
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& values = static_cast<StateStore*> (handle)->values;
        const auto found = values.find (key);

        // Null tells the plug-in that the property is absent from the state.
        if (found == values.end())
            return nullptr;

        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The pointer leads into the map, so the store must outlive the restore call and stay
        // unchanged during it.
        return found->second.second.data();
    }
};

const LV2_State_Interface& stateInterfaceOf (const LilvInstance* instance)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (state == nullptr)
        throw std::runtime_error ("the plug-in offers no state interface");

    return *state;
}

// A digit's position is its value: '.' is 0, 'A' is 1 and '+' is 63. Encoding and decoding both
// depend on this order.
const char juceBase64Digits[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
}

// Both C structures carry this object's address as their handle, so the map must stay where it was
// built for as long as a plug-in may call it.
UridMap::UridMap()
    : mapData { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } },
      unmapData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*> (h)->unmap (urid); } }
{
}

LV2_URID UridMap::map (const char* uri)
{
    // Numbers start at 1 because 0 means no URID in LV2. The n-th new URI gets n and lands at
    // uris[n - 1]; a known URI keeps its number.
    const auto [it, added] = ids.try_emplace (uri, (LV2_URID) uris.size() + 1);

    // The list stores the address of the key inside ids, so entries must not be erased from there.
    if (added)
        uris.push_back (&it->first);

    return it->second;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    // Returns null for 0 and for numbers not handed out yet. The text stays owned by the map.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

void World::load (const std::string& bundlePath)
{
    world = lilv_world_new();
    // The path is kept without its slash so that callers can append "/name", while the URI below
    // gets one back because lilv expects a bundle URI to end in a slash. The path must not be
    // empty.
    loadedBundle = bundlePath.back() == '/' ? bundlePath.substr (0, bundlePath.size() - 1) : bundlePath;
    const auto bundle = loadedBundle + "/";
    auto* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
    // Loads this one bundle instead of searching the LV2 path, so an installed copy of the plug-in
    // cannot be picked up in its place.
    lilv_world_load_bundle (world, bundleUri);
    lilv_node_free (bundleUri);

    auto* uri = World::uri (pluginUri);
    loadedPlugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);

    if (loadedPlugin == nullptr)
        throw std::runtime_error ("no plug-in " + std::string (pluginUri) + " in " + bundlePath);
}

void World::unload()
{
    // Freeing the world also frees the plug-in description, so both pointers are cleared.
    lilv_world_free (world);
    world = nullptr;
    loadedPlugin = nullptr;
}

LilvWorld* World::get() { return world; }
const LilvPlugin* World::plugin() { return loadedPlugin; }

UridMap& World::urids()
{
    // Outlives unload(), which keeps the numbers valid that the shared host features have stored.
    static UridMap urids;
    return urids;
}

// The caller owns the node and must free it with lilv_node_free.
LilvNode* World::uri (const char* text) { return lilv_new_uri (world, text); }
const std::string& World::bundlePath() { return loadedBundle; }

Instance::Instance()
{
    instance = lilv_plugin_instantiate (World::plugin(), sampleRate, hostFeatures());

    if (instance == nullptr)
        throw std::runtime_error ("lilv_plugin_instantiate failed");

    audioOutputs.assign (2, std::vector<float> (maxFrames, 0.0f));
    // Elements of 64 bits give the buffer the 8-byte alignment that atoms need.
    atomInput.assign (atomBufferBytes / sizeof (uint64_t), 0);
    atomOutput.assign (atomBufferBytes / sizeof (uint64_t), 0);

    // Ports are found by symbol, so their order in the bundle does not matter. The plug-in keeps
    // the raw addresses, so none of these buffers may be resized afterwards, and all are connected
    // before activation.
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("audio_out_1"), audioOutputs[0].data());
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("audio_out_2"), audioOutputs[1].data());
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("in"), atomInput.data());
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("out"), atomOutput.data());
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("latency"), &latency);
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("freeWheeling"), &freeWheeling);
    lilv_instance_connect_port (instance, (uint32_t) portIndex ("enabled"), &enabled);
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    // Undoes the constructor in reverse; an active instance has to be deactivated before it is
    // freed.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

int Instance::portIndex (const char* symbol) const
{
    auto* node = lilv_new_string (World::get(), symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (World::plugin(), node);
    lilv_node_free (node);

    // A renamed or missing port stops the test here instead of leaving a buffer connected to the
    // wrong index.
    if (port == nullptr)
        throw std::runtime_error (std::string ("no port ") + symbol);

    return (int) lilv_port_get_index (World::plugin(), port);
}

std::vector<MidiEvent> Instance::run (const std::vector<MidiEvent>& input, uint32_t numFrames)
{
    auto& urids = World::urids();
    const auto midiType = urids.map (LV2_MIDI__MidiEvent);

    auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomInput.data());
    // Drops the previous block's events by resetting the size; the type is set separately because
    // the buffer starts out as zeros.
    lv2_atom_sequence_clear (in);
    in->atom.type = urids.map (LV2_ATOM__Sequence);

    for (const auto& event : input)
    {
        // Keeps header and data adjacent, as an atom event requires. A message may have at most 16
        // bytes.
        struct { LV2_Atom_Event header; uint8_t bytes[16]; } e {};
        e.header.time.frames = event.frames;
        e.header.body.type = midiType;
        e.header.body.size = (uint32_t) event.bytes.size();
        std::copy (event.bytes.begin(), event.bytes.end(), e.bytes);
        // Each event takes its 16-byte header plus its data, rounded up to 8 bytes: a 3-byte
        // message occupies 24.
        lv2_atom_sequence_append_event (in, atomBufferBytes, &e.header);
    }

    // An output atom port gets its capacity as a chunk, filled by the plug-in.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOutput.data());
    out->atom.type = urids.map (LV2_ATOM__Chunk);
    // The size counts what follows the atom header, so 65536 bytes of buffer are announced as
    // 65528. Both fields are set anew for each block because the plug-in overwrites them with its
    // own sequence.
    out->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));

    // A value other than zero makes untouched output distinguishable from silence.
    for (auto& channel : audioOutputs)
        std::fill (channel.begin(), channel.end(), 0.5f);

    lastFrames = numFrames;
    // Counting encloses the run call alone, so the vectors built before and after it do not show
    // up in the result.
    allocations::startCountingThisThread();
    lilv_instance_run (instance, numFrames);
    heapCalls = allocations::stopCounting();

    std::vector<MidiEvent> result;

    LV2_ATOM_SEQUENCE_FOREACH (out, event)
    {
        if (event->body.type != midiType)
            continue;

        const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
        // The bytes are copied because the next block reuses the output buffer.
        result.push_back ({ event->time.frames, std::vector<uint8_t> (bytes, bytes + event->body.size) });
    }

    return result;
}

bool Instance::lastOutputWasSilent() const
{
    // Only the frames of the last block are checked; after a 64-frame run, the samples from index
    // 64 on still hold the fill value.
    for (const auto& channel : audioOutputs)
        if (std::any_of (channel.begin(), channel.begin() + lastFrames, [] (float s) { return s != 0.0f; }))
            return false;

    return true;
}

std::string stateProperty()
{
    return std::string (pluginUri) + ":StateString";
}

std::string Instance::saveStateText()
{
    StateStore store;
    const auto status = stateInterfaceOf (instance).save (lilv_instance_get_handle (instance), StateStore::store, &store,
                                                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, hostFeatures());
    const auto found = store.values.find (World::urids().map (stateProperty().c_str()));

    // Failures come back as text in parentheses, so a test comparing the state shows what went
    // wrong. Any additional property counts as a failure too.
    if (status != LV2_STATE_SUCCESS || store.values.size() != 1 || found == store.values.end())
        return "(no single state property)";

    if (found->second.first != World::urids().map (LV2_ATOM__String))
        return "(the state property is not an atom:String)";

    // An atom:String holds its terminating zero byte.
    auto text = found->second.second;

    if (text.empty() || text.back() != '\0')
        return "(the state string has no terminating zero)";

    // The zero has to go before decoding, which rejects it as a digit.
    text.pop_back();
    return decodeJuceBase64 (text);
}

bool Instance::loadStateText (const std::string& text)
{
    StateStore store;
    // Builds the same form that saveStateText() takes apart: encoded text plus a terminating zero,
    // stored under the state property as a string atom.
    store.values[World::urids().map (stateProperty().c_str())] = { World::urids().map (LV2_ATOM__String),
                                                                    encodeJuceBase64 (text) + '\0' };
    return stateInterfaceOf (instance).restore (lilv_instance_get_handle (instance), StateStore::retrieve, &store,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, hostFeatures())
           == LV2_STATE_SUCCESS;
}

std::string Instance::saveLilvState()
{
    auto& urids = World::urids();
    // The null arguments mean no directories for files and no callback for port values, so the
    // snapshot holds only what the plug-in's state interface stores.
    auto* state = lilv_state_new_from_instance (World::plugin(), instance, urids.mapFeatureData(),
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, hostFeatures());
    auto* text = lilv_state_to_string (World::get(), urids.mapFeatureData(), urids.unmapFeatureData(),
                                       state, "urn:brelvon:test-state", nullptr);
    // Copied before lilv's string is freed; a failed conversion yields an empty string.
    std::string turtle (text != nullptr ? text : "");
    lilv_free (text);
    lilv_state_free (state);
    return turtle;
}

void Instance::restoreLilvState (const std::string& turtle)
{
    auto* state = lilv_state_new_from_string (World::get(), World::urids().mapFeatureData(), turtle.c_str());

    if (state == nullptr)
        throw std::runtime_error ("lilv could not read the saved state");

    // Without a callback for port values, only the plug-in's own state is restored.
    lilv_state_restore (state, instance, nullptr, nullptr, 0, hostFeatures());
    lilv_state_free (state);
}

void Instance::applyPreset (const std::string& presetUri)
{
    auto* node = World::uri (presetUri.c_str());
    // The preset is looked up in the data of the loaded world, then restored in the same way as a
    // saved snapshot.
    auto* state = lilv_state_new_from_world (World::get(), World::urids().mapFeatureData(), node);
    lilv_node_free (node);

    if (state == nullptr)
        throw std::runtime_error ("no preset " + presetUri);

    lilv_state_restore (state, instance, nullptr, nullptr, 0, hostFeatures());
    lilv_state_free (state);
}

// JUCE's MemoryBlock text: the byte count, a dot, then 6 bits per digit,
// taken from the bytes' bits least significant first.
std::string decodeJuceBase64 (const std::string& text)
{
    const auto dot = text.find ('.');

    if (dot == std::string::npos)
        return "(not JUCE's encoding: " + text + ")";

    // The count before the dot fixes the length of the result, since the digits alone may carry a
    // few spare bits. Text that does not start with a number makes std::stoul throw.
    std::string bytes (std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;

    for (const auto c : text.substr (dot + 1))
    {
        const auto* digit = std::strchr (juceBase64Digits, c);

        // strchr also finds the string's closing zero, so a zero byte in the text needs its own
        // check.
        if (c == '\0' || digit == nullptr)
            return "(not JUCE's encoding: " + text + ")";

        // "1.AA" decodes to the letter A: the first digit, value 1, sets bit 0 and the second sets
        // bit 6, giving 0x41. The second digit's bits 8 to 11 fall outside the single byte and are
        // ignored.
        for (int i = 0; i < 6; ++i, ++bit)
            if ((((digit - juceBase64Digits) >> i) & 1) != 0 && bit / 8 < bytes.size())
                bytes[bit / 8] = (char) (bytes[bit / 8] | (1 << (bit % 8)));
    }

    return bytes;
}

std::string encodeJuceBase64 (const std::string& bytes)
{
    auto text = std::to_string (bytes.size()) + ".";
    const auto numBits = bytes.size() * 8;

    // Each step makes one digit from six bits, so one byte needs two digits and three bytes need
    // four. Empty input gives just "0.".
    for (size_t start = 0; start < numBits; start += 6)
    {
        int value = 0;

        // The last digit may cover fewer than six bits; those beyond the end stay zero.
        for (size_t i = 0; i < 6 && start + i < numBits; ++i)
            value |= ((((uint8_t) bytes[(start + i) / 8]) >> ((start + i) % 8)) & 1) << i;

        text += juceBase64Digits[value];
    }

    return text;
}
}
