// Internals of the reference property-model library shared by its files.
#pragma once

#include <cstdint>
#include <string_view>

#include "refhost/backend.h"
#include "refhost/stream.h"

namespace refhost::plib_detail {

// The text of a character argument without its trailing blanks.
inline std::string_view trimmed(const char* text, int64_t len) {
  if (!text || len <= 0) return {};
  int64_t m = len;
  while (m > 0 && (text[m - 1] == ' ' || text[m - 1] == '\0')) --m;
  return {text, static_cast<size_t>(m)};
}

// The largest flash the numeric routines evaluate (the thermodynamics' own
// limit). Larger flashes get zeros and the error flag.
constexpr int64_t kMaxN = kMaxComponents;

// One phase's properties at (t, p, c) with their derivatives by t, p and
// each raw entry of c, in the derivative-block layout: block 0 the molar
// volume, block 1 the molar enthalpy, blocks 2 .. n + 1 the fugacity
// coefficients, each of n + 2 reals [d/dt, d/dp, d/dc_1 .. d/dc_n].
struct PhaseResult {
  int64_t n = 0;
  double h = 0, v = 0;
  double phi[kMaxN];
  double blocks[(kMaxN + 2) * (kMaxN + 2)];
  const double* dv() const { return blocks; }
  const double* dh() const { return blocks + (n + 2); }
  const double* dphi(int64_t i) const { return blocks + (i + 2) * (n + 2); }
};

// Evaluates a phase with the model the selector names, at the composition
// normalised to sum 1 (used as given when its sum is not above 1e-30); the
// derivatives are by the raw entries, the normalisation included. False when
// the thermodynamics could not evaluate the state (values are still finite
// best efforts) or n exceeds kMaxN (then nothing is evaluated).
bool evaluate(Phase ph, double t, double p, const double* c, int64_t n, const int64_t* comps,
              int64_t selector, PhaseResult* out);

}  // namespace refhost::plib_detail
