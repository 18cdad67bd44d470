#pragma once

#include "editor/StudioFiles.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The scripts of the web application that are kept for offline use, fetched
// from the service root followed by the path and served back under that path:
// the studio's scripts, from its file list.
juce::StringArray cachedScriptPaths();

// "offline" followed by the path with every "/" replaced by "-".
juce::String offlineCacheFileName (const juce::String& path);

// The attribute the studio page built into the deliverable carries on its
// html element when it is served as the offline page, so that it can tell the
// user that it is the built-in copy.
inline constexpr const char* builtInCopyAttribute = "data-brelvon-copy=\"built-in\"";

// The resource provider behind the web view's resource root. The offline page
// is the downloaded app page when there is a usable one, else the studio page
// built into the deliverable, else the built-in offline card; each of the
// studio's scripts is the downloaded one when usable, else the built-in one.
// Paths are compared exactly; every answer is UTF-8 text.
std::optional<juce::WebBrowserComponent::Resource> serveOfflineResource (const juce::String& path);

// The same with other built-in studio files than the deliverable's own.
std::optional<juce::WebBrowserComponent::Resource> serveOfflineResourceWith (const juce::String& path,
                                                                             juce::Span<const StudioFile> builtInStudio);
