/*
 * Refreshes the offline copy of the app from a service root and then checks for an update.
 * runOnlineRefresh runs its steps in order with one job; the page and script steps get their text
 * from fetchText and store it where the offline resource provider looks. fetchText makes one
 * request at a time and lets judgeAnswer decide whether to keep, follow or give up. Cancellation
 * is polled between steps and requests, and also reaches a stream that is blocked on the network.
 */
#include "editor/OnlineRefresh.h"

#include "common/AtomicFile.h"
#include "common/StrictUtf8.h"
#include "editor/OfflineResources.h"
#include "editor/StudioFiles.h"
#include "editor/UpdateCheck.h"

namespace
{
bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The body of a 2xx answer, at most maxBytes of it.
std::optional<juce::MemoryBlock> readBody (juce::WebInputStream& stream, size_t maxBytes, RefreshJob& job)
{
    // A length the server did not announce is reported as -1 and passes here, so the loop has to
    // enforce the limit as well.
    if (stream.getTotalLength() > (juce::int64) maxBytes)
        return std::nullopt;

    juce::MemoryBlock bytes;
    char buffer[16384];

    for (;;)
    {
        const auto read = stream.read (buffer, (int) sizeof (buffer));

        if (read <= 0)
            break;

        // Checked before appending, so a body of exactly maxBytes is kept. With a limit of 65536,
        // four full reads of 16384 fit and one more byte ends the fetch.
        if (bytes.getSize() + (size_t) read > maxBytes)
            return std::nullopt;

        bytes.append (buffer, (size_t) read);
    }

    // A failed or cancelled read leaves the loop just as a normal end does; without this check a
    // cut-off body would pass as complete.
    if (stream.isError() || job.isCancelled())
        return std::nullopt;

    return bytes;
}
} // namespace

AnswerVerdict judgeAnswer (const WebAddress& asked, const WebAddress& current, int status,
                           const juce::String& location, int redirectsSoFar)
{
    if (status >= 200 && status <= 299)
        return { AnswerVerdict::Action::keepBody, {} };

    // The count is of redirects already followed, so with a maximum of 5 the fifth is followed at
    // count 4 and a sixth is refused at count 5. An empty verdict means giveUp.
    if (! isRedirect (status) || redirectsSoFar >= maximumRedirects)
        return {};

    // A relative location is resolved against the address that sent it, but the origin is compared
    // with the one first asked for.
    const auto next = resolveWebAddress (current, location);

    if (! next.has_value() || ! next->isSameOrigin (asked))
        return {};

    return { AnswerVerdict::Action::follow, *next };
}

std::optional<juce::String> fetchText (const ServiceSettings& service, const juce::String& path,
                                       size_t maxBytes, RefreshJob& job)
{
    const auto asked = parseWebAddress (service.root + path);

    if (! asked.has_value() || ! (asked->scheme == "https" || (asked->scheme == "http" && service.plainHttpAllowed)))
        return std::nullopt;

    auto address = *asked;

    // Redirects are followed here, one request at a time, so that none leaves
    // the asked origin. Each request goes to the address as parsed, which
    // names the asked origin whatever text the redirect gave.
    for (int redirects = 0;; ++redirects)
    {
        if (job.isCancelled())
            return std::nullopt;

        // Held here, not opened by URL::createInputStream, so the module can
        // cancel it while it waits for the network.
        juce::WebInputStream stream (juce::URL::createWithoutParsing (address.withoutFragment()), false);
        stream.withConnectionTimeout (service.connectionTimeoutMs);
        // With zero the stream hands back the redirect answer itself, which judgeAnswer needs to
        // see.
        stream.withNumRedirectsToFollow (0);

        // Registration and cancellation share a lock, so a cancel either makes this return false
        // or finds the stream and aborts it.
        if (! job.beginDownload (stream))
            return std::nullopt;

        // Declared after the stream and therefore destroyed before it: on every return and on
        // continue, the job forgets its pointer while the stream still exists.
        struct EndDownload
        {
            ~EndDownload() { job.endDownload(); }
            RefreshJob& job;
        } const endDownload { job };

        if (! stream.connect (nullptr) || stream.isError())
            return std::nullopt;

        const auto verdict = judgeAnswer (*asked, address, stream.getStatusCode(),
                                          stream.getResponseHeaders().getValue ("Location", {}), redirects);

        if (verdict.action == AnswerVerdict::Action::follow)
        {
            address = verdict.next;
            continue;
        }

        if (verdict.action == AnswerVerdict::Action::giveUp)
            return std::nullopt;

        const auto body = readBody (stream, maxBytes, job);

        if (! body.has_value())
            return std::nullopt;

        return textFromUTF8 (body->getData(), body->getSize());
    }
}

bool isLoopbackRoot (const juce::String& root)
{
    const auto address = parseWebAddress (root);

    if (! address.has_value())
        return false;

    if (address->host == "localhost" || address->host == "[::1]")
        return true;

    // Empty parts are kept, so "127.0..1" has four parts and fails in the loop, while "127.1"
    // already fails the count.
    const auto parts = juce::StringArray::fromTokens (address->host, ".", {});

    if (parts.size() != 4 || parts[0] != "127")
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return true;
}

ServiceSettings serviceSettingsFor (const juce::String& root)
{
    ServiceSettings settings;
    settings.root = root;
    settings.plainHttpAllowed = isLoopbackRoot (root);
    // Looking up the folder also creates it for a root other than the built-in one.
    settings.cacheFolder = offlineCacheFolder (root);
    return settings;
}

void cacheOfflinePage (const ServiceSettings& service, RefreshJob& job)
{
    const auto body = fetchText (service, studioPagePath(), DownloadLimits::appPage, job);

    if (body.has_value() && isUsablePage (*body))
        replaceTextFile (service.cacheFolder.getChildFile ("offline.html"), *body);
}

void cacheOfflineScripts (const ServiceSettings& service, RefreshJob& job)
{
    // Each script is fetched and stored on its own, so one that fails does not keep the rest from
    // being updated.
    for (const auto& path : studioScriptPaths())
    {
        if (job.isCancelled())
            return;

        const auto body = fetchText (service, path, DownloadLimits::script, job);

        if (body.has_value() && isUsableScript (*body))
            replaceTextFile (service.cacheFolder.getChildFile (offlineCacheFileName (path)), *body);
    }
}

void runOnlineRefresh (const ServiceSettings& service, RefreshJob& job,
                       const std::shared_ptr<std::atomic<bool>>& aliveFlag, const UpdatePoster& post)
{
    // A cancelled job (the module is going away) touches nothing further.
    cacheOfflinePage (service, job);

    // The page step needs no such check, since fetchText polls the job before its first request.
    if (! job.isCancelled())
        cacheOfflineScripts (service, job);

    if (! job.isCancelled())
        checkForUpdate (service, job, aliveFlag, post);
}
