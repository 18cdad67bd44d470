// The studio web application inside the real editor: a processor with fake
// MIDI ports, its editor in a window under Xvfb, the app page from the local
// studio service (its address arrives as "BRELVON_URL"), and this program's
// driver thread acting as the host's audio thread.
//
// brelvon_studio_e2e --service-pid PID --shots DIR
//   PID: the studio service, stopped for the offline part; DIR: screenshots.
//
// Exports go through the desktop's save dialog, zenity's, driven with
// xdotool as a user drives it. For the full disk the program first mounts a
// small tmpfs over $HOME/Full in a mount namespace of its own (root only;
// without it that check is skipped).

#include "common/DataFolder.h"
#include "editor/AppAddress.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeMidiInputSystem.h"
#include "tests/support/FakeMidiOutputSystem.h"
#include "tests/support/NoMidiPorts.h"
#include "tests/support/SmallFilesystem.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace editor_harness;

juce::File fullDiskFolder();

class StudioEndToEnd : private juce::Thread
{
public:
    StudioEndToEnd (int servicePidToStop, juce::File shotFolder, std::string whyNoFullDisk)
        : juce::Thread ("studio e2e driver"), servicePid (servicePidToStop), shots (std::move (shotFolder)),
          fullDiskProblem (std::move (whyNoFullDisk))
    {
        startThread();
    }

    // The thread must end here, before the members are destroyed, because run() uses them and the
    // base class destructor would come too late for that.
    ~StudioEndToEnd() override { stopThread (60000); }

private:
    static constexpr int blockSize = 256;
    static constexpr double sampleRate = 48000.0;

    void run() override
    {
        shots.createDirectory();
        onMessageThread ([this] { processor = std::make_unique<BrelvonProcessor> (ports.createSystem()); });
        processor->prepareToPlay (sampleRate, blockSize);
        onMessageThread ([this] { openEditor(); });

        if (checks.expect (waitFor (studioReady), "the studio page loads from the local service and connects to BrelvonHost"))
        {
            checkSizes ("online");
            checkPortList();
            checkToneByClick();
            checkIncomingNote();
            checkGroove();
            checkMidnamTone();
            checkSavesThroughTheDialog();
            checkAccentedCsvTone();
            checkEntityFileRefused();
            checkMidiFileGroove();
            checkPlayAndMix();
            checkStarAndListKeys();
            checkYourKeyboard();
            checkGroovesWithFeel();
            checkOfflineCache();
            checkStandalone();
        }
        else
        {
            screenshot ("studio-webview-not-ready");
        }

        onMessageThread ([this] { closeEditor(); });
        processor->releaseResources();

        checks.finish();
    }

    // Call on the message thread. The editor is owned here, the window only shows it, and browser
    // points into it, so all three are set together and cleared together.
    void openEditor()
    {
        editor.reset (processor->createEditor());
        window = showInWindow (*editor, "Brelvon studio end-to-end", juce::Point<int> { 40, 40 });
        browser = findWebBrowser (*editor);
    }

    // Takes things down in reverse: first the bare pointer into the editor, then the window that
    // shows the editor, then the editor itself. Deleting the editor earlier would leave the window
    // showing a destroyed component.
    void closeEditor()
    {
        browser = nullptr;
        window.reset();
        editor.reset();
    }

    // Runs page script for its effect.
    void runScript (const juce::String& script)
    {
        onMessageThread ([&]
        {
            // browser is null while no editor is open, and then the script is simply dropped.
            if (browser != nullptr)
                browser->evaluateJavascript (script);
        });
    }

    // Reads a page expression back through the page's own bridge: the page
    // saves it as its state and the processor holds it. (The framework's Linux
    // web view hands evaluation results to the oldest waiting callback, also
    // the results of its own event pushes, so they cannot be matched to a call.)
    juce::String text (const juce::String& expression)
    {
        // Up to 20 attempts of about 2 s each (100 polls, 20 ms apart). A script sent before the
        // page has defined BrelvonHost has no effect, so it has to be sent again and not just
        // waited for. An expression that throws never reaches saveState and ends as "(no answer)".
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            // A fresh number for each attempt keeps an old saved state, or a late reply to an
            // earlier attempt, from being taken as this answer. The closing "=" keeps "#probe1="
            // from matching "#probe12=". The probe takes the place of whatever state the page had
            // saved before.
            const auto token = "#probe" + juce::String (++evaluations) + "=";
            runScript ("BrelvonHost.saveState('" + token + "' + String(" + expression + "))");

            for (int i = 0; i < 100; ++i, juce::Thread::sleep (20))
                if (const auto state = processor->getUiState(); state.startsWith (token))
                    return state.substring (token.length());
        }

