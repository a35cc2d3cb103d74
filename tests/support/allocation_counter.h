// Counts every heap allocation of the process (the global operator new is
// replaced in allocation_counter.cpp). Wrap library calls in a scope and read
// the count: the library's routines must allocate nothing.
#pragma once

#include <cstdint>

namespace qevtest {

int64_t heap_allocations();

class AllocationScope {
 public:
  AllocationScope() : start_(heap_allocations()) {}
  int64_t count() const { return heap_allocations() - start_; }

 private:
  int64_t start_;
};

}  // namespace qevtest
