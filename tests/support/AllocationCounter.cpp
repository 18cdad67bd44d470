/*
 * Replaces the allocator's entry points so that calls pass through note(), which counts them while
 * counting is on and the caller is the chosen thread, and then go on to glibc's own allocator.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <pthread.h>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
}

namespace
{
// No thread_local: its first use on a thread may itself allocate.
std::atomic<bool> counting { false };
std::atomic<pthread_t> countedThread {};
std::atomic<size_t> calls { 0 };

void note()
{
    if (counting.load (std::memory_order_relaxed) && pthread_equal (countedThread.load(), pthread_self()))
        calls.fetch_add (1, std::memory_order_relaxed);
}
}

extern "C"
{
void* malloc (size_t size)                 { note(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size)   { note(); return __libc_calloc (count, size); }
void* realloc (void* block, size_t size)   { note(); return __libc_realloc (block, size); }
// Freeing null does no heap work, so it is not counted.
void free (void* block)                    { if (block != nullptr) note(); __libc_free (block); }
}

namespace allocations
{
void startCountingThisThread()
{
    calls = 0;
    countedThread = pthread_self();
    counting = true;
}

size_t stopCounting()
{
    counting = false;
    return calls.load();
}

// Pauses can nest: the inner one stores false and puts false back, so counting resumes only when
// the outer one ends.
Pause::Pause() : wasCounting (counting.exchange (false)) {}
Pause::~Pause() { counting = wasCounting; }
}
