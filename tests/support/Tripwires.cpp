/*
 * Each replaced function first adds to a counter if the calling thread's flag is up, then hands
 * the work to glibc. The guard object raises and lowers that flag, and the totals are read
 * separately. The counters are shared by all threads and never reset, so a check compares a
 * reading taken before the watched code with one taken after it.
 */
#include "tests/support/Tripwires.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

// glibc's own entry points. Forwarding to malloc or free by their usual names would come back to
// the replacements below and recurse without end.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Plain thread-local flag: reading it never allocates, even inside malloc.
thread_local bool watching = false;

std::atomic<long> allocations { 0 }, releases { 0 }, mutexLocks { 0 };

void countAllocation()
{
    if (watching)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void countRelease (void* p)
{
    // Freeing null releases nothing, so it is not counted.
    if (watching && p != nullptr)
        releases.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (size_t size)
{
    countAllocation();
    // operator new must give a non-null pointer even for size 0, which malloc need not do, so one
    // byte is asked for. Calling glibc directly also keeps one new from counting twice.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (auto* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p)
{
    countRelease (p);
    __libc_free (p);
}

using MutexFunction = int (*) (pthread_mutex_t*);

// Found on first use, which comes long before any watched moment.
MutexFunction realMutexFunction (const char* name, std::atomic<MutexFunction>& cache)
{
    auto f = cache.load();
    if (f == nullptr)
    {
        // RTLD_NEXT skips the definition in this program and finds the one behind it. Threads
        // racing here look up the same address, so storing it twice does no harm.
        f = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cache.store (f);
    }
    return f;
}

std::atomic<MutexFunction> realLock { nullptr }, realTryLock { nullptr };
} // namespace

WatchThisThread::WatchThisThread() { watching = true; }
// The flag keeps no depth: the end of a nested guard stops the watching for the outer one too.
WatchThisThread::~WatchThisThread() { watching = false; }

TripwireCounts tripwireCounts()
{
    return { allocations.load(), releases.load(), mutexLocks.load() };
}

extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    // Counts as one allocation and no release, even when the block shrinks or stays in place.
    countAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    // With 8-byte pointers, 24 passes the first test but fails the second, as 24 & 23 is 16. A
    // rejected call is not counted.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    countAllocation();
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;

    *result = p;
    return 0;
}

void free (void* p)
{
    countRelease (p);
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (watching)
        mutexLocks.fetch_add (1, std::memory_order_relaxed);
    return realMutexFunction ("pthread_mutex_lock", realLock) (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    // Counts the attempt, so a try that finds the mutex taken adds one as well.
    if (watching)
        mutexLocks.fetch_add (1, std::memory_order_relaxed);
    return realMutexFunction ("pthread_mutex_trylock", realTryLock) (mutex);
}
}

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    // Reports failure by returning null instead of throwing, as the nothrow form must.
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

// Every form of delete ends in the same release: glibc's free needs neither size nor alignment,
// and also takes blocks from memalign.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }
