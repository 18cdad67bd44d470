#pragma once

#include "editor/AppAddress.h"
#include "editor/RefreshJobs.h"

#include <juce_core/juce_core.h>

#include <optional>

// Where the online refresh job fetches from: the service over https, or the
// local service the developer setting names (refreshServiceRoot); tests point
// it at a local server with a short time-out.
struct ServiceConnection
{
    static constexpr int defaultConnectionTimeoutMs = 8000;

    juce::String root { serviceRoot };
    int connectionTimeoutMs = defaultConnectionTimeoutMs;
};

// A plain GET with the job's connection time-out and up to 5 redirects. The
// HTTP status is not consulted: whatever body arrives is judged by its content.
// Nothing when no connection is made, the body cannot be read completely, or
// the job is cancelled.
std::optional<juce::String> fetchText (const juce::String& address, int connectionTimeoutMs, RefreshJob& job);

// Content tests that keep error pages and short replies out of the cache.
bool isUsableOfflinePage (const juce::String& body);
bool isUsableScript (const juce::String& body);

// Steps of the online refresh job; each replaces its cache file in the data
// folder only with a usable body, and leaves the older file otherwise.
void cacheOfflinePage (const ServiceConnection& service, RefreshJob& job);
void cacheOfflineScripts (const ServiceConnection& service, RefreshJob& job);
