#include "common/AtomicFile.h"

juce::Result replaceFileContent (const juce::File& file, const void* data, size_t size)
{
    // Removes the temporary file on every way out that does not rename it.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // Without a buffer each write goes to the system at once, and one that
        // writes less than it was given fails.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return juce::Result::fail (out.getStatus().getErrorMessage());

        // A write the disk took only part of goes on with the rest, so that a
        // full disk ends in the system's own error.
        for (auto* next = static_cast<const char*> (data); size > 0;)
        {
            const auto before = out.getPosition();

            if (out.write (next, size))
                break;

            const auto taken = (size_t) (out.getPosition() - before);

            if (out.getStatus().failed() || taken == 0)
                return juce::Result::fail (out.getStatus().failed() ? out.getStatus().getErrorMessage()
                                                                    : juce::String ("the disk took none of it"));

            next += taken;
            size -= taken;
        }

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail (out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("it could not take the old file's place");

    return juce::Result::ok();
}

bool replaceTextFile (const juce::File& file, const juce::String& text)
{
    juce::MemoryOutputStream encoded;
    encoded.writeText (text, false, false, "\r\n");
    return replaceFileContent (file, encoded.getData(), encoded.getDataSize()).wasOk();
}
