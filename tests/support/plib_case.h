// A property-model library flash laid out as the general flash lays it out,
// with helpers that call the PLIB_ routines on it the way the block does.
#pragma once

#include <cstdint>
#include <vector>

#include "qev/host_services.h"

namespace qevtest {

struct PlibLayout {
  int64_t n;
  // Host positions of the product temperature and the pressure.
  int64_t T = 2, P = 4;
  // Block positions (b = 14).
  int64_t VF = 11, V = 12, L = 13, F = 15, hP = 16, vP = 17, z = 18;
  // Library locals from the last product mole fraction on.
  int64_t base() const { return z + n - 1; }
  int64_t tV() const { return base() + 1; }
  int64_t pV() const { return base() + 2; }
  int64_t hV() const { return base() + 3; }
  int64_t vV() const { return base() + 4; }
  int64_t y() const { return base() + 5; }
  int64_t sV() const { return base() + n + 5; }
  int64_t gV() const { return base() + n + 6; }
  int64_t tL() const { return base() + 2 * n + 6; }
  int64_t pL() const { return base() + 2 * n + 7; }
  int64_t hL() const { return base() + 2 * n + 8; }
  int64_t vL() const { return base() + 2 * n + 9; }
  int64_t x() const { return base() + 2 * n + 10; }
  int64_t sL() const { return base() + 3 * n + 10; }
  int64_t gL() const { return base() + 3 * n + 11; }
  int64_t size() const { return base() + 4 * n + 11; }  // value vector length
  // Library variable k (1 .. 4n + 13) -> position.
  int64_t position(int64_t k) const {
    if (k == 1) return VF;
    if (k == 2) return V;
    if (k == 2 * n + 8) return L;
    return k < 2 * n + 8 ? base() + k - 2 : base() + k - 3;
  }
};

// PLIB_FLASH_PATTERN as the block calls it (rows H and V, then rows from
// V + 1); entries appended after *nz.
inline void plib_pattern(const PlibLayout& l, int64_t row_h, int64_t* eq,
                         int64_t* nz, int64_t* rows, int64_t* cols) {
  const int64_t phases[2] = {2, 4}, zero = 0, one = 1, model = 3, w = 1;
  const int64_t comps[1] = {1};
  const int64_t row_v = row_h + 1, extra = l.base();
  const int64_t tV = l.tV(), pV = l.pV(), hV = l.hV(), vV = l.vV(), y = l.y(),
                sV = l.sV(), gV = l.gV(), tL = l.tL(), pL = l.pL(), hL = l.hL(),
                vL = l.vL(), x = l.x(), sL = l.sL(), gL = l.gL();
  *eq = row_v;
  PLIB_FLASH_PATTERN(&l.n, comps, phases, &zero, &zero, &zero, &one, &model,
                     &row_h, &row_v, eq, nz, cols, rows, &l.F, &l.T, &l.P,
                     &l.hP, &l.vP, &l.z, &l.VF, &extra, &l.V, &tV, &pV, &hV,
                     &vV, &y, &sV, &gV, &l.L, &tL, &pL, &hL, &vL, &x, &sL, &gL,
                     &w, &w, &w, &w, &w, &w, &w, &w, &w);
}

}  // namespace qevtest
