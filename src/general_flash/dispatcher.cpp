// QEV_GFLSET: one operation per mode, each with its share of the 42
// arguments.
#include "general_flash/dispatcher.h"

#include "general_flash/operations.h"
#include "scaling/general_scaling.h"

namespace qev::gfl {

// The nine indices are copied by value before the switch, while mode 0 hands dim the pointers
// themselves so that it can assign local positions. A mode outside 0 to 5 changes nothing.
void set(const SetArguments& a) noexcept {
  const Indices idx = indices(a.i17, a.i18, a.i19, a.i20, a.i21, a.i22, a.i23, a.i24, a.i25);
  switch (*a.mode) {
    case 0: {
      int64_t* const in_out[9] = {a.i17, a.i18, a.i19, a.i20, a.i21, a.i22, a.i23, a.i24, a.i25};
      dim(a.n, a.comps, in_out, a.eq, a.lv, a.nz);
      break;
    }
    case 1: {
      xnam(a.n, a.comps, a.nw, a.label, a.ids, idx, a.lv, a.var_names);
      rnam(a.n, a.comps, a.nw, a.label, a.ids, a.eq, a.eq_names);
      break;
    }
    case 2:
      spr(a.n, a.comps, a.feed, a.hf, a.pressure, idx, a.eq, a.lv, a.nz, a.rows, a.cols);
      break;
    case 3: {
      // The steps of this mode describe the same block, so each must start from the same counter.
      // ini leaves *a.lv at the block's end; without the second reset xbnd would receive the start
      // of whatever follows.
      const int64_t c = *a.lv;
      xscl(a.n, idx, a.lv, a.var_scales);
      rscl(a.n, a.eq, a.eq_scales);
      *a.lv = c;
      ini(a.n, a.option_record, a.comps, a.feed, a.hf, a.pressure, a.diag, a.setting1, a.setting2,
          a.code, idx, a.lv, a.y_out, a.x_out, a.values);
      *a.lv = c;
      xbnd(a.n, idx, a.values, a.lv, a.upper, a.lower, a.step);
      break;
    }
    case 4:
      res(a.n, a.option_record, a.comps, a.feed, a.hf, a.pressure, a.diag, idx, a.values, a.lv,
          a.eq, a.y_out, a.x_out, a.residuals);
      break;
    // jac takes eq before lv, the reverse of res; both are int64_t pointers, so a swap would
    // compile.
    case 5:
      jac(a.n, a.option_record, a.comps, a.feed, a.hf, a.pressure, a.diag, idx, a.values, a.eq,
          a.lv, a.nz, a.jacobian);
      break;
    default:
      break;
  }
}

}  // namespace qev::gfl
