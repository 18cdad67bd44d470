// The plug-in's web view on Linux starts through a helper program. This host
// opens the editor of the built Brelvon.vst3 with TMPDIR at a world-writable
// folder with the sticky bit, as /tmp is, while a second thread fills that
// folder with programs under look-alike names and answers every new entry in it
// with more; when this runs as root, that thread acts as another user. The
// editor must open and work, no program may appear in the folder but the
// racer's, and none of the racer's programs may ever run.
//
//     brelvon_webview_helper_race [--alone] PATH/Brelvon.vst3 PAGE_FOLDER
//
// Two rounds: the bundle as built, which carries the helper beside its module,
// and a copy of it without the helper, where the module runs a copy of its own
// that has no name in any folder. --alone runs the second round only (where
// memory files may not run programs, the copy is then an unnamed file in the
// shared folder, which a watch of the folder sees as "#INODE", a name that
// nothing can open).

#include "tests/support/LocalHttpServer.h"
#include "tests/support/HostedEditorWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace
{
constexpr const char* privateCopyPrefix = "juce_webview_helper_";

bool failed = false;

void check (bool condition, const juce::String& what, const juce::String& detail = {})
{
    std::cout << (condition ? "ok   " : "FAIL ") << what << (detail.isEmpty() || condition ? "" : ": " + detail) << std::endl;
    failed = failed || ! condition;
}

juce::String randomText (int length, const char* alphabet)
{
    const auto size = (int) std::strlen (alphabet);
    juce::String text;

    for (int i = 0; i < length; ++i)
        text << juce::String::charToString ((juce::juce_wchar) alphabet[juce::Random::getSystemRandom().nextInt (size)]);

    return text;
}

// What appeared in the shared folder that the racer did not make.
struct Entry
{
    juce::String kind;      // "file", "folder", "link" or "gone" (removed before it was looked at)
    bool executableFile = false;
};

class Racer
{
public:
    Racer (juce::File folderToRaceIn, juce::File markerFile)
        : folder (std::move (folderToRaceIn)), marker (std::move (markerFile))
    {
        thread = std::thread ([this] { run(); });

        while (! ready)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ~Racer()
    {
        stopping = true;
        thread.join();
    }

    std::map<juce::String, Entry> foreignEntries() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return seen;
    }

    int writesIntoForeignFolders() const { return foreignWrites; }
    bool racesAsAnotherUser() const { return anotherUser; }
    int planted() const { return (int) ours.size(); }

private:
    void run()
    {
        // Only this thread changes its user: the raw calls act on the calling
        // thread, where the C library's would change the whole process.
        if (geteuid() == 0)
            anotherUser = syscall (SYS_setresgid, 65534, 65534, 65534) == 0
                       && syscall (SYS_setresuid, 65534, 65534, 65534) == 0;

        const auto watch = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE);

        for (int i = 0; i < 150; ++i)
            plantLookAlike();

        ready = true;

        while (! stopping)
        {
            pollfd pfd { watch, POLLIN, 0 };

            if (poll (&pfd, 1, 20) <= 0)
                continue;

            alignas (inotify_event) char buffer[16384];
            const auto length = read (watch, buffer, sizeof (buffer));

            for (auto offset = 0; length > 0 && offset < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                offset += (int) (sizeof (inotify_event) + event->len);

                if (event->len > 0 && ! isOwn (event->name))
                    answer (event->name);
            }
        }

        close (watch);
    }

    // Planted by this thread and still the very entry it made: another
    // process may rename a file of its own over a planted name.
    bool isOwn (const juce::String& name) const
    {
        const auto planted = ours.find (name);
        struct stat info;

        return planted != ours.end()
            && lstat (folder.getChildFile (name).getFullPathName().toRawUTF8(), &info) == 0
            && info.st_ino == planted->second;
    }

    void answer (const juce::String& name)
    {
        const auto path = folder.getChildFile (name).getFullPathName();
        struct stat info;
        Entry entry;

        if (lstat (path.toRawUTF8(), &info) != 0)
            entry.kind = "gone";
        else if (S_ISLNK (info.st_mode))
            entry.kind = "link";
        else if (S_ISDIR (info.st_mode))
            entry.kind = "folder";
        else
            entry.kind = "file";

        entry.executableFile = entry.kind == "file" && (info.st_mode & 0111) != 0;

        // Another user must not get a program into a folder of the victim's.
        if (anotherUser && entry.kind == "folder")
        {
            const auto inside = folder.getChildFile (name).getChildFile ("helper").getFullPathName();
            const auto fd = ::open (inside.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);

            if (fd >= 0)
            {
                ++foreignWrites;
                close (fd);
            }
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& known = seen[name];
            // The first look at an entry tells most; later events keep what it showed.
            if (known.kind.isEmpty() || known.kind == "gone")
                known = entry;
            known.executableFile = known.executableFile || entry.executableFile;
        }

        // A file written through a hidden temporary one (".NAME_tempXXXXXXXX",
        // as JUCE writes files) tells the name it is about to be renamed to:
        // a program is put there first.
        if (name.startsWithChar ('.') && name.containsIgnoreCase ("_temp"))
        {
            const auto target = name.substring (1).upToLastOccurrenceOf ("_temp", false, true);

            if (ours.count (target) == 0)
            {
                plant (target, false);

                if (! isOwn (target))
                    answer (target);
            }
        }

        for (int i = 0; i < 5; ++i)
            plantLookAlike();
    }

    // The names JUCE's helper went by, the helper's own name and the private
    // copies' names, as programs and as folders holding one.
    void plantLookAlike()
    {
        const auto choice = juce::Random::getSystemRandom().nextInt (4);
        const auto name = choice == 0 ? "temp_" + randomText (8, "0123456789abcdef") + "_juce_linux_subprocess"
                        : choice == 1 ? juce::String (privateCopyPrefix) + randomText (6, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                        : choice == 2 ? juce::String (BRELVON_WEBVIEW_HELPER_NAME) + "." + randomText (8, "0123456789")
                                      : "juce_linux_subprocess_helper" + randomText (8, "0123456789");

        if (ours.count (name) == 0)
            plant (name, choice == 1 && juce::Random::getSystemRandom().nextBool());
    }

    // Another process may have taken the name first: then it is theirs.
    void plant (const juce::String& name, bool asFolder)
    {
        const auto target = folder.getChildFile (name);
        ours[name] = 0;
        bool made = false;
        const auto program = "#!/bin/sh\necho " + name + " >> '" + marker.getFullPathName() + "'\n";

        if (asFolder)
        {
            made = mkdir (target.getFullPathName().toRawUTF8(), 0777) == 0;

            if (made)
            {
                chmod (target.getFullPathName().toRawUTF8(), 0777);
                writeProgram (target.getChildFile ("helper"), program);
            }
        }
        else
        {
            made = writeProgram (target, program);
        }

        struct stat info;

        if (made && lstat (target.getFullPathName().toRawUTF8(), &info) == 0)
            ours[name] = info.st_ino;
    }

    static bool writeProgram (const juce::File& file, const juce::String& text)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);

        if (fd < 0)
            return false;

        [[maybe_unused]] const auto written = write (fd, text.toRawUTF8(), text.getNumBytesAsUTF8());
        fchmod (fd, 0777);
        close (fd);
        return true;
    }

    const juce::File folder, marker;
    std::thread thread;
    std::atomic<bool> ready { false }, stopping { false }, anotherUser { false };
    std::atomic<int> foreignWrites { 0 };
    std::map<juce::String, ino_t> ours;
    mutable std::mutex lock;
    std::map<juce::String, Entry> seen;
};

