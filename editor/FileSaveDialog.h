#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <variant>

// Saves a file the page hands over ("bvSaveFile") through JUCE's asynchronous
// save dialog, writing it atomically. Each save has one outcome: the answer
// itself when no dialog opens, else the answer is {status: "open", id} and the
// report callback gets {id, status: "saved", path}, {id, status: "cancelled"}
// or {id, status: "failed", reason} once. A dialog still open when this object
// goes ends unreported, with nothing written.
class FileSaveDialog
{
public:
    using Report = std::function<void (const juce::var& outcome)>;

    explicit FileSaveDialog (Report reportOnMessageThread);
    ~FileSaveDialog();

    // Message thread. request = {name, text} (written as UTF-8) or
    // {name, base64} (the file's bytes); the answer for the page.
    juce::var start (const juce::var& request);

    struct Request
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };

    // The proposed file name (made legal; "untitled" when nothing of it is
    // left) and the bytes, or the reason the request holds no file.
    static std::variant<Request, juce::String> readRequest (const juce::var& request);

    // The folder saved into last (as lastFolderText names it) while it exists,
    // else home's Downloads while that exists, else home.
    static juce::File startingFolder (const juce::String& lastFolderText, const juce::File& home);

    // Where the folder saved into last is kept, per user.
    static juce::File lastFolderFile();

    // {status: "failed", reason}, and {id, ...} with an id above 0.
    static juce::var failure (const juce::String& reason, int id = 0);

private:
    void finished (const juce::File& chosen);

    Report report;
    std::unique_ptr<juce::FileChooser> chooser;
    Request pending;
    int pendingId = 0, lastId = 0;

    JUCE_DECLARE_NON_COPYABLE (FileSaveDialog)
};
