/*
 * Finds MIDNAM files in the folders given, lists them by maker and hands over one file's text by
 * its id. list() and read() each search the folders afresh through findCandidates, so nothing is
 * remembered between them and an id works only while its file is still found. For the list,
 * headerText takes the start of a file and readHeader picks out maker and models by plain text
 * search, without an XML parser.
 */
#include "editor/KeyboardModels.h"

#include "common/DataFolder.h"
#include "common/StrictUtf8.h"

#include <filesystem>
#include <map>
#include <vector>

namespace KeyboardModels
{
namespace
{
const char* const unknownId = "no keyboard model has this id";
const char* const unreadable = "the file could not be read";
const char* const notText = "the file is not UTF-8 text";
const char* const tooLarge = "the file is larger than 4 MB";

// A MIDNAM file that may be read: a regular file whose real path, links
// resolved, lies inside its folder's real path.
struct Candidate
{
    juce::String id;
    juce::File file; // its real path
};

// canonical resolves every link and fails for a path that does not exist, so an empty result means
// the file cannot be used. The error code form reports that failure without throwing.
juce::String realPath (const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    return error ? juce::String() : juce::String (path.string());
}

// Opaque, and the same for the same file on every call.
juce::String idOf (const juce::String& path)
{
    // The hash is padded to 16 hex digits, so 0x1f gives "000000000000001f". It is taken from the
    // real path, so two links to one file share an id, and read() reaches the same file by either.
    return juce::String::toHexString (path.hashCode64()).paddedLeft ('0', 16);
}

// The order of the result matters: folders as given, then names sorted within each. It decides
// which of two files with the same name is kept and whose spelling of a maker list() shows.
std::vector<Candidate> findCandidates (const juce::Array<juce::File>& folders)
{
    std::vector<Candidate> found;
    juce::StringArray namesTaken;

    for (const auto& folder : folders)
    {
        // The folder may itself be a link, so its files' real paths have to be compared with its
        // own real path.
        const auto folderPath = realPath (folder);

        if (folderPath.isEmpty() || ! juce::File (folderPath).isDirectory())
            continue;

        auto files = juce::File (folderPath).findChildFiles (juce::File::findFiles, false, "*.midnam",
                                                             juce::File::FollowSymlinks::yes);
        files.sort();

        for (const auto& file : files)
        {
            const auto path = realPath (file);
            const juce::File target (path);

            // The added "/" keeps a link into "/x/midnam-old" from passing as inside "/x/midnam".
            // Names are compared ignoring case, by the name in the folder and not the link
            // target's, and only accepted files take a name, so a refused one does not hide a
            // namesake in a later folder.
            if (path.isEmpty() || ! path.startsWith (folderPath + "/") || ! target.existsAsFile()
                || namesTaken.contains (file.getFileName(), true))
                continue;

            namesTaken.add (file.getFileName());
            found.push_back ({ idOf (path), target });
        }
    }

    return found;
}

juce::String headerText (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, headerBytes);

    // Cut after the last '>', so no character is cut in two.
    const auto* data = static_cast<const char*> (bytes.getData());
    // In UTF-8 the byte for '>' never occurs inside a longer character, so this cut is clean:
    // "<Model>X</Model><Mod" loses "<Mod". Without any '>' nothing is left, and readHeader then
    // goes by the file name.
    auto size = bytes.getSize();

    while (size > 0 && data[size - 1] != '>')
        --size;

    return textFromUTF8 (data, size);
}

// XML's five named entities and numeric character references.
juce::String decodeEntities (const juce::String& text)
{
    if (! text.containsChar ('&'))
        return text;

    juce::String decoded;

    for (int i = 0; i < text.length();)
    {
        // An '&' with no ';' anywhere after it is copied as an ordinary character.
        const int end = text[i] == '&' ? text.indexOfChar (i, ';') : -1;

        if (end < 0)
        {
            decoded << juce::String::charToString (text[i++]);
            continue;
        }

        const auto name = text.substring (i + 1, end);
        static const std::map<juce::String, juce::juce_wchar> named { { "amp", '&' }, { "lt", '<' }, { "gt", '>' },
                                                                      { "quot", '"' }, { "apos", '\'' } };
        // 0 stands for a reference not understood. "#x" has to be tried before "#": "&#x41;" and
        // "&#65;" both give 'A'.
        juce::juce_wchar character = 0;

        if (const auto known = named.find (name); known != named.end())
            character = known->second;
        else if (name.startsWithIgnoreCase ("#x"))
            character = (juce::juce_wchar) name.substring (2).getHexValue32();
        else if (name.startsWithChar ('#'))
            character = (juce::juce_wchar) name.substring (1).getIntValue();

        // Unknown names and numbers outside Unicode's range stay as written, so "&foo;" remains
        // "&foo;".
        if (character > 0 && character <= 0x10FFFF)
            decoded << juce::String::charToString (character);
        else
            decoded << text.substring (i, end + 1);

        // Going on after the ';' means decoded text is not decoded again: "&amp;lt;" becomes
        // "&lt;", not "<".
        i = end + 1;
    }

    return decoded;
}

// The text of each element of that name, in order.
juce::StringArray elementTexts (const juce::String& text, const juce::String& tag, int from)
{
    juce::StringArray texts;
    // The tag must match to its '>', so "<Model>" does not find "<ModelName>", nor a Model with
    // attributes.
    const auto open = "<" + tag + ">", close = "</" + tag + ">";

    for (int start = text.indexOf (from, open); start >= 0; start = text.indexOf (start + 1, open))
    {
        const int end = text.indexOf (start, close);

        // An element whose end was cut off with the header is left out rather than given in part.
        if (end < 0)
            break;

        if (const auto value = decodeEntities (text.substring (start + open.length(), end)).trim(); value.isNotEmpty())
            texts.add (value);
    }

    return texts;
}

juce::var fileEntry (const Candidate& candidate, const Header& header)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("id", candidate.id);
    juce::Array<juce::var> models;

    for (const auto& model : header.models)
        models.add (model);

    entry->setProperty ("models", models);
    // This is the real file's name, which for a link can differ from the name seen in the searched
    // folder.
    entry->setProperty ("file", candidate.file.getFileName());
    entry->setProperty ("extends", header.extends);
    return juce::var (entry);
}

// A null error means success; the answer then carries the text, and otherwise the error in its
// place.
juce::var readResult (const juce::String& id, const juce::String& text, const char* error)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", error == nullptr);
    result->setProperty ("id", id);

    if (error == nullptr)
        result->setProperty ("text", text);
    else
        result->setProperty ("error", juce::String (error));

    return juce::var (result);
}

// The folders named "ardour" and something inside base, newest first.
void addArdourFolders (juce::Array<juce::File>& folders, const juce::File& base)
{
    auto versions = base.findChildFiles (juce::File::findDirectories, false, "ardour*");
    std::sort (versions.begin(), versions.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Natural comparison reads digits as numbers, so "ardour10" comes before "ardour9" here,
        // where plain text order would reverse them.
        return a.getFileName().compareNatural (b.getFileName()) > 0;
    });

    // The subfolder is added without a look at whether it exists; findCandidates skips those that
    // do not.
    for (const auto& version : versions)
        folders.add (version.getChildFile ("patchfiles"));
}

juce::File configFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // An unset, empty or relative value is passed over for ~/.config.
    if (juce::File::isAbsolutePath (configured))
        return juce::File (configured);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}
} // namespace

juce::File userFolder()
{
    return getDataFolder().getChildFile ("midnam");
}

juce::Array<juce::File> searchedFolders()
{
    juce::Array<juce::File> folders { userFolder() };
    addArdourFolders (folders, configFolder());
    addArdourFolders (folders, juce::File ("/usr/local/share"));
    addArdourFolders (folders, juce::File ("/usr/share"));
    return folders;
}

