#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// One file of the studio, embedded into every deliverable at build time from
// the files the service serves (service/studio-files.txt lists them).
struct StudioFile
{
    const char* path;       // the address path, such as "/studio/bv-theme.js"
    const char* mimeType;   // "text/html" for the app page, else "text/javascript"
    const unsigned char* data;
    size_t size;
};

// Made by the build from the list, in its order.
extern const StudioFile embeddedStudioFileTable[];
extern const int numEmbeddedStudioFiles;

juce::Span<const StudioFile> embeddedStudioFiles();

// The file served under that path (compared exactly), if any.
const StudioFile* findStudioFile (juce::Span<const StudioFile> files, const juce::String& path);

// The app page among them, if any.
const StudioFile* findStudioPage (juce::Span<const StudioFile> files);

// The app page's path ("/studio/plugin/app/") and the scripts' paths of the
// embedded studio, in the list's order.
juce::String studioPagePath();
juce::StringArray studioScriptPaths();
