#pragma once

// Counts heap allocations, releases and mutex locks made by the calling thread
// while a WatchThisThread is alive on it; other threads and other moments are
// never counted. The counting replaces the global operator new and delete,
// malloc, calloc, realloc, aligned_alloc, posix_memalign and free, and
// pthread_mutex_lock and pthread_mutex_trylock, for the whole test program.
struct TripwireCounts
{
    long allocations = 0;
    long releases = 0;
    long mutexLocks = 0;

    bool operator== (const TripwireCounts& other) const
    {
        return allocations == other.allocations && releases == other.releases && mutexLocks == other.mutexLocks;
    }
};

class WatchThisThread
{
public:
    WatchThisThread();
    ~WatchThisThread();

    WatchThisThread (const WatchThisThread&) = delete;
    WatchThisThread& operator= (const WatchThisThread&) = delete;
};

// Totals since the program started, of watched moments only.
TripwireCounts tripwireCounts();
