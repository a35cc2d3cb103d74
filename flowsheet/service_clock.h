// The clock of the host's property services: time spent inside them, each
// call counted once however the services nest.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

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

// Where the units' initialisations spend their time, part by part (a
// column's feed conditions, first profile, bubble-point passes, its stages'
// blocks): wall clock and the host flash calculations each part makes
// itself (beside the property services, which the service clock counts).
struct InitialisationClock {
  struct Part {
    std::string name;
    double seconds = 0;
    int64_t flashes = 0;
  };
  std::vector<Part> parts;  // in the order first met
  int64_t flashes = 0;      // host flash calculations so far
  Part& part(const std::string& name) {
    for (Part& p : parts)
      if (p.name == name) return p;
    parts.push_back({name, 0.0, 0});
    return parts.back();
  }
};
InitialisationClock& initialisation_clock();

// Books the time of an initialisation to its parts in turn: each to()
// closes the part before it, the end of the scope the last one. Parts
// nest: while an inner set of parts is open (a unit's, inside the
// flowsheet's build) the outer one's clock stops.
class InitialisationParts {
 public:
  explicit InitialisationParts(const char* first = nullptr) : outer_(top()) {
    if (outer_) outer_->pause();
    top() = this;
    if (first) to(first);
  }
  ~InitialisationParts() {
    pause();
    top() = outer_;
    if (outer_) outer_->resume();
  }
  void to(const char* name) {
    pause();
    name_ = name;
    resume();
  }
  InitialisationParts(const InitialisationParts&) = delete;
  InitialisationParts& operator=(const InitialisationParts&) = delete;

 private:
  static InitialisationParts*& top() {
    static InitialisationParts* t = nullptr;
    return t;
  }
  void resume() {
    t0_ = std::chrono::steady_clock::now();
    flashes0_ = initialisation_clock().flashes;
  }
  void pause() {
    if (!name_) return;
    InitialisationClock& c = initialisation_clock();
    InitialisationClock::Part& p = c.part(name_);
    p.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
    p.flashes += c.flashes - flashes0_;
  }
  InitialisationParts* outer_;
  const char* name_ = nullptr;
  std::chrono::steady_clock::time_point t0_;
  int64_t flashes0_ = 0;
};

}  // namespace qevfs