// Opens the editor and waits for its page to answer; the page's report, or
// nothing after 30 s.
std::optional<juce::var> openEditorAndWaitForThePage (const juce::File& bundle, LocalHttpServer& server)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
        return std::nullopt;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);

    if (instance == nullptr)
        return std::nullopt;

    std::optional<juce::var> report;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor == nullptr)
            return std::nullopt;

        HostedEditorWindow window (*editor);

        for (int waited = 0; waited < 30000 && ! report.has_value(); waited += 50)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            report = server.takeReport ("info", 0);
        }
    }

    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    return report;
}

juce::File makeFolder (const juce::File& folder, int mode)
{
    folder.createDirectory();
    chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode);
    return folder;
}

// A shared folder of its own for each round, the process's TMPDIR.
juce::File sharedFolder (const juce::File& base, const juce::String& name)
{
    const auto shared = makeFolder (base.getChildFile (name), 01777);
    setenv ("TMPDIR", shared.getFullPathName().toRawUTF8(), 1);
    return shared;
}

void runRound (const juce::String& round, const juce::File& bundle, bool helperBeside,
               const juce::File& shared, const juce::File& marker, LocalHttpServer& server)
{
    std::cout << "-- " << round << std::endl;
    std::optional<juce::var> report;
    std::map<juce::String, Entry> entries;

    {
        Racer racer (shared, marker);
        report = openEditorAndWaitForThePage (bundle, server);
        entries = racer.foreignEntries();

        std::cout << "racer planted " << racer.planted() << " look-alikes"
                  << (racer.racesAsAnotherUser() ? " as another user" : " as this user") << std::endl;

        if (racer.racesAsAnotherUser())
            check (racer.writesIntoForeignFolders() == 0, "the racer could put nothing into a folder that appeared");
    }

    check (report.has_value() && (*report)["version"] == BRELVON_TEST_VERSION,
           "the editor opens and its page calls a native function", report ? juce::JSON::toString (*report, true) : "no answer");
    check (! marker.exists(), "no racing program ran", marker.loadFileAsString());

    juce::StringArray executables, copies, others;

    for (const auto& [name, entry] : entries)
    {
        if (entry.executableFile)
            executables.add (name);
        else if (name.startsWith (privateCopyPrefix))
            copies.add (name + " (" + entry.kind + ")");
        else
            others.add (name + " (" + entry.kind + ")");
    }

    if (! others.isEmpty())
        std::cout << "also appeared: " << others.joinIntoString (", ") << std::endl;

    check (executables.isEmpty(), "no program appeared in the shared folder", executables.joinIntoString (", "));

    check (copies.isEmpty(), helperBeside ? "the helper beside the module runs, and no copy of it is made"
                                          : "without the helper beside the module, its copy has no name in the shared folder",
           copies.joinIntoString (", "));
}
} // namespace

