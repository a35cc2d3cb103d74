// A two-phase flash block as a host holds it: the dispatcher's arguments,
// the host's vectors and lists, and named access to the block's variables.
// Host variables: F_1..F_NC at positions 1..NC, hF at NC + 1, P at NC + 2;
// the host's own variables end there and local positions start after lv0.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "qev/qev.h"
#include "support/refhost_fixture.h"

namespace qevtest {

// The nine variable-index arguments, in dispatcher order.
enum TwoPhaseArg { kT = 0, kVF, kQ, kV1, kL1, kV, kL, kHV, kHL };

class TwoPhaseBlock {
 public:
  explicit TwoPhaseBlock(int64_t nc, int64_t lv0 = 40, int64_t eq0 = 7, int64_t nz0 = 11)
      : nc(nc), lv0(lv0), eq0(eq0), nz0(nz0) {
    for (int64_t i = 0; i < nc; ++i) comps.push_back(i + 1);
    hf = nc + 1;
    p = nc + 2;
    const size_t nvar = static_cast<size_t>(lv0 + 7 * nc + 30);
    x.assign(nvar, 0.0);
    scales.assign(nvar, 1.0);
    upper.assign(nvar, -7.0), lower.assign(nvar, -7.0), step.assign(nvar, -7.0);
    types.assign(nvar, -1);
    const size_t neq = static_cast<size_t>(eq0 + 4 * nc + 9 + 4);
    res.assign(neq, -99.0);
    eq_scales.assign(neq, -99.0);
    const size_t nnz = static_cast<size_t>(nz0 + 3 * nc * nc + 21 * nc + 23 + 4);
    values.assign(nnz, -99.0);
    rows.assign(nnz, -1), cols.assign(nnz, -1);
    ywork.assign(static_cast<size_t>(nc), 0.0);
    xwork.assign(static_cast<size_t>(nc), 0.0);
  }

  int64_t nc;
  int64_t lv0, eq0, nz0;
  std::vector<int64_t> comps;
  int64_t f1 = 1, hf = 0, p = 0;
  int64_t idx[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> x, scales, upper, lower, step, res, eq_scales, values, ywork, xwork;
  std::vector<int64_t> rows, cols, types, var_names, eq_names, ids;
  int64_t method = 1, stream = 1, diag = 4, flash_int = 0, code = 2, nw = 7;
  double pert = 1.0;
  char label[4] = {'B', '1', ' ', ' '};
  int64_t eq = 0, lv = 0, nz = 0;  // counters left by the last call

  // Runs one mode from the entry counters (eq0, lv0, nz0).
  void call(int64_t mode) {
    eq = eq0, lv = lv0, nz = nz0;
    QEV_2FLSET(&nc, &method, &stream, comps.data(), &nw, label, ids.data(), &f1, &hf, &p,
               &diag, &pert, &flash_int, &code, &mode, nullptr, &idx[0], &idx[1], &idx[2],
               &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], x.data(),
               scales.data(), &eq, &lv, &nz, ywork.data(), xwork.data(), var_names.data(),
               eq_names.data(), rows.data(), cols.data(), upper.data(), lower.data(),
               step.data(), eq_scales.data(), res.data(), values.data());
  }
  void dim() { call(0); }

  // Positions (valid once DIM has run).
  int64_t pos(TwoPhaseArg a) const { return std::abs(idx[a]); }
  int64_t base() const {
    int64_t n = 0;
    for (int k = 0; k < 9; ++k) {
      if (idx[k] < 0) n += (k == kV1 || k == kL1) ? nc : 1;
    }
    return lv0 + n;
  }
  int64_t pos_phi() const { return base() + 1; }
  int64_t pos_k(int64_t i) const { return base() + 1 + i; }
  int64_t pos_r(int64_t i) const { return base() + 1 + nc + i; }
  int64_t pos_u() const { return base() + 2 * nc + 2; }
  int64_t pos_w() const { return base() + 2 * nc + 3; }

  double& at(int64_t position) { return x[static_cast<size_t>(position - 1)]; }
  double& F(int64_t i) { return at(f1 + i - 1); }
  double& HF() { return at(hf); }
  double& P() { return at(p); }
  double& T() { return at(pos(kT)); }
  double& VF() { return at(pos(kVF)); }
  double& Q() { return at(pos(kQ)); }
  double& Vi(int64_t i) { return at(pos(kV1) + i - 1); }
  double& Li(int64_t i) { return at(pos(kL1) + i - 1); }
  double& V() { return at(pos(kV)); }
  double& L() { return at(pos(kL)); }
  double& HV() { return at(pos(kHV)); }
  double& HL() { return at(pos(kHL)); }
  double& PHI() { return at(pos_phi()); }
  double& K(int64_t i) { return at(pos_k(i)); }
  double& R(int64_t i) { return at(pos_r(i)); }
  double& U() { return at(pos_u()); }
  double& W() { return at(pos_w()); }

  // Residual of relative row r (1 .. 4NC + 9) after mode 4.
  double residual(int64_t r) const { return res[static_cast<size_t>(eq0 + r - 1)]; }
  // Value / row / column of relative non-zero k (1-based) after mode 5 / 2.
  double value(int64_t k) const { return values[static_cast<size_t>(nz0 + k - 1)]; }
  int64_t row(int64_t k) const { return rows[static_cast<size_t>(nz0 + k - 1)]; }
  int64_t col(int64_t k) const { return cols[static_cast<size_t>(nz0 + k - 1)]; }

  int64_t equations() const { return 4 * nc + 9; }
  int64_t nonzeros() const { return nc * (3 * nc + 21) + 23; }
  int64_t last_local() const { return base() + 2 * nc + 3; }
};

}  // namespace qevtest
