/*
 * Tests how files with names of keyboard sounds are found in a few folders, grouped by maker and
 * read back by an id. Real files and symbolic links are made below a temporary root, and the list
 * and read calls get the folders to search as an argument. An id comes from a listing and is
 * looked up again at each read, so a file that was moved, replaced or enlarged in between is
 * judged as it is now. The last tests use the folders of the machine itself.
 */
#include "editor/KeyboardModels.h"
#include "common/DataFolder.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// The devices go in as they are, without escaping, so a case can pass entities or markup that is
// cut off.
juce::String midnam (const juce::String& devices)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE MIDINameDocument PUBLIC \"-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN\" "
           "\"http://www.midi.org/dtds/MIDINameDocument10.dtd\">\n"
           "<MIDINameDocument>\n  <Author>test</Author>\n" + devices + "\n</MIDINameDocument>\n";
}

// The kind is the element around the device; "ExtendingDeviceNames" is what makes a file count as
// one that extends.
juce::String device (const juce::String& maker, const juce::StringArray& models, const char* kind = "MasterDeviceNames")
{
    juce::String text;
    text << "  <" << kind << ">\n    <Manufacturer>" << maker << "</Manufacturer>\n";

    for (const auto& model : models)
        text << "    <Model>" << model << "</Model>\n";

    return text + "    <PatchNameList Name=\"x\"/>\n  </" + kind + ">";
}

// Missing parent folders are made too, as "sub/Korg_N1.midnam" needs. A failed assertion in this
// helper ends only the helper, not the test that called it. Line ends are written as "\n", so a
// file reads back equal to the text given.
void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
}

// Bytes that are not UTF-8 after a header that is.
void writeBroken (const juce::File& file)
{
    // The size less one leaves out the zero that ends the literal.
    const char bytes[] = "<MIDINameDocument>\xff\xfe";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));
}

// Makes a symbolic link at the second path. The target need not exist yet, which one test relies
// on.
void link (const juce::File& target, const juce::File& at)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

// Each maker as "Maker: file (model, model) +" with "+" for a file that extends.
juce::StringArray describe (const juce::var& list)
{
    juce::StringArray lines;

    // getArray gives a null pointer for anything but an array, so a list without "makers" would
    // crash here rather than fail a check.
    for (const auto& maker : *list["makers"].getArray())
    {
        juce::StringArray files;

        for (const auto& file : *maker["files"].getArray())
        {
            juce::StringArray models;

            for (const auto& model : *file["models"].getArray())
                models.add (model.toString());

            files.add (file["file"].toString() + " (" + models.joinIntoString (", ") + ")" + ((bool) file["extends"] ? " +" : ""));
        }

        lines.add (maker["name"].toString() + ": " + files.joinIntoString ("; "));
    }

    return lines;
}

// Gives an empty text for a file that is not listed, so a test should check the id before relying
// on it.
juce::String idOf (const juce::var& list, const juce::String& fileName)
{
    for (const auto& maker : *list["makers"].getArray())
        for (const auto& file : *maker["files"].getArray())
            if (file["file"].toString() == fileName)
                return file["id"].toString();

    return {};
}

// Two folders made for the test, as the user's and the system's, and a
// folder beside them that is searched by neither.
class KeyboardModelFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only chooses an unused name; the folder itself is made in the next step.
        root = juce::File::createTempFile ("models");
        ASSERT_TRUE (root.createDirectory());
        own = root.getChildFile ("own");
        library = root.getChildFile ("library");
        outside = root.getChildFile ("outside");
        own.createDirectory();
        library.createDirectory();
        outside.createDirectory();
    }

    // Links are not followed, so clearing up removes the links themselves.
    void TearDown() override { root.deleteRecursively (false); }

    // The order decides which of two files with one name is taken. The last folder never exists,
    // so listing and reading must both cope with a missing one.
    juce::Array<juce::File> folders() const { return { own, library, root.getChildFile ("missing") }; }

    juce::File root, own, library, outside;
};
} // namespace

