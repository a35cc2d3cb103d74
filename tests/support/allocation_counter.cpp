/*
 * Replaces the global operator new so that each request through it raises one atomic counter,
 * which heap_allocations() reads; deletes free the memory and leave the count alone.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int64_t> allocations{0};
}

namespace qevtest {
int64_t heap_allocations() { return allocations.load(); }
}  // namespace qevtest

void* operator new(std::size_t n) {
  ++allocations;
  // malloc(0) may return null, which would be taken for exhausted memory here.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
