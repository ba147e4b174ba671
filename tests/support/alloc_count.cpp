/*
 * Counts heap allocations by standing in for the C allocation functions and the global operator
 * new, each adding one to a shared counter before passing the request to the real allocator.
 */
#include "support/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Atomic because several threads may allocate at once.
std::atomic<long> g_allocations{0};
}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* p, size_t size);
void* __wrap_malloc(size_t size) {
    ++g_allocations;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    ++g_allocations;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* p, size_t size) {
    ++g_allocations;
    return __real_realloc(p, size);
}
}

void* operator new(size_t size) {
    ++g_allocations;
    // Calling __real_malloc directly keeps one new from counting twice. A size of 0 asks for one
    // byte, since malloc(0) may return null and would look like a failure.
    if (void* p = __real_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace ziztest {

long allocation_count() { return g_allocations; }

}  // namespace ziztest
