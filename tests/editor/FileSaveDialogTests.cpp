/*
 * Covers what happens around the save dialog without opening one: turning the page's request into
 * a file name and bytes, choosing the folder to start in, and answering when no dialog can be
 * shown. A request is either accepted whole or refused with a reason in words, and that reason is
 * what the page gets back as a failed status. The tests of folders work in a directory of their
 * own below the user's home.
 */
#include "common/DataFolder.h"
#include "editor/FileSaveDialog.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The request's name and bytes as one text ("name|bytes"), or "refused: why".
std::string readBack (const juce::var& request)
{
    // The result holds either the reason for refusing, as a String, or the accepted Request.
    // Folding both into one text lets a single table expect either outcome.
    const auto read = FileSaveDialog::readRequest (request);

    if (const auto* refusal = std::get_if<juce::String> (&read))
        return "refused: " + refusal->toStdString();

    const auto& file = std::get<FileSaveDialog::Request> (read);
    return file.name.toStdString() + "|" + file.bytes.toString().toStdString();
}
} // namespace

TEST (FileSaveDialog, TheRequestGivesALegalNameAndExactlyTheBytes)
{
    // Slashes and control characters are dropped from a name rather than replaced, so
    // "../../.bashrc" keeps its five dots and can't lead into another folder. A name with nothing
    // but dots and blanks becomes "untitled". When both contents are given "base64" wins, and it
    // must have its padding: "TVRoZA" is refused where "TVRoZA==" gives four bytes. An empty text
    // is valid content, but a missing one or a number is not.
    const struct { const char* request; std::string expected; } cases[] = {
        { R"({"name": "brelvon-setups.json", "text": "{\"v\": 1}\n"})", "brelvon-setups.json|{\"v\": 1}\n" },
        { R"({"name": "Cr\u00e8me.csv", "text": "\u201cwarm\u201d\r\n"})",
          "Cr\xc3\xa8me.csv|\xe2\x80\x9cwarm\xe2\x80\x9d\r\n" },
        { R"({"name": "beat.mid", "base64": "TVRoZA=="})", "beat.mid|MThd" },
        { R"({"name": "empty.csv", "text": ""})", "empty.csv|" },
        { R"({"name": "both.mid", "base64": "TVRoZA==", "text": "ignored"})", "both.mid|MThd" },
        { R"({"name": "../../.bashrc", "text": "x"})", ".....bashrc|x" },
        { R"({"name": "/etc/passwd", "text": "x"})", "etcpasswd|x" },
        { R"({"name": "a\u0001b\nc\u007f.txt", "text": "x"})", "abc.txt|x" },
        { R"({"name": " .. ", "text": "x"})", "untitled|x" },
        { R"({"name": "", "text": "x"})", "untitled|x" },
        { R"({"name": "beat.mid", "base64": "TVRoZA"})", "refused: the file's bytes did not arrive whole" },
        { R"({"name": "beat.mid", "base64": "TVR*ZA=="})", "refused: the file's bytes did not arrive whole" },
        { R"({"name": "beat.mid", "text": 42})", "refused: the page gave no content for beat.mid" },
        { R"({"name": "beat.mid"})", "refused: the page gave no content for beat.mid" },
        { R"({"name": 7, "text": "x"})", "refused: the page named no file to save" },
        { R"({"text": "x"})", "refused: the page named no file to save" },
        { R"(["list.csv", "x"])", "refused: the page named no file to save" },
        { R"("list.csv")", "refused: the page named no file to save" },
        { "null", "refused: the page named no file to save" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readBack (juce::JSON::parse (c.request)), c.expected) << c.request;

    // A long name keeps its extension within the limit of a file name.
    const auto longName = readBack (juce::JSON::parse ("{\"name\": \"" + juce::String::repeatedString ("x", 300) + ".midnam\", \"text\": \"\"}"));
    // The limit is 128 characters with the extension: 121 of the 300 remain, plus the 7 of
    // ".midnam".
    EXPECT_EQ (longName, juce::String::repeatedString ("x", 121).toStdString() + ".midnam|");
}

TEST (FileSaveDialog, StartsInTheLastFolderWhileItExistsElseDownloadsElseHome)
{
    // Folders left by an earlier run would change which fallback is taken, so the test starts from
    // an empty directory. It then adds Downloads and the last folder one at a time, each of which
    // moves the answer one step up.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("starting-folder");
    home.deleteRecursively();
    ASSERT_TRUE (home.createDirectory());
    const auto last = home.getChildFile ("Music/Exports");

    EXPECT_EQ (FileSaveDialog::startingFolder ("", home), home);
    EXPECT_EQ (FileSaveDialog::startingFolder (last.getFullPathName(), home), home) << "a folder that is gone";

    ASSERT_TRUE (home.getChildFile ("Downloads").createDirectory());
    EXPECT_EQ (FileSaveDialog::startingFolder ("", home), home.getChildFile ("Downloads"));
    EXPECT_EQ (FileSaveDialog::startingFolder ("Music/Exports", home), home.getChildFile ("Downloads")) << "a relative path";

    ASSERT_TRUE (last.createDirectory());
    // The last folder now exists and so comes before Downloads, which is there as well.
    EXPECT_EQ (FileSaveDialog::startingFolder (last.getFullPathName(), home), last);
    EXPECT_EQ (FileSaveDialog::startingFolder (last.getChildFile ("list.csv").getFullPathName(), home), home.getChildFile ("Downloads"))
        << "a file, not a folder";
    EXPECT_TRUE (FileSaveDialog::lastFolderFile().isAChildOf (getDataFolder()));
}

// Arguments that hold no file are answered at once. So is a file where no
// display can show the dialog, as these tests run (unless an X server answers
// on :0, which JUCE tries when DISPLAY is empty); nothing is reported later.
TEST (FileSaveDialog, WithoutADisplayTheAnswerIsTheOutcome)
{
    int reports = 0;
    FileSaveDialog dialog { [&] (const juce::var&) { ++reports; } };

    // An empty argument is refused before any display is needed, so this check holds on every
    // machine and stands before the skip.
    EXPECT_EQ (toJson (dialog.start ({})), R"({"status":"failed","reason":"the page named no file to save"})");

    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "an X server answers here, so a real dialog would open";

    EXPECT_EQ (toJson (dialog.start (juce::JSON::parse (R"({"name": "list.csv", "text": "a,b"})"))),
               R"({"status":"failed","reason":"no save dialog can be shown without a display"})");

    // A late report would need the message loop to arrive, so the count of zero means something
    // only after the loop has run for a while.
    runMessageLoopFor (std::chrono::milliseconds (50));
    EXPECT_EQ (reports, 0);
}
