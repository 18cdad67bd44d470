/*
 * Takes a file from the page, asks the user where it should go and writes it there. start() checks
 * the request, keeps it as pending and opens the dialog; finished() runs when the dialog ends,
 * writes the pending bytes and reports under the pending id. One dialog is open at a time, and a
 * non-null chooser is what marks it as open.
 */
#include "editor/FileSaveDialog.h"

#include "common/AtomicFile.h"
#include "common/DataFolder.h"
#include "common/JsonObject.h"
#include "common/StrictUtf8.h"

namespace
{
// An id of 0 is left out, which is how refusals made before a dialog opens go without one.
juce::var outcome (int id, const char* status, const char* key = nullptr, const juce::String& value = {})
{
    auto* object = new juce::DynamicObject();

    if (id > 0)
        object->setProperty ("id", id);

    object->setProperty ("status", juce::String (status));

    if (key != nullptr)
        object->setProperty (key, value);

    return juce::var (object);
}

// Control characters go first, then those JUCE holds illegal in file names, so "a/b.txt" becomes
// "ab.txt". containsOnly is also true of an empty string, so "", "." and ".." all end as
// "untitled".
juce::String legalFileName (const juce::String& proposed)
{
    juce::String name;

    for (const auto c : proposed)
        if (c >= 0x20 && c != 0x7f)
            name += c;

    name = juce::File::createLegalFileName (name).trim();
    return name.containsOnly (".") ? juce::String ("untitled") : name;
}

// Only files of the proposed one's kind are listed in the dialog.
juce::String filterFor (const juce::String& name)
{
    // "kit.json" gives "*.json"; a name without a dot, or with its only dot in front as in
    // ".profile", gives "*".
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? "*" + name.substring (dot) : juce::String ("*");
}
} // namespace

FileSaveDialog::FileSaveDialog (Report reportOnMessageThread)
    : report (std::move (reportOnMessageThread))
{
}

FileSaveDialog::~FileSaveDialog() = default;

juce::var FileSaveDialog::start (const juce::var& request)
{
    auto read = readRequest (request);

    if (const auto* refusal = std::get_if<juce::String> (&read))
        return failure (*refusal);

    // Checked before pending is touched, so a refused call leaves the open dialog's bytes and id
    // as they were.
    if (chooser != nullptr)
        return failure ("another save dialog is still open");

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return failure ("no save dialog can be shown without a display");

    pending = std::move (std::get<Request> (read));
    // Ids start at 1, since outcome() leaves out 0.
    pendingId = ++lastId;

    const auto folder = startingFolder (loadTextFile (lastFolderFile()),
                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    chooser = std::make_unique<juce::FileChooser> ("Save " + pending.name, folder.getChildFile (pending.name),
                                                   filterFor (pending.name));

    // JUCE starts zenity's dialog in the folder it makes the process's working
    // folder, which is the host's too: the host's own comes back once the
    // dialog has started.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& done) { finished (done.getResult()); });
    workingFolder.setAsCurrentWorkingDirectory();

    return outcome (pendingId, "open");
}

void FileSaveDialog::finished (const juce::File& chosen)
{
    juce::var result;

    // JUCE gives an empty File when the user cancels.
    if (chosen == juce::File())
    {
        result = outcome (pendingId, "cancelled");
    }
    else
    {
        // Remembered before the write and whatever its result, so the next dialog starts in the
        // folder chosen even if this write fails.
        replaceTextFile (lastFolderFile(), chosen.getParentDirectory().getFullPathName());
        const auto written = replaceFileContent (chosen, pending.bytes.getData(), pending.bytes.getSize());
        result = written.wasOk() ? outcome (pendingId, "saved", "path", chosen.getFullPathName())
                                 : failure ("writing " + chosen.getFullPathName() + " failed: " + written.getErrorMessage(), pendingId);
    }

    pending = {};

    // The chooser calls here as its last step, so it may go now; the next
    // save can open a dialog from here on.
    const auto ended = std::move (chooser);
    // The local keeps the chooser alive until the report is made, while the member is already
    // null, so a report that calls start() is not refused.
    report (result);
}

std::variant<FileSaveDialog::Request, juce::String> FileSaveDialog::readRequest (const juce::var& request)
{
    if (! isJsonObject (request) || ! request["name"].isString())
        return juce::String ("the page named no file to save");

    Request read { legalFileName (request["name"].toString()), {} };
    const auto& base64 = request["base64"];
    const auto& text = request["text"];

    // base64 is looked at first and wins when a request carries both.
    if (base64.isString())
    {
        juce::MemoryOutputStream bytes;

        // Text that does not decode refuses the whole request, so a partly decoded file is never
        // offered for saving.
        if (! juce::Base64::convertFromBase64 (bytes, base64.toString()))
            return juce::String ("the file's bytes did not arrive whole");

        read.bytes = bytes.getMemoryBlock();
    }
    else if (text.isString())
    {
        const auto content = text.toString();
        // The count is of bytes, not characters, and leaves out the terminator: "é" adds two
        // bytes.
        read.bytes.append (content.toRawUTF8(), content.getNumBytesAsUTF8());
    }
    else
    {
        return juce::String ("the page gave no content for " + read.name);
    }

    return read;
}

juce::File FileSaveDialog::startingFolder (const juce::String& lastFolderText, const juce::File& home)
{
    // An empty or relative text fails the first test and is never made into a File, which JUCE
    // expects to be given an absolute path.
    if (juce::File::isAbsolutePath (lastFolderText) && juce::File (lastFolderText).isDirectory())
        return juce::File (lastFolderText);

    const auto downloads = home.getChildFile ("Downloads");
    return downloads.isDirectory() ? downloads : home;
}

juce::File FileSaveDialog::lastFolderFile()
{
    return getDataFolder().getChildFile ("save-folder.txt");
}

juce::var FileSaveDialog::failure (const juce::String& reason, int id)
{
    return outcome (id, "failed", "reason", reason);
}
