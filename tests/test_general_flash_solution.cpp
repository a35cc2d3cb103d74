// General flash on the reference thermodynamics and the reference
// property-model library: the whole Jacobian against central differences of
// the residuals, the scaled Jacobian against the scaled residual function,
// and a Newton solution from the block's own initialisation that gives the
// two-phase flash block's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/plib.h"
#include "refhost/thermo.h"
#include "support/general_flash_block.h"
#include "support/refhost_fixture.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::GflBlock;

class GeneralFlashSolution : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    refhost::thermo::install();
    // Default scales of a typical host: kmol/h, K, J/kmol, Pa.
    HOST_SCALE_SETTINGS[0] = 100.0;
    HOST_SCALE_SETTINGS[1] = 300.0;
    HOST_SCALE_SETTINGS[2] = 1.0e7;
    HOST_SCALE_SETTINGS[4] = 1.0e5;
    HOST_SCALE_SETTINGS[5] = 1.0;
  }
  void TearDown() override {
    const refhost::PlibContext c = refhost::plib_context();
    EXPECT_FALSE(c.open);
    EXPECT_EQ(c.begins, c.ends);
    EXPECT_EQ(c.stray_ends + c.nested_begins + c.calls_outside, 0);
    RefHostTest::TearDown();
  }
};

// One state: components, feed flows, T, P; the product temperature is a host
// variable (position n + 3), everything else of the block local.
struct State {
  const char* what;
  std::vector<int64_t> comps;
  std::vector<double> feed;
  double t, p;
};

const std::vector<State>& states() {
  static const std::vector<State> s = {
      {"n=1 liquid", {3}, {50.0}, 250.0, 5e5},
      {"n=1 vapour", {3}, {50.0}, 330.0, 5e5},
      {"n=3 liquid", {3, 4, 6}, {30, 40, 30}, 280.0, 5e5},
      {"n=3 two-phase", {3, 4, 6}, {30, 40, 30}, 320.0, 5e5},
      {"n=3 vapour", {3, 4, 6}, {30, 40, 30}, 370.0, 5e5},
      {"n=8 liquid", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 10, 15, 20, 10, 15, 15, 10}, 200.0, 10e5},
      {"n=8 two-phase", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 10, 15, 20, 10, 15, 15, 10}, 350.0, 10e5},
      {"n=8 vapour", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 10, 15, 20, 10, 15, 15, 10}, 410.0, 10e5},
  };
  return s;
}

// A block at a state, initialised by mode 3 (code 2: T and P given).
GflBlock initialised(const State& s, int64_t selector, bool t_host = true) {
  GflBlock blk(s.comps, selector);
  const int64_t n = blk.n;
  if (t_host) blk.arg(17) = n + 3;
  blk.dim();
  for (int64_t i = 0; i < n; ++i) blk.x[static_cast<size_t>(i)] = s.feed[static_cast<size_t>(i)];
  blk.x[static_cast<size_t>(blk.hf - 1)] = -1.0e8;
  blk.x[static_cast<size_t>(blk.pressure - 1)] = s.p;
  blk.x[static_cast<size_t>(blk.pos(17) - 1)] = s.t;
  blk.code = 2;
  GflBlock::HostVectors h;
  blk.set(3, h);
  return blk;
}

double vapour_fraction(GflBlock& blk) { return blk.x[static_cast<size_t>(blk.pos(18) - 1)]; }

// Central-difference derivatives of f (a vector function of x) by position
// c, with step h.
std::vector<double> central(const std::function<std::vector<double>()>& f, double& xc,
                            double h) {
  const double keep = xc;
  xc = keep + h;
  std::vector<double> up = f();
  xc = keep - h;
  const std::vector<double> down = f();
  xc = keep;
  for (size_t k = 0; k < up.size(); ++k) up[k] = (up[k] - down[k]) / (2 * h);
  return up;
}

// Sums the entries of a value list by (row, column): the derivative of row
// by column.
std::map<std::pair<int64_t, int64_t>, double> by_entry(const GflBlock::Pattern& p,
                                                       const std::vector<double>& v,
                                                       int64_t z0, int64_t count) {
  std::map<std::pair<int64_t, int64_t>, double> m;
  for (int64_t k = z0; k < z0 + count; ++k) {
    const size_t at = static_cast<size_t>(k);
    m[{p.rows[at], p.cols[at]}] += v[at];
  }
  return m;
}

