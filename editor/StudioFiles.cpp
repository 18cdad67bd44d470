#include "editor/StudioFiles.h"

#include <cstring>

// The table is plain constant data: a refresh job still winding down while the
// process exits may read it after every static object has gone.
juce::Span<const StudioFile> embeddedStudioFiles()
{
    return { embeddedStudioFileTable, (size_t) numEmbeddedStudioFiles };
}

const StudioFile* findStudioFile (juce::Span<const StudioFile> files, const juce::String& path)
{
    for (const auto& file : files)
        if (path == file.path)
            return &file;

    return nullptr;
}

static bool isPage (const StudioFile& file)
{
    return std::strcmp (file.mimeType, "text/html") == 0;
}

const StudioFile* findStudioPage (juce::Span<const StudioFile> files)
{
    for (const auto& file : files)
        if (isPage (file))
            return &file;

    return nullptr;
}

juce::String studioPagePath()
{
    const auto* page = findStudioPage (embeddedStudioFiles());
    return page != nullptr ? juce::String (page->path) : juce::String();
}

juce::StringArray studioScriptPaths()
{
    juce::StringArray paths;

    for (const auto& file : embeddedStudioFiles())
        if (! isPage (file))
            paths.add (file.path);

    return paths;
}
