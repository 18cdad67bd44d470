// What the refresh job keeps is later served with the native bridge, so a
// download counts only as the 2xx answer of the asked origin, within its
// size, after at most 5 redirects that all stay on that origin. Here the
// whole fetch runs against a local server that answers each step of a chain
// the input describes; a second server on another port stands for every
// foreign origin and must never be asked. (Each request takes JUCE's network
// layer about 100 ms, so this target runs slowly; DownloadAcceptanceFuzzer.cpp
// checks the same decisions without the network.)
//
// Input: up to seven steps, each a status byte and a "Location" text up to a
// zero byte ("%A" and "%B" in it become the ports of the asked and the
// foreign server; line breaks are dropped), then a byte that allows plain http or not, then two bytes
// of body length per step.
#include "FuzzSupport.h"
#include "editor/OnlineRefresh.h"
#include "tests/support/LocalHttpServer.h"

#include <vector>

namespace
{
constexpr int steps = 7;
constexpr size_t maxBytes = 3000;

const int statuses[] { 200, 201, 203, 204, 206, 299, 300, 301, 302, 303, 304, 305, 307, 308, 400, 404, 410, 500, 503 };

bool isSuccess (int status) { return status >= 200 && status <= 299; }

int portOf (const LocalHttpServer& server) { return server.root().fromLastOccurrenceOf (":", false, false).getIntValue(); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static LocalHttpServer asked, foreign;
    asked.forgetRequestedPaths();
    foreign.forgetRequestedPaths();

    Fuzz::Bytes input (data, size);
    int status[steps];
    juce::String location[steps], body[steps];

    for (int step = 0; step < steps; ++step)
    {
        const auto selector = input.byte();
        status[step] = selector < 190 ? statuses[selector % std::size (statuses)] : 100 + selector;
        // A header's value holds no line break: one would end the server's
        // header lines early and make its reply another one than described.
        location[step] = input.textUpToZero().removeCharacters ("\r\n")
                                             .replace ("%A", juce::String (portOf (asked)))
                                             .replace ("%B", juce::String (portOf (foreign)));
    }

    const bool plainHttpAllowed = input.byte() % 4 != 0;

    for (int step = 0; step < steps; ++step)
    {
        const auto length = (int) ((input.byte() << 8 | input.byte()) % (maxBytes + 200));
        body[step] = "step " + juce::String (step) + " " + juce::String::repeatedString ("x", length);

        LocalHttpServer::Reply reply;
        reply.status = status[step];
        reply.body = body[step];
        reply.headers = location[step].isEmpty() ? juce::String() : "Location: " + location[step] + "\r\n";
        asked.set ("/s" + juce::String (step), reply);
        foreign.set ("/s" + juce::String (step), { 200, "foreign " + body[step] });
    }

    ServiceSettings service;
    service.root = asked.root();
    service.connectionTimeoutMs = 1000;
    service.plainHttpAllowed = plainHttpAllowed;

    RefreshJob job;
    const auto kept = fetchText (service, "/s0", maxBytes, job);

    juce::String detail;
    for (int step = 0; step < steps; ++step)
        detail << "step " << step << ": status " << status[step] << ", Location " << location[step].quoted()
               << ", " << body[step].length() << " bytes\n";
    detail << "plain http allowed: " << (plainHttpAllowed ? "yes" : "no") << "\nasked for: "
           << asked.requestedPaths().joinIntoString (" ");

    Fuzz::require (foreign.requestedPaths().isEmpty(), "no request leaves the asked origin", detail);
    Fuzz::require (plainHttpAllowed || asked.requestedPaths().isEmpty(), "plain http is not used unless allowed", detail);
    Fuzz::require (asked.requestedPaths().size() <= 6, "at most 5 redirects are followed", detail);

    if (kept.has_value())
    {
        detail << "\nkept " << kept->length() << " characters: " << kept->substring (0, 60).quoted();

        // The body is that of the last answer, which was a 2xx one (answers
        // 204 and 205 have no body, whatever the server sends after them).
        const auto last = asked.requestedPaths()[asked.requestedPaths().size() - 1];
        const auto step = last.startsWith ("/s") && last.length() == 3 ? last.getTrailingIntValue() : -1;
        const auto noBody = step >= 0 && step < steps && (status[step] == 204 || status[step] == 205);
        Fuzz::require (step >= 0 && step < steps && isSuccess (status[step])
                           && (*kept == body[step] || (noBody && kept->isEmpty())),
                       "a kept body is the 2xx answer of the asked origin", detail);
        Fuzz::require (kept->getNumBytesAsUTF8() <= maxBytes, "a kept body is within its limit", detail);
    }

    return 0;
}
