#pragma once

#include "common/DataFolder.h"
#include "editor/RefreshJobs.h"
#include "editor/WebAddress.h"

#include <BrelvonIdentity.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Where the online refresh job fetches from and keeps what it fetched: by
// default the service, reached over https only, with its offline copy in the
// data folder; tests point it at a local server with a short time-out.
struct ServiceSettings
{
    static constexpr int defaultConnectionTimeoutMs = 8000;

    juce::String root { BrelvonIdentity::serviceRoot };
    int connectionTimeoutMs = defaultConnectionTimeoutMs;
    bool plainHttpAllowed = false;
    juce::File cacheFolder = getDataFolder();
};

// A service root on this machine: an http or https address whose host is
// "localhost", an IPv4 address 127.x.x.x written as four decimal numbers, or
// the IPv6 address [::1].
bool isLoopbackRoot (const juce::String& root);

// The settings for a service root (refreshServiceRoot): plain http only for a
// root on this machine (a developer's local service, which nobody on the way
// can answer for), and the root's own offline cache folder.
ServiceSettings serviceSettingsFor (const juce::String& root);

// The most each download may bring, in bytes; reading stops past it.
namespace DownloadLimits
{
    constexpr size_t appPage = 4 * 1024 * 1024;
    constexpr size_t script = 2 * 1024 * 1024;
    constexpr size_t versionDocument = 64 * 1024;
}

// What the refresh job does with one answer, to a request for `current`
// while it fetches `asked`: keeps the body of a 2xx answer, follows a
// redirect (301, 302, 303, 307, 308) whose "Location" names an address of the
// asked origin, up to 5 of them, or gives up.
struct AnswerVerdict
{
    enum class Action { keepBody, follow, giveUp };

    Action action = Action::giveUp;
    WebAddress next; // where to follow
};

constexpr int maximumRedirects = 5;

AnswerVerdict judgeAnswer (const WebAddress& asked, const WebAddress& current, int status,
                           const juce::String& location, int redirectsSoFar);

// A plain GET of the service root followed by the path, with the job's
// connection time-out. Everything it keeps ends up served with the native
// bridge, so a body counts only when it is the 2xx answer of the asked
// address's own origin (scheme, host and port): redirects within that origin
// are followed, up to 5, and one to any other origin ends the fetch before it
// is followed. Nothing either when the root is not https (or plain http where
// the settings allow it), the body is longer than maxBytes, no connection
// is made, the body cannot be read completely, or the job is cancelled.
std::optional<juce::String> fetchText (const ServiceSettings& service, const juce::String& path,
                                       size_t maxBytes, RefreshJob& job);

// Steps of the online refresh job; each replaces its cache file in the data
// folder only with a usable body, and leaves the older file otherwise.
void cacheOfflinePage (const ServiceSettings& service, RefreshJob& job);
void cacheOfflineScripts (const ServiceSettings& service, RefreshJob& job);

// Hands a version document that announces a newer version to the editor.
using UpdatePoster = std::function<void (const juce::var& document)>;

// The whole job: the app page, the scripts, then the update check, each step
// independent of the others' success.
void runOnlineRefresh (const ServiceSettings& service, RefreshJob& job,
                       const std::shared_ptr<std::atomic<bool>>& aliveFlag, const UpdatePoster& post);
