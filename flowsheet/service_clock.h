// The clock of the host's property services: time spent inside them, each
// call counted once however the services nest.
#pragma once

#include <chrono>
#include <cstdint>

namespace qevfs {

// Time spent inside the host's property services: the property backend's
// calls and the property-model library's routines (plib_timing.cpp).
struct ServiceClock {
  double seconds = 0;
  int64_t calls = 0;
  int depth = 0;  // nested service calls count once
};
ServiceClock& service_clock();

// Times one host service call (the outermost of nested ones).
class ServiceScope {
 public:
  ServiceScope() : t0_(std::chrono::steady_clock::now()) { ++service_clock().depth; }
  ~ServiceScope() {
    ServiceClock& c = service_clock();
    if (--c.depth == 0) {
      c.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
      ++c.calls;
    }
  }
  ServiceScope(const ServiceScope&) = delete;
  ServiceScope& operator=(const ServiceScope&) = delete;

 private:
  std::chrono::steady_clock::time_point t0_;
};

}  // namespace qevfs
