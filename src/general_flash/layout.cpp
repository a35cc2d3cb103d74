/*
 * Assigns a position to each variable of the block and derives its counts and sparsity pattern.
 * Positions come from layout, which pnt exports and spr walks, whereas dim only adds up totals.
 * Those totals and the counter that layout ends on must agree, or the next block would overlap
 * this one or leave a gap.
 */
#include "general_flash/layout.h"

#include "qev/host_services.h"

namespace qev::gfl {

Layout layout(int64_t n, int64_t volume_flag, int64_t extra_option, const Indices& idx,
              int64_t c0) noexcept {
  Layout L;
  L.n = n;
  int64_t own = 0;
  for (int k = 0; k < kFlashIndexCount; ++k) {
    L.arg[k] = position(idx.v[k]);
    // A zero index also counts as local and adds its size to own, although its stored position is
    // 0.
    L.local[k] = idx.v[k] <= 0;
    if (L.local[k]) own += argument_size(k, n);
  }
  // With n = 2, c0 = 100, no local index and the volume flag on, b = 101, z = 105, P = 106, y =
  // 111, x = 120 and end = 124, which is 5n + 14 = 24 positions.
  L.b = c0 + own + (volume_flag > 0 ? 1 : 0);
  L.f = L.b + 1;
  L.hp = L.b + 2;
  L.vp = L.b + 3;
  L.z = L.b + 4;
  L.p = L.b + n + 3 + (extra_option == 1 ? 1 : 0);
  const int64_t P = L.p;
  L.vt = P + 1;
  L.vpr = P + 2;
  L.vh = P + 3;
  L.vv = P + 4;
  L.y = P + 5;
  L.vs = P + n + 5;
  L.vg = P + n + 6;
  L.lt = P + 2 * n + 6;
  L.lpr = P + 2 * n + 7;
  L.lh = P + 2 * n + 8;
  L.lv = P + 2 * n + 9;
  L.x = P + 2 * n + 10;
  L.ls = P + 3 * n + 10;
  L.lg = P + 3 * n + 11;
  L.end = P + 4 * n + 10;
  return L;
}

void pnt(const int64_t* n, const int64_t* volume_flag, const int64_t* extra, const Indices& idx,
         int64_t* const out[38], int64_t* counter) noexcept {
  const Layout L = layout(*n, *volume_flag, *extra, idx, *counter);
  // The order is fixed by the outputs it feeds; the last nine are water-phase positions, held at
  // 1.
  const int64_t v[38] = {
      L.arg[0], L.arg[1], L.arg[2], L.arg[3], L.arg[4], L.arg[5], L.arg[6], L.arg[7], L.arg[8], L.b,
      L.f,      L.hp,     L.vp,     L.z,      L.p,      L.vt,     L.vpr,    L.vh,     L.vv,     L.y,
      L.vs,     L.vg,     L.lt,     L.lpr,    L.lh,     L.lv,     L.x,      L.ls,     L.lg,     1,
      1,        1,        1,        1,        1,        1,        1,        1};
  for (int k = 0; k < 38; ++k) *out[k] = v[k];
  *counter = L.end;
}

LibrarySizes library_sizes(int64_t n, const int64_t* comps, int64_t flag_h,
                           int64_t flag_v) noexcept {
  const LibraryOptions o;
  LibrarySizes s;
  // The flags are copied because the library takes their addresses; dim tests the copies after the
  // call.
  s.flag_h = flag_h;
  s.flag_v = flag_v;
  PLIB_FLASH_SIZES(&o.model, o.phases, &o.option1, &o.water, &o.extra, &o.option2, &n, comps,
                   &s.flag_h, &s.flag_v, &s.nvar, &s.neq, &s.nnz);
  return s;
}

void dim(const int64_t* n, const int64_t* comps, int64_t* const idx[9], int64_t* eq, int64_t* lv,
         int64_t* nz) noexcept {
  const int64_t nc = *n;
  *eq += own_rows(nc);
  const int64_t c = assign_locals(idx, nc, *lv);
  *nz += own_nonzeros(nc);
  // The layout ends 5n + 14 past the index locals, so the total below matches it only when nvar is
  // 4n + 13.
  const LibrarySizes s = library_sizes(nc, comps, 1, 1);
  *eq += s.neq + (s.flag_h > 0 ? 1 : 0) + (s.flag_v > 0 ? 1 : 0);
  *nz += s.nnz;
  *lv = c + nc + s.nvar + (s.flag_v > 0 ? 1 : 0);
}

void spr(const int64_t* n, const int64_t* comps, const int64_t* feed, const int64_t* hf,
         const int64_t* pressure, const Indices& idx, int64_t* eq, int64_t* lv, int64_t* nz,
         int64_t* rows, int64_t* cols) noexcept {
  const int64_t nc = *n;
  const Layout L = block_layout(nc, idx, *lv);
  const int64_t r0 = *eq;
  static const int64_t one = 1, zero = 0;
  // Only the pattern is needed, so no values are passed. Entry rows start at 1, which makes the
  // first row r0 + 1.
  for_each_own_entry(L, *feed, *hf, nullptr, [&](const OwnEntry& e) {
    const int64_t row = r0 + e.row;
    PLIB_NEXT_NONZERO(&e.marker1, &e.marker2, &one, &zero, &row, nz, rows, cols, &e.column);
  });
  // With n = 2 and *eq = 0 the own rows are 1 to 11, H is 12 and V is 13.
  const int64_t row_h = r0 + own_rows(nc) + 1;
  const int64_t row_v = row_h + 1;
  *eq = row_v;
  const LibraryOptions o;
  const int64_t t = L.t(), vf = L.vf(), vtot = L.vtot(), ltot = L.ltot();
  // Takes cols before rows, the reverse of PLIB_NEXT_NONZERO.
  PLIB_FLASH_PATTERN(&nc, comps, o.phases, &o.option1, &o.water, &o.extra, &o.option2, &o.model,
                     &row_h, &row_v, eq, nz, cols, rows, &L.f, &t, pressure, &L.hp, &L.vp, &L.z,
                     &vf, &L.p, &vtot, &L.vt, &L.vpr, &L.vh, &L.vv, &L.y, &L.vs, &L.vg, &ltot,
                     &L.lt, &L.lpr, &L.lh, &L.lv, &L.x, &L.ls, &L.lg, &one, &one, &one, &one, &one,
                     &one, &one, &one, &one);
  *lv = L.end;
}

}  // namespace qev::gfl
