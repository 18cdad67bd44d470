#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for the tests, one request per connection,
// each answered on a thread of its own. What a request gets, first match:
// - the reply set for its path (query included): a fixed status, content
//   type, further header lines and body, optionally after a delay; or the
//   connection accepted and never answered; or the body sent over and over
//   without a length until the client goes;
// - POST /report/NAME: the body is kept for takeReport (a page reports what
//   it saw this way);
// - GET /redirect?to=ADDRESS: a redirect to the decoded address;
// - GET of a file in the folder it serves, if any;
// - the reply set for every other path with setOtherPaths, if any;
// - a short 404 page.
class LocalHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        int delayMs = 0;
        bool neverAnswer = false;
        juce::String contentType = "text/plain; charset=utf-8";
        juce::String headers {}; // extra header lines, each ending in CR LF
        bool endless = false;
        std::string bodyBytes {}; // sent instead of the body when not empty: any bytes at all
    };

    // Listens at once; port 0 takes a free one.
    explicit LocalHttpServer (int portToUse = 0) : port (portToUse) { start(); }

    // Serves the files of a folder on the port, which refuses connections
    // until start().
    LocalHttpServer (const juce::File& folderToServe, int portToUse) : port (portToUse), folder (folderToServe) {}

    ~LocalHttpServer()
    {
        closing = true;
        stop();

        std::unique_lock<std::mutex> lock (answering);
        answerEnded.wait (lock, [this] { return answers == 0; });
    }

    LocalHttpServer (const LocalHttpServer&) = delete;
    LocalHttpServer& operator= (const LocalHttpServer&) = delete;

    // Listens (again, after stop()) on the port; whether it listens now.
    bool start()
    {
        const std::lock_guard<std::mutex> lock (listening);

        if (acceptThread.joinable())
            return true;

        if (! listener.createListener (port, "127.0.0.1"))
            return false;

        port = listener.getBoundPort();
        acceptThread = std::thread ([this] { acceptConnections(); });
        return true;
    }

    // Stops listening, so that connections to the port are refused; answers
    // under way go on.
    void stop()
    {
        const std::lock_guard<std::mutex> lock (listening);
        listener.close();

        if (acceptThread.joinable())
            acceptThread.join();
    }

    juce::String root() const { return "http://127.0.0.1:" + juce::String (port); }

    void set (const juce::String& path, Reply reply)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        replies[path] = std::move (reply);
    }

    void setOtherPaths (Reply reply)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        otherPaths = std::move (reply);
    }

    // Every request's path (query included), in order of arrival.
    juce::StringArray requestedPaths() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray paths;

        for (const auto& request : requests)
            paths.add (request.target);

        return paths;
    }

    // The requests for this path, whatever their query.
    int getRequestCount (const juce::String& path) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int count = 0;

        for (const auto& request : requests)
            count += request.path == path ? 1 : 0;

        return count;
    }

    // The requests whose head (request line and header lines) holds this text.
    int countRequestsContaining (const juce::String& text) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int count = 0;

        for (const auto& request : requests)
            count += request.head.contains (text) ? 1 : 0;

        return count;
    }

    void forgetRequestedPaths()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        requests.clear();
    }

    // Waits up to timeoutMs for the next report of that name not yet taken,
    // and parses it as JSON.
    std::optional<juce::var> takeReport (const juce::String& name, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! reportArrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return ! reports[name].empty(); }))
            return std::nullopt;

        auto& queue = reports[name];
        const auto text = queue.front();
        queue.erase (queue.begin());
        return juce::JSON::parse (text);
    }

