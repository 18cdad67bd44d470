/*
 * Runs a one-thread HTTP responder: the constructor opens the listening socket and starts the
 * loop, which takes connections one after another, records each request's first line and sends the
 * fixed page. The query methods read those lines from other threads, under the lock they share
 * with the loop. The destructor ends the loop.
 */
#include "tests/support/PageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

PageServer::PageServer (std::string pageBody) : body (std::move (pageBody))
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // The port was left at 0, so the system picks a free one and getsockname reads it back.
    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (listener, 8) == 0)
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);

    port = ntohs (address.sin_port);
    thread = std::thread ([this] { serve(); });
}

PageServer::~PageServer()
{
    ::shutdown (listener, SHUT_RDWR);   // ends the blocked accept
    // Joined before the close, so the loop cannot call accept on a descriptor number already given
    // to something else.
    thread.join();
    ::close (listener);
}

int PageServer::numPageRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    int count = 0;

    // The space after the slash keeps "GET /other" out.
    for (const auto& line : requestLines)
        count += line.rfind ("GET / ", 0) == 0 ? 1 : 0;

    return count;
}

bool PageServer::sawRequestStartingWith (const std::string& start) const
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& line : requestLines)
        if (line.rfind (start, 0) == 0)
            return true;

    return false;
}

void PageServer::serve()
{
    for (;;)
    {
        const auto connection = ::accept (listener, nullptr, nullptr);

        if (connection < 0)
            return;

        char request[4096];
        const auto received = ::recv (connection, request, sizeof (request), 0);

        if (received > 0)
        {
            // Recorded before the reply goes out, so a client holding its answer finds its request
            // counted.
            const std::string text (request, (size_t) received);
            const std::lock_guard<std::mutex> guard (lock);
            requestLines.push_back (text.substr (0, text.find ("\r\n")));
        }

        const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string (body.size())
                         + "\r\nConnection: close\r\n\r\n" + body;
        ::send (connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close (connection);
    }
}
