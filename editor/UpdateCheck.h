#pragma once

#include "editor/OnlineRefresh.h"

#include <atomic>
#include <memory>

// major * 1000000 + minor * 1000 + patch, each read with atoi; later
// components are ignored and a component of 1000 or more spills over.
int versionToNumber (const juce::String& version);

// Whether a "latest" version text names a newer version than this plug-in's.
bool isNewerThanPluginVersion (const juce::String& latest);

// Fetches the version document and, when it names a newer version and the
// editor is still alive, posts the whole document.
void checkForUpdate (const ServiceSettings& service, RefreshJob& job,
                     const std::shared_ptr<std::atomic<bool>>& aliveFlag, const UpdatePoster& post);
