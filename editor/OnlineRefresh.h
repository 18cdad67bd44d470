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

// What the refresh job does with an answer to `current` while it fetches
// `asked`: keeps a 2xx body, follows a redirect that stays on the asked
// origin (up to maximumRedirects), or gives up.
struct AnswerVerdict
{
    enum class Action { keepBody, follow, giveUp };

    Action action = Action::giveUp;
    WebAddress next; // where to follow
};

constexpr int maximumRedirects = 5;

AnswerVerdict judgeAnswer (const WebAddress& asked, const WebAddress& current, int status,
                           const juce::String& location, int redirectsSoFar);

// A GET of the service root followed by the path. What it keeps is later
// served with the native functions, so only a body from the asked origin
// counts: a redirect elsewhere ends the fetch. Nothing either for a root that
// is not https (unless the settings allow plain http), a body above
// maxBytes, a failed or incomplete download, or a cancelled job.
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
