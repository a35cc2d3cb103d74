/*
 * Computes the starting values of a general flash block in one pass over the value vector. The
 * feed is normalised, the host flash finds the split, the library fills in the phase variables,
 * and the component and enthalpy flows are derived last. Each stage reads positions that an
 * earlier one wrote, so their order matters. One request and one property context serve the
 * library calls throughout.
 */
#include <cmath>

#include "general_flash/context.h"
#include "general_flash/operations.h"
#include "host/services.h"
#include "protocol/array1.h"

namespace qev::gfl {

// The code decides which side of the heat balance is the unknown: 1 and 4 derive the product
// enthalpy from the duty before the flash, while 2, 3 and 5 derive the duty from the flash result.
// Codes 3 and 5 also take the vapour fraction from the value vector.
void ini(const int64_t* n, const int64_t* option_record, const int64_t* comps, const int64_t* feed,
         const int64_t* hf, const int64_t* pressure, const int64_t* diag, void* setting1,
         void* setting2, const int64_t* code, const Indices& idx, int64_t* lv, double* y_out,
         double* x_out, double* values) noexcept {
  const int64_t nc = *n;
  const Reporter who{{"QEV_", "GFLI"}, "qev_gflini", *diag};
  // Cells of the routine.
  int64_t water_option = 0, free_water = 0;
  const int64_t extra_option = 0, phase_flag = 1;
  double vf = 0.0, hlf = 0.0, hvf = 0.0;
  int64_t int_zero = 0;
  double real_zero = 0.0;
  const double real_one = 1.0;

  PropertyRequest request(nc);
  PropertyContext context(option_record);
  look_up_units(request, who);
  const Layout L = block_layout(nc, idx, *lv);
  *lv = L.end;
  Array1 x(values);
  const double tiny = HOST_REAL_GLOBALS[1];

  // Feed: total and composition.
  double S = 0.0;
  for (int64_t i = 0; i < nc; ++i) S += x(*feed + i);
  for (int64_t i = 0; i < nc; ++i) {
    // Feeds 30 and 10 give S = 40 and fractions 0.75 and 0.25. A total not above tiny gives equal
    // fractions 1/nc, which avoids the division and still sums to 1.
    x(L.z + i) = std::fabs(S) > tiny ? x(*feed + i) / S : 1.0 / static_cast<double>(nc);
  }
  const int64_t c = *code;
  if (c == 1 || c == 4) {
    // A zero feed gives 0 even when the host's tiny is 0 itself.
    x(L.hp) = std::fabs(S) >= tiny && S != 0.0 ? (x(*hf) * S + x(L.q())) / S : 0.0;
  }
  // Clamping turns 1.3 into 1, and a NaN into 0 because std::fmax returns its other operand. The
  // remaining codes enter the flash with 0.
  if (c == 3 || c == 5) vf = std::fmin(std::fmax(x(L.vf()), 0.0), 1.0);

  {
    // This scope ends the lifetime of the three flash work blocks before w1 and w2 are created.
    host::RealBlock wf1(3 * nc);
    const int64_t wf2_size = (nc + 8) * (nc + 8);
    const int64_t wf3_size = 20 * nc + 45;
    host::RealBlock wf2(wf2_size);
    host::RealBlock wf3(wf3_size);
    int64_t flash_int = 0;  // host flash argument 30, cleared
    for (int64_t i = 0; i < nc; ++i) {
      x(L.x + i) = x(L.z + i);
      x(L.y + i) = x(L.z + i);
    }
    const int64_t water_index = HOST_WATER_INDEX(comps, &nc);
    // Arrays and cells the host flash takes but the block does not rely on.
    double arrays[8][8] = {};
    double cells[8] = {};
    int64_t int_cells[4] = {};
    static const int64_t zero_const = 0;
    double* const f1 = wf1.data();
    // vf, hlf and hvf are declared outside the scope because the duty and the single-phase test
    // below need them after the call.
    HOST_FLASH_EXT(&nc, comps, x.at(L.z), x.at(L.x), x.at(L.y), &int_cells[0], arrays[0], &cells[0],
                   arrays[1], &int_cells[1], arrays[2], &cells[1], arrays[3], arrays[4],
                   x.at(L.t()), x.at(*pressure), &vf, x.at(L.hp), &hlf, &hvf, &cells[2], &cells[3],
                   diag, diag, option_record, arrays[5], code, setting1, setting2, &flash_int,
                   &cells[4], &int_cells[2], &int_cells[3], f1, f1 + nc, f1 + 2 * nc, &wf2_size,
                   wf2.data(), &wf3_size, wf3.data(), arrays[6], &cells[5], &water_index,
                   &water_option, &free_water, &cells[6], &cells[7], &zero_const, &int_zero,
                   &real_zero, &zero_const, &real_zero);
  }
  // Duty is mixture enthalpy less feed enthalpy, times the feed: with vf = 0.25, hvf = 200, hlf =
  // 100, hf = 110 and S = 40 it is (125 - 110) * 40 = 600.
  if (c == 2 || c == 3 || c == 5) {
    x(L.q()) = (hvf * vf + (1.0 - vf) * hlf - x(*hf)) * S;
  }
  x(L.vf()) = vf;
  x(L.f) = S;
  double water_free_vf = 1.0;

  host::RealBlock w1(3 * nc);
  host::RealBlock w2((2 * nc + 4) * (nc + 2));
  double* const w1a = w1.data();
  double* const w1b = w1a + nc;
  double* const w1c = w1a + 2 * nc;
  double a[20] = {}, b[20] = {};
  static const int64_t mode0 = 0;

  // The comparison is exact, so a fraction merely close to 0 or 1 counts as two-phase and skips
  // the estimates.
  if (vf == 0.0 || vf == 1.0) {
    int64_t ierr = 0;
    PLIB_THERMO(request.v, &mode0, &nc, comps, x.at(L.x), x.at(L.y), x.at(L.t()), x.at(*pressure),
                a, b, x.at(L.lg), x.at(L.vg), w1c, w2.data(), &ierr);
    // Array b belongs to the vapour and a to the liquid, with molar volume at [1] and molar
    // enthalpy at [2]. They are stored before ierr is tested: a failure is reported, but the
    // initialisation goes on.
    x(L.vh) = b[2];
    x(L.lh) = a[2];
    x(L.vv) = b[1];
    x(L.lv) = a[1];
    if (ierr != 0) report_property_failure(who);
    // Estimates of the absent phase: the incipient phase in equilibrium with
    // the present one, and a vapour fraction relaxed beyond 0 .. 1.
    const bool liquid = vf == 0.0;
    const int64_t present = liquid ? L.x : L.y;
    const int64_t absent = liquid ? L.y : L.x;
    const int64_t g_present = liquid ? L.lg : L.vg;
    const int64_t g_absent = liquid ? L.vg : L.lg;
    double sum = 0.0;
    for (int64_t i = 0; i < nc; ++i) {
      // A fraction 0.5 with present and absent values 1.2 and 0.8 becomes 0.75. A component with a
      // zero divisor keeps its earlier fraction and stays out of the sum.
      if (x(g_absent + i) != 0.0) {
        x(absent + i) = x(present + i) * x(g_present + i) / x(g_absent + i);
        sum += x(absent + i);
      }
    }
    // A sum of 0.9 gives a vapour fraction of -0.1 beside liquid and 1.1 beside vapour; the absent
    // phase's scalar comes to 1 in both cases, apart from rounding.
    if (liquid) {
      x(L.vf()) = sum - 1.0;
      x(L.vs) = sum - (sum - 1.0);
    } else {
      x(L.vf()) = 2.0 - sum;
      x(L.ls) = sum - 1.0 + (2.0 - sum);
    }
  }

  const int64_t std_code = PLIB_INT("std", 3);
  double routine_cells[3] = {};
  double cell53 = 0.0;
  int64_t init_err = 0;
  double* const w = x.at(1);  // water-phase cells: position 1 each
  PLIB_PHASE_INIT(request.v, &mode0, &nc, comps, &water_option, &extra_option, &phase_flag,
                  &routine_cells[0], &routine_cells[1], &routine_cells[2], x.at(L.f), x.at(L.t()),
                  x.at(*pressure), x.at(L.hp), x.at(L.vp), x.at(L.z), x.at(L.vf()), x.at(L.p),
                  x.at(L.vtot()), x.at(L.vt), x.at(L.vpr), x.at(L.vh), x.at(L.vv), x.at(L.y),
                  x.at(L.vs), x.at(L.vg), x.at(L.ltot()), x.at(L.lt), x.at(L.lpr), x.at(L.lh),
                  x.at(L.lv), x.at(L.x), x.at(L.ls), x.at(L.lg), w, w, w, w, w, w, w, w, w,
                  &water_free_vf, &free_water, &real_one, a, b, w1b, w1a, w1c, w2.data(), &cell53,
                  &std_code, &HOST_GLOBALS[4], &init_err);

  // The two total flows can be read only after PLIB_PHASE_INIT, since no earlier step of this
  // routine sets them.
  const double V = x(L.vtot()), Lq = x(L.ltot());
  for (int64_t i = 0; i < nc; ++i) {
    x(L.fv() + i) = V * x(L.y + i);
    x(L.fl() + i) = Lq * x(L.x + i);
    y_out[i] = x(L.y + i);
    x_out[i] = x(L.x + i);
  }
  x(L.ev()) = x(L.vh) * V;
  x(L.el()) = x(L.lh) * Lq;
  // Overwrites the feed enthalpy so that the balance closes on the final flows: EV = 2000, EL =
  // 3000, Q = 600 and S = 40 give 110. A zero feed leaves it unchanged.
  if (std::fabs(S) > 0.0) x(*hf) = (x(L.ev()) - x(L.q()) + x(L.el())) / S;
  x(L.b) = x(L.f) * x(L.vp);  // the volume-rate flag is on
  context.close();
}

}  // namespace qev::gfl
