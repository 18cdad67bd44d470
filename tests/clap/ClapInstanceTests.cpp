/*
 * Provokes an exception in one processor function at a time and checks that the plug-in callback
 * around it returns a failure and logs it once. A table pairs each fault with the host call that
 * reaches it. For each entry the test builds a fresh host and instance, brings the instance to the
 * state the call needs, makes the call twice and then reads the host's log. The host object must
 * outlive the instance, because its callbacks find the log through a pointer to it.
 */
#include "clap/ClapInstance.h"
#include "clap/JuceLifetime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Where the stand-in processor fails.
enum class Fault { construction, prepare, block, reset, saving, loading, tail, editor };

// A processor that throws from one of its functions; loading throws what is
// no std::exception.
class FaultyProcessor final : public juce::AudioProcessor
{
public:
    // One stereo output and no input, which matches the single two-channel buffer that
    // processFails passes.
    explicit FaultyProcessor (Fault where)
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          fault (where)
    {
    }

    const juce::String getName() const override { return "Faulty"; }
    void prepareToPlay (double, int) override { failAt (Fault::prepare); }
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { failAt (Fault::block); }
    void reset() override { failAt (Fault::reset); }
    double getTailLengthSeconds() const override { failAt (Fault::tail); return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { failAt (Fault::editor); return nullptr; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override { failAt (Fault::saving); }

    // Throws an int, so a handler for std::exception alone would miss it; this exercises the path
    // that reports an unknown type.
    void setStateInformation (const void*, int) override
    {
        if (fault == Fault::loading)
            throw 42;
    }

private:
    // Does nothing unless the chosen fault is the caller's own, so an instance gets through init
    // and activate before the call under test. It is const so that getTailLengthSeconds can use
    // it. Fault::construction never arrives here, as the test's factory throws that one before a
    // processor exists.
    void failAt (Fault where) const
    {
        if (fault == where)
            throw std::runtime_error ("stand-in fault");
    }

    const Fault fault;
};

// A host with a log and nothing else; it calls everything on one thread.
class LoggingHost
{
public:
    // The callbacks are plain C function pointers, so their lambdas capture nothing and find this
    // object through host_data. A copy would still log into the original, so the object has to
    // stay where it was built.
    LoggingHost()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "Logging host";
        host.vendor = "";
        host.url = "";
        host.version = "1";
        // Offers the log and answers null for other ids, so the plug-in sees a host without, for
        // example, timer support.
        host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
        {
            return std::strcmp (id, CLAP_EXT_LOG) == 0 ? &static_cast<LoggingHost*> (h->host_data)->log : nullptr;
        };
        // Requests are dropped: a plug-in that asks for a main-thread callback here never gets
        // one.
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t*) {};
        log.log = [] (const clap_host_t* h, clap_log_severity severity, const char* message)
        {
            static_cast<LoggingHost*> (h->host_data)->logged.push_back ({ severity, message });
        };
    }

    clap_host_t host {};
    clap_host_log_t log {};
    std::vector<std::pair<clap_log_severity, std::string>> logged;
};

// The plug-in must offer the extension, as the result is dereferenced unchecked, and Extension
// must be the struct that belongs to id, because the cast cannot verify it.
template <typename Extension>
const Extension& extensionOf (const clap_plugin_t& plugin, const char* id)
{
    return *static_cast<const Extension*> (plugin.get_extension (&plugin, id));
}

// Processes one silent block and is true only for CLAP_PROCESS_ERROR. The 64 frames lie within the
// 1 to 512 agreed at activation, and the zeroed remainder of the struct means no inputs, transport
// or event lists.
bool processFails (const clap_plugin_t& plugin)
{
    float left[64] {}, right[64] {};
    float* channels[] { left, right };
    clap_audio_buffer_t output { channels, nullptr, 2, 0, 0 };
    clap_process_t process {};
    process.frames_count = 64;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    return plugin.process (&plugin, &process) == CLAP_PROCESS_ERROR;
}

const clap_plugin_descriptor_t descriptor { CLAP_VERSION, "studio.brelvon.stand-in", "Stand-in", "", "", "", "", "1", "", nullptr };
} // namespace

class ClapFaults : public testing::Test
{
protected:
    // As the module's deinit does once its last instance has gone.
    static void TearDownTestSuite() { JuceLifetime::stop(); }
};

