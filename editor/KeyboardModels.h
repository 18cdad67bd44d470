#pragma once

#include <juce_core/juce_core.h>

// The MIDNAM files (MIDI name documents: a device's tone names) found on this
// computer, for the page's "Your keyboard": Ardour's library and the user's
// own files. The page meets each file by an opaque id and never names a
// path; a file is listed and read only when, its links resolved, it lies in
// one of the folders searched.
namespace KeyboardModels
{
    // A file larger than this is neither listed nor read (the largest of
    // Ardour's own is under 500 KB).
    constexpr juce::int64 maximumFileBytes = 4 * 1024 * 1024;

    // How much of each file the list reads for its maker and models.
    constexpr int headerBytes = 4096;

    // The folders searched, each as it is named and in the order a file name
    // found twice is taken from the first: "midnam" in Brelvon's data folder,
    // then every "ardour*/patchfiles" of the user's configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config), of /usr/local/share and of
    // /usr/share, newest Ardour first.
    juce::Array<juce::File> searchedFolders();

    // The folder where the user's own files go, for the page to name.
    juce::File userFolder();

    // What the first bytes of a MIDNAM file say: the first Manufacturer, the
    // Models that follow it, and whether the file only extends devices
    // described elsewhere (ExtendingDeviceNames). Without them, the file name
    // stands in: its first word (words split at "_") is the maker, the rest the model.
    struct Header
    {
        juce::String manufacturer;
        juce::StringArray models;
        bool extends = false;
    };

    Header readHeader (const juce::String& text, const juce::String& fileName);

    // "bvKeyboardModels": {"makers": [{"name", "files": [{"id", "models",
    // "file", "extends"}]}], "userFolder"}, makers and files in natural order
    // of their names, ignoring case; "userFolder" with the home folder as "~".
    juce::var list (const juce::Array<juce::File>& folders);

    // "bvReadKeyboardModel": {"ok" true, "id", "text"} for an id the list
    // gives, else {"ok" false, "id", "error"}.
    juce::var read (const juce::Array<juce::File>& folders, const juce::String& id);
}
