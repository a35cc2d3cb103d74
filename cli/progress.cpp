/*
 * Draws a counter line on standard error that overwrites itself in place. update limits the
 * redraws and remembers the widest line drawn, line builds the text from its arguments alone, and
 * the destructor blanks that width so later output starts at the left edge.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qevcli {
namespace {

std::string duration_text(double s) {
  char b[32];
  // 3725 s reads "1 h 02 min": 3725 / 60 is 62 whole minutes, and 62 % 60 is 2.
  if (s < 60) std::snprintf(b, sizeof b, "%.1f s", s);
  else if (s < 3600) std::snprintf(b, sizeof b, "%d min %02d s", static_cast<int>(s) / 60, static_cast<int>(s) % 60);
  else std::snprintf(b, sizeof b, "%d h %02d min", static_cast<int>(s) / 3600, (static_cast<int>(s) / 60) % 60);
  return b;
}

}  // namespace

Progress::Progress(std::string what, size_t total, bool always)
    : what_(std::move(what)), total_(total), enabled_(always || ::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

Progress::~Progress() {
  if (enabled_ && width_ > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
}

std::string Progress::line(const std::string& what, size_t done, size_t total, size_t failed, double elapsed) {
  std::string s = what + " " + std::to_string(done) + "/" + std::to_string(total) + ", " + std::to_string(failed) +
                  " failed, " + duration_text(elapsed) + " elapsed";
  // Extends the average pace so far: 25 of 100 after 10 s gives 10 / 25 * 75 = 30.0 s. Zero done
  // has no pace to divide by.
  if (done > 0 && done < total)
    s += ", about " + duration_text(elapsed / static_cast<double>(done) * static_cast<double>(total - done)) +
         " remaining";
  return s;
}

void Progress::update(size_t done, size_t failed) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // At most ten redraws a second, and always the last one.
  if (done < total_ && now - last_draw_ < std::chrono::milliseconds(100) && width_ > 0) return;
  last_draw_ = now;
  const std::string s = line(what_, done, total_, failed, std::chrono::duration<double>(now - start_).count());
  // Blanks up to the widest line so far cover the tail of a longer one.
  std::fprintf(stderr, "\r%s%*s", s.c_str(), static_cast<int>(width_ > s.size() ? width_ - s.size() : 0), "");
  std::fflush(stderr);
  width_ = std::max(width_, s.size());
}

}  // namespace qevcli