        return "(no answer)";
    }

    // Polls a page expression until it is true.
    bool waitFor (const juce::String& expression, int timeoutMs = 30000)
    {
        // The time limit is looked at only between probes, and one unanswered text() call can take
        // about 40 s, so a silent page can hold this well beyond timeoutMs.
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
        {
            // The double negation turns objects, strings and null into a plain true or false, so
            // an expression such as "window.BrelvonHost && ..." can be compared as text.
            if (text ("!!(" + expression + ")") == "true")
                return true;

            juce::Thread::sleep (100);
        }

        return false;
    }

    // What read() gives once it gives wanted, or after 5 s what it gives then.
    static juce::String settledOn (const juce::String& wanted, const std::function<juce::String()>& read)
    {
        auto value = read();
        for (int i = 0; i < 100 && value != wanted; ++i, juce::Thread::sleep (50))
            value = read();
        return value;
    }

    // Plays one host callback and returns what the processor left in the buffer as its MIDI
    // output. The input is copied first because processBlock rewrites its buffer in place. Time
    // for the processor passes only through these calls: each is 256 samples, about 5.3 ms at 48
    // kHz, however long the test sleeps in between.
    juce::MidiBuffer runBlock (const juce::MidiBuffer& incoming = {})
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi (incoming);
        processor->processBlock (audio, midi);
        return midi;
    }

    // The editor's window as it is on the screen, cut from the root window.
    void screenshot (const juce::String& name)
    {
        // area is filled in by the message thread and read right after, which relies on
        // onMessageThread returning only once the lambda has run.
        juce::Rectangle<int> area;
        onMessageThread ([&] { area = editor->getScreenBounds(); });
        // Gives the web view time to paint its latest state, which a finished script does not
        // guarantee.
        juce::Thread::sleep (700);
        const auto file = shots.getChildFile (name + ".png");
        juce::ChildProcess import;
        // The crop is written as width x height + x + y, so an 800 by 600 editor at 40,60 becomes
        // "800x600+40+60". "+repage" then drops the offset, leaving an image of just the editor's
        // size.
        const bool started = import.start (juce::StringArray { "import", "-window", "root", "-crop",
                                                               juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                                                                   + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                                               "+repage", file.getFullPathName() });
        checks.expect (started && import.waitForProcessToFinish (20000) && file.getSize() > 0,
                       "screenshot " + file.getFileName());
    }

    // Default and minimum editor size: no sideways scrolling, tiles fit.
    void checkSizes (const juce::String& label)
    {
        // The one pixel of slack on the tiles allows for scrollWidth and clientWidth being rounded
        // to whole pixels separately.
        const juce::String fits = "document.documentElement.scrollWidth <= window.innerWidth"
                                  " && [...document.querySelectorAll('.tile')].every(t => t.scrollWidth <= t.clientWidth + 1)";
        juce::Rectangle<int> original;
        onMessageThread ([&] { original = editor->getLocalBounds(); });

        for (const auto& size : { std::pair { original.getWidth(), original.getHeight() }, std::pair { 380, 420 } })
        {
            onMessageThread ([&] { editor->setSize (size.first, size.second); });
            const auto shown = juce::String (size.first) + "x" + juce::String (size.second);
            // The page learns of its new size some time after setSize. Waiting for it first keeps
            // the fit from being judged on the old layout. The result is not checked here, since
            // the fit check that follows is the one that counts.
            waitFor ("window.innerWidth === " + juce::String (size.first) + " && window.innerHeight === " + juce::String (size.second), 5000);
            checks.expect (waitFor (fits, 5000), "the studio fits the editor at " + shown + " (" + label + ")",
                           text ("document.documentElement.scrollWidth + ' in ' + window.innerWidth"));
            screenshot ("studio-webview-" + label + "-" + shown);
        }

        // Later checks, above all the click at screen coordinates, run at the size the editor
        // opened with.
        onMessageThread ([&] { editor->setSize (original.getWidth(), original.getHeight()); });
        waitFor ("window.innerWidth === " + juce::String (original.getWidth()), 5000);
    }

    void checkPortList()
    {
        runScript ("document.querySelector('.tile[data-panel=port]').click()");
        checks.expect (waitFor ("document.querySelectorAll('.port').length === 2"), "the port panel lists the processor's ports");
        // Each port becomes "name:true" or "name:false" depending on whether it has an amber
        // badge, so one comparison covers the names, their order and which one is suggested.
        checks.equal (text ("[...document.querySelectorAll('.port')].map(p => p.dataset.name + ':' + !!p.querySelector('.badge.amber')).join(',')"),
                      "Midi Through Port-0:false,CASIO USB-MIDI:true", "the keyboard's port is marked as suggested");

        runScript ("document.getElementById('port-auto').click()");
        checks.expect (waitFor ("document.getElementById('port-message').textContent.includes('CASIO')"),
                       "Auto opens the suggested port and says so", text ("document.getElementById('port-message').textContent"));
        // The message above is only the page's view; this looks at the fake system to see that a
        // port was really opened.
        checks.expect (ports.lastOpened() != nullptr && ports.lastOpened()->name == "CASIO USB-MIDI", "the processor opened that port");
        // Leaves the tone list showing, which checkToneByClick needs because it clicks a row where
        // it appears on the screen.
        runScript ("document.querySelector('.tile[data-panel=tones]').click()");
    }

    // A real pointer click (through the X server) on a tone of the catalogue.
    void checkToneByClick()
    {
        // The row is scrolled to the middle first, as a real click can only hit what is visible.
        // The answer is "x y" in page coordinates: 20 pixels in from the left edge and halfway
        // down the row.
        const auto where = text ("(function () {"
                                 " var row = document.querySelector('.tone[data-id=\"gm2:121:1:14\"] .pick');"
                                 " row.scrollIntoView({ block: 'center' }); var r = row.getBoundingClientRect();"
                                 " return Math.round(r.left + 20) + ' ' + Math.round(r.top + r.height / 2); })()");
        juce::Point<int> origin;
        // Page coordinates start at the browser's top left corner, so its screen position is
        // added: a page point "30 200" with the browser at 40,60 is clicked at 70,260. This counts
        // one page pixel as one screen pixel.
        onMessageThread ([&] { origin = browser->getScreenPosition(); });
        const auto x = origin.x + where.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        const auto y = origin.y + where.fromFirstOccurrenceOf (" ", false, false).getIntValue();

        // Sends off anything still pending, so that the block after the click holds the tone's
        // messages and nothing else.
        runBlock();
        const bool clicked = clickOnScreen ({ x, y }, 10000);
        checks.expect (clicked && where.containsOnly ("0123456789 -"), "xdotool clicks Church Bells", "at " + juce::String (x) + "," + juce::String (y) + " from page point " + where);

        // The click travels through the X server, the page and the bridge before it arrives, so
        // the processor is polled for up to 5 s (100 times 50 ms).
        bool stored = false;
        for (int i = 0; i < 100 && ! stored; ++i, juce::Thread::sleep (50))
            stored = processor->getTone()["name"].toString() == "Church Bells";

        checks.expect (stored, "the clicked tone reaches the processor", juce::JSON::toString (processor->getTone(), true));
        // Marks the end of what the port has received so far; only messages after this point
        // belong to the tone.
        const auto sentBefore = ports.lastOpened() != nullptr ? ports.lastOpened()->messages.size() : 0;
        // The tone's id is gm2:121:1:14, and the bytes follow from it: b0 00 79 is controller 0
        // with 121 (hex 79), b0 20 01 is controller 32 with 1, and c0 0e is program 14. The order
        // matters, since a bank selection takes effect with the program change after it. The
        // number after "@" is the sample position.
        checks.equal (describe (runBlock()), "b00079@0 | b02001@0 | c00e@0",
                      "the next block starts with its Bank Select and Program Change");
        checks.equal (describe (runBlock()), "", "and sends them once");

        // Collected after both blocks, so a tone sent to the port a second time would show up here
        // as well.
        juce::StringArray direct;
        if (const auto port = ports.lastOpened())
            for (size_t i = sentBefore; i < port->messages.size(); ++i)
                direct.add (juce::String::toHexString (port->messages[i].message.getRawData(), port->messages[i].message.getRawDataSize(), 0));

        checks.equal (direct.joinIntoString (" | "), "b00079 | b02001 | c00e", "the same messages reach the keyboard's port");
        checks.expect (waitFor ("document.querySelector('.tone.selected .label').textContent === 'Church Bells'"),
                       "the page marks the tone as selected");
    }

    // Follows notes the other way, from the processor's MIDI input to the page. The events reach
    // the page some time after the block, hence the waits.
    void checkIncomingNote()
    {
        runScript ("document.querySelector('.tile[data-panel=monitor]').click()");
        juce::MidiBuffer incoming;
        incoming.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        // The two 64s are unrelated: the first event is note 64, this one is controller 64, the
        // sustain pedal, at its full value 127.
        incoming.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
        runBlock (incoming);
        checks.expect (waitFor ("document.querySelector('.key[data-note=\"64\"]').classList.contains('lit')", 5000),
                       "a note played on the keyboard lights its key",
                       text ("[...document.querySelectorAll('.key.lit')].map(k => k.dataset.note) + ' ' + document.getElementById('held').textContent"));
        checks.expect (waitFor ("document.getElementById('midi-log').textContent.includes('Sustain = down (127)')", 5000),
                       "a controller from the keyboard is logged",
                       text ("document.getElementById('midi-log').textContent"));
        checks.expect (waitFor ("document.getElementById('midi-log').textContent.includes('velocity 100')", 5000),
                       "the note is logged with its velocity");

        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::noteOff (1, 64, (juce::uint8) 0), 0);
        runBlock (release);
        // Asks for no lit key at all, so a key left on by mistake elsewhere would fail this too.
        checks.expect (waitFor ("!document.querySelector('.key.lit')", 5000), "releasing it turns the key off");
    }

    // The built-in drum beat, free-running while no host plays.
    void checkGroove()
    {
        // The free-run box is clicked only when it is off, because a click toggles it. No play
        // head is given to the processor in this program, so without free-run the groove would
        // have no running transport to follow.
        runScript ("document.querySelector('.tile[data-panel=grooves]').click();"
                  " document.querySelector('.groove[data-groove=rock]').click();"
                  " var f = document.getElementById('free-run'); if (!f.checked) f.click();"
                  " document.getElementById('groove-play').click();");
        juce::Thread::sleep (500);

        juce::String output;
        // 400 blocks are 102400 samples, a little over 2 s, and take far less real time than that
        // to run.
        for (int i = 0; i < 400; ++i)
            output << describe (runBlock()) << " ";

        // 99 is a note-on for channel 10, followed by the note in hex: 2a is 42, 24 is 36 and 26
        // is 38.
        checks.expect (output.contains ("992a") && output.contains ("9924") && output.contains ("9926"),
                       "the drum beat's hi-hat, kick and snare play on channel 10", output.substring (0, 300));

        runScript ("document.getElementById('groove-stop').click()");
        juce::Thread::sleep (500);
        // This block's output is thrown away, so whatever stopping itself sends is not counted;
        // the 200 blocks after it, about 1 s, must be empty.
        runBlock();
        output.clear();
        for (int i = 0; i < 200; ++i)
            output << describe (runBlock());

        checks.equal (output, "", "Stop silences the groove");
    }

    // Hands the page a file as if the musician had chosen it in the file
    // input: its bytes, in base 64, become a File in the input's list.
    void chooseFile (const juce::String& input, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        // Page script cannot put a path into a file input, but it can assign a list built by
        // DataTransfer. Assigning it fires no change event, so the event is sent by hand. Base 64
        // keeps arbitrary bytes free of quotes and line breaks; input and name are pasted in as
        // they are, so they must not contain a single quote.
        runScript ("(function () {"
                   " var b = atob('" + juce::Base64::toBase64 (bytes.getData(), bytes.getSize()) + "'), a = new Uint8Array(b.length);"
                   " for (var i = 0; i < b.length; ++i) a[i] = b.charCodeAt(i);"
                   " var t = new DataTransfer(); t.items.add(new File([a], '" + name + "'));"
                   " var input = document.getElementById('" + input + "'); input.files = t.files;"
                   " input.dispatchEvent(new Event('change')); })()");
    }

    // A MIDNAM file of Ardour's collection, imported through the page's file
    // input; a tone picked from its list goes out with the file's bank and
    // program on the next block (Yamaha PSR 540: "Polaris EP" in bank 0/115,
    // program change 4), and the list is exported again as a file. Then a
    // CSV tone named beyond ASCII, which reaches the processor whole.
    void checkMidnamTone()
    {
        const juce::File file ("/usr/share/ardour7/patchfiles/Yamaha_PSR540.midnam");
        if (! checks.expect (file.existsAsFile(), "Ardour's MIDNAM files are installed (ardour-data)"))
            return;

        runScript ("document.querySelector('.tile[data-panel=tones]').click()");
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        chooseFile ("list-file", file.getFileName(), bytes);
        checks.expect (waitFor ("document.getElementById('list-message').textContent.startsWith('Imported \\u201cYamaha PSR 540\\u201d')"),
                       "the MIDNAM file is imported", text ("document.getElementById('list-message').textContent"));

        runBlock();
        runScript ("[...document.querySelectorAll('.tone')].find(r => r.querySelector('.label').textContent === 'Polaris EP')"
                   ".querySelector('.pick').click()");
        bool stored = false;
        for (int i = 0; i < 100 && ! stored; ++i, juce::Thread::sleep (50))
            stored = processor->getTone()["name"].toString() == "Polaris EP";

        checks.expect (stored, "the tone from the imported list reaches the processor", juce::JSON::toString (processor->getTone(), true));
        checks.equal (describe (runBlock()), "b00000@0 | b02073@0 | c004@0", "the next block sends the file's bank 0/115 and program 4");
        checks.expect (waitFor ("document.getElementById('tone-message').textContent === "
                                "'Polaris EP sent to \\u201cCASIO USB-MIDI\\u201d and the host\\'s MIDI output on channel 1.'"),
                       "and the page says where it went", text ("document.getElementById('tone-message').textContent"));
        screenshot ("studio-webview-midnam-list");
    }

    // A name beyond ASCII, from a CSV list, reaches the processor whole.
    void checkAccentedCsvTone()
    {
        const juce::String accented = juce::CharPointer_UTF8 ("Cr\xc3\xa8me Piano \xe2\x80\x9cwarm\xe2\x80\x9d");
        const juce::String csv = "name,msb,lsb,program\n\"" + accented.replace ("\"", "\"\"") + "\",0,68,2\n";
        chooseFile ("list-file", "accents.csv", juce::MemoryBlock (csv.toRawUTF8(), csv.getNumBytesAsUTF8()));
        checks.expect (waitFor ("document.getElementById('list-message').textContent.startsWith('Imported \\u201caccents\\u201d')"),
                       "a CSV list is imported", text ("document.getElementById('list-message').textContent"));
        runScript ("document.querySelector('.tone .pick').click()");
        bool whole = false;
        for (int i = 0; i < 100 && ! whole; ++i, juce::Thread::sleep (50))
            whole = processor->getTone()["name"].toString() == accented;
        checks.expect (whole, "a tone named beyond ASCII reaches the processor whole", juce::JSON::toString (processor->getTone(), true));
        checks.equal (describe (runBlock()), "b00000@0 | b02044@0 | c001@0", "with its bank and program");
    }

    // xdotool with these arguments; its output when it succeeded.
    static std::optional<juce::String> xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        juce::ChildProcess child;

        if (! child.start (command) || ! child.waitForProcessToFinish (20000))
            return std::nullopt;

        const auto output = child.readAllProcessOutput();
        return child.getExitCode() == 0 ? std::optional<juce::String> (output) : std::nullopt;
    }

    // The visible save dialog titled "Save NAME", waited for. GTK fills the
    // dialog in after its window shows; the keys then wait a moment, as a
    // user's first key does (one Return sent at once, on a busy machine,
    // was seen to save without the question before a replace).
    static juce::String findSaveDialog (const juce::String& name)
    {
        for (int i = 0; i < 100; ++i, juce::Thread::sleep (100))
            if (const auto found = xdotool ({ "search", "--onlyvisible", "--name", "^Save " + name + "$" }))
                if (const auto window = found->trim().upToFirstOccurrenceOf ("\n", false, false); window.isNotEmpty())
                {
                    juce::Thread::sleep (500);
                    return window;
                }

        return {};
    }

    // Keys as a user presses them in that window ("key", then key names, or
    // "type", then text).
    static bool pressInto (const juce::String& window, const juce::StringArray& keys)
    {
        if (! xdotool ({ "windowfocus", "--sync", window }))
            return false;

        juce::StringArray command { keys[0] };

        if (keys[0] == "type")
            command.addArray ({ "--delay", "20" });

        for (int i = 1; i < keys.size(); ++i)
            command.add (keys[i]);

        return xdotool (command).has_value();
    }

    static int visibleDialogWindows()
    {
        const auto found = xdotool ({ "search", "--onlyvisible", "--class", "zenity" });
        return found ? juce::StringArray::fromLines (found->trim()).size() : 0;
    }

    juce::String exportMessage() { return text ("document.getElementById('export-message').textContent"); }

    // Clicks Export MIDNAM and waits for the dialog it opens.
    juce::String exportMidnam (const juce::String& name)
    {
        runScript ("document.getElementById('lists-card').open = true; document.getElementById('export-midnam').click()");
        return findSaveDialog (name);
    }

    // Waits until the export's message says neither "Saving ..." nor what it said before.
    juce::String exportOutcome (const juce::String& before)
    {
        for (int i = 0; i < 150; ++i, juce::Thread::sleep (100))
            if (const auto message = exportMessage(); ! message.startsWith ("Saving ") && message != before)
                return message;

        return exportMessage();
    }

    static juce::StringArray hiddenFilesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
            names.add (file.getFileName());

        return names;
    }

    // The shown list (Yamaha PSR 540, 16 tones after the import above) saved
    // as MIDNAM through zenity's dialog: to a folder the user types, again
    // onto the same name (the dialog starts there and asks before it
    // replaces), cancelled, and onto a full disk.
    void checkSavesThroughTheDialog()
    {
        // Without zenity JUCE shows a dialog of its own, which takes other keys.
        if (! checks.expect (juce::File ("/usr/bin/zenity").existsAsFile(), "zenity is installed (setup/packages.txt)"))
            return;

        const juce::String name = "Yamaha_PSR_540.midnam";
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        home.getChildFile ("Downloads").createDirectory();
        const auto exports = home.getChildFile ("Exports");
        exports.createDirectory();
        const auto saved = exports.getChildFile (name);
        const auto savedTo = [] (const juce::String& message, const juce::File& file)
        {
            return message.startsWith ("Exported ")
                && message.endsWith (" tones to " + file.getFullPathName()
                                     + juce::String::fromUTF8 (" (device \xe2\x80\x9cPSR 540\xe2\x80\x9d);"
                                                               " put it in your DAW's MIDNAM folder (Ardour: ~/.config/ardour7/patchfiles)."));
        };
        const auto isTheList = [] (const juce::String& content)
        {
            return content.contains ("<Model>PSR 540</Model>") && content.contains ("Name=\"Polaris EP\" ProgramChange=\"4\"")
                && content.contains ("</MIDINameDocument>");
        };

        auto dialog = exportMidnam (name);
        if (! checks.expect (dialog.isNotEmpty(), "Export MIDNAM opens the desktop's save dialog, titled with the file's name"))
            return;

        checks.equal (exportMessage(), "Saving " + name + juce::String::fromUTF8 (": choose where in the save dialog\xe2\x80\xa6"),
                      "the page says it waits for the dialog");
        saveScreenshot ({ 0, 0, 1280, 1024 }, shots.getChildFile ("studio-webview-save-dialog.png"));

        runScript ("document.getElementById('export-csv').click()");
        checks.expect (waitFor ("document.getElementById('export-message').textContent === "
                                "'Nothing saved: another save dialog is still open.'", 5000),
                       "a second export while the dialog is open says so at once", exportMessage());

        const auto busy = exportMessage();
        pressInto (dialog, { "key", "ctrl+a" });
        pressInto (dialog, { "type", saved.getFullPathName() });
        pressInto (dialog, { "key", "Return" });
        auto outcome = exportOutcome (busy);
        checks.expect (savedTo (outcome, saved), "the page says where the file went, by its full path", outcome);
        checks.expect (isTheList (saved.loadFileAsString()), "the file holds the list", saved.getFullPathName());
        runScript ("document.getElementById('export-message').scrollIntoView({ block: 'center' })");
        screenshot ("studio-webview-saved");

        // Onto the same name: the dialog starts in that folder with the name,
        // and the first Return only brings up the question.
        saved.replaceWithText ("an older export");
        dialog = exportMidnam (name);
        checks.expect (dialog.isNotEmpty(), "a second export opens the dialog again");
        pressInto (dialog, { "key", "Return" });
        bool asked = false;
        for (int i = 0; i < 50 && ! asked; ++i, juce::Thread::sleep (100))
            asked = visibleDialogWindows() >= 2;
        saveScreenshot ({ 0, 0, 1280, 1024 }, shots.getChildFile ("studio-webview-save-replace.png"));
        const auto pending = exportMessage();
        checks.expect (asked && saved.loadFileAsString() == "an older export" && pending.startsWith ("Saving "),
                       "saving onto an existing file asks first and replaces nothing yet",
                       (asked ? "asked; " : "no question; ") + saved.loadFileAsString().substring (0, 40) + "; " + pending);
        pressInto (dialog, { "key", "Return" });
        outcome = exportOutcome ({});
        checks.expect (savedTo (outcome, saved), "the dialog started in the folder saved into last, and Replace saves there", outcome);
        checks.expect (isTheList (saved.loadFileAsString()) && hiddenFilesIn (exports).isEmpty(),
                       "the file is replaced, with no temporary file left", hiddenFilesIn (exports).joinIntoString (", "));

        dialog = exportMidnam (name);
        pressInto (dialog, { "key", "Escape" });
        checks.equal (exportOutcome ({}), "Nothing saved: the save dialog was cancelled.", "a cancelled dialog says so");

        checkSaveOntoAFullDisk (name);

        // The editor closed while its dialog is open: the dialog goes with
        // it and nothing is written.
        const auto before = saved.loadFileAsString();
        dialog = exportMidnam (name);
        onMessageThread ([this] { closeEditor(); });
        bool gone = false;
        for (int i = 0; i < 50 && ! gone; ++i, juce::Thread::sleep (100))
            gone = visibleDialogWindows() == 0;
        checks.expect (dialog.isNotEmpty() && gone && saved.loadFileAsString() == before,
                       "closing the editor while its save dialog is open closes the dialog and saves nothing");
        onMessageThread ([this] { openEditor(); });
        checks.expect (waitFor (studioReady), "a new editor shows the studio again");
    }

    void checkSaveOntoAFullDisk (const juce::String& name)
    {
        if (! fullDiskProblem.empty())
        {
            std::cout << "skip a save onto a full disk: no small filesystem (" << fullDiskProblem << ")" << std::endl;
            return;
        }

        const auto full = fullDiskFolder();
        const auto old = full.getChildFile (name);
        checks.expect (old.replaceWithText ("the export saved before the disk filled"), "a file on the small filesystem");

        const int filler = ::open (full.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> block (1 << 16, 'x');
        while (filler >= 0 && ::write (filler, block.data(), block.size()) > 0) {}
        ::close (filler);

        const auto dialog = exportMidnam (name);
        pressInto (dialog, { "key", "ctrl+a" });
        pressInto (dialog, { "type", old.getFullPathName() });
        pressInto (dialog, { "key", "Return" });
        juce::Thread::sleep (500);
        pressInto (dialog, { "key", "Return" });
        checks.equal (exportOutcome ({}), "Nothing saved: writing " + old.getFullPathName() + " failed: No space left on device.",
                      "a full disk says the save failed and why");
        checks.expect (old.loadFileAsString() == "the export saved before the disk filled" && hiddenFilesIn (full).isEmpty(),
                       "and leaves the old file whole, with no temporary file", hiddenFilesIn (full).joinIntoString (", "));
    }

    // WebKitGTK's own parser expands entities declared in a document without
    // any limit (minutes and gigabytes for this file of under 1 KB); the page
    // refuses the file before parsing it, at once. Timed in the page, from the
    // file's choice to the message.
    void checkEntityFileRefused()
    {
        juce::String laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE MIDINameDocument [\n <!ENTITY a \"ha\">\n";
        for (char entity = 'b'; entity <= 'j'; ++entity)
            laughs << " <!ENTITY " << juce::String::charToString ((juce::juce_wchar) entity) << " \""
                   << juce::String::repeatedString ("&" + juce::String::charToString ((juce::juce_wchar) (entity - 1)) + ";", 10) << "\">\n";
        laughs << "]>\n<MIDINameDocument><Author>&j;</Author></MIDINameDocument>\n";

        runScript ("document.querySelector('.tile[data-panel=tones]').click(); window.__refusedAfter = null;"
                   " var m = document.getElementById('list-message'); window.__chosenAt = performance.now();"
                   " new MutationObserver(function (r, o) { if (m.textContent.indexOf('Refused laughs') === 0) {"
                   " window.__refusedAfter = performance.now() - window.__chosenAt; o.disconnect(); } })"
                   ".observe(m, { childList: true, characterData: true, subtree: true });");
        chooseFile ("list-file", "laughs.midnam", juce::MemoryBlock (laughs.toRawUTF8(), laughs.getNumBytesAsUTF8()));
        checks.expect (waitFor ("window.__refusedAfter !== null", 10000), "a file of nested entities is refused",
                       text ("document.getElementById('list-message').textContent"));
        const auto after = text ("window.__refusedAfter").getDoubleValue();
        checks.expect (after < 1000.0, "within a second: " + juce::String (after, 1) + " ms for " + juce::String (laughs.length()) + " bytes");
        checks.expect (text ("document.getElementById('list-message').textContent").contains ("it declares XML entities of its own"),
                       "saying why", text ("document.getElementById('list-message').textContent"));
    }

    // A Standard MIDI File (type 1, 96 ticks a beat, 100 BPM, written by JUCE)
    // imported as a groove and played free-running by the real groove player:
    // each note at its beat at the file's tempo, on the drum channel.
    void checkMidiFileGroove()
    {
        // A type 1 file keeps its tempo map in a track of its own, apart from the notes, so the
        // importer has to combine the two.
        juce::MidiMessageSequence tempo, drums;
        // The tempo is given in microseconds per beat: 600000 is 0.6 s a beat, or 100 BPM.
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0);
        tempo.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0);
        // Unevenly spaced beats and differing velocities, so that a note that is shifted, swapped
        // or flattened changes the compared text.
        const struct { double beat; int note; int velocity; } hits[] = {
            { 0.0, 36, 120 }, { 0.5, 42, 60 }, { 1.0, 38, 96 }, { 1.5, 42, 60 }, { 2.5, 36, 96 }, { 3.0, 38, 120 }, { 3.75, 42, 60 }
        };
        for (const auto& hit : hits)
        {
            // Beats become ticks at 96 a beat: 3.75 is tick 360. Each note ends 20 ticks later,
            // before the next one begins.
            drums.addEvent (juce::MidiMessage::noteOn (10, hit.note, (juce::uint8) hit.velocity), hit.beat * 96);
            drums.addEvent (juce::MidiMessage::noteOff (10, hit.note), hit.beat * 96 + 20);
        }
        juce::MidiFile song;
        song.setTicksPerQuarterNote (96);
        song.addTrack (tempo);
        song.addTrack (drums);
        juce::MemoryOutputStream written;
        song.writeTo (written, 1);

        // One bar in 4/4 makes the pattern 4 beats long, which is the loop length assumed below.
        runScript ("document.querySelector('.tile[data-panel=grooves]').click(); document.getElementById('pattern-new').click();"
                   " document.getElementById('smf-bars').value = '1';");
        chooseFile ("smf-file", "beat.mid", written.getMemoryBlock());
        checks.expect (waitFor ("document.getElementById('editor-message').textContent.startsWith('Imported beat.mid')"),
                       "the MIDI file is imported", text ("document.getElementById('editor-message').textContent"));
        checks.expect (waitFor ("document.getElementById('free-tempo').value === '100'"), "its tempo is set for free-run");
        runScript ("var f = document.getElementById('free-run'); if (!f.checked) f.click(); document.getElementById('groove-play').click();");
        waitFor ("document.querySelector('.groove.playing') !== null", 5000);
        // Leaves time for the pattern to reach the processor. No blocks run meanwhile, so the
        // groove does not move on and its first beat still falls in block 0.
        juce::Thread::sleep (300);

        // The player runs free at the host's last tempo (120 BPM here); the
        // page stretches the pattern so it plays at the file's 100 BPM.
        const double samplesPerBeat = sampleRate * 60.0 / 100.0;
        // A beat at 100 BPM is 28800 samples. The 460 blocks are 117760 samples, about 4.09 beats:
        // the whole first loop and the start of the second. Beat 0.5, for example, is sample
        // 14400, which is sample 64 of block 56.
        juce::StringArray heard;
        for (int block = 0; block < 460; ++block)
            for (const auto metadata : runBlock())
                if (metadata.getMessage().isNoteOn())
                    heard.add (juce::String (((double) block * blockSize + metadata.samplePosition) / samplesPerBeat, 3)
                               + ":" + juce::String (metadata.getMessage().getChannel()) + ":" + juce::String (metadata.getMessage().getNoteNumber())
                               + ":" + juce::String (metadata.getMessage().getVelocity()));

        juce::StringArray expected;
        for (const auto& hit : hits)
            expected.add (juce::String (hit.beat, 3) + ":10:" + juce::String (hit.note) + ":" + juce::String (hit.velocity));

        // Within a sample of the beat, each note of the first loop (4 beats).
        juce::StringArray firstLoop;
        // The positions were already rounded to three decimals, where a single sample (about
        // 0.00003 beats) disappears. A second loop that starts one sample early therefore still
        // reads 4.000 and is left out.
        for (const auto& h : heard)
            if (h.upToFirstOccurrenceOf (":", false, false).getDoubleValue() < 4.0)
                firstLoop.add (h);

        checks.equal (firstLoop.joinIntoString (" "), expected.joinIntoString (" "),
                      "the imported groove plays its notes at their beats at the file's tempo");
        runScript ("document.getElementById('groove-stop').click()");
        juce::Thread::sleep (300);
        // Lets the processor act on the stop before the next check looks at its output.
        runBlock();
    }

    // Where an element of the page is on the screen: its centre, or `down`
    // of the way down it; scrolled into view first.
    juce::Point<int> onScreen (const juce::String& selector, double down = 0.5)
    {
        const auto where = text ("(function () { var e = document.querySelector(\"" + selector + "\"); e.scrollIntoView({ block: 'nearest' });"
                                 " var r = e.getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' '"
                                 " + Math.round(r.top + r.height * " + juce::String (down) + "); })()");
        juce::Point<int> origin;
        onMessageThread ([&] { origin = browser->getScreenPosition(); });
        return origin + juce::Point<int> (where.upToFirstOccurrenceOf (" ", false, false).getIntValue(),
                                          where.fromFirstOccurrenceOf (" ", false, false).getIntValue());
    }

    // Blocks, 20 ms apart, until one brings something (or 5 s pass): what it brought.
    juce::String nextNonEmptyBlock()
    {
        for (int i = 0; i < 250; ++i, juce::Thread::sleep (20))
            if (const auto block = describe (runBlock()); block.isNotEmpty())
                return block;

        return "(nothing)";
    }

    // Sets a range input's value as a finger letting go of it does.
    void slide (const juce::String& id, int value)
    {
        runScript ("(function () { var s = document.getElementById('" + id + "'); s.value = '" + juce::String (value) + "';"
                   " s.dispatchEvent(new Event('input', { bubbles: true })); s.dispatchEvent(new Event('change', { bubbles: true })); })()");
    }

    juce::String portMessagesSince (size_t from)
    {
        juce::StringArray sent;
        if (const auto port = ports.lastOpened())
            for (size_t i = from; i < port->messages.size(); ++i)
                sent.add (juce::String::toHexString (port->messages[i].message.getRawData(), port->messages[i].message.getRawDataSize(), 0));

        return sent.joinIntoString (" | ");
    }

    // The on-screen keys and the mixer on the keyboard channel (2 here): a
    // real click on a key, each slider's controller in the next block, and
    // the mixer with the tone again after the keyboard reconnects and after
    // the project is loaded again.
    void checkPlayAndMix()
    {
        runScript ("document.querySelector('.tile[data-panel=tones]').click(); document.getElementById('play-card').open = true;"
                   " var c = document.getElementById('tone-channel'); c.value = '2'; c.dispatchEvent(new Event('change'));");
        checks.expect (waitFor ("document.getElementById('current-numbers').textContent.indexOf('channel 2') >= 0"), "the tone goes to channel 2");
        nextNonEmptyBlock();

        const auto key = onScreen (".pkey[data-note='48']", 0.85);
        checks.expect (clickOnScreen (key, 10000), "xdotool clicks the key C3");
        juce::String played;
        for (int i = 0; i < 250 && ! played.contains ("813000"); ++i, juce::Thread::sleep (20))
            played << describe (runBlock()) << " ";
        checks.equal (played.trim(), "913064@0 | 813000@0", "the key's note on and off reach the blocks on channel 2");

        const struct { const char* key; int value; const char* bytes; } sliders[] {
            { "volume", 90, "b1075a@0" }, { "expression", 120, "b10b78@0" }, { "pan", 30, "b10a1e@0" }, { "reverb", 70, "b15b46@0" }, { "chorus", 0, "b15d00@0" }
        };
        for (const auto& s : sliders)
        {
            slide (juce::String ("mix-") + s.key, s.value);
            checks.equal (nextNonEmptyBlock(), s.bytes, juce::String ("the ") + s.key + " slider sends its controller on channel 2");
        }

        // The page tells the processor the tone's mixer after it sent the
        // controller, so the block can come first.
        const auto wholeMixer = json (R"({"volume":90,"expression":120,"pan":30,"reverb":70,"chorus":0})");
        checks.equal (settledOn (wholeMixer, [this] { return json (processor->getTone()["mixer"]); }), wholeMixer,
                      "the processor keeps the tone with the mixer");
        const auto tone = processor->getTone();
        const auto program = juce::String::toHexString (juce::MidiMessage::programChange (2, (int) tone["pc"]).getRawData(), 2, 0);
        const juce::String mixer = "b1075a | b10b78 | b10a1e | b15b46 | b15d00";

        onMessageThread ([this] { ports.unplug ("CASIO USB-MIDI"); });
        checks.expect (waitFor ("document.getElementById('port-status').textContent.indexOf('Lost the keyboard port') === 0", 10000), "the page hears the port is lost");
        onMessageThread ([this] { ports.plugIn ("CASIO USB-MIDI"); });
        checks.expect (waitFor ("document.getElementById('port-status').textContent.indexOf('Reconnected to') === 0", 10000), "and that it is back");
        runBlock();
        checks.expect (portMessagesSince (0).contains (program + " | " + mixer), "the keyboard back gets the tone with its mixer", portMessagesSince (0));

        juce::MemoryBlock state;
        onMessageThread ([&] { processor->getStateInformation (state); });
        BrelvonProcessor reloaded { std::make_unique<NoMidiPorts>() };
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        reloaded.processBlock (audio, midi);
        checks.expect (describe (midi).replace ("@0", "").contains (program + " | " + mixer), "a project loaded again sends the tone with its mixer", describe (midi));

        // The page's own state keeps the mixer too (read without a probe,
        // which would take the state's place).
        runScript ("document.getElementById('mix-chorus').dispatchEvent(new Event('change', { bubbles: true }))");
        checks.equal (settledOn (wholeMixer, [this] { return json (juce::JSON::parse (processor->getUiState())["mixer"]); }), wholeMixer,
                      "the page's state in the project keeps the mixer");
        screenshot ("studio-webview-play-and-mix");

        // Back to the keyboard's own mixer and channel 1, which the checks after this expect.
        runScript ("document.getElementById('mix-reset').click(); var c = document.getElementById('tone-channel'); c.value = '1';"
                   " c.dispatchEvent(new Event('change'));");
        waitFor ("document.getElementById('current-numbers').textContent.indexOf('channel 1') >= 0");
        nextNonEmptyBlock();
    }

    // In the default window, 480 x 800: a real click at a star's centre makes
    // the tone a favourite (the web view's scroll bar lies elsewhere), and
    // the arrow keys move through the list, Enter sending the tone marked.
    void checkStarAndListKeys()
    {
        juce::Rectangle<int> original;
        onMessageThread ([&] { original = editor->getLocalBounds(); editor->setSize (480, 800); });
        waitFor ("window.innerWidth === 480 && window.innerHeight === 800", 5000);
        runScript ("var f = document.getElementById('tone-filter'); f.value = 'gm2'; f.dispatchEvent(new Event('change'));");
        waitFor ("document.querySelector('.tone[data-id=\"gm2:121:0:19\"]') !== null", 5000);

        checks.expect (clickOnScreen (onScreen (".tone[data-id='gm2:121:0:19'] .star"), 10000), "xdotool clicks the star of Church Organ");
        checks.expect (waitFor ("document.querySelector('.tone[data-id=\"gm2:121:0:19\"] .star').classList.contains('on')", 5000),
                       "a click at the star's centre makes it a favourite");

        runBlock();
        checks.expect (clickOnScreen (onScreen (".tone[data-id='gm2:121:0:11'] .label"), 10000), "xdotool clicks Vibraphone");
        checks.equal (nextNonEmptyBlock(), "b00079@0 | b02000@0 | c00b@0", "the click sends it");
        const auto twoDown = text ("(function () { var rows = [...document.querySelectorAll('#tone-list [role=option]')];"
                                   " var at = rows.findIndex(r => r.dataset.id === 'gm2:121:0:11'); return rows[at + 2].dataset.id; })()");
        checks.expect (pressKeys ({ "Down", "Down", "Return" }, 10000), "xdotool presses Down, Down and Enter");
        bool sent = false;
        for (int i = 0; i < 100 && ! sent; ++i, juce::Thread::sleep (50))
            sent = processor->getTone()["id"].toString() == twoDown;
        checks.expect (sent, "the arrow keys move two tones on and Enter sends that one", twoDown + " / " + processor->getTone()["id"].toString());
        screenshot ("studio-webview-tone-list-480x800");

        onMessageThread ([&] { editor->setSize (original.getWidth(), original.getHeight()); });
        waitFor ("window.innerWidth === " + juce::String (original.getWidth()), 5000);
        nextNonEmptyBlock();
    }

    // Your keyboard: MIDNAM files of the user's own folder and Ardour's
    // library, listed by maker through the editor, one imported by choosing
    // its model as a manual import is, and an id the editor does not know
    // refused with the page's message.
    void checkYourKeyboard()
    {
        const auto folder = getDataFolder().getChildFile ("midnam");
        folder.createDirectory();
        folder.getChildFile ("Acme_PX-3000.midnam").replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n <MasterDeviceNames>\n  <Manufacturer>Acme</Manufacturer>\n"
            "  <Model>PX-3000</Model>\n  <CustomDeviceMode Name=\"Default\"><ChannelNameSetAssignments>"
            "<ChannelNameSetAssign Channel=\"1\" NameSet=\"Main\"/></ChannelNameSetAssignments></CustomDeviceMode>\n"
            "  <ChannelNameSet Name=\"Main\"><AvailableForChannels><AvailableChannel Channel=\"1\" Available=\"true\"/></AvailableForChannels>\n"
            "   <PatchBank Name=\"Voices\"><MIDICommands><ControlChange Control=\"0\" Value=\"0\"/><ControlChange Control=\"32\" Value=\"3\"/></MIDICommands>\n"
            "    <PatchNameList><Patch Number=\"1\" Name=\"Velvet Grand\" ProgramChange=\"5\"/></PatchNameList></PatchBank>\n"
            "  </ChannelNameSet>\n </MasterDeviceNames>\n</MIDINameDocument>\n", false, false, "\n");
        folder.getChildFile ("Acme_PX-3000_Cards.midnam").replaceWithText (
            "<?xml version=\"1.0\"?>\n<MIDINameDocument><ExtendingDeviceNames><Manufacturer>Acme</Manufacturer><Model>PX-3000</Model>"
            "</ExtendingDeviceNames></MIDINameDocument>\n", false, false, "\n");

        runScript ("document.getElementById('lists-card').open = true; document.getElementById('model-refresh').click();");
        checks.expect (waitFor ("[...document.querySelectorAll('.maker h4')].some(h => h.textContent === 'Acme')", 10000),
                       "the user's files are listed under their maker", text ("document.getElementById('model-found').textContent"));
        checks.equal (text ("[...document.querySelectorAll('.maker')].find(m => m.querySelector('h4').textContent === 'Acme')"
                            ".querySelectorAll('.model').length"), "1", "a file that only extends another is not offered");

        runScript ("[...document.querySelectorAll('.model')].find(b => b.textContent === 'PX-3000').click()");
        checks.expect (waitFor ("document.getElementById('model-message').textContent === "
                                "'Imported \\u201cAcme PX-3000\\u201d from Acme_PX-3000.midnam: 1 tone added, 0 already there.'"),
                       "choosing the model imports its file with a manual import's report", text ("document.getElementById('model-message').textContent"));
        runScript ("[...document.querySelectorAll('.tone')].find(r => r.querySelector('.label').textContent === 'Velvet Grand').click()");
        checks.equal (nextNonEmptyBlock(), "b00000@0 | b02003@0 | c005@0", "its tone goes out with the file's bank and program");
        screenshot ("studio-webview-your-keyboard");

        if (juce::File ("/usr/share/ardour7/patchfiles/Yamaha_PSR540.midnam").existsAsFile())
        {
            checks.expect (waitFor ("[...document.querySelectorAll('.maker h4')].some(h => h.textContent === 'Yamaha')"),
                           "Ardour's library is listed too");
            runScript ("var s = document.getElementById('model-search'); s.value = 'psr540'; s.dispatchEvent(new Event('input', { bubbles: true }));");
            checks.expect (waitFor ("document.getElementById('model-found').textContent.indexOf(' match') > 0"), "found by its model");
            runScript ("document.querySelector('.model').click()");
            // Imported by hand earlier, unless the studio's state was
            // reloaded since: the same report either way.
            checks.expect (waitFor ("/^(Imported|Replaced) \\u201cYamaha PSR 540\\u201d from Yamaha_PSR540\\.midnam: [0-9,]+ tones added, [0-9,]+ already there\\.$/"
                                    ".test(document.getElementById('model-message').textContent)"),
                           "Ardour's file is imported as by hand", text ("document.getElementById('model-message').textContent"));
        }

        // A file listed, then gone: the editor reads files only by the ids of
        // what lies in its folders now, and refuses the rest.
        folder.getChildFile ("Acme_PX-3000.midnam").deleteFile();
        runScript ("var s = document.getElementById('model-search'); s.value = ''; s.dispatchEvent(new Event('input', { bubbles: true }));");
        juce::Thread::sleep (300);
        runScript ("[...document.querySelectorAll('.model')].find(b => b.textContent === 'PX-3000').click()");
        checks.expect (waitFor ("document.getElementById('model-message').textContent === "
                                "'Could not read Acme_PX-3000.midnam: no keyboard model has this id. Nothing was imported.'"),
                       "a file the editor no longer finds is refused, and the page says so", text ("document.getElementById('model-message').textContent"));
        runScript ("var s = document.getElementById('model-search'); s.value = ''; s.dispatchEvent(new Event('input', { bubbles: true }));"
                   " var f = document.getElementById('tone-filter'); f.value = 'gm2'; f.dispatchEvent(new Event('change'));");
    }

    // Note-ons of the blocks to come, as "beat:note", the beats counted from
    // the first note-on at 120 BPM (24000 samples a beat here).
    juce::StringArray grooveNotes (int blocks)
    {
        juce::StringArray heard;
        double first = -1.0;
        for (int block = 0; block < blocks; ++block)
            for (const auto metadata : runBlock())
                if (metadata.getMessage().isNoteOn())
                {
                    const double at = (double) block * blockSize + metadata.samplePosition;
                    if (first < 0.0)
                        first = at;
                    heard.add (juce::String ((at - first) / 24000.0, 2) + ":" + juce::String (metadata.getMessage().getNoteNumber()));
                }

        return heard;
    }

    static juce::StringArray between (const juce::StringArray& notes, double from, double to, int note = -1)
    {
        juce::StringArray found;
        for (const auto& n : notes)
        {
            const auto beat = n.upToFirstOccurrenceOf (":", false, false).getDoubleValue();
            if (beat >= from - 1.0e-6 && beat < to - 1.0e-6 && (note < 0 || n.endsWith (":" + juce::String (note))))
                found.add (n);
        }
        return found;
    }

    // The real groove player under the page: a bar of count-in, then the
    // rock beat swung to 66 %, and a fill on the next bar when asked for.
    void checkGroovesWithFeel()
    {
        runScript ("document.querySelector('.tile[data-panel=grooves]').click(); document.querySelector('.groove[data-groove=rock]').click();"
                   " var f = document.getElementById('free-run'); if (!f.checked) f.click();"
                   " var c = document.getElementById('count-in'); if (!c.checked) c.click();"
                   " var t = document.getElementById('free-tempo'); t.value = ''; t.dispatchEvent(new Event('change'));"
                   " var s = document.getElementById('swing'); s.value = '66'; s.dispatchEvent(new Event('input')); s.dispatchEvent(new Event('change'));"
                   " document.getElementById('groove-play').click();");
        checks.expect (waitFor ("document.querySelector('.groove.playing') !== null", 5000), "the rock beat plays");
        juce::Thread::sleep (300);

        const auto notes = grooveNotes (750 + 375);
        checks.equal (between (notes, 0.0, 4.0).joinIntoString (" "), "0.00:37 1.00:37 2.00:37 3.00:37", "a bar of side stick counts in");
        checks.equal (between (notes, 4.0, 8.0, 36).joinIntoString (" "), "4.00:36 5.83:36 6.00:36 6.50:36",
                      "then the kick, its sixteenth after beat 2 swung");
        checks.equal (between (notes, 4.0, 8.0, 42).size() == 8 ? "8" : notes.joinIntoString (" "), "8", "and the hi-hat's eighths");

        runScript ("document.getElementById('groove-fill').click()");
        checks.expect (waitFor ("document.getElementById('groove-message').textContent.indexOf('Fill on the next bar') === 0", 5000),
                       "Fill waits for the next bar");
        juce::Thread::sleep (300);
        // The fill's high tom falls on its bar's beat 2: that bar has no
        // hi-hat, the bar after it has the loop's again.
        const auto after = grooveNotes (1125);
        const auto tom = between (after, 0.0, 12.0, 50);
        const double bar = tom.isEmpty() ? -100.0 : tom[0].upToFirstOccurrenceOf (":", false, false).getDoubleValue() - 2.0;
        checks.equal (between (after, bar, bar + 4.0, 50).joinIntoString (" ") + " / " + juce::String (between (after, bar, bar + 4.0, 42).size())
                          + " / " + juce::String (between (after, bar + 4.0, bar + 8.0, 42).size()),
                      juce::String (bar + 2.0, 2) + ":50 " + juce::String (bar + 2.5, 2) + ":50 / 0 / 8",
                      "the fill takes one bar in place of the loop, which then goes on");
        runScript ("document.getElementById('groove-stop').click(); var c = document.getElementById('count-in'); if (c.checked) c.click();"
                   " var s = document.getElementById('swing'); s.value = '50'; s.dispatchEvent(new Event('input')); s.dispatchEvent(new Event('change'));");
        juce::Thread::sleep (300);
        runBlock();
        screenshot ("studio-webview-grooves-feel");
    }

    // The page and its four scripts as the editor's online refresh keeps them,
    // taken from the local service; then the service stops and a new editor
    // shows the cached studio.
    void checkOfflineCache()
    {
        // Cuts the page's address down to the service's root, to which the paths below are added.
        const auto service = appAddress.upToFirstOccurrenceOf ("/studio/", false, false);
        const auto folder = getDataFolder();
        const std::pair<const char*, const char*> files[] = {
            { "/studio/plugin/app/", "offline.html" },
            { "/studio/bv-theme.js", "offline-studio-bv-theme.js" },
            { "/studio/bv-menu-tiles.js", "offline-studio-bv-menu-tiles.js" },
            { "/studio/bv-menu-icons.js", "offline-studio-bv-menu-icons.js" },
            { "/studio/plugin/connect.js", "offline-studio-plugin-connect.js" },
        };

        for (const auto& [path, name] : files)
        {
            // Must happen while the service still runs. A failed read gives an empty text, and the
            // minimum length also turns away a very short reply, so neither is stored as a page.
            const auto body = juce::URL (service + path).readEntireTextStream();
            checks.expect (body.length() > 200 && folder.getChildFile (name).replaceWithText (body), juce::String ("cached ") + path);
        }

        ::kill ((pid_t) servicePid, SIGTERM);
        // The signal only asks the process to end, so this tries to connect until it fails.
        // Opening the new editor sooner could still load the online page.
        bool refused = false;
        for (int i = 0; i < 50 && ! refused; ++i, juce::Thread::sleep (100))
            refused = juce::URL (service + "/plugin/version.json").createInputStream (
                          juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (500)) == nullptr;
        checks.expect (refused, "the studio service has stopped");

        // Both steps run in one go on the message thread, so browser points at the new editor's
        // web view before the next script is sent. The processor stays the same throughout.
        onMessageThread ([this] { closeEditor(); openEditor(); });
        // The address has to begin with the resource provider's root; a page that merely looks
        // right could otherwise have come from the web view's own cache.
        const auto shown = waitFor ("location.href.indexOf('" + juce::WebBrowserComponent::getResourceProviderRoot() + "') === 0 && " + studioReady);
        checks.expect (shown, "with the service gone, a new editor shows the cached studio from the resource provider",
                       text ("location.href + ' ' + document.title"));

        if (! shown)
            return;

        checkSizes ("offline");
        // The list shown now depends on the restored state and may be an imported one, so the GM2
        // list is chosen explicitly. Setting the value from script fires no event, hence the
        // change event.
        runScript ("var f = document.getElementById('tone-filter'); f.value = 'gm2'; f.dispatchEvent(new Event('change'));");
        waitFor ("document.querySelector('.tone[data-id=\"gm2:121:0:11\"]') !== null", 5000);
        runScript ("document.querySelector('.tone[data-id=\"gm2:121:0:11\"] .pick').click()");
        bool stored = false;
        for (int i = 0; i < 100 && ! stored; ++i, juce::Thread::sleep (50))
            stored = processor->getTone()["name"].toString() == "Vibraphone";

        checks.expect (stored, "the cached studio still selects tones");
        // From gm2:121:0:11: 121 is hex 79, the second bank number is 0 and program 11 is hex 0b.
        checks.equal (describe (runBlock()), "b00079@0 | b02000@0 | c00b@0", "and they reach the next block");
    }

    // The standalone program: a processor as its holder makes it, with a
    // fake device pair. It opens the input of the port it remembers, the
    // Port panel says so, keys played on it light up in the monitor, the
    // monitor says so when no input is open, and grooves run on its own
    // clock at once, with no Free-run to switch.
    void checkStandalone()
    {
        onMessageThread ([this] { closeEditor(); });
        auto plugin = std::move (processor);
        onMessageThread ([this]
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
            processor = std::make_unique<BrelvonProcessor> (ports.createSystem(), inputs.createSystem());
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        });
        onMessageThread ([this] { inputs.runReadyCalls(); });
        processor->prepareToPlay (sampleRate, blockSize);
        juce::MidiMessageCollector played;
        played.reset (sampleRate);
        inputs.setReceiver (&played);
        onMessageThread ([this] { openEditor(); });

        if (! checks.expect (waitFor (studioReady), "the standalone program's studio opens"))
            return;

        checks.expect (waitFor ("document.getElementById('bv-about').textContent.indexOf('Standalone') > 0"), "the header says Standalone");
        runScript ("document.querySelector('.tile[data-panel=port]').click()");
        checks.expect (waitFor ("document.getElementById('input-now').textContent === 'Listening to \\u201cCASIO USB-MIDI\\u201d,'"
                                " + ' the input of your keyboard' + String.fromCharCode(39) + 's port: what you play lights up in the monitor.'"),
                       "the Port panel says the input of the remembered port is open", text ("document.getElementById('input-now').textContent"));
        screenshot ("studio-webview-standalone-port");

        runScript ("document.querySelector('.tile[data-panel=monitor]').click()");
        checks.expect (inputs.play ("CASIO USB-MIDI", juce::MidiMessage::noteOn (1, 67, (juce::uint8) 80)), "the keyboard plays G4 on its input");
        juce::MidiBuffer incoming;
        played.removeNextBlockOfMessages (incoming, blockSize);
        runBlock (incoming);
        checks.expect (waitFor ("document.querySelector('.key[data-note=\"67\"]').classList.contains('lit')", 5000), "and its key lights up in the monitor");
        inputs.play ("CASIO USB-MIDI", juce::MidiMessage::noteOff (1, 67));
        incoming.clear();
        played.removeNextBlockOfMessages (incoming, blockSize);
        runBlock (incoming);

        runScript ("var s = document.getElementById('input-choice'); s.value = ''; s.dispatchEvent(new Event('change'));");
        checks.expect (waitFor ("document.getElementById('held').textContent.indexOf('Brelvon listens to no MIDI input yet') === 0"),
                       "with no input open the monitor says so", text ("document.getElementById('held').textContent"));
        checks.expect (inputs.enabledCount() == 0, "and no input is open");
        runScript ("var s = document.getElementById('input-choice'); s.value = 'auto'; s.dispatchEvent(new Event('change'));");
        waitFor ("document.getElementById('held').textContent.indexOf('Play your keyboard') === 0");

        runScript ("document.querySelector('.tile[data-panel=grooves]').click(); document.querySelector('.groove[data-groove=waltz]').click();"
                   " document.getElementById('groove-play').click();");
        checks.equal (text ("document.getElementById('free-run-switch').hidden"), "true", "there is no Free-run to switch");
        checks.expect (waitFor ("document.getElementById('groove-message').textContent.indexOf('Waltz plays at 120.0 BPM') === 0"),
                       "the waltz plays at once on the program's own clock", text ("document.getElementById('groove-message').textContent"));
        juce::Thread::sleep (300);
        const auto notes = grooveNotes (375);
        checks.equal (between (notes, 0.0, 3.0, 36).joinIntoString (" "), "0.00:36", "a bar of 3/4: the kick once");
        checks.equal (between (notes, 3.0, 4.0, 36).joinIntoString (" "), "3.00:36", "and again after three beats");
        screenshot ("studio-webview-standalone-grooves");
        runScript ("document.getElementById('groove-stop').click()");
        juce::Thread::sleep (300);
        runBlock();

        inputs.setReceiver (nullptr);
        onMessageThread ([this] { closeEditor(); });
        processor->releaseResources();
        onMessageThread ([this] { processor.reset(); });
        processor = std::move (plugin);
    }

    // Connected, with all its tones listed (the restored state decides which list).
    const juce::String studioReady = "window.BrelvonHost && document.getElementById('bv-led').classList.contains('on')"
                                     " && document.querySelector('#tone-list .tone') !== null"
                                     " && document.querySelector('#tone-list[aria-busy]') === null";
    const int servicePid;
    const juce::File shots;
    // Why no small filesystem is mounted over fullDiskFolder(); empty when it is.
    const std::string fullDiskProblem;
    Checks checks;
    FakeMidiOutputs ports { { "Midi Through Port-0", "CASIO USB-MIDI" } };
    FakeMidiInputs inputs { { "Midi Through Port-0", "CASIO USB-MIDI" } };
    std::unique_ptr<BrelvonProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::WebBrowserComponent* browser = nullptr;
    int evaluations = 0;
};


