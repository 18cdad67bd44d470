// The page calls the native functions with whatever JSON values it likes. The functions themselves live inside the web view's options, so
// this drives what each of them does with its arguments: the exposed
// argument conversions and the processor operations they call, in random
// sequences on one processor, with a block after every call.
//
// Input: calls, each a selector byte followed by the arguments' JSON text up
// to a zero byte (an array is the argument list, any other value the only
// argument, an empty text no argument).
#include "FuzzSupport.h"
#include "common/DataFolder.h"
#include "common/StrictUtf8.h"
#include "common/VarNumbers.h"
#include "editor/KeyboardModels.h"
#include "editor/NativeFunctions.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/FakeMidiInputSystem.h"
#include "tests/support/FakeMidiOutputSystem.h"

#include <BrelvonIdentity.h>

#include <vector>

namespace
{
const char* const functionNames[] { "bvSelectTone", "bvRememberTone", "bvMidiOutputs", "bvSetDirectOutput",
                                    "bvSetEcho", "bvSendMidi", "bvPlayGroove", "bvStopGroove", "bvSaveState",
                                    "bvLoadState", "bvInfo", "bvOpenExternal", "bvRetryOnline",
                                    "bvMidiInputs", "bvSetMidiInput", "bvKeyboardModels", "bvReadKeyboardModel" };

using Bytes = std::vector<int>;

std::vector<Bytes> runBlock (BrelvonProcessor& processor)
{
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    std::vector<Bytes> messages;
    for (const auto metadata : midi)
        messages.emplace_back (metadata.data, metadata.data + metadata.numBytes);
    return messages;
}

juce::String describe (const std::vector<Bytes>& messages)
{
    juce::String text;
    for (const auto& message : messages)
    {
        text << "[";
        for (auto byte : message)
            text << " " << juce::String::toHexString (byte);
        text << " ]";
    }
    return text;
}

// What the page receives: the framework sends results as JSON text.
juce::var throughThePage (const juce::var& result, const char* function)
{
    const auto text = juce::JSON::toString (result, true);
    juce::var back;
    Fuzz::require (juce::JSON::parse (text, back).wasOk(), "a result is valid JSON", juce::String (function) + ": " + text);
    return back;
}

std::vector<Bytes> expectedToneMessages (const juce::var& tone)
{
    // toInt: a page may send numbers far beyond int, which var's own conversion cannot take.
    const int msb = toInt (tone.getProperty ("msb", -1)), lsb = toInt (tone.getProperty ("lsb", -1));
    const int program = toInt (tone.getProperty ("pc", -1)), ch = toInt (tone.getProperty ("ch", 1));
    const int status = ch < 1 ? 0 : (ch > 16 ? 15 : ch - 1);

    std::vector<Bytes> messages;
    if (msb >= 0) messages.push_back ({ 0xB0 + status, 0, msb & 0x7F });
    if (lsb >= 0) messages.push_back ({ 0xB0 + status, 32, lsb & 0x7F });
    if (program >= 0) messages.push_back ({ 0xC0 + status, program & 0x7F });
    return messages;
}

// Each element: a double limited to 0..255 and cut toward zero, any other
// value converted to an integer and limited to 0..255.
std::optional<Bytes> expectedRawBytes (const juce::Array<juce::var>& args)
{
    if (args.isEmpty() || ! args[0].isArray() || args[0].size() < 1 || args[0].size() > 3)
        return std::nullopt;

    Bytes bytes;
    for (const auto& element : *args[0].getArray())
    {
        if (element.isDouble())
        {
            const double value = element;
            bytes.push_back (value <= 0.0 ? 0 : (value >= 255.0 ? 255 : (int) value));
        }
        else
        {
            const juce::int64 value = element;
            bytes.push_back ((int) juce::jlimit<juce::int64> (0, 255, value));
        }
    }
    return bytes;
}

// How many of a raw message's bytes make one MIDI message, by its status
// byte: the rest are not sent. System exclusive runs to its first 0xF7.
// For a meta event (0xFF) JUCE reads a variable-length number from the next
// byte on: one that ends within the bytes always reaches past three bytes
// and keeps them all, one that never ends leaves only the first two.
size_t messageLength (const Bytes& bytes)
{
    const int status = bytes[0];
    const size_t n = bytes.size();
    size_t length = 1;

    if (status < 0xF0)
        length = (status & 0xE0) == 0xC0 ? 2 : 3;
    else if (status == 0xF0 || status == 0xF7)
        length = std::find (bytes.begin() + 1, bytes.end(), 0xF7) == bytes.end()
                   ? n : (size_t) (std::find (bytes.begin() + 1, bytes.end(), 0xF7) - bytes.begin()) + 1;
    else if (status == 0xFF)
        length = std::any_of (bytes.begin() + 1, bytes.end(), [] (int b) { return b < 0x80; }) ? n : 2;
    else if (status == 0xF1 || status == 0xF3)
        length = 2;
    else if (status == 0xF2)
        length = 3;

    return std::min (n, length);
}

void checkStartsWith (const std::vector<Bytes>& block, const std::vector<Bytes>& expected, const char* what,
                      const juce::String& args)
{
    const auto detail = "arguments " + args + "\nblock " + describe (block) + "\nexpected first " + describe (expected);
    Fuzz::require (block.size() >= expected.size() && std::equal (expected.begin(), expected.end(), block.begin()),
                   what, detail);
}

// A folder of two MIDNAM files, made once: the only files "Your keyboard" may read here.
const juce::File& modelFolder()
{
    static const auto folder = []
    {
        const auto made = getDataFolder().getChildFile ("fuzz-midnam");
        made.createDirectory();
        made.getChildFile ("Casio_CT_S1.midnam").replaceWithText ("<MIDINameDocument><Manufacturer>Casio</Manufacturer><Model>CT-S1</Model>");
        made.getChildFile ("Yamaha_P45.midnam").replaceWithText ("<MIDINameDocument>");
        return made;
    }();
    return folder;
}

void checkPortList (const juce::var& list)
{
    Fuzz::require (list.isArray(), "bvMidiOutputs answers an array");
    for (const auto& entry : *list.getArray())
        Fuzz::require (entry["name"].isString() && entry["open"].isBool() && entry["suggested"].isBool(),
                       "port entries have name, open and suggested", juce::JSON::toString (entry, true));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Each input starts from an empty data folder, as the calls it makes write there.
    DirectPort::directOutputFile().deleteFile();
    KeyboardInput::directInputFile().deleteFile();
    FakeMidiOutputs ports ({ "Digital Piano MIDI 1", "Midi Through Port-0", "USB MIDI Interface", "auto" }, 64);
    FakeMidiInputs inputs ({ "Digital Piano MIDI 1", "Other In", "auto", "" });
    BrelvonProcessor processor (ports.createSystem(), inputs.createSystem());
    inputs.runReadyCalls();
    processor.prepareToPlay (48000.0, 256);

    Fuzz::Bytes input (data, size);

    for (int call = 0; call < 64 && ! input.empty(); ++call)
    {
        const int selector = input.byte() % (int) std::size (functionNames);
        const auto* function = functionNames[selector];
        const auto text = input.textUpToZero();
        const auto parsed = juce::JSON::parse (text);
        juce::Array<juce::var> args;

        if (parsed.isArray())
            args = *parsed.getArray();
        else if (text.trim().isNotEmpty())
            args.add (parsed);

        const auto argsText = juce::String (function) + " " + juce::JSON::toString (juce::var (args), true);
        const juce::var first = args.isEmpty() ? juce::var() : args[0];

        switch (selector)
        {
            case 0: // bvSelectTone
            {
                const bool isTone = first.isObject();
                if (isTone)
                    processor.selectTone (first);
                const auto block = runBlock (processor);
                if (isTone)
                    checkStartsWith (block, expectedToneMessages (first), "a selected tone goes out on the next block", argsText);
                break;
            }
            case 1: // bvRememberTone
            {
                if (first.isObject())
                {
                    processor.rememberTone (first);
                    Fuzz::require (processor.getTone().getDynamicObject() == first.getDynamicObject(),
                                   "a remembered tone is the stored tone", argsText);
                }
                // Only groove notes may follow: remembering sends nothing.
                const auto block = runBlock (processor);
                for (const auto& message : block)
                    Fuzz::require ((message[0] & 0xE0) == 0x80, "remembering a tone sends nothing",
                                   argsText + "\nblock " + describe (block));
                break;
            }
            case 2: // bvMidiOutputs
                checkPortList (throughThePage (processor.listMidiOutputs(), function));
                break;
            case 3: // bvSetDirectOutput
            {
                const auto name = NativeFunctions::firstArgumentText (args);
                const auto result = throughThePage (processor.selectDirectOutput (name), function);
                Fuzz::require (result["ok"].isBool(), "the selection result has ok", argsText);
                if (! (bool) result["ok"])
                    Fuzz::require (result["error"].isString() && result["error"].toString().isNotEmpty(),
                                   "a failed selection says why", argsText);
                checkPortList (processor.listMidiOutputs());
                break;
            }
            case 4: // bvSetEcho
                processor.setEcho (! args.isEmpty() && static_cast<bool> (first));
                Fuzz::require (processor.isEchoEnabled() == (! args.isEmpty() && static_cast<bool> (first)),
                               "echo follows its argument", argsText);
                break;
            case 5: // bvSendMidi
            {
                const auto message = NativeFunctions::rawMessageFromArguments (args);
                const auto expected = expectedRawBytes (args);
                Fuzz::require (message.has_value() == expected.has_value(), "raw messages are arrays of 1 to 3 numbers", argsText);
                if (! message.has_value())
                    break;
                const Bytes bytes (message->getRawData(), message->getRawData() + message->getRawDataSize());
                Fuzz::require (bytes == *expected, "raw bytes are the numbers limited to 0..255",
                               argsText + " gave " + describe ({ bytes }));
                processor.queueMidi (*message);
                const auto block = runBlock (processor);

                // A message must begin with a status byte; JUCE's MidiBuffer drops any other.
                if (bytes[0] >= 0x80)
                    checkStartsWith (block, { Bytes (bytes.begin(), bytes.begin() + (long) messageLength (bytes)) },
                                     "a raw message goes out on the next block, as long as its status makes it", argsText);
                else
                    Fuzz::require (block.empty() || (block[0][0] & 0xE0) == 0x80,
                                   "a message without a status byte is not sent", argsText + "\nblock " + describe (block));
                break;
            }
            case 6: // bvPlayGroove
                if (! args.isEmpty())
                    processor.getGroove().loadPattern (first);
                runBlock (processor);
                break;
            case 7: // bvStopGroove
                processor.getGroove().stop();
                runBlock (processor);
                break;
            case 8: // bvSaveState
            {
                if (args.isEmpty())
                    break;
                const auto state = first.toString();
                processor.setUiState (state);
                juce::MemoryBlock block;
                processor.getStateInformation (block);
                const auto saved = juce::JSON::parse (block.toString());
                Fuzz::require (saved["ui"].toString() == state, "the page's string is saved as it was", argsText);
                break;
            }
            case 9: // bvLoadState
            {
                const auto result = throughThePage (NativeFunctions::makeLoadStateResult (processor.getUiState(), processor.getTone()), function);
                Fuzz::require (result["ui"].toString() == processor.getUiState(), "bvLoadState gives back the page's string", argsText);
                break;
            }
            case 10: // bvInfo
            {
                const auto result = throughThePage (NativeFunctions::makeInfoResult ("host", "VST3", processor.getTransportBpm(),
                                                                                     processor.isTransportPlaying(), first, "host"),
                                                    function);
                Fuzz::require (result["version"].toString() == BrelvonIdentity::version, "bvInfo reports the version", argsText);
                break;
            }
            case 11: // bvOpenExternal: only the decision; nothing is launched here
            {
                const auto address = NativeFunctions::firstArgumentText (args);
                Fuzz::require (NativeFunctions::isExternalAddress (address) == address.startsWithIgnoreCase ("https://"),
                               "only https addresses leave for the system's browser", argsText);
                break;
            }
            case 13: // bvMidiInputs
            {
                const auto list = throughThePage (processor.listMidiInputs(), function);
                Fuzz::require (list["available"].isBool() && list["choice"].isString() && list["open"].isString()
                                   && list["inputs"].isArray(), "bvMidiInputs answers its four members", argsText);
                break;
            }
            case 14: // bvSetMidiInput
            {
                const auto choice = NativeFunctions::firstArgumentText (args);
                const auto result = throughThePage (processor.selectMidiInput (choice), function);
                const bool ok = result["ok"];
                Fuzz::require (ok != result.hasProperty ("error"), "a failed choice, and only one, says why", argsText);
                if (ok)
                    Fuzz::require (loadTextFile (KeyboardInput::directInputFile()) == result["choice"].toString()
                                       && (result["choice"] == "auto" || result["choice"] == choice),
                                   "a choice made is the one remembered", argsText);
                Fuzz::require (inputs.enabledCount() <= 1, "one input at most is listened to", argsText);
                break;
            }
            case 15: // bvKeyboardModels
            {
                const auto list = throughThePage (KeyboardModels::list ({ modelFolder() }), function);
                Fuzz::require (list["makers"].size() == 2, "both files are listed", argsText);
                break;
            }
            case 16: // bvReadKeyboardModel
            {
                const auto id = NativeFunctions::firstArgumentText (args);
                const auto result = throughThePage (KeyboardModels::read ({ modelFolder() }, id), function);
                const auto listed = KeyboardModels::list ({ modelFolder() });
                bool known = false;
                for (const auto& maker : *listed["makers"].getArray())
                    known = known || maker["files"][0]["id"].toString() == id;
                Fuzz::require ((bool) result["ok"] == known, "only a listed id is read", argsText);
                break;
            }
            default: // bvRetryOnline reads no argument and needs the editor's web view
                break;
        }
    }

    // Whatever the page did, the state the host stores stays valid.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    juce::var parsedState;
    Fuzz::require (juce::JSON::parse (state.toString(), parsedState).wasOk() && parsedState.isObject(),
                   "the state text stays valid", state.toString());
    return 0;
}
