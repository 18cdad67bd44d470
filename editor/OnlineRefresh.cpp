#include "editor/OnlineRefresh.h"

#include "editor/BrelvonEditor.h"
#include "editor/OfflineResources.h"
#include "editor/StudioFiles.h"
#include "editor/UpdateCheck.h"
#include "processor/DataFolder.h"

std::optional<juce::String> fetchText (const juce::String& address, int connectionTimeoutMs, RefreshJob& job)
{
    if (job.isCancelled())
        return std::nullopt;

    // The stream is opened as URL::createInputStream would open it, but held
    // here so the module can cancel it while it waits for the network.
    juce::WebInputStream stream (juce::URL (address), false);
    stream.withConnectionTimeout (connectionTimeoutMs);
    stream.withNumRedirectsToFollow (5);

    if (! job.beginDownload (stream))
        return std::nullopt;

    struct EndDownload
    {
        ~EndDownload() { job.endDownload(); }
        RefreshJob& job;
    } const endDownload { job };

    if (! stream.connect (nullptr) || stream.isError())
        return std::nullopt;

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);

    if (stream.isError() || job.isCancelled())
        return std::nullopt;

    return textFromUTF8 (bytes.getData(), bytes.getSize());
}

bool isUsableOfflinePage (const juce::String& body)
{
    return body.contains ("<html") && body.length() > 1000;
}

bool isUsableScript (const juce::String& body)
{
    return body.length() > 200 && ! body.contains ("<html");
}

void cacheOfflinePage (const ServiceConnection& service, RefreshJob& job)
{
    const auto body = fetchText (service.root + studioPagePath(), service.connectionTimeoutMs, job);

    if (body.has_value() && isUsableOfflinePage (*body))
        replaceTextFile (getDataFolder().getChildFile ("offline.html"), *body);
}

void cacheOfflineScripts (const ServiceConnection& service, RefreshJob& job)
{
    for (const auto& path : cachedScriptPaths())
    {
        if (job.isCancelled())
            return;

        const auto body = fetchText (service.root + path, service.connectionTimeoutMs, job);

        if (body.has_value() && isUsableScript (*body))
            replaceTextFile (getDataFolder().getChildFile (offlineCacheFileName (path)), *body);
    }
}

void runOnlineRefresh (const ServiceConnection& service, RefreshJob& job,
                       const std::shared_ptr<std::atomic<bool>>& aliveFlag, const UpdatePoster& post)
{
    // A cancelled job (the module is going away) touches nothing further.
    cacheOfflinePage (service, job);

    if (! job.isCancelled())
        cacheOfflineScripts (service, job);

    if (! job.isCancelled())
        checkForUpdate (service, job, aliveFlag, post);
}

// The editor neither waits for its job nor stops it; the module does both
// when it goes away.
void BrelvonEditor::startOnlineRefresh()
{
    RefreshJobs::launch ([alive = aliveFlag, editor = juce::Component::SafePointer<BrelvonEditor> (this)] (RefreshJob& job)
    {
        runOnlineRefresh ({ refreshServiceRoot }, job, alive, [editor] (const juce::var& document)
        {
            juce::MessageManager::callAsync ([editor, document]
            {
                if (auto* target = editor.getComponent())
                    target->announceUpdate (document);
            });
        });
    });
}