Header readHeader (const juce::String& text, const juce::String& fileName)
{
    Header header;
    const int manufacturerAt = text.indexOf ("<Manufacturer>");

    if (manufacturerAt >= 0)
    {
        // Indexing an empty StringArray gives an empty string, so a Manufacturer without text
        // falls through to the file name below.
        header.manufacturer = elementTexts (text, "Manufacturer", manufacturerAt)[0];
        header.models = elementTexts (text, "Model", manufacturerAt);
        header.extends = text.substring (0, manufacturerAt).contains ("<ExtendingDeviceNames");
    }

    // "Acme_Super_Synth.midnam" gives the words Acme, Super and Synth: maker "Acme", model "Super
    // Synth". A single word serves as both maker and model.
    const auto words = juce::StringArray::fromTokens (juce::File::createFileWithoutCheckingPath (fileName)
                                                          .getFileNameWithoutExtension(), "_ ", "");

    if (header.manufacturer.isEmpty())
        header.manufacturer = words[0].isNotEmpty() ? words[0] : juce::String ("Unknown");

    // From here on models has at least one entry, which list() relies on when it takes models[0].
    if (header.models.isEmpty())
        header.models.add (words.size() > 1 ? juce::StringArray (words.begin() + 1, words.size() - 1).joinIntoString (" ")
                                            : words[0]);

    return header;
}

juce::var list (const juce::Array<juce::File>& folders)
{
    // Grouped under the first spelling of each maker's name.
    std::map<juce::String, std::pair<juce::String, std::vector<std::pair<juce::String, juce::var>>>> makers;

    for (const auto& candidate : findCandidates (folders))
    {
        // An oversized file is left out of the list here, but findCandidates still gives it, so
        // read() has to check the size itself.
        if (candidate.file.getSize() > maximumFileBytes)
            continue;

        const auto header = readHeader (headerText (candidate.file), candidate.file.getFileName());
        auto& maker = makers[header.manufacturer.toLowerCase()];

        // readHeader never leaves the manufacturer empty, so an empty name means the group is new.
        if (maker.first.isEmpty())
            maker.first = header.manufacturer;

        maker.second.emplace_back (header.models[0], fileEntry (candidate, header));
    }

    std::vector<std::pair<juce::String, juce::var>> groups;

    for (auto& [key, maker] : makers)
    {
        auto& files = maker.second;
        // Files are ordered by their first model, not their file name, with "M2" before "M10";
        // equal models keep the search order.
        std::stable_sort (files.begin(), files.end(), [] (const auto& a, const auto& b)
        {
            return a.first.compareNatural (b.first) < 0;
        });

        juce::Array<juce::var> entries;

        for (const auto& file : files)
            entries.add (file.second);

        auto* group = new juce::DynamicObject();
        group->setProperty ("name", maker.first);
        group->setProperty ("files", entries);
        groups.emplace_back (maker.first, juce::var (group));
    }

    // The map is in plain text order of lower-case names, which would put "Maker 10" before "Maker
    // 2", so the groups are sorted again.
    std::stable_sort (groups.begin(), groups.end(), [] (const auto& a, const auto& b)
    {
        return a.first.compareNatural (b.first) < 0;
    });

    juce::Array<juce::var> makerList;

    for (const auto& group : groups)
        makerList.add (group.second);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto user = userFolder();

    auto* result = new juce::DynamicObject();
    result->setProperty ("makers", makerList);
    result->setProperty ("userFolder", user.isAChildOf (home) ? "~/" + user.getRelativePathFrom (home)
                                                              : user.getFullPathName());
    return juce::var (result);
}

// The id is only compared with those of files found now and never turned into a path, so the page
// cannot reach a file outside the search.
juce::var read (const juce::Array<juce::File>& folders, const juce::String& id)
{
    for (const auto& candidate : findCandidates (folders))
    {
        if (candidate.id != id)
            continue;

        juce::FileInputStream in (candidate.file);

        if (! in.openedOk())
            return readResult (id, {}, unreadable);

        // Read to one byte past the limit, whatever size the file has now.
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, (ssize_t) maximumFileBytes + 1);

        // Exactly 4194304 bytes is accepted; a longer file yields 4194305 here and is refused
        // without being read to its end.
        if ((juce::int64) bytes.getSize() > maximumFileBytes)
            return readResult (id, {}, tooLarge);

        const auto text = textFromUTF8 (bytes.getData(), bytes.getSize());

        // No text from a file that has bytes means it was not UTF-8; an empty file is a success
        // with empty text.
        if (text.isEmpty() && bytes.getSize() > 0)
            return readResult (id, {}, notText);

        return readResult (id, text, nullptr);
    }

    // Also the answer for a listed file that has since been moved or deleted.
    return readResult (id, {}, unknownId);
}
}