private:
    struct Request
    {
        juce::String head, target, path;
    };

    void acceptConnections()
    {
        for (;;)
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                break;

            // Each answer runs on a thread of its own that is gone once it has
            // answered, so a long run (a fuzz target's) keeps no threads behind.
            std::shared_ptr<juce::StreamingSocket> shared (connection.release());
            {
                const std::lock_guard<std::mutex> lock (answering);
                ++answers;
            }

            std::thread ([this, shared]
            {
                answer (*shared);
                const std::lock_guard<std::mutex> lock (answering);
                --answers;
                answerEnded.notify_all();
            }).detach();
        }
    }

    void answer (juce::StreamingSocket& socket)
    {
        std::string received;
        const auto headEnd = readHead (socket, received);

        if (headEnd == received.npos)
            return;

        const auto head = juce::String::fromUTF8 (received.data(), (int) headEnd);
        const auto requestLine = juce::StringArray::fromTokens (head.upToFirstOccurrenceOf ("\r\n", false, false), " ", "");
        const auto method = requestLine[0];
        const auto target = requestLine[1];
        const auto path = target.upToFirstOccurrenceOf ("?", false, false);
        const auto query = target.fromFirstOccurrenceOf ("?", false, false);

        int contentLength = 0;

        for (const auto& line : juce::StringArray::fromLines (head))
            if (line.startsWithIgnoreCase ("Content-Length:"))
                contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        const auto bodyStart = headEnd + 4;

        while (received.size() < bodyStart + (size_t) contentLength)
            if (! readSome (socket, received))
                return;

        std::optional<Reply> reply;
        juce::File file;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            requests.push_back ({ head, target, path });

            if (auto found = replies.find (target); found != replies.end())
                reply = found->second;
            else if (folder != juce::File())
                file = folder.getChildFile (path.trimCharactersAtStart ("/"));
        }

        if (! reply && method == "POST" && path.startsWith ("/report/"))
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                reports[path.fromFirstOccurrenceOf ("/report/", false, false)]
                    .push_back (juce::String::fromUTF8 (received.data() + bodyStart, contentLength));
            }
            reportArrived.notify_all();
            reply = Reply { 200, "ok" };
        }

        if (! reply && method == "GET" && path == "/redirect" && query.startsWith ("to="))
        {
            reply = Reply { 302, {} };
            reply->headers = "Location: " + juce::URL::removeEscapeChars (query.fromFirstOccurrenceOf ("to=", false, false)) + "\r\n";
        }

        if (! reply && method == "GET" && file.existsAsFile() && file.isAChildOf (folder))
        {
            reply = Reply { 200, {} };
            reply->contentType = file.hasFileExtension ("html") ? "text/html; charset=utf-8" : "text/plain";
            juce::MemoryBlock content;
            file.loadFileAsData (content);
            reply->bodyBytes.assign (static_cast<const char*> (content.getData()), content.getSize());
        }

        if (! reply)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            reply = otherPaths.value_or (Reply { 404, "<html><body>not here</body></html>" });
        }

        send (socket, *reply);
    }

    void send (juce::StreamingSocket& socket, const Reply& reply)
    {
        if (reply.neverAnswer || reply.delayMs > 0)
        {
            // Holds the connection open until the delay ends or the server goes.
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) (reply.neverAnswer ? 1 << 30 : reply.delayMs);

            while (! closing && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (10);

            if (reply.neverAnswer || closing)
                return;
        }

        const auto body = reply.bodyBytes.empty() ? reply.body.toStdString() : reply.bodyBytes;
        const auto length = reply.endless ? juce::String() : "Content-Length: " + juce::String ((int) body.size()) + "\r\n";
        // A page loaded again must come from here again (counted, and as it is now).
        const auto head = "HTTP/1.1 " + juce::String (reply.status) + " Test\r\nContent-Type: " + reply.contentType + "\r\n"
                        + length + reply.headers + "Cache-Control: no-store\r\nConnection: close\r\n\r\n";

        if (! sendBytes (socket, head.toStdString()))
            return;

        do
        {
            if (! sendBytes (socket, body))
                return;
        }
        while (reply.endless && ! body.empty() && ! closing);
    }

    // A client may go before the whole reply is out (a body it refuses):
    // that must not raise SIGPIPE in the test.
    static bool sendBytes (juce::StreamingSocket& socket, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();)
        {
            const auto n = ::send (socket.getRawSocketHandle(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += (size_t) n;
        }

        return true;
    }

    static bool readSome (juce::StreamingSocket& socket, std::string& into)
    {
        if (socket.waitUntilReady (true, 5000) != 1)
            return false;

        char buffer[4096];
        const auto n = socket.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return false;

        into.append (buffer, (size_t) n);
        return true;
    }

    // Reads up to the end of the header lines; where they end, or npos.
    static size_t readHead (juce::StreamingSocket& socket, std::string& received)
    {
        for (;;)
        {
            if (const auto end = received.find ("\r\n\r\n"); end != received.npos)
                return end;

            if (! readSome (socket, received))
                return received.npos;
        }
    }

    int port;
    const juce::File folder;
    juce::StreamingSocket listener;
    std::mutex listening;
    std::thread acceptThread;
    std::atomic<bool> closing { false };

    std::mutex answering;
    std::condition_variable answerEnded;
    int answers = 0;

    mutable std::mutex mutex;
    std::condition_variable reportArrived;
    std::map<juce::String, Reply> replies;
    std::optional<Reply> otherPaths;
    std::vector<Request> requests;
    std::map<juce::String, std::vector<juce::String>> reports;
};
