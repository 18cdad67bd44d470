// The editor in a real web view: a processor with fake MIDI ports, its editor
// in a window, blocks run by a thread acting as the audio thread, and a test
// page served from 127.0.0.1 (the address arrives as "BRELVON_URL") that
// calls every BrelvonHost member and reports what it saw.
//
// brelvon_editor_e2e --port N [--quick]
//   --quick: only that the page loads with the bridge and one call completes.

#include "tests/support/LocalHttpServer.h"

#include "common/DataFolder.h"
#include "editor/AppAddress.h"
#include "editor/BrelvonEditor.h"
#include "processor/BrelvonProcessor.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeMidiOutputSystem.h"
#include "tests/support/NoMidiPorts.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <BrelvonWebAssets.h>

#include <optional>

namespace
{
using namespace editor_harness;

// Drives the whole test from a thread of its own, so it can block on the page's reports while the
// message thread keeps the web view alive. Work on the editor is handed over with onMessageThread,
// page steps go out through evaluate and come back as named reports, and blocks are run on request
// through the audio member. The checks share one processor, one page and one set of fake ports, so
// each starts from the tone, port and transport the earlier ones left behind.
class EndToEnd : private juce::Thread
{
public:
    // Stores the arguments and starts the driver at once; the page folder goes to the test server
    // alone.
    EndToEnd (int portToUse, bool quickRun, juce::File pageFolder)
        : juce::Thread ("e2e driver"), port (portToUse), quick (quickRun), server (pageFolder, portToUse)
    {
        // Started in the body, when all the members that run() uses, including those declared at
        // the end of the class, have been constructed.
        startThread();
    }

    // Waits up to a minute for run() to return, since the members it works on are destroyed right
    // after this. run() does not look at the thread's exit flag, so it ends in its own time.
    ~EndToEnd() override { stopThread (60000); }

private:
    // Goes from server to editor to checks and tears down in the opposite direction.
    // checks.finish() is reached on each path, also when the port could not be opened, so a failed
    // start is still reported.
    void run() override
    {
        checks.expect (appAddress == "http://127.0.0.1:" + juce::String (port) + "/app.html",
                       "the app address is the value of BRELVON_URL", appAddress);

        if (server.start())
        {
            // Processor and editor are made in one call on the message thread, where JUCE
            // components have to be created. The call has finished before the scenario begins.
            onMessageThread ([this] { newProcessor(); openEditor(); });
            runScenario();
            onMessageThread ([this] { closeEditor(); });

            // Comes after closeEditor() because it first reads the size file written on closing,
            // and expects the 700 by 800 that checkResizing() left. The quick run skips both.
            if (! quick)
                checkSizeChoice();
        }
        else
        {
            checks.expect (false, "the test server listens on port " + juce::String (port));
        }

        server.stop();
        // Stops the audio side while its processor still exists, and before the result is given.
        audio.reset();

        checks.finish();
    }

    // Replaces the processor with a fresh one on the same fake ports. Any editor of the old
    // processor must be closed first, since the assignment destroys the old processor once the new
    // one is built.
    void newProcessor()
    {
        // The audio object works on a reference to the processor, so it has to go before the
        // processor does.
        audio.reset();
        processor = std::make_unique<BrelvonProcessor> (ports.createSystem());
        audio = std::make_unique<AudioThread> (*processor);
    }

    // Must run on the message thread with no editor open. It leaves browser pointing into the new
    // editor and records two things to be judged later: the size and whether the web view's window
    // was already there.
    void openEditor()
    {
        editor.reset (processor->createEditor());

        window = showInWindow (*editor, "Brelvon end-to-end", juce::Point<int> { 20, 20 });
        browser = findWebBrowser (*editor);
        // Sampled before this call gives control back to the message loop. An embedded window
        // found here would mean that opening had waited for the web view's process.
        webViewWindowAtOnce = embedsWebViewWindow();

        // Read after the editor is in its window, so it is the size a user would get.
        openedSize = { editor->getWidth(), editor->getHeight() };
    }

    // The web view's process draws into a window of its own, embedded in the
    // browser component once the process has started.
    bool embedsWebViewWindow() const
    {
        // JUCE's XEmbedComponent is the child that holds another process's window, so finding one
        // among the browser's direct children is enough.
        for (auto* child : browser->getChildren())
            if (dynamic_cast<juce::XEmbedComponent*> (child) != nullptr)
                return true;

        return false;
    }

    // Undoes openEditor() on the message thread, from the outside in: the borrowed browser pointer
    // is cleared, then the window goes, then the editor it was showing.
    void closeEditor()
    {
        browser = nullptr;
        window.reset();
        editor.reset();
    }

    // Waits for the page to post a report under this name. A missing report is recorded as a
    // failed check here, so callers may simply return or compare against "none" without adding a
    // failure of their own.
    std::optional<juce::var> report (const juce::String& name, int timeoutMs = 20000)
    {
        auto value = server.takeReport (name, timeoutMs);
        checks.expect (value.has_value(), "the page reports \"" + name + "\"");
        return value;
    }

    // Runs a script in the current page and hands back its value, if there is one. It needs an
    // open editor, as browser is null otherwise.
    std::optional<juce::var> evaluate (const juce::String& script) { return editor_harness::evaluate (browser, script); }

    std::optional<juce::var> call (const juce::String& step, int timeoutMs = 20000)
    {
        // The step's results arrive as a report of the same name, not as the script's value.
        // Ending with 0 makes that value a plain number whatever the step itself returns, such as
        // a promise.
        evaluate ("window.e2e." + step + "(); 0");
        return report (step, timeoutMs);
    }

