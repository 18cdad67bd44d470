#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The scripts of the web application that are kept for offline use, fetched
// from the service root followed by the path and served back under that path.
juce::StringArray cachedScriptPaths();

// "offline" followed by the path with every "/" replaced by "-".
juce::String offlineCacheFileName (const juce::String& path);

// The resource provider behind the web view's resource root: the offline page
// (the cached app page when there is a usable one, else the built-in page) and
// the cached scripts. Paths are compared exactly.
std::optional<juce::WebBrowserComponent::Resource> serveOfflineResource (const juce::String& path);
