// The version document comes from the network. Whatever its body, the update
// check announces exactly when it is a JSON object whose "latest" names a
// higher version than the plug-in's, hands over the whole document, and
// posts nothing once the editor is gone. The body is served by a local HTTP
// server, so the check runs its whole way: fetch, parse, compare, post.
#include "FuzzSupport.h"
#include "editor/UpdateCheck.h"
#include "tests/support/LocalHttpServer.h"

#include <BrelvonIdentity.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.bodyBytes.assign (reinterpret_cast<const char*> (data), size);
    server.set ("/plugin/version.json", reply);

    ServiceSettings service;
    service.root = server.root();
    service.connectionTimeoutMs = 1000;
    service.plainHttpAllowed = true;

    // A body that is not strict UTF-8 is no document, as the update check reads it.
    const auto body = Fuzz::isStrictUtf8 (data, size) && size <= DownloadLimits::versionDocument
                          ? juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size) : juce::String();
    const auto parsed = juce::JSON::parse (body);
    const auto latest = parsed.getProperty ("latest", "").toString();
    const bool newer = latest.isNotEmpty() && versionToNumber (BrelvonIdentity::version) < versionToNumber (latest);
    const auto detail = "body: " + Fuzz::wellFormedText (data, size).quoted();

    // A fetch takes a while, so the editor is gone for only one input in eight.
    const bool alive = size % 8 != 0;
    {
        RefreshJob job;
        auto aliveFlag = std::make_shared<std::atomic<bool>> (alive);
        int posts = 0;
        juce::var posted;

        checkForUpdate (service, job, aliveFlag, [&] (const juce::var& document)
        {
            ++posts;
            posted = document;
        });

        Fuzz::require (posts == (alive && newer ? 1 : 0), "an update is announced once, only for a higher version to a live editor", detail);

        if (posts == 1)
            Fuzz::require (juce::JSON::toString (posted, true) == juce::JSON::toString (parsed, true),
                           "the whole document is handed over", detail);
    }
    return 0;
}
