#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for tests that download. Each path answers
// with a fixed status and body, optionally after a delay, or accepts the
// connection and never answers. Unknown paths get a short 404 page.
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

        for (auto& t : answerThreads)
            t.join();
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

private:
    void acceptConnections()
    {
        while (! stopping)
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                break;

            std::shared_ptr<juce::StreamingSocket> shared (connection.release());
            answerThreads.emplace_back ([this, shared] { answer (*shared); });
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

        const auto body = reply.body.toStdString();
        const auto head = "HTTP/1.1 " + juce::String (reply.status) + " Test\r\nContent-Type: " + reply.contentType + "\r\n"
                        + "Content-Length: " + juce::String ((int) body.size()) + "\r\nConnection: close\r\n\r\n";
        const auto headText = head.toStdString();
        socket.write (headText.data(), (int) headText.size());
        socket.write (body.data(), (int) body.size());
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
    std::vector<std::thread> answerThreads;
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    juce::StringArray requested;
};
