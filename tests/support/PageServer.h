#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers every request on 127.0.0.1 with one small page and keeps each
// request's first line ("GET /path HTTP/1.1"). One request per connection.
class PageServer
{
public:
    explicit PageServer (std::string pageBody = "<!doctype html><title>page</title><p>page</p>");
    ~PageServer();

    PageServer (const PageServer&) = delete;
    PageServer& operator= (const PageServer&) = delete;

    std::string root() const { return "http://127.0.0.1:" + std::to_string (port) + "/"; }

    // Requests for the page itself ("/").
    int numPageRequests() const;
    // Whether a request's first line began with this text.
    bool sawRequestStartingWith (const std::string& start) const;

private:
    void serve();

    const std::string body;
    int listener = -1;
    int port = 0;
    mutable std::mutex lock;
    std::vector<std::string> requestLines;
    std::thread thread;
};
