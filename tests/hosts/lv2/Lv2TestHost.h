#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small LV2 host of our own on lilv: loads one bundle into a lilv world
// once per program, instantiates its plug-in and runs it from the calling
// thread, which is both the host's main and audio thread.
namespace lv2_test
{
constexpr const char* pluginUri = "https://brelvon.studio/plugins/brelvon";

// URIs to numbers and back, for the plug-in, its UI and lilv.
class UridMap
{
public:
    UridMap();
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map* mapFeatureData() { return &mapData; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<const std::string*> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

// The bundle given on the command line, in one lilv world.
struct World
{
    static void load (const std::string& bundlePath);
    static void unload();
    static LilvWorld* get();
    static const LilvPlugin* plugin();
    static UridMap& urids();
    static LilvNode* uri (const char* text);   // owned by the caller (lilv_node_free)
    static const std::string& bundlePath();     // as given, without a trailing slash
};

struct MidiEvent
{
    int64_t frames = 0;
    std::vector<uint8_t> bytes;

    bool operator== (const MidiEvent& other) const { return frames == other.frames && bytes == other.bytes; }
};

class Instance
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t maxFrames = 512;

    // Instantiates, connects every port and activates; throws when that fails.
    Instance();
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // One run of numFrames with these MIDI events on the atom input; fills
    // the audio outputs with non-zero samples first. Returns the MIDI events
    // of the atom output.
    std::vector<MidiEvent> run (const std::vector<MidiEvent>& input = {}, uint32_t numFrames = 256);
    // The heap calls the plug-in made during the last run.
    size_t lastRunHeapCalls() const { return heapCalls; }
    bool lastOutputWasSilent() const;

    // The state through the plug-in's state interface, as a host stores it:
    // its one property, decoded to the plug-in's own bytes.
    std::string saveStateText();
    bool loadStateText (const std::string& text);

    // A lilv state snapshot of this instance in Turtle, and back.
    std::string saveLilvState();
    void restoreLilvState (const std::string& turtle);
    void applyPreset (const std::string& presetUri);

    LilvInstance* get() const { return instance; }

private:
    int portIndex (const char* symbol) const;

    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioOutputs;
    std::vector<uint64_t> atomInput, atomOutput;   // 8-byte aligned, as atoms must be
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    uint32_t lastFrames = 0;
    size_t heapCalls = 0;
};

// The plug-in's own state property and JUCE's text encoding of binary data.
std::string stateProperty();
std::string decodeJuceBase64 (const std::string& text);
std::string encodeJuceBase64 (const std::string& bytes);
}
