// The two-phase flash dispatcher: one operation per mode.
#include "protocol/protocol.h"
#include "scaling/two_phase_scaling.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {

void set(const SetArgs& a) noexcept {
  // The Jacobian's perturbation: 0.001 times the perturbation base, written
  // in mode 5 only.
  static double perturbation_cell;
  // A mode outside 0 to 5 returns here with every counter and array untouched.
  if (!mode_is_within(*a.mode, 5)) return;
  const Indices idx = view(a.idx);
  switch (*a.mode) {
    case 0:
      dim(a.nc, a.idx, a.eq, a.lv, a.nz);
      break;
    case 1:
      xnam(a.nc, a.nw, a.label, a.ids, idx, a.lv, a.var_names);
      rnam(a.nc, a.nw, a.label, a.ids, a.eq, a.eq_names);
      break;
    case 2:
      spr(a.nc, a.f1, a.hf, a.p, idx, a.eq, a.lv, a.nz, a.rows, a.cols);
      break;
    case 3: {
      // xscl, ini and xbnd each start at the local counter and move it past the block. Putting the
      // entry value back before ini and xbnd makes all three address the same locals; the advance
      // made by xbnd is the one the caller sees.
      const int64_t entry = *a.lv;
      xscl(a.nc, idx, a.lv, a.scales);
      rscl(a.nc, a.eq, a.eq_scales);
      *a.lv = entry;
      ini(a.nc, a.method, a.stream, a.comps, a.f1, a.hf, a.p, a.diag, a.perturbation, a.flash_int,
          a.code, idx, a.lv, a.ywork, a.xwork, a.x);
      *a.lv = entry;
      // Comes after ini because the bounds are built from the values ini has just put in a.x.
      xbnd(a.nc, a.f1, a.hf, idx, a.x, a.lv, a.upper, a.lower, a.step);
      break;
    }
    case 4:
      res(a.nc, a.method, a.comps, a.f1, a.hf, a.p, a.diag, idx, a.x, a.lv, a.eq, a.ywork, a.xwork,
          a.residuals);
      break;
    case 5:
      // jac takes the address of this cell, not the caller's base: a base of 0.01 gives it
      // 0.00001.
      perturbation_cell = 0.001 * *a.perturbation;
      jac(a.nc, a.method, a.comps, a.f1, a.hf, a.p, a.diag, &perturbation_cell, idx, a.x, a.scales,
          a.eq, a.lv, a.nz, a.ywork, a.xwork, a.values);
      break;
  }
}

}  // namespace qev::two_phase
