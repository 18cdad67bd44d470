/*
 * Samples a rectangle of the screen on a background thread that starts with the object, and keeps
 * a time-stamped picture at each change. The caller can poll hasSettled meanwhile, which reads
 * only an atomic time. The list of pictures has no lock, so stopAndFindFirstFinalPicture joins the
 * thread before it searches the list from the oldest on.
 */
#include "bench/support/ScreenWatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace
{
// Every eighth pixel in each direction is enough to see a page appear, and
// keeps each kept picture small.
constexpr int step = 8;
constexpr auto period = std::chrono::milliseconds (4);
} // namespace

ScreenWatch::ScreenWatch (Area areaToWatch) : area (areaToWatch)
{
    // Set before the thread starts, so quiet time counts from construction and isWatching does not
    // read false while the thread is still starting.
    lastChange = Clock::now().time_since_epoch().count();
    watching = true;
    thread = std::thread ([this] { run(); });
}

ScreenWatch::~ScreenWatch()
{
    stopping = true;

    if (thread.joinable())
        thread.join();
}

bool ScreenWatch::hasSettled (int quietMs) const
{
    const auto last = Clock::time_point (Clock::duration (lastChange.load()));
    return Clock::now() - last >= std::chrono::milliseconds (quietMs);
}

std::optional<ScreenWatch::Clock::time_point> ScreenWatch::stopAndFindFirstFinalPicture (double tolerance)
{
    stopping = true;

    if (thread.joinable())
        thread.join();

    if (pictures.size() < 2)
        return {};

    const auto& final = pictures.back().pixels;
    // A 1000 by 800 area gives 125 * 100 = 12,500 samples, so a tolerance of 0.01 allows 125 of
    // them to differ.
    const auto allowed = (size_t) ((double) final.size() * tolerance);

    for (const auto& picture : pictures)
    {
        size_t differing = 0;

        for (size_t i = 0; i < final.size(); ++i)
            differing += picture.pixels[i] != final[i] ? 1u : 0u;

        if (differing <= allowed)
            return picture.seen;
    }

    return {};
}

// A shared-memory copy takes the X server well under a millisecond for a whole
// editor, so the watch hardly slows the programs that draw into the same server.
void ScreenWatch::run()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || ! XShmQueryExtension (display))
    {
        if (display != nullptr)
            XCloseDisplay (display);

        watching = false;
        return;
    }

    const auto screen = DefaultScreen (display);
    XShmSegmentInfo segment {};
    auto* image = XShmCreateImage (display, DefaultVisual (display, screen), (unsigned) DefaultDepth (display, screen),
                                   ZPixmap, nullptr, &segment, (unsigned) area.width, (unsigned) area.height);
    segment.shmid = shmget (IPC_PRIVATE, (size_t) image->bytes_per_line * (size_t) image->height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*> (shmat (segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach (display, &segment);
    // Marks the segment for removal while it is attached; the system frees it after the last
    // detach, even if this program dies early.
    shmctl (segment.shmid, IPC_RMID, nullptr);

    std::vector<std::uint32_t> sample;
    auto next = Clock::now();

    while (! stopping)
    {
        const auto seen = Clock::now();

        if (XShmGetImage (display, RootWindow (display, screen), image, area.x, area.y, AllPlanes))
        {
            sample.clear();

            // Starts half a step in, so samples sit mid-cell: a width of 100 gives x = 4, 12, ...
            // 92, which is 12 columns.
            for (int y = step / 2; y < area.height; y += step)
                for (int x = step / 2; x < area.width; x += step)
                    sample.push_back ((std::uint32_t) XGetPixel (image, x, y));

            if (pictures.empty() || pictures.back().pixels != sample)
            {
                pictures.push_back ({ seen, sample });
                lastChange = seen.time_since_epoch().count();
            }
        }

        // Advances from the planned time, not the current one, so the copy's own duration does not
        // stretch the period.
        next += period;
        std::this_thread::sleep_until (next);
    }

    XShmDetach (display, &segment);
    XDestroyImage (image);
    shmdt (segment.shmaddr);
    XCloseDisplay (display);
    watching = false;
}
