// Loads the built Brelvon.vst3, opens and closes its editor while the editor's
// online refresh job is blocked on a server that never answers, and unloads
// the module, many times in a row. JUCE's VST3 hosting unloads a module when
// its last instance goes, so every round really unloads and reloads it.
//
//     brelvon_navigation_vst3_host PATH/Brelvon.vst3 [ROUNDS]

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Every https download of the plug-in goes through this "proxy", which accepts
// each connection and never answers it.
class SilentProxy
{
public:
    SilentProxy()
    {
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this] { acceptConnections(); });
    }

    ~SilentProxy()
    {
        stopping = true;
        listener.close();
        thread.join();
    }

    int port() const { return listener.getBoundPort(); }
    int numDownloadsSeen() const { return downloads.load(); }

private:
    void acceptConnections()
    {
        while (! stopping)
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                break;

            // The refresh job is the only client that names itself "curl".
            char buffer[2048] = {};

            if (connection->waitUntilReady (true, 2000) == 1)
            {
                const auto n = connection->read (buffer, (int) sizeof (buffer) - 1, false);

                if (n > 0 && juce::String (buffer, (size_t) n).contains ("curl/"))
                    ++downloads;
            }

            held.push_back (std::move (connection));
        }
    }

    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::atomic<int> downloads { 0 };
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;
};

struct EditorWindow final : juce::DocumentWindow
{
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Brelvon", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
    }
};

bool stillMapped()
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains ("Brelvon.so");
}

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

int runRounds (const juce::File& bundle, int rounds, const SilentProxy& proxy)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
    {
        std::cerr << "expected one plug-in class in " << bundle.getFullPathName() << ", found " << found.size() << "\n";
        return 1;
    }

    double slowestUnload = 0.0;

    for (int round = 1; round <= rounds; ++round)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);

        if (instance == nullptr)
        {
            std::cerr << "round " << round << ": no instance: " << error << "\n";
            return 1;
        }

        const auto downloadsBefore = proxy.numDownloadsSeen();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "round " << round << ": no editor\n";
            return 1;
        }

        {
            EditorWindow window (*editor);

            // Keeps the editor open until its job has started a download the proxy holds.
            const auto opened = Clock::now();

            while (proxy.numDownloadsSeen() == downloadsBefore && secondsSince (opened) < 10.0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

            if (proxy.numDownloadsSeen() == downloadsBefore)
            {
                std::cerr << "round " << round << ": the refresh job never reached the server\n";
                return 1;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }

        editor.reset();

        const auto unloading = Clock::now();
        instance.reset();
        const auto unload = secondsSince (unloading);
        slowestUnload = juce::jmax (slowestUnload, unload);

        // A job that outlived the module would run code that is gone by now;
        // a moment of dispatching gives such a thread the time to crash.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        std::cout << "round " << round << ": module unloaded in " << unload << " s" << (stillMapped() ? " (kept loaded)" : "") << std::endl;

        if (unload > 10.0)
        {
            std::cerr << "round " << round << ": unloading took " << unload << " s\n";
            return 1;
        }
    }

    std::cout << rounds << " rounds; slowest unload " << slowestUnload << " s; downloads held "
              << proxy.numDownloadsSeen() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: brelvon_navigation_vst3_host PATH/Brelvon.vst3 [ROUNDS]\n";
        return 2;
    }

    // The web view's helper process may go away first; its pipe must not end the host.
    std::signal (SIGPIPE, SIG_IGN);

    // Without a window manager some of the atoms JUCE asks about do not exist;
    // like a JUCE application, this host lets such X errors pass instead of exiting.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // The plug-in's web view loads WebKit and GTK into the host and closes them
    // again when the module goes, while threads those libraries started still
    // run. That belongs to the framework, not to this product, and hosts on
    // Linux keep GTK loaded anyway: holding the libraries here leaves the
    // plug-in's own threads as the only ones an unload can strand.
    for (auto* library : { "libgtk-3.so.0", "libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0" })
        if (dlopen (library, RTLD_NOW | RTLD_LOCAL) == nullptr)
            std::cerr << "could not hold " << library << "\n";

    SilentProxy proxy;
    const auto proxyAddress = "http://127.0.0.1:" + juce::String (proxy.port());
    setenv ("https_proxy", proxyAddress.toRawUTF8(), 1);
    setenv ("HTTPS_PROXY", proxyAddress.toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return runRounds (juce::File (juce::String (argv[1])), argc > 2 ? std::atoi (argv[2]) : 20, proxy);
}