TEST (KeyboardModels, TheHeaderNamesTheMakerAndModels)
{
    // What the header lacks comes from the file name: the part before the first underscore is the
    // maker and the rest the model, with further underscores as blanks, so "Casio_CT_S1" gives
    // "Casio" and "CT S1". Without an underscore the whole name serves as both. A maker found in
    // the header stays and only the model is filled in, as with "N1". Entities are decoded and
    // outer blanks removed, and a model whose closing tag is missing is dropped, so "XP" does not
    // appear.
    const struct { const char* what; juce::String text; const char* fileName; const char* maker; juce::StringArray models; bool extends; } cases[] = {
        { "one device", midnam (device ("Yamaha", { "PSR-E433" })), "a.midnam", "Yamaha", { "PSR-E433" }, false },
        { "several models", midnam (device ("Alesis", { "QS6", "QS7", "QS8" }, "ExtendingDeviceNames")), "a.midnam",
          "Alesis", { "QS6", "QS7", "QS8" }, true },
        { "entities and blanks", midnam (device (" Dave &amp; Co &#x2122; ", { "&lt;One&gt;", "Two &#39;" })), "a.midnam",
          "Dave & Co \xe2\x84\xa2", { "<One>", "Two '" }, false },
        { "no maker: the file name", midnam (""), "Casio_CT_S1.midnam", "Casio", { "CT S1" }, false },
        { "a one-word file name", "<MIDINameDocument>", "Piano.midnam", "Piano", { "Piano" }, false },
        { "a maker without models", midnam ("<MasterDeviceNames><Manufacturer>Korg</Manufacturer>"), "Korg_N1.midnam",
          "Korg", { "N1" }, false },
        { "a model cut off by the header's end", "<Manufacturer>Roland</Manufacturer><Model>JV</Model><Model>XP",
          "r.midnam", "Roland", { "JV" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto header = KeyboardModels::readHeader (c.text, c.fileName);
        // The expected maker holds a trademark sign in UTF-8, which JUCE's plain constructor from
        // char* does not decode.
        EXPECT_EQ (header.manufacturer, juce::String::fromUTF8 (c.maker));
        EXPECT_EQ (header.models, c.models);
        EXPECT_EQ (header.extends, c.extends);
    }
}

// Only MIDNAM files that are in a searched folder once their links are
// resolved are listed; a name found twice is the first folder's.
TEST_F (KeyboardModelFolders, TheFilesOfTheFoldersAreListedByMaker)
{
    write (own.getChildFile ("Yamaha_PSR.midnam"), midnam (device ("Yamaha", { "PSR-E433" })));
    // Differs in case from the file above in both maker and extension, yet it must be found and
    // join the same maker.
    write (own.getChildFile ("yamaha-p.MIDNAM"), midnam (device ("YAMAHA", { "P-125" })));
    write (own.getChildFile ("casio.midnam"), midnam (device ("CASIO", { "CT-S1", "CT-S300" })));
    write (own.getChildFile ("notes.txt"), midnam (device ("Korg", { "N1" })));
    write (own.getChildFile ("sub/Korg_N1.midnam"), midnam (device ("Korg", { "N1" })));
    // Bytes that are not UTF-8 don't keep a file off the list. This one names no maker, so
    // "Broken" and "Text" come from its file name.
    writeBroken (own.getChildFile ("Broken_Text.midnam"));
    write (outside.getChildFile ("Secret.midnam"), midnam (device ("Secret", { "S" })));
    link (outside.getChildFile ("Secret.midnam"), own.getChildFile ("Linked_Out.midnam"));
    // This link leads from one searched folder into another, so its target is allowed, but the
    // file appears once and under its real name. The target is written only in the next step.
    link (library.getChildFile ("Roland_JV.midnam"), own.getChildFile ("Linked_In.midnam"));
    write (library.getChildFile ("Roland_JV.midnam"), midnam (device ("Roland", { "JV-1080" }, "ExtendingDeviceNames")));
    // Has the name of a file in the user's folder, which is searched first, so the model "Older"
    // must not show up.
    write (library.getChildFile ("Yamaha_PSR.midnam"), midnam (device ("Yamaha", { "Older" })));

    juce::MemoryOutputStream big;
    big << midnam (device ("Big", { "B" }));
    // The filling sits in an XML comment, so the header stays readable and only the size, just
    // past the limit, can keep the file off the list.
    for (big << "<!--"; big.getDataSize() <= (size_t) KeyboardModels::maximumFileBytes;)
        big << juce::String::repeatedString ("x", 4096);
    write (library.getChildFile ("Big.midnam"), big.toString() + "-->");

    const auto list = KeyboardModels::list (folders());
    EXPECT_EQ (describe (list), juce::StringArray ({ "Broken: Broken_Text.midnam (Text)",
                                                     "CASIO: casio.midnam (CT-S1, CT-S300)",
                                                     "Roland: Roland_JV.midnam (JV-1080) +",
                                                     "Yamaha: yamaha-p.MIDNAM (P-125); Yamaha_PSR.midnam (PSR-E433)" }))
        << "first maker's spelling, models in natural order; no text file, subfolder, link out of its folder, "
           "twice-found name or file above the limit";
}

TEST_F (KeyboardModelFolders, AFileIsReadByItsIdOnlyWhileItIsInItsFolder)
{
    const auto text = midnam (device ("CASIO", { "CT-S1" }));
    write (own.getChildFile ("casio.midnam"), text);
    writeBroken (own.getChildFile ("Broken_Text.midnam"));
    write (outside.getChildFile ("Secret.midnam"), midnam (device ("Secret", { "S" })));
    write (own.getChildFile ("Growing.midnam"), midnam (device ("Grow", { "G" })));

    const auto list = KeyboardModels::list (folders());
    const auto id = idOf (list, "casio.midnam");
    // The test stops here if the file was not listed, as an empty id would make the checks below
    // meaningless.
    ASSERT_EQ (id.length(), 16);
    EXPECT_EQ (idOf (KeyboardModels::list (folders()), "casio.midnam"), id) << "the same id on every call";

    // The members must come as ok, id and text. The file's text is put through the JSON writer
    // first, which adds the quotes and escapes it needs inside the expected object.
    EXPECT_EQ (toJson (KeyboardModels::read (folders(), id)),
               toJson (juce::JSON::parse (R"({"ok":true,"id":")" + id + R"(","text":)" + juce::JSON::toString (text) + "}")));

    // Listing the outside folder on its own gives a genuine id for a file that exists. It must
    // still be refused below, since an id counts only for the folders passed to the same call.
    const auto secretId = idOf (KeyboardModels::list ({ outside }), "Secret.midnam");
    ASSERT_TRUE (secretId.isNotEmpty());

    // Ids are matched against the files found and never used as paths. The last case is listed but
    // cannot be read, as reading demands UTF-8 where listing does not.
    const struct { const char* what; juce::String id; const char* error; } refused[] = {
        { "the id of a file in no searched folder", secretId, "no keyboard model has this id" },
        { "a path", outside.getChildFile ("Secret.midnam").getFullPathName(), "no keyboard model has this id" },
        { "a relative path", "../outside/Secret.midnam", "no keyboard model has this id" },
        { "no id", "", "no keyboard model has this id" },
        { "not UTF-8", idOf (list, "Broken_Text.midnam"), "the file is not UTF-8 text" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        const auto answer = KeyboardModels::read (folders(), c.id);
        EXPECT_FALSE ((bool) answer["ok"]);
        EXPECT_EQ (answer["error"].toString(), c.error);
        // A refusal must not carry any of the file's content beside the error.
        EXPECT_FALSE (answer.hasProperty ("text"));
    }

    // A listed file replaced by a link out of its folder is refused, and one
    // grown past the limit since it was listed is not read whole.
    const auto growingId = idOf (list, "Growing.midnam");
    // The id was taken before the swap and the name stays the same, so only resolving the link
    // again at the read can tell that the file now lies outside.
    own.getChildFile ("casio.midnam").deleteFile();
    link (outside.getChildFile ("Secret.midnam"), own.getChildFile ("casio.midnam"));
    EXPECT_EQ (KeyboardModels::read (folders(), id)["error"].toString(), "no keyboard model has this id");

    {
        // JUCE opens an existing file for appending, so the position starts at the present size
        // and the loop stops with the first block that passes the limit. The braces close the
        // stream, which writes out what it still holds before the file is read.
        juce::FileOutputStream out (own.getChildFile ("Growing.midnam"));
        const juce::String block = juce::String::repeatedString ("x", 65536);
        while (out.getPosition() <= KeyboardModels::maximumFileBytes)
            out << block;
    }
    EXPECT_EQ (KeyboardModels::read (folders(), growingId)["error"].toString(), "the file is larger than 4 MB");
}

// The folders searched, in the order in which a name found twice is taken.
TEST (KeyboardModels, TheUsersFoldersComeBeforeArdoursLibrary)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The test creates folders in the home directory, so it stops unless the variable shows that
    // the home was set up for tests.
    ASSERT_NE (std::getenv ("BRELVON_TEST_HOME"), nullptr) << "run through ctest, which gives the test a HOME of its own";
    // Two version numbers of different length show that they are compared as numbers: 10 comes
    // before 7, where plain text order from the top would put 7 first. No "patchfiles" folder is
    // made inside, so the searched folders are named whether they exist or not.
    home.getChildFile (".config/ardour7").createDirectory();
    home.getChildFile (".config/ardour10").createDirectory();

    juce::StringArray expected { getDataFolder().getChildFile ("midnam").getFullPathName(),
                                 home.getChildFile (".config/ardour10/patchfiles").getFullPathName(),
                                 home.getChildFile (".config/ardour7/patchfiles").getFullPathName() };

    // The system's part depends on what is installed, so the expected list is built from the
    // machine: "/usr/local/share" before "/usr/share", and within each the highest version first.
    // With nothing installed it adds no entries.
    for (const auto* base : { "/usr/local/share", "/usr/share" })
    {
        auto versions = juce::File (base).findChildFiles (juce::File::findDirectories, false, "ardour*");
        std::sort (versions.begin(), versions.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName()) > 0;
        });

        for (const auto& version : versions)
            expected.add (version.getChildFile ("patchfiles").getFullPathName());
    }

    juce::StringArray searched;
    for (const auto& folder : KeyboardModels::searchedFolders())
        searched.add (folder.getFullPathName());

    EXPECT_EQ (searched, expected);
    // The user's own folder is given in a form for display, with "~" for the home directory.
    EXPECT_EQ (KeyboardModels::list (KeyboardModels::searchedFolders())["userFolder"].toString(), "~/.config/Brelvon/midnam");
}