    // Runs the checks in a fixed order that matters. checkTone() sets the tone that a returning
    // port gets in checkPortComingAndGoing(), checkMixer() sets the tone whose channel
    // checkIncomingMidi() relies on, checkInfo() expects that no update has been announced yet,
    // and checkResizing() comes last to fix the size for checkSizeChoice().
    void runScenario()
    {
        checks.equal (juce::String (openedSize.first) + " " + juce::String (openedSize.second), "537 980",
                      "a new editor on a 1920 by 1080 screen opens at the display default");

        // Allows 30 seconds instead of the usual 20, because the web view's process has to start
        // before the page can load.
        const auto loaded = report ("loaded", 30000);

        if (! loaded)
            return;

        // By now the page has reported, so the web view's process is running and its window should
        // be embedded. The check needs both halves: absent right after opening, present now.
        bool embeddedLater = false;
        onMessageThread ([&] { embeddedLater = embedsWebViewWindow(); });
        checks.expect (! webViewWindowAtOnce && embeddedLater,
                       "opening the editor does not hold the message thread until the web view's process has started:"
                       " its window is embedded afterwards");
        // Values are compared as JSON text, which keeps their types apart: the boolean true gives
        // true, while a string would bring its quotes along. That is why the expected version is
        // wrapped in escaped quotes.
        checks.equal (json ((*loaded)["bridge"]), "true", "the bridge script made BrelvonHost");
        checks.equal (json ((*loaded)["version"]), "\"" BRELVON_TEST_VERSION "\"", "BrelvonHost.version is the plug-in version");

        if (quick)
        {
            if (const auto info = call ("info"))
                checks.equal (json ((*info)[0]["version"]), "\"" BRELVON_TEST_VERSION "\"", "a native call completes");

            // One completed round trip is all the quick run asks for, so the remaining checks and
            // the size check are left out.
            return;
        }

        checks.equal (json ((*loaded)["isPlugin"]) + " " + json ((*loaded)["host"]) + " " + json ((*loaded)["inPlugin"]),
                      "true \"Unknown\" true", "the page sees the plug-in, its host and the in-plugin class");
        // Compared as an array, so a member added, dropped or moved in the bridge fails here until
        // this list is changed too. The expected text passes through json() as well, which gives
        // both sides the same formatting.
        checks.equal (json ((*loaded)["members"]),
                      json (R"(["isPlugin","version","host","selectTone","rememberTone","midiOutputs","setDirectOutput",)"
                            R"("setEcho","sendMidi","playGroove","stopGroove","saveState","loadState","info",)"
                            R"("openExternal","openUpdate","retryOnline","sendPanic","midiInputs","setMidiInput","keyboardModels","readKeyboardModel","saveFile",)"
                            R"("onNote","onMidi","onTransport","onUpdate","onPort"])"),
                      "BrelvonHost has its members in order");
        checks.equal (json ((*loaded)["handles"][0][0]), "\"bvNote\"", "a subscription returns the backend's handle");

        // Nothing runs on the audio thread while the page calls, so "next block" is exact.
        audio->runBlocks (2);
        checkTone();
        checkRawMidi();
        checkEcho();
        checkState();
        checkInfo();
        checkPorts();
        checkPanic();
        checkPortComingAndGoing();
        checkMixer();
        checkKeyboardModels();
        checkGroove();
        checkExternal();
        checkIncomingMidi();
        checkBacklog();
        checkTransport();
        checkUpdateBanner();
        checkBridgeArguments();
        checkSecondRunOfTheBridge();
        checkIdentifiers();
        checkOfflinePage();
        checkResizing();
    }

    // Values that are not objects come first, while no tone has been chosen, so that a void tone
    // and an empty block prove they had no effect. Then a real tone is selected and followed into
    // the blocks.
    void checkTone()
    {
        const auto ignored = call ("toneIgnored");
        checks.equal (ignored ? json (*ignored) : "none", "[true,true,true,true,true]",
                      "tone calls without an object answer true");
        checks.expect (processor->getTone().isVoid(), "a string, a number, an array or nothing is not stored as a tone",
                       json (processor->getTone()));
        // One block is enough to show silence, because a selected tone goes out in the next block.
        checks.equal (describe (audio->runBlocks (1)[0]), "", "and nothing is sent for them");

        const auto results = call ("tone");
        checks.equal (results ? json (*results) : "none", "[true]", "selectTone answers true");
        checks.equal (json (processor->getTone()), json (R"({"name":"Grand","id":"g1","msb":1,"lsb":2,"pc":3,"ch":2})"),
                      "the tone object is stored");

        const auto blocks = audio->runBlocks (2);
        // Channel 2 gives the low digit 1, so b10001 is controller 0 with msb 1, b12002 is
        // controller 32 with lsb 2, and c103 is program 3, sent as given without subtracting one.
        // @0 is the sample position. Bank Select has to precede the Program Change, since a
        // receiver applies the bank at that moment.
        checks.equal (describe (blocks[0]), "b10001@0 | b12002@0 | c103@0",
                      "the tone's Bank Select and Program Change go out at the start of the next block");
        checks.equal (describe (blocks[1]), "", "and only once");
    }

