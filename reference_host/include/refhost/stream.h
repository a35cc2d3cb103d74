// Streams of the reference host. A stream vector lives in HOST_PARAM_STORE
// from position s:
//   word s            number of components nc (int64_t)
//   words s+1..s+nc   host component numbers (int64_t)
//   reals s+nc+1..    component flows (nc), then T, P, molar enthalpy, total
//                     flow
// HOST_STREAM_SCRATCH hands out the one scratch stream; HOST_STREAM_FILL fills
// it from a feed.
//
// Flash results (HOST_FLASH): reals 19..22 of HOST_STREAM_WORK hold T, P,
// vapour fraction and duty, integer 3 the number m of result entries; entry l
// has its component number at HOST_PARAM_STORE(a2 + o26 + l - 1) and its
// K-value at HOST_PARAM_STORE(a1 + o25 + o7 + l - 2) (a1, a2 integers 1, 2 of
// HOST_STREAM_WORK; o7, o25, o26 integers of HOST_STREAM_OFFSETS).
#pragma once

#include <cstdint>

namespace refhost {

constexpr int64_t kMaxComponents = 64;

struct StreamView {
  int64_t nc;
  const int64_t* comps;  // nc host component numbers
  double* flows;         // nc
  double* t;
  double* p;
  double* h;
  double* total;
};

// View of the stream vector whose first word is at `stream`.
StreamView stream_view(double* stream);

// Writes a flash result where HOST_FLASH publishes it.
void publish_flash_result(double t, double p, double beta, double duty,
                          int64_t m, const int64_t* comps, const double* k);

}  // namespace refhost
