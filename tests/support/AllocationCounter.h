#pragma once

#include <cstddef>

// Counts heap calls (malloc, calloc, realloc, free and so operator new and
// delete) made on one thread between start and stop. A test host that links
// this defines the allocator's entry points itself and exports them, so the
// dlopened module's calls arrive here too.
namespace allocations
{
void startCountingThisThread();
size_t stopCounting();

// Leaves the host's own work (copying pushed events) out of the count.
struct Pause
{
    Pause();
    ~Pause();
    bool wasCounting;
};
}