    // Six calls answer true but three messages come out, so an answer of true does not mean that
    // something was sent. The block is what shows which calls had an effect.
    void checkRawMidi()
    {
        const auto results = call ("midi");
        checks.equal (results ? json (*results) : "none", "[true,true,true,true,true,true]", "every sendMidi answers true");

        const auto blocks = audio->runBlocks (2);
        // 903cff keeps a last byte of 255 although MIDI data bytes end at 127: the limit is that
        // of a byte, not of a valid message.
        checks.equal (describe (blocks[0]), "903cff@0 | c000@0 | 803c00@0",
                      "raw messages of 1 to 3 bytes, limited to 0..255, go out in the next block");
        checks.equal (describe (blocks[1]), "", "and nothing else");
    }

    // Besides testing the answers, this leaves echo off, which checkIncomingMidi() depends on when
    // it expects incoming notes to stay out of the block's output.
    void checkEcho()
    {
        const auto results = call ("echo");
        checks.equal (results ? json (*results) : "none", "[true,false,true,false]", "setEcho answers the flag read back");
        checks.expect (! processor->isEchoEnabled(), "echo ends switched off");
    }

    // An object and then a plain string go through saveState, so the processor's text shows the
    // difference: the object has become JSON, the string has gained no quotes.
    void checkState()
    {
        const auto saved = call ("saveObject");
        checks.equal (saved ? json (*saved) : "none", "[true]", "saveState answers true");
        checks.equal (processor->getUiState(), "{\"page\":1,\"list\":[1,2]}", "saveState of an object stores its JSON text");

        const auto results = call ("state");
        // The fourth answer is loadState's. Its ui is the string saved last, not the object saved
        // before it, and its tone is the remembered one on channel 3.
        checks.equal (results ? json (*results) : "none",
                      json (R"([true,true,true,{"ui":"plain text","tone":{"name":"Upright","id":"u7","msb":0,"lsb":5,"pc":9,"ch":3}}])"),
                      "loadState answers the stored string and the remembered tone");
        checks.equal (processor->getUiState(), "plain text", "a string is stored unchanged");
        // Remembering is for the page's own state. The tone selected in checkTone() stays the one
        // that is sent, as checkPortComingAndGoing() shows later.
        checks.equal (describe (audio->runBlocks (1)[0]), "", "a remembered tone is not sent");
    }

    // Holds just at this point of the run: the transport has not been started, the tempo is still
    // 120 and no update has been announced. Moving it behind checkTransport() or
    // checkUpdateBanner() would change the expected answer.
    void checkInfo()
    {
        const auto results = call ("info");
        checks.equal (results ? json (*results) : "none",
                      json (R"([{"version":")" BRELVON_TEST_VERSION R"(","host":"Unknown","format":"Undefined","bpm":120,"playing":false,"update":null,)"
                            R"("grooveClock":"host"}])"),
                      "info answers version, host, format, tempo, playing state, no update and that grooves follow the host");
    }

    // Opens a port by name and switches it off again, with the fake ports showing that the
    // processor acted on both calls. It ends with no direct port selected.
    void checkPorts()
    {
        const auto results = call ("ports");

        if (! results)
            return;

        checks.equal (json ((*results)[0]), json (processor->listMidiOutputs()), "midiOutputs answers the processor's port list");
        checks.equal (json ((*results)[1]["ok"]) + " " + json ((*results)[1]["name"]), "true \"Loopback\"",
                      "setDirectOutput opens the named port");
        checks.expect (ports.lastOpened() != nullptr && ports.lastOpened()->name == "Loopback", "the fake port was opened");
        checks.equal (json ((*results)[2]["ok"]) + " " + json ((*results)[2]["name"]), "true \"\"",
                      "setDirectOutput without a name switches the port off");
        // The fake still hands out the port after it was closed, which is what lets its closed
        // flag be read.
        checks.expect (ports.lastOpened() != nullptr && ports.lastOpened()->closed, "the fake port was closed");
    }

    // The port's record of its last send, described as the blocks are.
    juce::String lastSendOnPort()
    {
        // Collects the messages of the port's latest send only. It needs a port that has been
        // opened, because the last opened one is used directly.
        juce::MidiBuffer sent;
        juce::String name;

        onMessageThread ([this, &sent, &name]
        {
            const auto port = ports.lastOpened();
            name = port->name;

            // Sends are numbered from 0, so after three sends the latest has index 2. Each message
            // is added at sample 0, which keeps their order and makes the text match a block's
            // "@0" entries.
            for (const auto& message : port->messages)
                if (message.sendIndex == port->sends - 1)
                    sent.addEvent (message.message, 0);
        });

        return name + ": " + describe (sent);
    }

    // Selects a direct port first, so that one panic can be followed both into the host's block
    // and to the port. The port stays selected for checkPortComingAndGoing().
    void checkPanic()
    {
        onMessageThread ([this] { processor->selectDirectOutput ("Digital Piano MIDI 1"); });

        const auto results = call ("panic");
        checks.equal (results ? json (*results) : "none", "[true]", "sendPanic answers true");

        juce::StringArray silence;
        // Builds the expected 48 messages channel by channel: b04000, b07800 and b07b00 for
        // channel 1, up to bf7b00 for channel 16. The hexadecimal 40, 78 and 7b are controllers
        // 64, 120 and 123.
        for (int channel = 0; channel < 16; ++channel)
            for (const auto* controller : { "4000", "7800", "7b00" })
                silence.add (juce::String::toHexString (0xb0 + channel) + controller + "@0");

        const auto blocks = audio->runBlocks (2);
        checks.equal (describe (blocks[0]), silence.joinIntoString (" | "),
                      "the next block has sustain off, All Sound Off and All Notes Off on every channel");
        checks.equal (lastSendOnPort(), "Digital Piano MIDI 1: " + silence.joinIntoString (" | "),
                      "and the direct port gets them in that block");
        checks.equal (describe (blocks[1]), "", "once");
    }

    // The tone of checkTone is the one a returning port gets.
    void checkPortComingAndGoing()
    {
        // Makes one change to the ports and gives back the resulting event as "type state name",
        // for example "bvPort lost" and the port's name. The time is checked here apart, since its
        // value differs from run to run.
        const auto portEvent = [this] (std::function<void()> change)
        {
            // The page is told to collect before the change is made, so an event that comes at
            // once is not missed.
            evaluate ("window.e2e.expectEvents(1); 0");
            onMessageThread (std::move (change));
            const auto events = report ("events");

            const auto time = events ? (*events)[0]["payload"]["time"] : juce::var();

            // Without a numeric time there is nothing to measure. The whole event text is returned
            // instead, so the caller's comparison fails and shows what did arrive.
            if (! (time.isInt() || time.isInt64() || time.isDouble()))
                return json (events ? *events : juce::var());

            // An age between 0 and 10 seconds also proves the unit: a time in seconds instead of
            // milliseconds would look decades old.
            const auto age = (double) juce::Time::currentTimeMillis() - (double) time;
            checks.expect (age >= 0.0 && age < 10000.0, "the port event carries the time of the change", juce::String (age));
            return (*events)[0]["type"].toString() + " " + (*events)[0]["payload"]["state"].toString()
                   + " " + (*events)[0]["payload"]["name"].toString();
        };

        checks.equal (portEvent ([this] { ports.unplug ("Digital Piano MIDI 1"); }),
                      "bvPort lost Digital Piano MIDI 1", "a lost port reaches the page as bvPort");
        checks.equal (portEvent ([this] { ports.plugIn ("Digital Piano MIDI 1"); }),
                      "bvPort reconnected Digital Piano MIDI 1", "and so does its return");

        // The returned port is served from a block, so one has to run before its last send can be
        // looked at.
        audio->runBlocks (1);
        checks.equal (lastSendOnPort(), "Digital Piano MIDI 1: b10001@0 | b12002@0 | c103@0",
                      "the returned port gets the tone first");

        // Switches the port off again, on the message thread like the selection before it.
        onMessageThread ([this] { processor->selectDirectOutput (""); });
    }

    // The part's mixer from the page: sent with the tone, moved live, and
    // back with the values last remembered after a reconnect and a reload.
    void checkMixer()
    {
        onMessageThread ([this] { processor->selectDirectOutput ("Digital Piano MIDI 1"); });
        const auto selected = call ("mixer");
        checks.equal (selected ? json (*selected) : "none", "[true]", "selectTone with a mixer answers true");
        // All on channel 2: program 4, then controller 7 (volume) at 100, 11 (expression) at 127,
        // 10 (pan) at 64, 91 (reverb) at 40 and 93 (chorus) at 0. This tone brings no Bank Select,
        // and the values follow the program because a receiver may reset its part on a Program
        // Change.
        checks.equal (describe (audio->runBlocks (1)[0]), "c104@0 | b10764@0 | b10b7f@0 | b10a40@0 | b15b28@0 | b15d00@0",
                      "the mixer's controllers follow the Program Change on the tone's channel");

        const auto moved = call ("mixerMove");
        checks.equal (moved ? json (*moved) : "none", "[true,true]", "a live move answers true");
        // Two calls were answered but a single message goes out, volume 90 (hexadecimal 5a). The
        // tone is not sent again, which would interrupt a sounding part.
        checks.equal (describe (audio->runBlocks (1)[0]), "b1075a@0", "a live move sends its controller alone");

        // Two events are expected, the loss and the return, because both changes are made in one
        // go on the message thread.
        evaluate ("window.e2e.expectEvents(2); 0");
        onMessageThread ([this] { ports.unplug ("Digital Piano MIDI 1"); ports.plugIn ("Digital Piano MIDI 1"); });
        // The content was tested in checkPortComingAndGoing(). Waiting here keeps these two events
        // from landing among those of a later check.
        report ("events");
        audio->runBlocks (1);
        // Same list as when the tone was selected, except that volume is now 5a instead of 64: the
        // move has become part of what is sent again.
        checks.equal (lastSendOnPort(), "Digital Piano MIDI 1: c104@0 | b1075a@0 | b10b7f@0 | b10a40@0 | b15b28@0 | b15d00@0",
                      "the returned port gets the tone with the mixer as last moved");

        juce::MemoryBlock state;
        // A second processor without any ports or editor stands for the reopened project. It has
        // not been in touch with the page, so the tone and mixer in its first block come from the
        // saved state.
        BrelvonProcessor reloaded { std::make_unique<NoMidiPorts>() };
        onMessageThread ([&] { processor->getStateInformation (state); });
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        juce::AudioBuffer<float> audioBuffer (2, 256);
        juce::MidiBuffer midi;
        reloaded.processBlock (audioBuffer, midi);
        checks.equal (describe (midi), "c104@0 | b1075a@0 | b10b7f@0 | b10a40@0 | b15b28@0 | b15d00@0",
                      "a project reloaded sends the tone with the mixer as last moved");

        // Leaves no direct port selected for the checks that follow.
        onMessageThread ([this] { processor->selectDirectOutput (""); });
    }

