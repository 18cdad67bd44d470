#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for tests that download. Each path answers
// with a fixed status, content type, further header lines and body,
// optionally after a delay; or
// accepts the connection and never answers; or sends its body over and over
// without a length until the client goes. Unknown paths get a short 404 page.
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

    // Port 0 takes a free one.
    explicit LocalHttpServer (int port = 0)
    {
        listener.createListener (port, "127.0.0.1");
        acceptThread = std::thread ([this] { acceptConnections(); });
    }

    ~LocalHttpServer()
    {
        stopping = true;
        listener.close();
        acceptThread.join();

        std::unique_lock<std::mutex> lock (answering);
        answerEnded.wait (lock, [this] { return answers == 0; });
    }

    juce::String root() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    void set (const juce::String& path, Reply reply)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        replies[path] = std::move (reply);
    }

    juce::StringArray requestedPaths() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return requested;
    }

    void forgetRequestedPaths()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        requested.clear();
    }

private:
    void acceptConnections()
    {
        while (! stopping)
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
        const auto path = readRequestPath (socket);

        Reply reply { 404, "<html><body>not here</body></html>" };
        {
            const std::lock_guard<std::mutex> lock (mutex);
            requested.add (path);

            if (auto found = replies.find (path); found != replies.end())
                reply = found->second;
        }

        if (reply.neverAnswer || reply.delayMs > 0)
        {
            // Holds the connection open until the delay ends or the server stops.
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) (reply.neverAnswer ? 1 << 30 : reply.delayMs);

            while (! stopping && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (10);

            if (reply.neverAnswer || stopping)
                return;
        }

        const auto body = reply.bodyBytes.empty() ? reply.body.toStdString() : reply.bodyBytes;
        const auto length = reply.endless ? juce::String() : "Content-Length: " + juce::String ((int) body.size()) + "\r\n";
        const auto head = "HTTP/1.1 " + juce::String (reply.status) + " Test\r\nContent-Type: " + reply.contentType + "\r\n"
                        + length + reply.headers + "Connection: close\r\n\r\n";
        const auto headText = head.toStdString();

        if (! send (socket, headText))
            return;

        do
        {
            if (! send (socket, body))
                return;
        }
        while (reply.endless && ! body.empty() && ! stopping);
    }

    // A client may go before the whole reply is out (a body it refuses):
    // that must not raise SIGPIPE in the test.
    static bool send (juce::StreamingSocket& socket, const std::string& bytes)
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

    static juce::String readRequestPath (juce::StreamingSocket& socket)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && socket.waitUntilReady (true, 2000) == 1)
        {
            const auto n = socket.read (buffer, (int) sizeof (buffer), false);

            if (n <= 0)
                break;

            request.append (buffer, (size_t) n);
        }

        return juce::String (request).fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    }

    juce::StreamingSocket listener;
    std::thread acceptThread;
    std::mutex answering;
    std::condition_variable answerEnded;
    int answers = 0;
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    juce::StringArray requested;
};
