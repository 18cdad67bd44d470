#include "TestServer.h"

TestServer::TestServer (juce::File folderToServe, int portToUse)
    : juce::Thread ("e2e server"), folder (std::move (folderToServe)), port (portToUse)
{
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start()
{
    if (! listener.createListener (port, "127.0.0.1"))
        return false;

    return startThread();
}

void TestServer::stop()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

std::optional<juce::var> TestServer::takeReport (const juce::String& name, int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);

    if (! reportArrived.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                  [&] { return ! reports[name].empty(); }))
        return std::nullopt;

    auto& queue = reports[name];
    const auto text = queue.front();
    queue.erase (queue.begin());
    return juce::JSON::parse (text);
}

int TestServer::getRequestCount (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = requestCounts.find (path);
    return found == requestCounts.end() ? 0 : found->second;
}

void TestServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr && ! threadShouldExit())
            handle (*connection);
    }
}

static bool readSome (juce::StreamingSocket& connection, juce::MemoryBlock& into)
{
    if (connection.waitUntilReady (true, 5000) != 1)
        return false;

    char buffer[4096];
    const auto count = connection.read (buffer, sizeof (buffer), false);

    if (count <= 0)
        return false;

    into.append (buffer, (size_t) count);
    return true;
}

static void respond (juce::StreamingSocket& connection, int status, const juce::String& type, const juce::MemoryBlock& body,
                     const juce::String& extraHeaders = {})
{
    const auto reason = status == 200 ? " OK" : status == 302 ? " Found" : " Not Found";
    const auto head = "HTTP/1.1 " + juce::String (status) + reason + "\r\n"
                    + extraHeaders
                    + "Content-Type: " + type + "\r\n"
                    + "Content-Length: " + juce::String ((int) body.getSize()) + "\r\n"
                    + "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    connection.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

    if (body.getSize() > 0)
        connection.write (body.getData(), (int) body.getSize());
}

void TestServer::handle (juce::StreamingSocket& connection)
{
    juce::MemoryBlock received;
    int headerEnd = -1;

    while (headerEnd < 0)
    {
        if (! readSome (connection, received))
            return;

        headerEnd = received.toString().indexOf ("\r\n\r\n");
    }

    const auto text = received.toString();
    const auto header = text.substring (0, headerEnd);
    const auto requestLine = juce::StringArray::fromTokens (header.upToFirstOccurrenceOf ("\r\n", false, false), " ", "");
    const auto method = requestLine[0];
    const auto path = requestLine[1].upToFirstOccurrenceOf ("?", false, false);
    const auto query = requestLine[1].fromFirstOccurrenceOf ("?", false, false);

    int contentLength = 0;

    for (const auto& line : juce::StringArray::fromLines (header))
        if (line.startsWithIgnoreCase ("Content-Length:"))
            contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

    const auto bodyStart = (size_t) headerEnd + 4;

    while (received.getSize() < bodyStart + (size_t) contentLength)
        if (! readSome (connection, received))
            return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        ++requestCounts[path];
    }

    if (method == "POST" && path.startsWith ("/report/"))
    {
        const auto body = juce::String::fromUTF8 (static_cast<const char*> (received.getData()) + bodyStart, contentLength);
        {
            const std::lock_guard<std::mutex> guard (lock);
            reports[path.fromFirstOccurrenceOf ("/report/", false, false)].push_back (body);
        }
        reportArrived.notify_all();
        respond (connection, 200, "text/plain", juce::MemoryBlock ("ok", 2));
        return;
    }

    // /redirect?to=ADDRESS answers with a redirect to the decoded address.
    if (method == "GET" && path == "/redirect" && query.startsWith ("to="))
    {
        respond (connection, 302, "text/plain", {},
                 "Location: " + juce::URL::removeEscapeChars (query.fromFirstOccurrenceOf ("to=", false, false)) + "\r\n");
        return;
    }

    const auto file = folder.getChildFile (path.trimCharactersAtStart ("/"));

    if (method == "GET" && file.existsAsFile() && file.isAChildOf (folder))
    {
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        respond (connection, 200, file.hasFileExtension ("html") ? "text/html; charset=utf-8" : "text/plain", content);
        return;
    }

    respond (connection, 404, "text/plain", {});
}