// Compares every entry with the central difference, relative to the
// largest entry of its row scaled by its column's magnitude.
void expect_matches(const std::map<std::pair<int64_t, int64_t>, double>& jac,
                    const std::map<std::pair<int64_t, int64_t>, double>& fd,
                    const std::vector<double>& x, double rel) {
  std::map<int64_t, double> row_size;
  for (const auto& [rc, v] : jac) {
    const double size = std::fabs(v) * std::max(std::fabs(x[static_cast<size_t>(rc.second - 1)]), 1e-3);
    row_size[rc.first] = std::max(row_size[rc.first], size);
  }
  for (const auto& [rc, v] : jac) {
    const double d = fd.at(rc);
    const double xc = std::max(std::fabs(x[static_cast<size_t>(rc.second - 1)]), 1e-3);
    const double tol = rel * (std::fabs(d) + row_size[rc.first] / xc);
    EXPECT_NEAR(v, d, tol) << "row " << rc.first << " column " << rc.second;
  }
}

TEST_F(GeneralFlashSolution, JacobianEqualsCentralDifferencesOfTheResiduals) {
  for (int64_t selector : {3, 1}) {
    for (const State& s : states()) {
      SCOPED_TRACE(std::string(s.what) + (selector == 3 ? " peng-robinson" : " ideal"));
      GflBlock blk = initialised(s, selector);
      const double vf = vapour_fraction(blk);
      // Away from the kinks of the relaxed vapour fraction.
      ASSERT_GT(std::min(std::fabs(vf), std::fabs(vf - 1.0)), 1e-4) << vf;
      const GflBlock::Pattern p = blk.spr();
      const std::vector<double> v = blk.jac();
      const auto jac = by_entry(p, v, blk.z0, blk.nonzeros());
      std::map<std::pair<int64_t, int64_t>, double> fd;
      std::vector<int64_t> columns;
      for (const auto& [rc, value] : jac) columns.push_back(rc.second);
      std::sort(columns.begin(), columns.end());
      columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
      for (int64_t c : columns) {
        double& xc = blk.x[static_cast<size_t>(c - 1)];
        const double h = 1e-6 * std::max(std::fabs(xc), 1e-2);
        const std::vector<double> d = central([&] { return blk.res(); }, xc, h);
        for (const auto& [rc, value] : jac) {
          if (rc.second == c) fd[rc] = d[static_cast<size_t>(rc.first - 1)];
        }
      }
      expect_matches(jac, fd, blk.x, 1e-6);
    }
  }
}

// The scaled system: g(xs) = SCLR(RES(UNSX(xs))). Its Jacobian by the scaled
// local variables, and by the host variables divided by their standard
// scales, is what SCLJ makes of JAC.
TEST_F(GeneralFlashSolution, ScaledJacobianIsTheJacobianOfTheScaledResiduals) {
  for (const State& s : {states()[3], states()[2], states()[7]}) {
    SCOPED_TRACE(s.what);
    GflBlock blk = initialised(s, 3, false);
    const int64_t n = blk.n;
    const GflBlock::Pattern p = blk.spr();
    std::vector<double> v = blk.jac();
    int64_t eq = blk.e0, nz = blk.z0, lv = blk.c0;
    const int64_t zero = 0;
    QEV_GFLSCLJ(&n, &blk.feed, &blk.hf, &blk.pressure, &zero, &blk.idx[0], &blk.idx[1],
                &blk.idx[2], &blk.idx[3], &blk.idx[4], &blk.idx[5], &blk.idx[6], &blk.idx[7],
                &blk.idx[8], nullptr, &eq, &lv, &nz, v.data());
    const auto scaled = by_entry(p, v, blk.z0, blk.nonzeros());

    const int64_t* i = blk.idx;
    auto unsx = [&](std::vector<double>& x) {
      int64_t c = blk.c0;
      QEV_GFLUNSX(&n, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8],
                  &c, x.data());
    };
    std::vector<double> xs = blk.x;
    int64_t c = blk.c0;
    QEV_GFLSCLX(&n, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &c,
                xs.data());
    auto g = [&] {
      blk.x = xs;
      unsx(blk.x);
      std::vector<double> r = blk.res();
      int64_t e = blk.e0;
      QEV_GFLSCLR(&n, nullptr, &e, r.data());
      return r;
    };
    // Standard scales of the host columns: feed flows S1, feed enthalpy S3,
    // pressure S5; in xs they stay physical, so a unit step in the scaled
    // variable is a step of that scale.
    std::map<int64_t, double> host_scale;
    for (int64_t k = 0; k < n; ++k) host_scale[blk.feed + k] = HOST_SCALE_SETTINGS[0];
    host_scale[blk.hf] = HOST_SCALE_SETTINGS[2];
    host_scale[blk.pressure] = HOST_SCALE_SETTINGS[4];

    std::map<std::pair<int64_t, int64_t>, double> fd;
    std::vector<int64_t> columns;
    for (const auto& [rc, value] : scaled) columns.push_back(rc.second);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    for (int64_t col : columns) {
      const auto hs = host_scale.find(col);
      const double unit = hs == host_scale.end() ? 1.0 : hs->second;
      double& xc = xs[static_cast<size_t>(col - 1)];
      const double h = 1e-6 * std::max(std::fabs(xc), 1e-2 * unit);
      const std::vector<double> d = central(g, xc, h);
      for (const auto& [rc, value] : scaled) {
        if (rc.second == col) fd[rc] = d[static_cast<size_t>(rc.first - 1)] * unit;
      }
    }
    blk.x = xs;
    unsx(blk.x);
    std::vector<double> x_for_size = xs;
    for (const auto& [col, unit] : host_scale) x_for_size[static_cast<size_t>(col - 1)] /= unit;
    expect_matches(scaled, fd, x_for_size, 1e-6);
  }
}

