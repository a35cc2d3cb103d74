// Layout, dimensions and sparsity of the two-phase flash block.
#include "two_phase_flash/layout.h"

#include "protocol/array1.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {

Layout layout(int64_t nc, const Indices& idx, int64_t lv) noexcept {
  Layout L{};
  L.nc = nc;
  L.entry = lv;
  L.base = lv + own_local_count(idx.p, nc);
  L.t = position(*idx.p[kTemperature]);
  L.vf = position(*idx.p[kVapourFraction]);
  L.q = position(*idx.p[kDuty]);
  L.v1 = position(*idx.p[kVapourFlows]);
  L.l1 = position(*idx.p[kLiquidFlows]);
  L.v = position(*idx.p[kVapourTotal]);
  L.l = position(*idx.p[kLiquidTotal]);
  L.hv = position(*idx.p[kVapourEnthalpy]);
  L.hl = position(*idx.p[kLiquidEnthalpy]);
  // The internal locals run without gaps from base + 1 to end(). With nc = 3 and base = 10, phi is
  // 11, the K-values 12 to 14, the denominators 15 to 17, u 18 and w 19.
  L.phi = L.base + 1;
  L.k1 = L.base + 2;
  L.r1 = L.base + nc + 2;
  L.u = L.base + 2 * nc + 2;
  L.w = L.base + 2 * nc + 3;
  return L;
}

// Advances the three counters without writing any pattern. The 2n + 3 added here covers phi, n
// K-values, n denominators and two slacks, and has to agree with Layout::end().
void dim(const int64_t* nc, int64_t* const idx[kFlashIndexCount], int64_t* eq, int64_t* lv,
         int64_t* nz) noexcept {
  const int64_t n = *nc;
  *eq += equations(n);
  *lv = assign_locals(idx, n, *lv) + 2 * n + 3;
  *nz += nonzeros(n);
}

void spr(const int64_t* nc, const int64_t* f1, const int64_t* hf, const int64_t* p,
         const Indices& idx, int64_t* eq, int64_t* lv, int64_t* nz, int64_t* rows,
         int64_t* cols) noexcept {
  // Needs the counter as it stood on entry, so *lv is advanced only after the walk.
  const Layout L = layout(*nc, idx, *lv);
  const Feed feed{position(*f1), position(*hf), position(*p)};
  const int64_t e0 = *eq;
  Array1 row(rows), col(cols);
  int64_t k = *nz;
  for_each_nonzero(L, feed, [&](int64_t r, int64_t c) {
    ++k;
    // The walk numbers rows from 1 within the block, hence the offset e0; columns are already
    // positions in the whole value vector.
    row(k) = e0 + r;
    col(k) = c;
  });
  *eq = e0 + equations(L.nc);
  *lv = L.end();
  *nz = *nz + nonzeros(L.nc);
}

}  // namespace qev::two_phase