// Whatever the processor throws ends as the callback's failure and one
// report through the host's log; it never reaches the host.
TEST_F (ClapFaults, AnExceptionFromTheProcessorFailsTheCallAndIsReportedOnce)
{
    struct Case
    {
        const char* function;
        Fault fault;
        bool activeFirst;
        // Makes the call and returns true if it reported failure. The reset callback returns
        // nothing, so its entry is always true and only the absence of an exception and the log
        // entry test it.
        std::function<bool (const clap_plugin_t&)> failed;
        // The text expected right after "failed: " in the log message.
        const char* reported;
    };

    const Case cases[] {
        { "clap_plugin.init", Fault::construction, false, [] (const clap_plugin_t& p) { return ! p.init (&p); }, "stand-in fault" },
        { "clap_plugin.activate", Fault::prepare, false,
          [] (const clap_plugin_t& p) { return ! p.activate (&p, 48000.0, 1, 512); }, "stand-in fault" },
        { "clap_plugin.process", Fault::block, true, processFails, "stand-in fault" },
        { "clap_plugin.reset", Fault::reset, true, [] (const clap_plugin_t& p) { p.reset (&p); return true; }, "stand-in fault" },
        { "clap_plugin_state.save", Fault::saving, false, [] (const clap_plugin_t& p)
          {
              // Claims to have taken every byte offered, so a failed save cannot be blamed on the
              // host's stream.
              clap_ostream_t stream { nullptr, [] (const clap_ostream_t*, const void*, uint64_t size) { return (int64_t) size; } };
              return ! extensionOf<clap_plugin_state_t> (p, CLAP_EXT_STATE).save (&p, &stream);
          }, "stand-in fault" },
        { "clap_plugin_state.load", Fault::loading, false, [] (const clap_plugin_t& p)
          {
              // "{}", then the end.
              bool given = false;
              // The first read finds the flag false, sets it and hands over 2 bytes; later reads
              // find it true and return 0, the end of the stream. The flag is local to the entry's
              // function, so the second load call gets the same bytes again.
              clap_istream_t stream { &given, [] (const clap_istream_t* s, void* buffer, uint64_t) -> int64_t
              {
                  if (std::exchange (*static_cast<bool*> (s->ctx), true))
                      return 0;

                  std::memcpy (buffer, "{}", 2);
                  return 2;
              } };
              return ! extensionOf<clap_plugin_state_t> (p, CLAP_EXT_STATE).load (&p, &stream);
          }, "an exception of unknown type" },
        { "clap_plugin_tail.get", Fault::tail, true,
          [] (const clap_plugin_t& p) { return extensionOf<clap_plugin_tail_t> (p, CLAP_EXT_TAIL).get (&p) == 0; }, "stand-in fault" },
       #if JUCE_LINUX
        { "clap_plugin_gui.create", Fault::editor, false, [] (const clap_plugin_t& p)
          {
              return ! extensionOf<clap_plugin_gui_t> (p, CLAP_EXT_GUI).create (&p, CLAP_WINDOW_API_X11, false);
          }, "stand-in fault" },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.function);
        // Declared inside the loop and before the plug-in, so each case starts with an empty log
        // and the host is still there when the plug-in is destroyed.
        LoggingHost host;
        const auto fault = c.fault;
        // For the construction fault the factory itself throws. That case expects create to
        // succeed and init to fail, so the factory's exception has to surface in init.
        const auto* plugin = ClapInstance::create (host.host, descriptor, [fault]
        {
            if (fault == Fault::construction)
                throw std::runtime_error ("stand-in fault");

            return std::make_unique<FaultyProcessor> (fault);
        });
        ASSERT_NE (plugin, nullptr);

        // The construction case skips this because init is the very call it tests.
        if (c.fault != Fault::construction)
        {
            ASSERT_TRUE (plugin->init (plugin));
        }

        if (c.activeFirst)
        {
            ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
        }

        EXPECT_NO_THROW (EXPECT_TRUE (c.failed (*plugin)) << "first call");
        // The repeated call must fail as well, yet the log may not grow: a process callback that
        // failed on each block would otherwise flood the host's log.
        EXPECT_NO_THROW (EXPECT_TRUE (c.failed (*plugin)) << "second call");

        // An assertion rather than an expectation, since the next lines index the first entry.
        ASSERT_EQ (host.logged.size(), 1u);
        EXPECT_EQ (host.logged[0].first, CLAP_LOG_ERROR);
        EXPECT_EQ (host.logged[0].second.rfind (std::string (c.function) + " failed: " + c.reported, 0), 0u) << host.logged[0].second;

        // CLAP wants an active plug-in deactivated before it is destroyed. The failed activate
        // case never became active, so it goes straight to destroy.
        if (c.activeFirst)
            plugin->deactivate (plugin);

        plugin->destroy (plugin);
    }
}
