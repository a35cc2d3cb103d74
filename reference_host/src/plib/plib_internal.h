// Internals of the reference property-model library shared by its files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace refhost::plib_detail {

// The text of a character argument without its trailing blanks.
inline std::string_view trimmed(const char* text, int64_t len) {
  if (!text || len <= 0) return {};
  int64_t m = len;
  while (m > 0 && (text[m - 1] == ' ' || text[m - 1] == '\0')) --m;
  return {text, static_cast<size_t>(m)};
}

// Scratch of the numeric routines, sized for the largest n seen. It grows
// only when a larger n arrives (first the sizing call, at dimensioning), so
// the residual and Jacobian paths allocate nothing once a flash is set up.
class Workspace {
 public:
  void reserve(int64_t n);
  int64_t capacity() const { return n_; }
  // Scratch of 2n + 4 blocks of n + 2 reals (the derivative layout), n reals
  // of normalised composition, and general scratch of 8(n + 2) reals.
  double* blocks() { return blocks_.data(); }
  double* composition() { return comp_.data(); }
  double* scratch() { return scratch_.data(); }

 private:
  int64_t n_ = 0;
  std::vector<double> blocks_, comp_, scratch_;
};
Workspace& workspace();

}  // namespace refhost::plib_detail
