// A progress line on standard error while long work runs (points or cases
// done, failures, elapsed and remaining time), drawn only when standard
// error is a terminal; nothing at all otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace qevcli {

class Progress {
 public:
  // `what` names the units counted ("points", "cases"); `always`: drawn
  // whatever standard error is (rank 0 under mpirun, whose standard error
  // is a pipe that mpirun copies to its own).
  Progress(std::string what, size_t total, bool always = false);
  ~Progress();  // clears the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(size_t done, size_t failed);
  void set_total(size_t total) { total_ = total; }
  bool shown() const { return enabled_; }

  // The line itself, as drawn (without the carriage return).
  static std::string line(const std::string& what, size_t done, size_t total, size_t failed, double elapsed);

 private:
  std::string what_;
  size_t total_;
  bool enabled_;
  size_t width_ = 0;
  std::chrono::steady_clock::time_point start_, last_draw_;
};

}  // namespace qevcli
