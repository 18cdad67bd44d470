#pragma once

// Watches what a rectangle of the screen shows, from outside the programs that
// draw it: a thread of its own, on an X connection of its own, copies the
// rectangle every few milliseconds and keeps each picture that differs from
// the one before, with the time it was first seen. Once the pictures have
// settled, the time the rectangle first showed (nearly) its final picture says
// when a page was painted, whoever painted it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

class ScreenWatch
{
public:
    using Clock = std::chrono::steady_clock;

    struct Area
    {
        int x, y, width, height;
    };

    explicit ScreenWatch (Area area);
    ~ScreenWatch();

    ScreenWatch (const ScreenWatch&) = delete;
    ScreenWatch& operator= (const ScreenWatch&) = delete;

    // True while the watch runs; false when the display could not be read.
    bool isWatching() const { return watching.load(); }

    // True once the picture has not changed for `quietMs`.
    bool hasSettled (int quietMs) const;

    // Stops watching. The time at which the rectangle first differed from its
    // final picture in at most `tolerance` of its sampled pixels, or nothing
    // when it never showed anything but that picture.
    std::optional<Clock::time_point> stopAndFindFirstFinalPicture (double tolerance);

private:
    struct Picture
    {
        Clock::time_point seen;
        std::vector<std::uint32_t> pixels;
    };

    void run();

    const Area area;
    std::vector<Picture> pictures;  // the watch thread's until it has stopped
    std::atomic<Clock::rep> lastChange { 0 };
    std::atomic<bool> watching { false }, stopping { false };
    std::thread thread;
};
