// A general flash block as a host lays it out: host variables first (feed
// flows, feed molar enthalpy, pressure, and any index argument given as a
// host variable), the block's locals from the local-variable counter c0 on.
// Helpers call the block's exported routines with the same starting
// counters, as a host does on every pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qev/qev.h"

namespace qevtest {

struct GflBlock {
  // What the output vectors hold before an operation: a block writes over it
  // only inside its own share.
  static constexpr double kUntouched = -777.0;
  static constexpr int64_t kNoIndex = -1;

  int64_t n;
  std::vector<int64_t> comps;
  int64_t option_record[8] = {3, 0, 0, 0, 0, 0, 0, 0};  // word 1: selector
  int64_t feed = 1, hf, pressure;
  // The nine index arguments 17..25 (0: local, handed out by dim()).
  int64_t idx[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  int64_t c0 = 60, e0 = 0, z0 = 0;
  int64_t nw = 8;
  int64_t diag = 0;
  int64_t code = 2;  // flash specification of the initialisation
  double setting1 = 0.0, setting2 = 0.0;
  int64_t option = 0;
  std::vector<double> x = std::vector<double>(4000, 0.0);
  std::vector<double> y_out, x_out;
  std::vector<int64_t> blank_ids;  // component identifiers of blanks

  GflBlock(std::vector<int64_t> components, int64_t selector = 3)
      : n(static_cast<int64_t>(components.size())), comps(std::move(components)) {
    option_record[0] = selector;
    hf = n + 1;
    pressure = n + 2;
    y_out.assign(static_cast<size_t>(n) + 1, 0.0);
    x_out.assign(static_cast<size_t>(n) + 1, 0.0);
    blank_ids.assign(static_cast<size_t>(2 * n + 2), 0x2020202020202020);
  }

  int64_t equations() const { return 7 * n + 20; }
  int64_t nonzeros() const { return 10 * n + 14 + 2 * n * n + 20 * n + 40; }
  int64_t last_local() const;  // after dim()
  int64_t& arg(int k) { return idx[k - 17]; }  // dispatcher argument k
  int64_t pos(int k) const { return idx[k - 17] < 0 ? -idx[k - 17] : idx[k - 17]; }

  // Counters after an operation.
  struct Counters {
    int64_t eq, lv, nz;
  };

  Counters dim() {
    Counters c{e0, c0, z0};
    QEV_GFLDIM(&n, comps.data(), &option, &idx[0], &idx[1], &idx[2], &idx[3],
               &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &c.eq, &c.lv, &c.nz);
    return c;
  }

  struct Pattern {
    std::vector<int64_t> rows, cols;
    Counters after;
  };
  Pattern spr() {
    Pattern p;
    p.rows.assign(static_cast<size_t>(z0 + nonzeros() + 8), kNoIndex);
    p.cols.assign(p.rows.size(), kNoIndex);
    p.after = Counters{e0, c0, z0};
    QEV_GFLSPR(&n, comps.data(), &feed, &hf, &pressure, &option, &idx[0], &idx[1],
               &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8],
               &p.after.eq, &p.after.lv, &p.after.nz, p.rows.data(), p.cols.data());
    return p;
  }

  // Residual vector: element e - 1 holds row e.
  std::vector<double> res(Counters* after = nullptr) {
    std::vector<double> r(static_cast<size_t>(e0 + equations() + 8), kUntouched);
    Counters c{e0, c0, z0};
    QEV_GFLRES(&n, option_record, comps.data(), &feed, &hf, &pressure, &diag, &option,
               &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7],
               &idx[8], x.data(), &c.lv, &c.eq, y_out.data(), x_out.data(), r.data());
    if (after) *after = c;
    return r;
  }

  // Value list: element k - 1 holds non-zero k.
  std::vector<double> jac(Counters* after = nullptr) {
    std::vector<double> v(static_cast<size_t>(z0 + nonzeros() + 8), kUntouched);
    Counters c{e0, c0, z0};
    double cell = 0.0;
    QEV_GFLJAC(&n, option_record, comps.data(), &feed, &hf, &pressure, &diag, &cell,
               &option, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6],
               &idx[7], &idx[8], x.data(), nullptr, &c.eq, &c.lv, &c.nz, nullptr,
               nullptr, v.data());
    if (after) *after = c;
    return v;
  }

  int64_t ini() {
    int64_t lv = c0;
    QEV_GFLINI(&n, option_record, nullptr, comps.data(), &feed, &hf, &pressure, &diag,
               &setting1, &setting2, &code, &option, &idx[0], &idx[1], &idx[2], &idx[3],
               &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &lv, y_out.data(),
               x_out.data(), x.data());
    return lv;
  }

  // Mode m of the dispatcher with every vector of the host.
  struct HostVectors {
    std::vector<double> var_scales = std::vector<double>(4000, 0.0);
    std::vector<double> eq_scales = std::vector<double>(4000, 0.0);
    std::vector<double> upper = std::vector<double>(4000, 0.0);
    std::vector<double> lower = std::vector<double>(4000, 0.0);
    std::vector<double> step = std::vector<double>(4000, 0.0);
    std::vector<double> residuals = std::vector<double>(4000, 0.0);
    std::vector<double> values = std::vector<double>(8000, 0.0);
    std::vector<int64_t> rows = std::vector<int64_t>(8000, 0);
    std::vector<int64_t> cols = std::vector<int64_t>(8000, 0);
    std::vector<int64_t> var_names = std::vector<int64_t>(4000 * 8, 0);
    std::vector<int64_t> eq_names = std::vector<int64_t>(4000 * 8, 0);
  };
  Counters set(int64_t mode, HostVectors& h, const char* label = "B1  ",
               const std::vector<int64_t>* ids = nullptr) {
    Counters c{e0, c0, z0};
    const int64_t* id_words = ids ? ids->data() : blank_ids.data();
    QEV_GFLSET(&n, option_record, nullptr, comps.data(), &nw, label, id_words, &feed,
               &hf, &pressure, &diag, &setting1, &setting2, &code, &mode, &option,
               &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7],
               &idx[8], x.data(), h.var_scales.data(), &c.eq, &c.lv, &c.nz,
               y_out.data(), x_out.data(), h.var_names.data(), h.eq_names.data(),
               h.rows.data(), h.cols.data(), h.upper.data(), h.lower.data(),
               h.step.data(), h.eq_scales.data(), h.residuals.data(), h.values.data(), 4);
    return c;
  }
};

inline int64_t GflBlock::last_local() const {
  int64_t own = 0;
  for (int k = 0; k < 9; ++k) {
    if (idx[k] <= 0) own += (k == 3 || k == 4) ? n : 1;
  }
  return c0 + own + 5 * n + 14;
}

}  // namespace qevtest