// Every operation writes its whole share and nothing outside it: rows e0 + 1
// .. e0 + E, non-zeros z0 + 1 .. z0 + Z, and in the value vector only the
// block's locals and the feed molar enthalpy.
TEST_F(GeneralFlashSolution, OperationsWriteTheirShareAndNothingElse) {
  const State& s = states()[3];
  GflBlock blk(s.comps, 3);
  blk.e0 = 5;
  blk.z0 = 9;
  blk.arg(17) = 6;
  blk.dim();
  for (size_t k = 0; k < blk.x.size(); ++k) blk.x[k] = 1.0 + 1e-3 * static_cast<double>(k);
  blk.x[0] = 30, blk.x[1] = 40, blk.x[2] = 30, blk.x[4] = s.p, blk.x[5] = s.t;
  const std::vector<double> before = blk.x;
  blk.ini();
  for (int64_t k = 1; k <= static_cast<int64_t>(blk.x.size()); ++k) {
    const bool own = (k > blk.c0 && k <= blk.last_local()) || k == blk.hf;
    if (!own) {
      EXPECT_EQ(blk.x[static_cast<size_t>(k - 1)], before[static_cast<size_t>(k - 1)]) << k;
    }
  }
  const std::vector<double> r = blk.res();
  const GflBlock::Pattern p = blk.spr();
  const std::vector<double> v = blk.jac();
  auto inside = [](int64_t k, int64_t first, int64_t count) {
    return k >= first && k < first + count;  // 0-based element k
  };
  for (int64_t k = 0; k < static_cast<int64_t>(r.size()); ++k) {
    const bool mine = inside(k, blk.e0, blk.equations());
    EXPECT_EQ(r[static_cast<size_t>(k)] == GflBlock::kUntouched, !mine) << "row " << k + 1;
  }
  for (int64_t k = 0; k < static_cast<int64_t>(v.size()); ++k) {
    const bool mine = inside(k, blk.z0, blk.nonzeros());
    EXPECT_EQ(v[static_cast<size_t>(k)] == GflBlock::kUntouched, !mine) << "value " << k + 1;
    EXPECT_EQ(p.rows[static_cast<size_t>(k)] == GflBlock::kNoIndex, !mine) << "entry " << k + 1;
    EXPECT_EQ(p.cols[static_cast<size_t>(k)] == GflBlock::kNoIndex, !mine) << "entry " << k + 1;
  }
}

// ---- Newton ---------------------------------------------------------------

// A square system over a block's local positions: residual rows e0 + 1 ..
// e0 + m, weighted by the equation scales for the convergence test.
struct Square {
  int64_t e0 = 0, m = 0;
  std::vector<int64_t> rows, cols;  // pattern entries
  int64_t z0 = 0, nnz = 0;
  std::vector<int64_t> unknowns;   // positions
  std::vector<double> weights;     // 1 / equation scale, by relative row
  std::function<std::vector<double>()> residuals;
  std::function<std::vector<double>()> jacobian;
  std::vector<double>* x = nullptr;

