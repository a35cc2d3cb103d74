/*
 * Evaluates the flash equations in two stages: the block writes its own flow, composition and
 * energy rows, then PLIB_FLASH receives the residual array and the row numbers that follow.
 * PLIB_THERMO has to run first because arrays it is given are handed on to PLIB_FLASH. Values are
 * read through 1-based positions, and the phase compositions are copied out at the end.
 */
#include "general_flash/context.h"
#include "general_flash/operations.h"
#include "host/services.h"
#include "protocol/array1.h"

namespace qev::gfl {

void res(const int64_t* n, const int64_t* option_record, const int64_t* comps, const int64_t* feed,
         const int64_t* hf, const int64_t* pressure, const int64_t* diag, const Indices& idx,
         double* values, int64_t* lv, int64_t* eq, double* y_out, double* x_out,
         double* residuals) noexcept {
  const int64_t nc = *n;
  const Reporter who{{"QEV_", "GFLR"}, "qev_gflres", *diag};
  PropertyRequest request(nc);
  PropertyContext context(option_record);
  look_up_units(request, who);
  // Needs the incoming *lv, so it must be built before the counter is overwritten with the block's
  // end.
  const Layout L = block_layout(nc, idx, *lv);
  *lv = L.end;
  host::RealBlock w1(3 * nc);
  host::RealBlock w2((2 * nc + 4) * (nc + 2));
  double* const w1a = w1.data();
  double* const w1b = w1a + nc;
  double* const w1c = w1a + 2 * nc;
  double a[20] = {}, b[20] = {};
  Array1 x(values);

  static const int64_t mode0 = 0;
  int64_t ierr = 0;
  PLIB_THERMO(request.v, &mode0, &nc, comps, x.at(L.x), x.at(L.y), x.at(L.t()), x.at(*pressure), a,
              b, w1b, w1a, w1c, w2.data(), &ierr);
  // A failure does not end the routine: the rows below are still computed and PLIB_FLASH is still
  // called.
  if (ierr != 0) report_property_failure(who);

  // Own residuals, rows r + 1 .. r + 3n + 5.
  Array1 r(residuals);
  int64_t row = *eq;
  const double F = x(L.f);
  r(++row) = x(L.b) - x(L.vp) * F;
  double sum = 0.0;
  for (int64_t i = 0; i < nc; ++i) sum += x(*feed + i);
  r(++row) = F - sum;
  // Written as flow minus fraction times total, so a total of zero causes no division.
  for (int64_t i = 0; i < nc; ++i) r(++row) = x(*feed + i) - x(L.z + i) * F;
  const double V = x(L.vtot()), Lq = x(L.ltot());
  for (int64_t i = 0; i < nc; ++i) r(++row) = x(L.fv() + i) - x(L.y + i) * V;
  for (int64_t i = 0; i < nc; ++i) r(++row) = x(L.fl() + i) - x(L.x + i) * Lq;
  // Zero when q = F * (hp - hf): with hf 100, hp 130 and F 2, q must be 60.
  r(++row) = (x(*hf) - x(L.hp)) * F + x(L.q());
  r(++row) = x(L.ev()) - V * x(L.vh);
  r(++row) = x(L.el()) - Lq * x(L.lh);
  // With n = 2 and *eq = 10 on entry, the own rows are 11 to 21, row_h is 22, row_v is 23, and *eq
  // reaches PLIB_FLASH as 24.
  const int64_t row_h = row + 1, row_v = row + 2;
  *eq = row + 3;

  static const int64_t one = 1, minus1 = -1;
  const LibraryOptions o;
  double water[3] = {0.0, 0.0, 0.0};
  int64_t zero = 0;
  int64_t lib_err = 0;
  double* const w = x.at(1);  // water-phase cells: position 1 each
  PLIB_FLASH(&nc, &one, &nc, &o.water, &row_h, &row_v, eq, &minus1, &minus1, residuals, x.at(L.f),
             x.at(L.t()), x.at(*pressure), x.at(L.hp), x.at(L.vp), x.at(L.z), x.at(L.vf()),
             x.at(L.vtot()), x.at(L.vt), x.at(L.vpr), x.at(L.vh), x.at(L.vv), x.at(L.y), x.at(L.vs),
             x.at(L.vg), x.at(L.ltot()), x.at(L.lt), x.at(L.lpr), x.at(L.lh), x.at(L.lv), x.at(L.x),
             x.at(L.ls), x.at(L.lg), w, w, w, w, w, w, w, w, w, &a[1], &b[1], &a[2], &b[2], w1b,
             w1a, &water[0], &water[1], &water[2], &o.extra, &one, x.at(L.p), &zero,
             &HOST_GLOBALS[4], &lib_err);

  for (int64_t i = 0; i < nc; ++i) {
    y_out[i] = x(L.y + i);
    x_out[i] = x(L.x + i);
  }
  context.close();
}

}  // namespace qev::gfl