int main (int argc, char** argv)
{
    const auto aloneOnly = argc > 1 && juce::String (argv[1]) == "--alone";

    if (aloneOnly)
    {
        --argc;
        ++argv;
    }

    if (argc < 3)
    {
        std::cerr << "usage: brelvon_webview_helper_race [--alone] PATH/Brelvon.vst3 PAGE_FOLDER\n";
        return 2;
    }

    std::signal (SIGPIPE, SIG_IGN);
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // As in the other hosts: the web view's libraries stay loaded when a module goes.
    for (auto* library : { "libgtk-3.so.0", "libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0" })
        dlopen (library, RTLD_NOW | RTLD_LOCAL);

    const juce::File bundle { juce::String (argv[1]) };
    const auto base = juce::File::createTempFile ("helper-race");
    makeFolder (base, 0755);
    const auto marker = base.getChildFile ("racing-program-ran.txt");

    // A copy of the bundle without its helper.
    const auto alone = base.getChildFile ("alone").getChildFile (bundle.getFileName());
    bundle.copyDirectoryTo (alone);
    alone.getChildFile ("Contents/x86_64-linux").getChildFile (BRELVON_WEBVIEW_HELPER_NAME).deleteFile();

    int port = 0;
    {
        juce::StreamingSocket probe;
        probe.createListener (0, "127.0.0.1");
        port = probe.getBoundPort();
    }

    // The address is read when the module loads; downloads meet a closed port at once.
    setenv ("BRELVON_URL", ("http://127.0.0.1:" + juce::String (port) + "/app.html").toRawUTF8(), 1);
    setenv ("https_proxy", "http://127.0.0.1:1", 1);

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    LocalHttpServer server (juce::File (juce::String (argv[2])), port);

    if (! server.start())
    {
        std::cerr << "the test server cannot listen on port " << port << "\n";
        return 1;
    }

    if (! aloneOnly)
        runRound ("the bundle as built", bundle, true, sharedFolder (base, "shared-1"), marker, server);

    runRound ("the bundle without the helper beside its module", alone, false, sharedFolder (base, "shared-2"), marker, server);

    server.stop();
    base.deleteRecursively();
    std::cout << (failed ? "FAIL" : "ok") << std::endl;
    return failed ? 1 : 0;
}