  double norm(const std::vector<double>& r) const {
    double s = 0.0;
    for (int64_t k = 0; k < m; ++k) {
      s = std::max(s, std::fabs(r[static_cast<size_t>(e0 + k)]) * weights[static_cast<size_t>(k)]);
    }
    return s;
  }
};

// Solves A d = b (dense, partial pivoting); false when singular.
bool solve(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& d) {
  const size_t m = b.size();
  for (size_t c = 0; c < m; ++c) {
    size_t piv = c;
    for (size_t r = c + 1; r < m; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    }
    if (a[piv][c] == 0.0) return false;
    std::swap(a[piv], a[c]);
    std::swap(b[piv], b[c]);
    for (size_t r = c + 1; r < m; ++r) {
      const double f = a[r][c] / a[c][c];
      if (f == 0.0) continue;
      for (size_t k = c; k < m; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  d.assign(m, 0.0);
  for (size_t c = m; c-- > 0;) {
    double s = b[c];
    for (size_t k = c + 1; k < m; ++k) s -= a[c][k] * d[k];
    d[c] = s / a[c][c];
  }
  return true;
}

// Damped Newton: full steps shortened until the weighted residual falls.
bool newton(Square& s, int max_iterations, double tol, int* iterations) {
  std::map<int64_t, size_t> column_of;
  for (size_t u = 0; u < s.unknowns.size(); ++u) column_of[s.unknowns[u]] = u;
  EXPECT_EQ(static_cast<int64_t>(s.unknowns.size()), s.m) << "the system must be square";
  std::vector<double>& x = *s.x;
  std::vector<double> r = s.residuals();
  for (int it = 0; it < max_iterations; ++it) {
    const double now = s.norm(r);
    if (now < tol) {
      *iterations = it;
      return true;
    }
    const std::vector<double> v = s.jacobian();
    std::vector<std::vector<double>> a(static_cast<size_t>(s.m),
                                       std::vector<double>(static_cast<size_t>(s.m), 0.0));
    for (int64_t k = s.z0; k < s.z0 + s.nnz; ++k) {
      const auto col = column_of.find(s.cols[static_cast<size_t>(k)]);
      if (col == column_of.end()) continue;  // a fixed host variable
      a[static_cast<size_t>(s.rows[static_cast<size_t>(k)] - s.e0 - 1)][col->second] +=
          v[static_cast<size_t>(k)];
    }
    std::vector<double> b(static_cast<size_t>(s.m)), d;
    for (int64_t k = 0; k < s.m; ++k) b[static_cast<size_t>(k)] = -r[static_cast<size_t>(s.e0 + k)];
    if (!solve(a, b, d)) return false;
    const std::vector<double> keep = x;
    double lambda = 1.0;
    for (int cut = 0; cut < 40; ++cut, lambda *= 0.5) {
      for (size_t u = 0; u < d.size(); ++u) {
        x[static_cast<size_t>(s.unknowns[u] - 1)] = keep[static_cast<size_t>(s.unknowns[u] - 1)] + lambda * d[u];
      }
      r = s.residuals();
      if (s.norm(r) < now) break;
    }
  }
  *iterations = max_iterations;
  return s.norm(r) < tol;
}

TEST_F(GeneralFlashSolution, NewtonFromTheInitialisationGivesTheTwoPhaseFlashAnswers) {
  // From the initialisation as it is, and from a start 2 % away from it.
  struct Start {
    State s;
    double away;
  };
  for (const Start& start : {Start{states()[3], 0.0}, Start{states()[2], 0.0},
                             Start{states()[4], 0.0}, Start{states()[3], 0.02},
                             Start{states()[2], 0.02}, Start{states()[4], 0.02}}) {
    const State& s = start.s;
    SCOPED_TRACE(std::string(s.what) + (start.away > 0 ? " from a moved start" : ""));
    const int64_t n = static_cast<int64_t>(s.comps.size());
    // The general flash block.
    GflBlock g = initialised(s, 3);
    const GflBlock::Pattern pg = g.spr();
    GflBlock::HostVectors hv;
    std::vector<double> eq_scales(400, 1.0);
    int64_t e = g.e0;
    QEV_GFLRSCL(&n, nullptr, &e, eq_scales.data());
    Square sg;
    sg.e0 = g.e0, sg.m = g.equations(), sg.rows = pg.rows, sg.cols = pg.cols;
    sg.z0 = g.z0, sg.nnz = g.nonzeros(), sg.x = &g.x;
    for (int64_t k = g.c0 + 1; k <= g.last_local(); ++k) sg.unknowns.push_back(k);
    for (int64_t k = 1; k <= sg.m; ++k) sg.weights.push_back(1.0 / eq_scales[static_cast<size_t>(g.e0 + k - 1)]);
    sg.residuals = [&] { return g.res(); };
    sg.jacobian = [&] { return g.jac(); };
    const double vf0 = vapour_fraction(g);
    for (int64_t k : sg.unknowns) g.x[static_cast<size_t>(k - 1)] *= 1.0 + start.away;
    int its = 0;
    ASSERT_TRUE(newton(sg, 60, 1e-10, &its)) << "general flash";
    if (start.away > 0) {
      EXPECT_GT(its, 1);
    }

    // The two-phase flash block on the same case.
    qevtest::TwoPhaseBlock t(n);
    t.comps = s.comps;
    t.method = 3;
    t.idx[qevtest::kT] = n + 3;
    t.dim();
    for (int64_t i = 1; i <= n; ++i) t.F(i) = s.feed[static_cast<size_t>(i - 1)];
    t.HF() = -1.0e8;
    t.P() = s.p;
    t.T() = s.t;
    t.scales[static_cast<size_t>(n + 3 - 1)] = 300.0;
    t.call(3);
    t.call(2);
    Square st;
    st.e0 = t.eq0, st.m = t.equations(), st.rows = t.rows, st.cols = t.cols;
    st.z0 = t.nz0, st.nnz = t.nonzeros(), st.x = &t.x;
    for (int64_t k = t.lv0 + 1; k <= t.last_local(); ++k) st.unknowns.push_back(k);
    for (int64_t k = 1; k <= st.m; ++k) st.weights.push_back(1.0 / t.eq_scales[static_cast<size_t>(t.eq0 + k - 1)]);
    st.residuals = [&] {
      t.call(4);
      return t.res;
    };
    st.jacobian = [&] {
      t.call(5);
      return t.values;
    };
    ASSERT_TRUE(newton(st, 60, 1e-9, &its)) << "two-phase flash";

    // Same vapour fraction (inside 0 .. 1), compositions and phase flows.
    const double vf = vapour_fraction(g);
    const double beta = std::clamp(vf, 0.0, 1.0);
    EXPECT_NEAR(beta, t.VF(), 1e-7) << "relaxed vapour fraction " << vf << ", start " << vf0;
    const int64_t P = g.last_local() - (4 * n + 10);
    for (int64_t i = 0; i < n; ++i) {
      const double y = g.x[static_cast<size_t>(P + 5 + i - 1)];
      const double x = g.x[static_cast<size_t>(P + 2 * n + 10 + i - 1)];
      const double fv = g.x[static_cast<size_t>(g.pos(20) + i - 1)];
      const double fl = g.x[static_cast<size_t>(g.pos(21) + i - 1)];
      EXPECT_NEAR(fv, t.Vi(i + 1), 1e-6 * s.feed[static_cast<size_t>(i)]) << i;
      EXPECT_NEAR(fl, t.Li(i + 1), 1e-6 * s.feed[static_cast<size_t>(i)]) << i;
      if (beta > 0.0 && beta < 1.0) {
        EXPECT_NEAR(y * g.x[static_cast<size_t>(g.pos(22) - 1)], t.Vi(i + 1), 1e-6 * s.feed[static_cast<size_t>(i)]);
        EXPECT_NEAR(x * g.x[static_cast<size_t>(g.pos(23) - 1)], t.Li(i + 1), 1e-6 * s.feed[static_cast<size_t>(i)]);
      }
    }
    // Both phase sums are 1 at the solution.
    EXPECT_NEAR(g.x[static_cast<size_t>(P + n + 5 - 1)], 1.0, 1e-9);
    EXPECT_NEAR(g.x[static_cast<size_t>(P + 3 * n + 10 - 1)], 1.0, 1e-9);
    // The duty matches the two-phase block's.
    EXPECT_NEAR(g.x[static_cast<size_t>(g.pos(19) - 1)], t.Q(), 1e-6 * std::fabs(t.Q()) + 1.0);
  }
}

}  // namespace
