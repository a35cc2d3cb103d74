/*
 * Writes the block's Jacobian values in two parts: its own entries from the shared walk, then the
 * library's from PLIB_FLASH_JAC. PLIB_THERMO_DERIVS has to come first, because its properties and
 * derivatives reach the library call through a, b and the work blocks. The three counters move
 * past the block's own share before that call.
 */
#include "general_flash/context.h"
#include "general_flash/operations.h"
#include "host/services.h"
#include "protocol/array1.h"

namespace qev::gfl {

void jac(const int64_t* n, const int64_t* option_record, const int64_t* comps, const int64_t* feed,
         const int64_t* hf, const int64_t* pressure, const int64_t* diag, const Indices& idx,
         double* values, int64_t* eq, int64_t* lv, int64_t* nz, double* jacobian) noexcept {
  const int64_t nc = *n;
  const Reporter who{{"QEV_", "GFLJ"}, "qev_gfljac", *diag};
  PropertyRequest request(nc);
  PropertyContext context(option_record);
  look_up_units(request, who);
  const Layout L = block_layout(nc, idx, *lv);
  *lv = L.end;
  host::RealBlock w1(3 * nc);
  const int64_t block = nc + 2;
  // Holds 3n + 4 blocks of n + 2 doubles, and blk(k) is the start of block k. For n = 2 that is
  // ten blocks of 4, with blk(4) at offset 16 and blk(n + 4) at offset 24.
  host::RealBlock w2((3 * nc + 4) * block);
  double* const w1a = w1.data();
  double* const w1b = w1a + nc;
  double* const w1c = w1a + 2 * nc;
  double* const w2d = w2.data();
  auto blk = [&](int64_t k) { return w2d + k * block; };
  double a[20] = {}, b[20] = {};
  Array1 x(values);

  static const int64_t mode0 = 0;
  int64_t ierr = 0;
  PLIB_THERMO_DERIVS(request.v, &mode0, &nc, comps, x.at(L.x), x.at(L.y), x.at(L.t()),
                     x.at(*pressure), a, b, w1b, w1a, w1c, w2d, &ierr);
  if (ierr != 0) report_property_failure(who);

  // The own values, in sparsity order.
  Array1 v(jacobian);
  int64_t k = *nz;
  // Values carry no row or column, so their order has to match the pattern from spr; both use the
  // same walk. The increment comes first: an incoming *nz of 10 fills position 11.
  for_each_own_entry(L, *feed, *hf, values, [&](const OwnEntry& e) { v(++k) = e.value; });
  // Rows H and V take four entries each after the own ones. With n = 2 and *nz = 0, p_h is 34, p_v
  // is 38 and *nz becomes 42.
  const int64_t p_h = k;
  const int64_t p_v = p_h + 4;
  *nz = p_h + 8;
  *eq += own_rows(nc) + 2;  // row V

  static const int64_t one = 1, minus1 = -1, zero_const = 0;
  static const double real_one = 1.0;
  static const double zero_array[8] = {};
  const LibraryOptions o;
  const int64_t flag_h = 1, flag_v = 1;
  int64_t zero_cell = 0, zero_cell2 = 0;
  double water[3] = {0.0, 0.0, 0.0};
  // The initialisation value the host keeps at the position in word 3 of
  // HOST_INIT_VALUES (a zero cell when that word names no position).
  const int64_t init_pos = HOST_INIT_VALUES[2];
  static const double no_init = 0.0;
  const double* init = init_pos >= 1 && init_pos <= HOST_PARAM_STORE_SIZE
                           ? &HOST_PARAM_STORE[init_pos - 1]
                           : &no_init;
  double* const w = x.at(1);  // water-phase cells: position 1 each
  int64_t lib_err = 0;
  // eq and nz arrive already past rows H and V. In w2 the vapour block precedes the liquid one, so
  // b[1] pairs with blk(0) and a[1] with blk(1).
  PLIB_FLASH_JAC(&nc, &one, &nc, &o.water, &flag_h, &p_h, &flag_v, &p_v, eq, &minus1, &minus1,
                 &zero_const, jacobian, &zero_cell, nz, x.at(L.f), x.at(L.t()), x.at(*pressure),
                 x.at(L.hp), x.at(L.vp), x.at(L.z), x.at(L.vf()), x.at(L.vtot()), x.at(L.vt),
                 x.at(L.vpr), x.at(L.vh), x.at(L.vv), x.at(L.y), x.at(L.vs), x.at(L.vg),
                 x.at(L.ltot()), x.at(L.lt), x.at(L.lpr), x.at(L.lh), x.at(L.lv), x.at(L.x),
                 x.at(L.ls), x.at(L.lg), w, w, w, w, w, w, w, w, w, &a[1], blk(1), &b[1], blk(0),
                 &a[2], blk(3), &b[2], blk(2), w1b, blk(nc + 4), w1a, blk(4), &water[0], init,
                 &water[1], init, &water[2], init, &zero_cell2, &one, &real_one, zero_array,
                 &HOST_GLOBALS[4], &lib_err);
  context.close();
}

}  // namespace qev::gfl
