// Closing the editor in the same batch of X events that resized its web
// view's window, as when the user closes the window in the middle of a resize:
// what the embedding queued for that resize must not outlive the editor.
// Several rounds, each with a new editor; the program crashing is the failure.
//
// brelvon_quick_close_e2e [--rounds N]   (other arguments are ignored)

#include "OtherXClient.h"

#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/NoMidiPorts.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>

namespace
{
using namespace editor_harness;

// Hands the window manager's close request to the test, which closes the editor
// at once, inside the X event handling that brought the request.
class ClosableWindow : public juce::DocumentWindow
{
public:
    ClosableWindow() : DocumentWindow ("Brelvon quick close", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
    }

    void closeButtonPressed() override
    {
        if (onClose != nullptr)
            onClose();
    }

    std::function<void()> onClose;
};

class QuickClose : private juce::Thread
{
public:
    explicit QuickClose (int roundsToRun) : juce::Thread ("quick close driver"), rounds (roundsToRun) { startThread(); }

    ~QuickClose() override { stopThread (60000); }

private:
    void run() override
    {
        onMessageThread ([this]
        {
            processor = std::make_unique<BrelvonProcessor> (std::make_unique<NoMidiPorts>());
            window = std::make_unique<ClosableWindow>();
            window->onClose = [this]
            {
                editor.reset();
                closed = true;
            };
        });

        for (int round = 1; round <= rounds; ++round)
            if (! closeWhileItsWebViewResizes (round))
                break;

        onMessageThread ([this]
        {
            window.reset();
            processor.reset();
        });

        checks.finish();
    }

    bool closeWhileItsWebViewResizes (int round)
    {
        const auto name = "round " + juce::String (round) + ": ";
        unsigned long topLevel = 0;

        onMessageThread ([this, &topLevel]
        {
            editor.reset (processor->createEditor());
            window->setContentNonOwned (editor.get(), true);
            window->setTopLeftPosition (20, 20);
            window->setVisible (true);
            topLevel = (unsigned long) window->getPeer()->getNativeHandle();
        });

        unsigned long embedded = 0;

        for (int attempt = 0; attempt < 250 && embedded == 0; ++attempt)
            if ((embedded = other_x_client::findEmbeddedWindow (topLevel)) == 0)
                juce::Thread::sleep (20);

        if (! checks.expect (embedded != 0, name + "the web view's window is embedded in the editor's window"))
            return false;

        closed = false;
        const auto sent = other_x_client::resizeThenRequestClose (embedded, 420 + 10 * round, 500, topLevel);

        for (int attempt = 0; attempt < 250 && ! closed; ++attempt)
            juce::Thread::sleep (20);

        // What the resize queued was posted before the close, so it has run once this has.
        onMessageThread ([] {});

        return checks.expect (sent && closed, name + "the editor closes at once after its web view's window was resized");
    }

    const int rounds;
    Checks checks;
    std::unique_ptr<BrelvonProcessor> processor;
    std::unique_ptr<ClosableWindow> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::atomic<bool> closed { false };
};

}

int main (int argc, char* argv[])
{
    const other_x_client::WindowManagerAtoms windowManagerAtoms;

    return runApplication (argc, argv, "Brelvon quick close", [] (const juce::StringArray& args)
    {
        const auto at = args.indexOf ("--rounds");
        return std::make_shared<QuickClose> (at >= 0 ? args[at + 1].getIntValue() : 5);
    });
}
