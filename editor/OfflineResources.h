#pragma once

#include "editor/StudioFiles.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// What the offline cache keeps and serves: a page of more than 1000
// characters with an html element, a script of more than 200 without one, so
// that error pages and cut-off downloads stay out. service/studio/build.py
// checks the studio it builds against the same rule.
bool isUsablePage (const juce::String& text);
bool isUsableScript (const juce::String& text);

// "offline" followed by the path with every "/" replaced by "-".
juce::String offlineCacheFileName (const juce::String& path);

// Where the offline copy downloaded from a service root is kept: the data
// folder itself for the built-in root, and for any other a folder of its own
// below "developer-services" in the data folder, named by a digest of the
// root. What a developer's service gave is then served only while its root is
// the one in force. Created when missing.
juce::File offlineCacheFolder (const juce::String& serviceRoot);

// The attribute the studio page built into the deliverable carries on its
// html element when it is served as the offline page, so that it can tell the
// user that it is the built-in copy.
inline constexpr const char* builtInCopyAttribute = "data-brelvon-copy=\"built-in\"";

// The resource provider behind the web view's resource root. The offline page
// is the app page downloaded from the service root in force when there is a
// usable one, else the studio page built into the deliverable, else the
// built-in offline card; each of the studio's scripts (studioScriptPaths) is
// the downloaded one when usable, else the built-in one. Paths are compared exactly; every answer
// is UTF-8 text.
std::optional<juce::WebBrowserComponent::Resource> serveOfflineResource (const juce::String& path);

// The same with the downloads of another cache folder, and other built-in
// studio files than the deliverable's own.
std::optional<juce::WebBrowserComponent::Resource> serveOfflineResourceWith (const juce::String& path,
                                                                             const juce::File& cacheFolder,
                                                                             juce::Span<const StudioFile> builtInStudio);
