#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// A small HTTP server on 127.0.0.1 for the end-to-end test: serves the files of
// one folder, keeps what the page posts to /report/NAME and answers
// /redirect?to=ADDRESS with a redirect there. One request per connection.
class TestServer : private juce::Thread
{
public:
    TestServer (juce::File folderToServe, int portToUse);
    ~TestServer() override;

    bool start();

    // Stops listening, so that loads from the port are refused.
    void stop();

    // Waits for the next report of that name not yet taken, up to timeoutMs.
    std::optional<juce::var> takeReport (const juce::String& name, int timeoutMs);

    int getRequestCount (const juce::String& path) const;

private:
    void run() override;
    void handle (juce::StreamingSocket& connection);

    const juce::File folder;
    const int port;
    juce::StreamingSocket listener;

    mutable std::mutex lock;
    std::condition_variable reportArrived;
    std::map<juce::String, std::vector<juce::String>> reports;
    std::map<juce::String, int> requestCounts;
};
