// A property-model library flash laid out as the general flash lays it out,
// with helpers that call the PLIB_ routines on it the way the block does.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qev/host_services.h"

namespace qevtest {

// The 32 value cells of the residual and Jacobian calls (water cells at
// position 1, as the block passes them).
#define QEVTEST_PLIB_CELLS                                                                \
  cell(l.F), cell(l.T), cell(l.P), cell(l.hP), cell(l.vP), cell(l.z),        \
      cell(l.VF), cell(l.V), cell(l.tV()), cell(l.pV()), cell(l.hV()),       \
      cell(l.vV()), cell(l.y()), cell(l.sV()), cell(l.gV()), cell(l.L),      \
      cell(l.tL()), cell(l.pL()), cell(l.hL()), cell(l.vL()), cell(l.x()),   \
      cell(l.sL()), cell(l.gL()), cell(1), cell(1), cell(1), cell(1),        \
      cell(1), cell(1), cell(1), cell(1), cell(1)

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

// A library flash in a value vector, driven as the block drives it: the
// property context opened around every operation, rows H = 1 and V = 2, the
// library's rows 3 .. 4n + 15, Jacobian values 1 .. nnz (P_H = 0, P_V = 4).
class PlibFlash {
 public:
  PlibFlash(std::vector<int64_t> components, int64_t method)
      : l{static_cast<int64_t>(components.size())},
        comps(std::move(components)),
        record{method, 0, 0, 0},
        v(static_cast<size_t>(l.size()), 0.0),
        w1(static_cast<size_t>(3 * l.n + 1), 0.0),
        w2(static_cast<size_t>((3 * l.n + 4) * (l.n + 2)), 0.0) {}

  int64_t n() const { return l.n; }
  int64_t rows() const { return 4 * l.n + 15; }
  int64_t nonzeros() const { return 2 * l.n * l.n + 20 * l.n + 40; }
  double& at(int64_t pos) { return v[static_cast<size_t>(pos - 1)]; }
  double* cell(int64_t pos) { return &v[static_cast<size_t>(pos - 1)]; }

  void begin() {
    const int64_t one = 1;
    PLIB_BEGIN(&one, record);
  }
  void end() { PLIB_END(); }

  // PLIB_THERMO at (T, p, x, y); res[0 .. rows() - 1] = rows 1 .. rows().
  int64_t residuals(double* res) {
    begin();
    int64_t ierr = thermo(false);
    const int64_t one = 1, zero = 0, m1 = -1, H = 1, V = 2;
    int64_t eq = V + 1, flash_err = 0;
    double w[3] = {0, 0, 0};
    const int64_t g5 = 0;
    PLIB_FLASH(&l.n, &one, &l.n, &zero, &H, &V, &eq, &m1, &m1, res, QEVTEST_PLIB_CELLS,
               &a[1], &b[1], &a[2], &b[2], w1.data() + l.n, w1.data(), &w[0],
               &w[1], &w[2], &zero, &one, cell(1), &zero, &g5, &flash_err);
    last_eq = eq;
    end();
    return ierr | flash_err;
  }

  // PLIB_THERMO_DERIVS then PLIB_FLASH_JAC; values[0 .. nonzeros() - 1].
  int64_t jacobian(double* values) {
    begin();
    int64_t ierr = thermo(true);
    const int64_t one = 1, zero = 0, m1 = -1, ph = 0, pv = 4, V = 2;
    int64_t eq = V, nz = 8, jac_err = 0;
    const double zero_real = 0.0, real_one = 1.0, zeros[4] = {0, 0, 0, 0};
    const int64_t g5 = 0;
    const int64_t bs = l.n + 2;
    const double* d = w2.data();
    PLIB_FLASH_JAC(&l.n, &one, &l.n, &zero, &one, &ph, &one, &pv, &eq, &m1,
                   &m1, &zero, values, &zero, &nz, QEVTEST_PLIB_CELLS, &a[1], d + bs,
                   &b[1], d, &a[2], d + 3 * bs, &b[2], d + 2 * bs,
                   w1.data() + l.n, d + (l.n + 4) * bs, w1.data(), d + 4 * bs,
                   &zero_real, &zero_real, &zero_real, &zero_real, &zero_real,
                   &zero_real, &zero, &one, &real_one, zeros, &g5, &jac_err);
    last_eq = eq;
    last_nz = nz;
    end();
    return ierr | jac_err;
  }

  // PLIB_PHASE_INIT on the present values (x, y, VF, F, T, p, z as the
  // block's initialisation leaves them).
  int64_t phase_init() {
    begin();
    const int64_t request[75] = {2, 4}, zero = 0, one = 1, code = 1, g5 = 0;
    int64_t cells[3] = {0, 0, 0}, ierr = 0;
    double water_free = 1.0, free_water = 0.0, extra = 0.0;
    const double real_one = 1.0;
    PLIB_PHASE_INIT(request, &zero, &l.n, comps.data(), &zero, &zero, &one,
                    &cells[0], &cells[1], &cells[2], cell(l.F), cell(l.T),
                    cell(l.P), cell(l.hP), cell(l.vP), cell(l.z), cell(l.VF),
                    &extra, cell(l.V), cell(l.tV()), cell(l.pV()),
                    cell(l.hV()), cell(l.vV()), cell(l.y()), cell(l.sV()),
                    cell(l.gV()), cell(l.L), cell(l.tL()), cell(l.pL()),
                    cell(l.hL()), cell(l.vL()), cell(l.x()), cell(l.sL()),
                    cell(l.gL()), cell(1), cell(1), cell(1), cell(1), cell(1),
                    cell(1), cell(1), cell(1), cell(1), &water_free,
                    &free_water, &real_one, a, b, w1.data() + l.n, w1.data(),
                    w1.data() + 2 * l.n, w2.data(), &cells[0], &code, &g5,
                    &ierr);
    end();
    return ierr;
  }

  PlibLayout l;
  std::vector<int64_t> comps;
  int64_t record[4];
  std::vector<double> v;
  double a[20] = {}, b[20] = {};
  std::vector<double> w1, w2;
  int64_t last_eq = 0, last_nz = 0;

 private:
  int64_t thermo(bool derivs) {
    const int64_t request[75] = {2, 4}, zero = 0;
    int64_t ierr = 0;
    auto call = derivs ? PLIB_THERMO_DERIVS : PLIB_THERMO;
    call(request, &zero, &l.n, comps.data(), cell(l.x()), cell(l.y()),
         cell(l.T), cell(l.P), a, b, w1.data() + l.n, w1.data(),
         w1.data() + 2 * l.n, w2.data(), &ierr);
    return ierr;
  }
};

#undef QEVTEST_PLIB_CELLS

}  // namespace qevtest