    // "Your keyboard" from a page: the user's MIDNAM file listed under its
    // maker and read by its id, a path refused; and no inputs of its own in a plug-in.
    void checkKeyboardModels()
    {
        const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument>\n<MasterDeviceNames>\n")
                          + "<Manufacturer>Brelvon Test</Manufacturer>\n<Model>Stage 88</Model>\n</MasterDeviceNames>\n</MIDINameDocument>\n";
        getDataFolder().getChildFile ("midnam").createDirectory();
        // Written with plain \n line ends, where JUCE would by default write \r\n. The text read
        // back by id is compared with this string character for character.
        getDataFolder().getChildFile ("midnam/Brelvon_Test_Stage_88.midnam").replaceWithText (text, false, false, "\n");

        // Goes through evaluate() and report() separately, because call() has no way to pass an
        // argument to a step.
        evaluate ("window.e2e.models('Brelvon Test'); 0");
        const auto results = report ("models");

        if (! results)
            return;

        const auto& answers = *results;
        // The id is taken from the answer and put into the expected document, as it is not known
        // beforehand. The check after that one shows that the same id leads back to the file's
        // text.
        const auto id = answers[0]["maker"]["files"][0]["id"].toString();
        checks.equal (json (answers[0]),
                      json ((R"({"maker":{"name":"Brelvon Test","files":[{"id":")" + id
                             + R"(","models":["Stage 88"],"file":"Brelvon_Test_Stage_88.midnam","extends":false}]},)"
                               R"("userFolder":"~/.config/Brelvon/midnam"})").toRawUTF8()),
                      "keyboardModels lists the user's file under its maker, with an id of 16 characters");
        checks.equal (json (answers[1]["ok"]) + " " + answers[1]["id"].toString() + " " + json (answers[1]["text"]),
                      "true " + id + " " + json (juce::var (text)), "readKeyboardModel gives the file's text by its id");
        checks.equal (json (answers[2]),
                      json (R"({"ok":false,"id":"/etc/hostname","error":"no keyboard model has this id"})"),
                      "a path is refused");
        // The two last answers are those of midiInputs and setMidiInput. Both are complete replies
        // with an empty list or an error text, so the page has something to show and no call is
        // left open.
        checks.equal (json (answers[3]) + " " + json (answers[4]),
                      json (R"({"available":false,"choice":"","open":"","inputs":[]})") + " "
                      + json (R"({"ok":false,"choice":"","open":"","error":"the host routes the plug-in's MIDI input"})"),
                      "a plug-in has no MIDI inputs of its own");
    }

    // The play head is still stopped at this point, so the groove heard here is not being carried
    // along by a moving host position.
    void checkGroove()
    {
        const auto played = call ("groove");
        checks.equal (played ? json (*played) : "none", "[true]", "playGroove answers true");

        juce::String output;
        // Blocks are joined with a space, so the end of one block's text and the start of the next
        // cannot form a match together.
        for (const auto& block : audio->runBlocks (50))
            output << describe (block) << " ";

        // 93435a is a note-on for channel 4, note 67, velocity 90. Its exact block is left open;
        // it has to appear somewhere in the 50.
        checks.expect (output.contains ("93435a"), "the groove's note plays on its own clock", output);

        const auto stopped = call ("stopGroove");
        checks.equal (stopped ? json (*stopped) : "none", "[true]", "stopGroove answers true");
        // This block takes up whatever stopping itself sends, such as the end of a sounding note,
        // so that the silence is measured from the block after it.
        audio->runBlocks (1);

        output.clear();
        for (const auto& block : audio->runBlocks (50))
            output << describe (block);

        checks.equal (output, "", "a stopped groove is silent");
    }

    void checkExternal()
    {
        const auto results = call ("external");
        checks.equal (results ? json (*results) : "none", "[true,true,true]", "openExternal answers true for addresses it ignores");
    }

    // Follows four incoming messages to the page, then a program set by the host. Echo is off
    // since checkEcho(), which is why the block's own output has to be empty.
    void checkIncomingMidi()
    {
        juce::MidiBuffer incoming;
        incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        incoming.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), 10);
        incoming.addEvent (juce::MidiMessage::controllerEvent (2, 64, 127), 20);
        incoming.addEvent (juce::MidiMessage::programChange (3, 5), 30);

        // Four messages make six events: each of the two note messages gives a bvNote and a
        // bvMidi, the controller and the program one bvMidi each.
        evaluate ("window.e2e.expectEvents(6); 0");
        const auto blocks = audio->runBlocks (1, incoming);
        checks.equal (describe (blocks[0]), "", "incoming MIDI does not reach the host's output");

        const auto events = report ("events");
        // The note-off shows how the two kinds differ: bvNote keeps the release velocity 64 and
        // says on is false, while bvMidi marks the end of the note with d2 at 0.
        checks.equal (events ? json (*events) : "none",
                      json (R"([{"type":"bvNote","payload":{"ch":1,"note":60,"vel":100,"on":true}},)"
                            R"({"type":"bvMidi","payload":{"kind":"note","ch":1,"d1":60,"d2":100}},)"
                            R"({"type":"bvNote","payload":{"ch":1,"note":60,"vel":64,"on":false}},)"
                            R"({"type":"bvMidi","payload":{"kind":"note","ch":1,"d1":60,"d2":0}},)"
                            R"({"type":"bvMidi","payload":{"kind":"cc","ch":2,"d1":64,"d2":127}},)"
                            R"({"type":"bvMidi","payload":{"kind":"pc","ch":3,"d1":5,"d2":0}}])"),
                      "incoming notes arrive as bvNote then bvMidi, controllers and programs as bvMidi, in order");

        evaluate ("window.e2e.expectEvents(1); 0");
        // The program is set outside a block and goes out in the next one. 100 is hexadecimal 64,
        // and the 1 in c164 is channel 2, taken from the tone that checkMixer() selected.
        processor->setCurrentProgram (100);
        const auto programBlock = audio->runBlocks (1);
        const auto hostProgram = report ("events");
        checks.equal (describe (programBlock[0]), "c164@0", "the host's program goes out on the tone's channel");
        checks.equal (hostProgram ? json (*hostProgram) : "none",
                      json (R"([{"type":"bvMidi","payload":{"kind":"pc","via":"program","ch":2,"d1":100,"d2":0}}])"),
                      "the host's program reaches the page marked as such");
    }

    // Puts 300 notes into a single block, which makes 600 events for the page at once, and
    // compares the complete list. A dropped, doubled or swapped event would each show.
    void checkBacklog()
    {
        juce::MidiBuffer incoming;
        juce::StringArray expected;

        for (int i = 0; i < 300; ++i)
        {
            // Velocity runs from 1 to 127 and skips 0, because a note-on with velocity 0 counts as
            // a note-off. For i = 299 the channel is 12, the note 43 and the velocity 46.
            const auto note = i % 128, velocity = 1 + i % 127;
            incoming.addEvent (juce::MidiMessage::noteOn (1 + i % 16, note, (juce::uint8) velocity), i);
            // The expected text is parsed and written out again by json(), so that it matches the
            // received events in formatting as well as content. bvNote is added before bvMidi, the
            // order in which they must arrive.
            expected.add (json (juce::JSON::parse ("{\"type\":\"bvNote\",\"payload\":{\"ch\":" + juce::String (1 + i % 16)
                                                   + ",\"note\":" + juce::String (note) + ",\"vel\":" + juce::String (velocity)
                                                   + ",\"on\":true}}")));
            expected.add (json (juce::JSON::parse ("{\"type\":\"bvMidi\",\"payload\":{\"kind\":\"note\",\"ch\":" + juce::String (1 + i % 16)
                                                   + ",\"d1\":" + juce::String (note) + ",\"d2\":" + juce::String (velocity) + "}}")));
        }

        evaluate ("window.e2e.expectEvents(600); 0");
        audio->runBlocks (1, incoming);
        const auto events = report ("events");
        juce::StringArray received;

        // A missing report leaves the received list empty, so the comparison below fails with a
        // count of 0 instead of reading a value that is not there.
        if (events && events->isArray())
            for (const auto& event : *events->getArray())
                received.add (json (event));

        checks.expect (received == expected, "a backlog of 300 notes arrives in full and in order",
                       "received " + juce::String (received.size()) + " events");
    }

    // Changes one property of the play head at a time and runs one block after each, since the
    // processor sees the transport while it processes. Each event carries both tempo and playing
    // state, so the unchanged one is checked too.
    void checkTransport()
    {
        evaluate ("window.e2e.expectEvents(1); 0");
        audio->playHead.playing = true;
        audio->runBlocks (1);
        const auto started = report ("events");
        checks.equal (started ? json (*started) : "none", json (R"([{"type":"bvTransport","payload":{"bpm":120,"playing":true}}])"),
                      "starting the transport sends bvTransport");

        evaluate ("window.e2e.expectEvents(1); 0");
        audio->playHead.bpm = 98.5;
        audio->runBlocks (1);
        const auto changed = report ("events");
        checks.equal (changed ? json (*changed) : "none", json (R"([{"type":"bvTransport","payload":{"bpm":98.5,"playing":true}}])"),
                      "a tempo change sends bvTransport");

        // Waited for too, so that it cannot arrive among the next check's events.
        evaluate ("window.e2e.expectEvents(1); 0");
        audio->playHead.playing = false;
        audio->runBlocks (1);
        const auto stopped = report ("events");
        checks.equal (stopped ? json (*stopped) : "none", json (R"([{"type":"bvTransport","payload":{"bpm":98.5,"playing":false}}])"),
                      "stopping the transport sends bvTransport");
    }

    // Hands a version document to the open editor as if the service had answered. It is parsed on
    // this thread and captured by value, so the message thread works on its own copy. The cast
    // throws if the editor is of another type.
    void announce (const char* document)
    {
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (document));
        onMessageThread ([this, parsed] { dynamic_cast<BrelvonEditor&> (*editor).announceUpdate (parsed); });
    }

    void checkUpdateBanner()
    {
        const auto* document = R"({"latest":"0.4.0","url":"https://brelvon.studio/download","mac":"/dl/mac","linux":"/dl/linux","windows":"/dl/win","notes":"Faster"})";

        // The same document is announced twice on purpose: two events have to arrive, yet the page
        // may show one banner.
        evaluate ("window.e2e.expectEvents(2); 0");
        announce (document);
        announce (document);
        const auto events = report ("events");
        checks.equal (events ? json (*events) : "none",
                      json ((juce::String (R"([{"type":"bvUpdate","payload":)") + document + R"(},{"type":"bvUpdate","payload":)" + document + "}]").toRawUTF8()),
                      "announcing an update sends bvUpdate with the version document");

        const auto banner = call ("banner");
        checks.equal (banner ? json (*banner) : "none",
                      json (R"x({"banner":{"count":1,"tag":"BUTTON","text":"✨ Brelvon 0.4.0 is ready · click to update",)x"
                            R"x("style":"position:fixed;right:12px;bottom:12px;z-index:2147483647;padding:10px 14px;border-radius:10px;)x"
                            R"x(border:1px solid #b9a77f;background:#f6edd8;color:#3a2f1e;font:600 13px system-ui;box-shadow:0 2px 0 #b9a77f;cursor:pointer",)x"
                            R"x("inBody":true},"clicked":[{"name":"bvOpenExternal","params":["https://brelvon.studio/dl/linux"]}]})x"),
                      "two announcements show one banner, and a click on Linux opens the service root and the linux path");

        const auto removed = call ("removeBanner");
        checks.equal (removed ? json (*removed) : "none", "[0]", "the page can remove the banner");
        evaluate ("window.e2e.expectEvents(1); 0");
        // Names a download for Windows alone, so on Linux the click has to fall back to the url
        // itself. The new version number tells this banner's text apart from the first one.
        announce (R"({"latest":"0.4.1","url":"https://brelvon.studio/download","windows":"/dl/win","notes":""})");
        report ("events");
        const auto again = call ("banner");
        checks.equal (again ? (*again)["banner"]["text"].toString() + " " + json ((*again)["clicked"]) : "none",
                      juce::String::fromUTF8 ("✨ Brelvon 0.4.1 is ready · click to update ")
                          + json (R"([{"name":"bvOpenExternal","params":["https://brelvon.studio/download"]}])"),
                      "the next announcement shows the banner again, and without a linux path a click opens the url");

        // Answers with null in checkInfo() and with a document here, and it is the second one
        // announced, not the first.
        const auto info = call ("info");
        checks.equal (info ? json ((*info)[0]["update"]) : "none",
                      json (R"({"latest":"0.4.1","url":"https://brelvon.studio/download","windows":"/dl/win","notes":""})"),
                      "info answers the last announced version document");
    }

    // Looks at what the bridge passes to the native side, where the other checks look at the
    // effect. A missing tone is passed as null, a missing port name as an empty string, echo as a
    // plain boolean and an object to save as its JSON text.
    void checkBridgeArguments()
    {
        const auto invokes = call ("invokes");

        if (! invokes || ! invokes->isArray())
            return;

        juce::StringArray seen;

        for (const auto& invoke : *invokes->getArray())
            seen.add (json (invoke));

        const char* expected[] = {
            R"({"name":"bvSelectTone","params":[null]})",
            R"({"name":"bvMidiOutputs","params":[]})",
            R"({"name":"bvSetDirectOutput","params":[""]})",
            R"({"name":"bvSetEcho","params":[true]})",
            R"({"name":"bvSetEcho","params":[false]})",
            R"({"name":"bvSaveState","params":["{\"page\":1,\"list\":[1,2]}"]})",
            R"({"name":"bvSaveState","params":["plain text"]})",
            R"({"name":"bvStopGroove","params":[]})",
        };

        // Each expected call is searched for in the list, so the order of the calls and any others
        // among them do not matter.
        for (const auto* call : expected)
            checks.expect (seen.contains (json (call)), juce::String ("the bridge sends ") + call);

    }

    void checkSecondRunOfTheBridge()
    {
        // Evaluates the embedded script a second time in the page that already has it. The size is
        // passed along, so the text ends where the embedded data does.
        evaluate (juce::String::fromUTF8 (BrelvonWebAssets::bridge_js, BrelvonWebAssets::bridge_jsSize) + "; 0");
        const auto second = call ("secondRun");
        checks.equal (second ? json (*second) : "none", json (R"({"sameHost":true,"readyEvents":0})"),
                      "running the bridge script again leaves the first BrelvonHost and sends no second ready event");
    }

    // Compares the number at each position with 900000000 plus its index, so a gap, a repeat or a
    // swap fails, not just a wrong start.
    void checkIdentifiers()
    {
        const auto ids = call ("ids");

        if (! ids || ! ids->isArray() || ids->getArray()->isEmpty())
            return;

        bool consecutive = true;

        for (int i = 0; i < ids->getArray()->size(); ++i)
            consecutive = consecutive && static_cast<double> ((*ids)[i]) == 900000000.0 + i;

        checks.expect (consecutive, "native calls carry the identifiers 900000000, 900000001, ...", json (*ids).substring (0, 200));
    }

    // The built-in offline card comes up only when neither a downloaded page
    // nor the studio built into the deliverable is usable, and every
    // deliverable has the studio. Put where a downloaded page goes, the card's
    // own bytes are served instead, as the view would show it.
    void checkOfflinePage()
    {
        // The card is tested through the view's own lookup, by putting its bytes where that lookup
        // expects a downloaded page.
        const auto downloaded = getDataFolder().getChildFile ("offline.html");
        checks.expect (downloaded.replaceWithData (BrelvonWebAssets::offline_html, (size_t) BrelvonWebAssets::offline_htmlSize),
                       "the offline card takes the downloaded page's place");
        onMessageThread ([this] { browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot() + "offline"); });

        // Gives an empty string until the button exists and the document is complete, so it can be
        // asked repeatedly while the page loads. The result is percent-encoded, which carries the
        // button's emoji and the apostrophe through the script's return value as plain ASCII.
        const juce::String probe = "(function () {"
            " var b = document.querySelector('button'); if (!b || document.readyState !== 'complete') return '';"
            " var p = document.querySelectorAll('.card > p');"
            " return encodeURIComponent (JSON.stringify({ title: document.title, lang: document.documentElement.lang, h1: document.querySelector('h1').textContent,"
            "  led: p[0].firstChild.className, first: p[0].textContent, second: p[1].textContent, button: b.textContent,"
            "  onclick: b.getAttribute('onclick'), background: getComputedStyle(document.body).backgroundColor,"
            "  bridge: !!window.BrelvonHost })); })()";

        juce::String shown;

        // Up to 100 tries with a tenth of a second between them, so about ten seconds plus the
        // time of the evaluations. After that, shown stays empty and the comparison below fails.
        for (int attempt = 0; attempt < 100 && shown.isEmpty(); ++attempt)
        {
            if (const auto value = evaluate (probe))
                shown = juce::URL::removeEscapeChars (value->toString());

            if (shown.isEmpty())
                juce::Thread::sleep (100);
        }

        checks.equal (json (juce::JSON::parse (shown)),
                      json (R"x({"title":"Brelvon","lang":"en","h1":"BRELVON","led":"led","first":"You're offline right now.",)x"
                            R"x("second":"Your Rig Journal, Rig Scout and your grooves come back as soon as the internet does. Your keyboard and your DAW keep working normally.",)x"
                            R"x("button":"🔄 Try again","onclick":"window.BrelvonHost && BrelvonHost.retryOnline()",)x"
                            R"x("background":"rgb(243, 234, 215)","bridge":true})x"),
                      "the resource provider serves the offline page with its texts and retry button");

        // The click leaves the offline page, so success is seen from the app page: it loads anew
        // and sends its "loaded" report a second time, with the bridge in place.
        evaluate ("document.querySelector('button').click(); 0");
        const auto reloaded = report ("loaded", 30000);
        checks.expect (reloaded.has_value() && (bool) (*reloaded)["bridge"], "the retry button loads the app address again");
        // Takes the card out of the data folder again, so the editors opened by checkSizeChoice()
        // do not find it as a downloaded page.
        downloaded.deleteFile();
    }

    void checkResizing()
    {
        // Limits and size are handled in one call on the message thread. setSize() calls resized()
        // before it returns, so the processor must have the new size by the next statement, with
        // no message loop in between.
        onMessageThread ([this]
        {
            const auto* limits = editor->getConstrainer();
            checks.expect (limits != nullptr && limits->getMinimumWidth() == 380 && limits->getMinimumHeight() == 420
                               && limits->getMaximumWidth() == 3000 && limits->getMaximumHeight() == 2000,
                           "the editor can be resized within 380 by 420 to 3000 by 2000");

            editor->setSize (700, 800);
            checks.equal (juce::String (processor->getEditorWidth()) + " " + juce::String (processor->getEditorHeight()),
                          "700 800", "a new size reaches the processor at once");
        });
    }

    // The processor's size first, then the size file, whatever the file says meanwhile.
    void checkSizeChoice()
    {
        // Three sizes are kept apart here: the one the processor remembers, the one in the file
        // and the one an editor opened with. The file is rewritten before each opening, so the
        // result shows which source was used.
        const auto sizeFile = getDataFolder().getChildFile ("window-size.txt");
        checks.equal (sizeFile.loadFileAsString(), "700 800", "closing the editor writes its size to window-size.txt");

        // Differs from the processor's own 700 by 800, so an editor that preferred the file would
        // open at 800 by 600 and fail.
        sizeFile.replaceWithText ("800 600");
        onMessageThread ([this] { openEditor(); });
        checks.equal (sizeText (openedSize), "700 800", "a second editor of the instance opens at the size the first one closed with");
        onMessageThread ([this] { closeEditor(); });

        // The space in front and the line end test that the file is read leniently. They also make
        // the last check meaningful: the exact text "800 600" can be there only if closing wrote
        // the file again.
        sizeFile.replaceWithText (" 800 600\n");
        // A new processor has no size of its own yet, so the file decides. The previous editor is
        // already closed, as newProcessor() requires.
        onMessageThread ([this] { newProcessor(); openEditor(); });
        checks.equal (sizeText (openedSize), "800 600", "a new instance opens at the size in window-size.txt");
        onMessageThread ([this] { closeEditor(); });
        checks.equal (sizeFile.loadFileAsString(), "800 600", "and writes its own size back on closing");
    }

    const int port;
    const bool quick;
    Checks checks;
    LocalHttpServer server;
    // Shared by each processor the test makes, and declared before them so that the ports are
    // destroyed after the processor that uses them.
    FakeMidiOutputs ports { { "Digital Piano MIDI 1", "Loopback" } };
    std::unique_ptr<BrelvonProcessor> processor;
    // Declared after the processor it refers to, so it is destroyed first. The same order holds
    // for the editor and then the window that shows it.
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    // Owned by the editor, not by this class; null while no editor is open.
    juce::WebBrowserComponent* browser = nullptr;
    bool webViewWindowAtOnce = false;
    // Width and height, written on the message thread by openEditor() and read by the driver after
    // that call has finished.
    std::pair<int, int> openedSize;
};

}

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, "Brelvon end-to-end", [] (const juce::StringArray& args)
    {
        // The value is the argument after "--port": in "--port 8123 --quick" the name is at 0, so
        // the port is read from 1.
        const auto port = args[args.indexOf ("--port") + 1].getIntValue();
        // The driver thread starts as soon as this object is made. The page folder is fixed when
        // the test is built.
        return std::make_shared<EndToEnd> (port, args.contains ("--quick"), juce::File (BRELVON_E2E_PAGE_FOLDER));
    });
}