// The folder the full-disk save goes to, in the test's own HOME.
juce::File fullDiskFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Full");
}
}

int main (int argc, char* argv[])
{
    // The small filesystem is mounted before JUCE starts any thread, and the
    // program then runs itself again inside its new mount namespace, handing on
    // what came of it: a process that moved to a namespace of its own inside a
    // chroot sees its own file (/proc/self/exe) by the path outside the chroot,
    // and the web view's process, started by that name, would not be found.
    static constexpr auto mountOutcome = "BRELVON_STUDIO_E2E_SMALL_FILESYSTEM";
    std::string fullDiskProblem;

    if (const char* outcome = std::getenv (mountOutcome))
    {
        fullDiskProblem = outcome;
    }
    else
    {
        // Its path read before the move: run by that name, the program's file
        // is the new namespace's (run through the magic link, it would be the
        // file as seen before).
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        fullDiskFolder().createDirectory();
        fullDiskProblem = mountSmallFilesystem (fullDiskFolder().getFullPathName().toStdString(), "1m");
        ::setenv (mountOutcome, fullDiskProblem.c_str(), 1);
        ::execv (self.c_str(), argv);
        fullDiskProblem = std::string ("the program could not run itself again: ") + std::strerror (errno);
    }

    return runApplication (argc, argv, "Brelvon studio end-to-end", [fullDiskProblem] (const juce::StringArray& args)
    {
        return std::make_shared<StudioEndToEnd> (args[args.indexOf ("--service-pid") + 1].getIntValue(),
                                                 juce::File (args[args.indexOf ("--shots") + 1]), fullDiskProblem);
    });
}
