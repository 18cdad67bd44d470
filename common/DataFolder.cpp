#include "common/DataFolder.h"

#include "common/StrictUtf8.h"

juce::File getDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Brelvon");
    folder.createDirectory();
    return folder;
}

juce::String loadTextFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return textFromUTF8 (bytes.getData(), bytes.getSize());
}

bool replaceTextFile (const juce::File& file, const juce::String& text)
{
    juce::MemoryOutputStream encoded;
    encoded.writeText (text, false, false, "\r\n");

    // Removes the temporary file on every way out that does not rename it.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // Without a buffer each write goes to the system at once, and one that
        // writes less than it was given fails.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return false;

        if (encoded.getDataSize() > 0 && ! out.write (encoded.getData(), encoded.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