// Debian's ardour-data, when installed: every file of its library is found
// and can be read.
TEST (KeyboardModels, ArdoursLibraryIsFoundWhenInstalled)
{
    const juce::File library ("/usr/share/ardour7/patchfiles");

    if (! library.isDirectory())
        GTEST_SKIP() << "no ardour-data";

    // This counts one folder without its subfolders, while the list covers all searched folders.
    // The two agree only if no other searched folder adds a file and no file here is above the
    // size limit.
    const auto expected = library.getNumberOfChildFiles (juce::File::findFiles, "*.midnam");
    const auto list = KeyboardModels::list (KeyboardModels::searchedFolders());

    int listed = 0;
    juce::String yamahaId;

    for (const auto& maker : *list["makers"].getArray())
    {
        listed += maker["files"].size();

        // Any listed file will do for the read below; the first one of this maker is taken.
        if (maker["name"] == "Yamaha")
            yamahaId = maker["files"][0]["id"].toString();
    }

    EXPECT_EQ (listed, expected);
    ASSERT_TRUE (yamahaId.isNotEmpty());

    const auto answer = KeyboardModels::read (KeyboardModels::searchedFolders(), yamahaId);
    EXPECT_TRUE ((bool) answer["ok"]);
    // Looks for the opening tag in the answer, so an "ok" without the file's text would not pass.
    EXPECT_TRUE (answer["text"].toString().contains ("<MIDINameDocument>"));
}
