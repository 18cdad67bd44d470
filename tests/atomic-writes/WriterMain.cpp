// Writes the product's files in a loop, each through the product's own code
// path, until it is killed: "direct-output.txt" by selecting ports,
// "window-size.txt" as the closing editor writes it, and the offline cache by
// the refresh job's steps, fetching from a local server that serves two
// versions of the app page and the scripts, one below "/a" and one below "/b".
#include "AtomicWritesContent.h"
#include "editor/OfflineResources.h"
#include "editor/OnlineRefresh.h"
#include "editor/WindowSize.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/LocalHttpServer.h"

#include <juce_events/juce_events.h>

namespace
{
struct TwoLongNamedPorts final : MidiOutputSystem
{
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        devices.add ({ AtomicWritesContent::portName (0), "a" });
        devices.add ({ AtomicWritesContent::portName (1), "b" });
        return devices;
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String&) override
    {
        struct Silent final : MidiOutputPort
        {
            void startBackgroundThread() override {}
            void sendBlockOfMessages (const juce::MidiBuffer&, double, double) override {}
        };
        return std::make_unique<Silent>();
    }
};
} // namespace

// The argument, 0 or 1, is the version written first.
int main (int argc, char** argv)
{
    const int firstVariant = argc > 1 ? juce::String (argv[1]).getIntValue() % 2 : 0;
    const juce::ScopedJuceInitialiser_GUI juce;
    BrelvonProcessor processor (std::make_unique<TwoLongNamedPorts>());
    LocalHttpServer server;
    ServiceSettings services[2];

    for (int variant = 0; variant < 2; ++variant)
    {
        const juce::String prefix (variant == 0 ? "/a" : "/b");
        services[variant].root = server.root() + prefix;
        services[variant].plainHttpAllowed = true;
        server.set (prefix + "/studio/plugin/app/", { 200, AtomicWritesContent::appPage (variant) });

        for (const auto& path : studioScriptPaths())
            server.set (prefix + path, { 200, AtomicWritesContent::script (variant, path) });
    }

    for (int round = 0;; ++round)
    {
        const int variant = (firstVariant + round) % 2;
        processor.selectDirectOutput (AtomicWritesContent::portName (variant));
        WindowSize::writeSizeFile (AtomicWritesContent::windowSize (variant));

        RefreshJob job;
        cacheOfflinePage (services[variant], job);
        cacheOfflineScripts (services[variant], job);
    }
}
