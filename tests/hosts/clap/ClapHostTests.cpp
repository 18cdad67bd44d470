/*
 * Checks the CLAP module from the host's side: its descriptor, ports, event flow, state, thread
 * rules and unloading. main opens the module before the tests run and closes it after them, so
 * they share one loaded module, and a test that reloads it must first let go of its plug-ins. A
 * typical test makes a Plugin, activates it if it wants blocks, feeds it an EventList or a state
 * string, and compares the events, status or text that come back.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

using clap_test::EventList;
using clap_test::Module;
using clap_test::OutputEvent;
using clap_test::Plugin;

using clap_test::pluginId;

namespace
{
bool isVersion (clap_version_t v, uint32_t major, uint32_t minor, uint32_t revision)
{
    return v.major == major && v.minor == minor && v.revision == revision;
}

// Runs call with standard output (or another stream) redirected to a file
// and returns what it wrote.
template <typename Call>
std::string captureOutput (Call&& call, FILE* stream = stdout)
{
    // Text still buffered from before belongs to the real stream, so it goes out before the
    // descriptor changes hands.
    std::fflush (stream);
    auto* file = std::tmpfile();
    // The swap is made on the descriptor, beneath the stream object. The duplicate in saved keeps
    // the real target open until it is put back.
    const auto descriptor = ::fileno (stream);
    const auto saved = ::dup (descriptor);
    ::dup2 (::fileno (file), descriptor);
    call();
    // Without this flush, what call printed could stay in the buffer and come out on the real
    // stream after the switch back.
    std::fflush (stream);
    ::dup2 (saved, descriptor);
    ::close (saved);

    // At most 4096 bytes come back and longer output is cut there. The string starts at full size
    // and shrinks to the count fread reports.
    std::string text (4096, '\0');
    // The redirected descriptor shares its offset with file, so after the writes the position is
    // at the end and has to go back to the start.
    std::rewind (file);
    text.resize (std::fread (text.data(), 1, text.size(), file));
    std::fclose (file);
    return text;
}

// What call returns when made from a thread that is neither the host's main
// nor its audio thread.
template <typename Call>
auto onStrayThread (Call&& call)
{
    // The value is made here and assigned by the thread, so call must return a type that can be
    // default-constructed; void will not do.
    decltype (call()) result {};
    std::thread stray ([&] { result = call(); });
    // Joining before the read means the thread has finished writing result, and that the locals it
    // holds by reference outlive it.
    stray.join();
    return result;
}

// Builds an expected event in the form Plugin::process returns. A CLAP MIDI event carries three
// bytes even for a two-byte message, so a program change gets 0 as data2.
OutputEvent midiOut (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    return { time, CLAP_EVENT_MIDI, { status, data1, data2 } };
}

// MIDI counts channels from 0 in the status byte, so "ch" 1 gives b0 and c0. The tone goes out as
// b0 00 00 (bank MSB 0), b0 20 03 (bank LSB 3) and c0 0a (program 10).
const std::string toneState = R"({"tone": {"msb": 0, "lsb": 3, "pc": 10, "ch": 1}, "ui": "", "w": 0, "h": 0, "v": 2})";
}

// The headers the module was built on are the ones this host is built on.
TEST (ClapModule, EntryDeclaresTheClapVersionOfItsHeaders)
{
    EXPECT_TRUE (isVersion (Module::entry().clap_version, CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION));
    EXPECT_EQ (Module::entry().get_factory ("clap.some-other-factory"), nullptr);
}

TEST (ClapModule, FactoryOffersExactlyTheProductsDescriptor)
{
    const auto& factory = Module::factory();
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    // With a count of 1 the valid index is 0, so 1 is the first index past the end and must give
    // null.
    EXPECT_EQ (factory.get_plugin_descriptor (&factory, 1), nullptr);

    const auto* d = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (isVersion (d->clap_version, CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION));

    // Pairs what the descriptor says with what it must say, so that the loop below can name the
    // expected text when a pointer turns out null.
    const std::pair<const char*, const char*> fields[] {
        { d->id, "studio.brelvon.plugin" },
        { d->name, "Brelvon" },
        { d->vendor, "Brelvon Studio" },
        { d->url, "https://brelvon.studio" },
        { d->manual_url, "" },
        { d->support_url, "" },
        { d->version, BRELVON_TEST_VERSION },
        { d->description, "Brelvon" },
    };

    for (const auto& [actual, expected] : fields)
    {
        ASSERT_NE (actual, nullptr) << expected;
        EXPECT_STREQ (actual, expected);
    }

    std::vector<std::string> features;

    // CLAP ends the feature list with a null pointer. The order is kept, and the comparison below
    // depends on it.
    for (auto* const* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);

    EXPECT_EQ (features, (std::vector<std::string> { "instrument", "note-effect", "utility" }));
}

TEST (ClapModule, AnotherIdentifierCreatesNoPluginAndPrintsTheWarning)
{
    const auto& factory = Module::factory();
    const clap_plugin_t* created = nullptr;
    // The callbacks in this host stay null, so the refusal has to come without a call into the
    // host.
    clap_host_t host {};
    host.clap_version = CLAP_VERSION;

    const auto printed = captureOutput ([&] { created = factory.create_plugin (&factory, &host, "studio.brelvon.other"); });

    EXPECT_EQ (created, nullptr);
    EXPECT_EQ (printed, "Warning: CLAP asked for plugin_id 'studio.brelvon.other' and JuceCLAPWrapper ID is 'studio.brelvon.plugin'\n");

    // The counterpart with the right identifier: the plug-in is made and destroyed inside the
    // capture, so printing from either step would be seen.
    const auto silent = captureOutput ([] { Plugin plugin (pluginId); });
    EXPECT_EQ (silent.find ("Warning"), std::string::npos);
}

TEST (ClapPlugin, HasOneStereoOutputAndOneMidiNotePortEachWay)
{
    Plugin plugin (pluginId);
    const auto& p = plugin.get();

    const auto* audio = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);
    // The second argument is is_input: there are no audio inputs, and one output.
    EXPECT_EQ (audio->count (&p, true), 0u);
    ASSERT_EQ (audio->count (&p, false), 1u);

    clap_audio_port_info_t output {};
    ASSERT_TRUE (audio->get (&p, 0, false, &output));
    EXPECT_STREQ (output.name, "Output");
    EXPECT_EQ (output.channel_count, 2u);
    EXPECT_STREQ (output.port_type, CLAP_PORT_STEREO);
    EXPECT_EQ (output.flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
    // Index 1 lies past the single port, so get has to say no instead of filling in output.
    EXPECT_FALSE (audio->get (&p, 1, false, &output));

    const auto* notes = plugin.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);

    // Both directions have to offer the same single port, differing in name alone, with MIDI as
    // the one dialect.
    for (const auto& [isInput, name] : { std::pair { true, "JUCE Note Input" }, std::pair { false, "JUCE Note Output" } })
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (notes->count (&p, isInput), 1u);
        clap_note_port_info_t info {};
        ASSERT_TRUE (notes->get (&p, 0, isInput, &info));
        EXPECT_STREQ (info.name, name);
        EXPECT_EQ (info.supported_dialects, (uint32_t) CLAP_NOTE_DIALECT_MIDI);
        EXPECT_EQ (info.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_MIDI);
        EXPECT_FALSE (notes->get (&p, 1, isInput, &info));
    }

    plugin.activate();
    const auto* latency = plugin.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    const auto* tail = plugin.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (latency->get (&p), 0u);
    EXPECT_EQ (tail->get (&p), 0u);
}

TEST (ClapPlugin, IncomingNotesAreConsumedAndTheOutputIsSilent)
{
    Plugin plugin (pluginId);
    plugin.activate();

    // Mixes raw MIDI with CLAP's own note events, to show that neither kind is echoed. The list
    // keeps the order of these calls, so they are written in rising time, as CLAP requires.
    EventList events;
    events.transport (100.0, true, 4.0)
          .midi (0, { 0x90, 60, 100 })
          .note (CLAP_EVENT_NOTE_ON, 10, 0, 64, 0.5)
          .midi (20, { 0xb0, 7, 90 })
          .note (CLAP_EVENT_NOTE_OFF, 30, 0, 64, 0.0)
          .midi (40, { 0x80, 60, 0 });

    EXPECT_EQ (plugin.process (events), std::vector<OutputEvent> {});
    EXPECT_TRUE (plugin.lastOutputWasSilent());
}

TEST (ClapPlugin, ARestoredToneIsSentInTheNextBlock)
{
    Plugin plugin (pluginId);
    plugin.activate();
    // Runs one block before the load, so the tone found below is an answer to the restored state
    // and not to the start of processing.
    plugin.process();

    ASSERT_TRUE (plugin.loadState (toneState));

    const std::vector<OutputEvent> tone { midiOut (0, 0xb0, 0, 0), midiOut (0, 0xb0, 32, 3), midiOut (0, 0xc0, 10, 0) };
    // The note sent in must not come out: the block holds the three tone messages at time 0 and
    // nothing else.
    EXPECT_EQ (plugin.process (EventList().midi (0, { 0x90, 60, 100 })), tone);
    EXPECT_TRUE (plugin.lastOutputWasSilent());
    // The tone goes out once per load, so the block after it is empty.
    EXPECT_EQ (plugin.process(), std::vector<OutputEvent> {});
}

// Linux only: the counting allocator replaces glibc's, and JUCE's Linux
// message loop is what reaches the host as descriptors. (On Windows the module
// keeps a C runtime of its own, which no host can count.)
#ifndef _WIN32
TEST (ClapPlugin, ProcessNeverTouchesTheHeapOnceRunning)
{
    Plugin plugin (pluginId);
    plugin.activate();
    // The heap count of this first block is not checked; the rule holds for a plug-in that is
    // already running.
    plugin.process();

    EventList events;
    events.transport (120.0, true, 8.0);

    for (uint32_t i = 0; i < 100; ++i)
        events.midi (i, { 0x90, (uint8_t) (i % 128), 100 }).note (CLAP_EVENT_NOTE_OFF, i, 0, (int16_t) (i % 128), 0.0);

    // A pending tone makes the next block take the sending path too, so that path is held to the
    // same limit as plain consumption of notes.
    ASSERT_TRUE (plugin.loadState (toneState));

    // Receiving the three events makes the host allocate, but run pauses the count during its own
    // work, so a count above 0 comes from the plug-in.
    const auto tone = plugin.process (events, Plugin::maxFrames);
    EXPECT_EQ (tone.size(), 3u);
    EXPECT_EQ (plugin.lastProcessHeapCalls(), 0u);

    for (int block = 0; block < 8; ++block)
    {
        plugin.process (events, 64);
        EXPECT_EQ (plugin.lastProcessHeapCalls(), 0u) << "block " << block;
    }
}
#endif

TEST (ClapPlugin, StateRoundTripsByteForByte)
{
    // Lives outside the block below, so the first instance is gone before the second one reads the
    // state.
    std::string saved;

    {
        Plugin first (pluginId);
        ASSERT_TRUE (first.loadState (toneState));
        saved = first.saveState();
    }

    // Two default states would also match each other, so this makes sure that the tone really is
    // in the saved text.
    EXPECT_NE (saved.find ("\"lsb\": 3"), std::string::npos) << saved;

    Plugin second (pluginId);
    ASSERT_TRUE (second.loadState (saved));
    EXPECT_EQ (second.saveState(), saved);
}

// The plug-in reads no state beyond the largest its processor takes (16 MB),
// whatever length the host's stream goes on for.
TEST (ClapPlugin, AStateLongerThanTheLimitIsRefusedWithoutReadingOn)
{
    // 16 * 1024 * 1024 is 16777216 bytes. The stream supplies spaces, so the length alone is under
    // test.
    constexpr uint64_t limit = 16 * 1024 * 1024;
    Plugin plugin (pluginId);
    ASSERT_TRUE (plugin.loadState (toneState));

    uint64_t read = 0;
    EXPECT_TRUE (plugin.loadStateOfLength (limit, read)) << "a state of the largest size is read";
    EXPECT_EQ (read, limit);

    // Loads the tone again, since the long blank state was accepted in between and the last check
    // needs a known state to look for.
    ASSERT_TRUE (plugin.loadState (toneState));
    EXPECT_FALSE (plugin.loadStateOfLength (4 * limit, read));
    // The stream would go on to 67108864 bytes. The plug-in may overshoot the limit by up to 4096
    // to notice that more is coming, so read may reach 16781312.
    EXPECT_LE (read, limit + 4096);
    EXPECT_NE (plugin.saveState().find ("\"lsb\": 3"), std::string::npos) << "the state before it stays";
}

#ifndef _WIN32
TEST (ClapPlugin, InstancesComeAndGoIndependently)
{
    // Held by pointer so that it can be closed and then deleted while second lives on.
    auto first = std::make_unique<Plugin> (pluginId);
    Plugin second (pluginId);
    second.activate();

    // JUCE's message loop reaches the host as descriptors and a timer, and
    // every one of them goes with its instance.
    EXPECT_GT (first->registeredDescriptors(), 0u);
    EXPECT_EQ (first->registeredTimers(), 1u);
    // close destroys the plug-in but leaves the host object, so its lists of descriptors and
    // timers can still be read afterwards.
    first->close();
    EXPECT_EQ (first->registeredDescriptors(), 0u);
    EXPECT_EQ (first->registeredTimers(), 0u);
    first.reset();

    ASSERT_TRUE (second.loadState (toneState));
    EXPECT_EQ (second.process().size(), 3u);
    // Lets the message loop of second run after first has taken its own registrations away.
    second.pump (50);
    second.close();

    Plugin third (pluginId);
    EXPECT_GT (third.registeredDescriptors(), 0u);
    // A new instance starts without a tone, though second had one: state is not carried over
    // between instances.
    EXPECT_NE (third.saveState().find ("\"tone\": null"), std::string::npos);
}
#endif

// Once its last plug-in and deinit have gone, the module holds nothing that
// keeps it mapped (no thread, no pin), and it loads and works again.
TEST (ClapModule, UnloadsWhenReleasedAndWorksWhenLoadedAgain)
{
    {
        // The inner scope destroys the plug-in before reload, which runs deinit and unmaps the
        // code the plug-in would still need.
        Plugin plugin (pluginId);
        plugin.activate();
        plugin.process();
    }

    EXPECT_TRUE (Module::reload()) << "Brelvon.clap stayed loaded after its last plug-in and deinit";

    Plugin again (pluginId);
    again.activate();
    ASSERT_TRUE (again.loadState (toneState));
    EXPECT_EQ (again.process().size(), 3u);
}

// Each function as CLAP marks it, called where it may not run: the plug-in
// refuses it, tells the host once, and works on as before on the right thread.
TEST (ClapThreads, ACallOnAWrongThreadIsRefusedAndReportedOnce)
{
    // One function to call on the wrong thread. answersWithRefusal makes the call and returns true
    // if the answer was that function's way of saying no: false, 0 or CLAP_PROCESS_ERROR.
    struct Case
    {
        const char* function;
        // process needs an active plug-in, otherwise its error could come from the missing
        // activation and not from the thread.
        bool activeFirst;
        std::function<bool (Plugin&)> answersWithRefusal;
    };

    const Case cases[] {
        { "clap_plugin.activate", false, [] (Plugin& plugin)
          {
              const auto& p = plugin.get();
              return ! p.activate (&p, Plugin::sampleRate, 1, Plugin::maxFrames);
          } },
        { "clap_plugin.process", true, [] (Plugin& plugin) { return plugin.processStatus() == CLAP_PROCESS_ERROR; } },
        { "clap_plugin_state.save", false, [] (Plugin& plugin)
          {
              // This stream accepts whatever it is given, so a failed save cannot be blamed on the
              // stream.
              clap_ostream_t stream { nullptr, [] (const clap_ostream_t*, const void*, uint64_t size) { return (int64_t) size; } };
              return ! plugin.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (&plugin.get(), &stream);
          } },
        { "clap_plugin_audio_ports.count", false, [] (Plugin& plugin)
          {
              // The right thread gets 1 from this call, so 0 is recognisable as the refusal.
              return plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS)->count (&plugin.get(), false) == 0;
          } },
        { "clap_plugin_gui.create", false, [] (Plugin& plugin)
          {
              return ! plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI)->create (&plugin.get(), CLAP_WINDOW_API_X11, false);
          } },
    };

    // With a host log the report has to go there; without one it falls back to standard error.
    for (const auto withLog : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.function) + (withLog ? ", host log" : ", stderr"));
            clap_test::Offers offers;
            offers.log = withLog;
            Plugin plugin (pluginId, offers);

            if (c.activeFirst)
                plugin.activate();

            // Both calls must be refused, yet the checks below expect a single report for the two
            // of them.
            const auto printed = captureOutput ([&]
            {
                EXPECT_TRUE (onStrayThread ([&] { return c.answersWithRefusal (plugin); })) << "first call";
                EXPECT_TRUE (onStrayThread ([&] { return c.answersWithRefusal (plugin); })) << "second call";
            }, stderr);

            // A copy taken now, so its size can be compared with the log after the calls on the
            // right thread.
            const auto logged = plugin.logged();

            if (withLog)
            {
                EXPECT_EQ (printed, "");
                ASSERT_EQ (logged.size(), 1u);
                EXPECT_EQ (logged[0].severity, CLAP_LOG_HOST_MISBEHAVING);
                EXPECT_NE (logged[0].message.find (c.function), std::string::npos) << logged[0].message;
            }
            else
            {
                EXPECT_TRUE (logged.empty());
                // rfind with position 0 matches at the very start or not at all, so this asks for
                // the prefix.
                EXPECT_EQ (printed.rfind ("Brelvon: ", 0), 0u) << printed;
                EXPECT_NE (printed.find (c.function), std::string::npos) << printed;
                EXPECT_EQ (std::count (printed.begin(), printed.end(), '\n'), 1) << printed;
            }

            // From here the calls come from the host's main thread and must work, showing that a
            // refusal leaves the instance usable.
            EXPECT_NE (plugin.saveState().find ("\"tone\""), std::string::npos);

            if (! c.activeFirst)
                plugin.activate();

            EXPECT_EQ (plugin.processStatus(), CLAP_PROCESS_CONTINUE);
            // Correct calls add no entries, so the log is as long as it was after the two
            // refusals.
            EXPECT_EQ (plugin.logged().size(), logged.size());
        }
    }
}

int main (int argc, char** argv)
{
    // Takes GoogleTest's own options out of argv, so what is left should be the program name and
    // the module path.
    testing::InitGoogleTest (&argc, argv);

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s [gtest options] PATH/Brelvon.clap\n", argv[0]);
        return 2;
    }

    // Comes before the tests because Module::entry and Module::factory dereference what open sets.
    // It throws when the module cannot be loaded.
    Module::open (argv[1]);
    const auto result = RUN_ALL_TESTS();
    Module::close();
    return result;
}
