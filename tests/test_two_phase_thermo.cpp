// The two-phase flash block on the reference thermodynamics (Peng-Robinson):
// the Jacobian against central differences of the residuals, and a plain
// damped Newton iteration that solves the block from its own initialisation,
// also where a phase vanishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "refhost/thermo.h"
#include "support/allocation_counter.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;

constexpr int64_t kPengRobinson = 3;

struct Mixture {
  const char* what;
  std::vector<int64_t> comps;  // host component numbers
  std::vector<double> feed;
  double p;
};

const Mixture kButane{"n-butane", {4}, {1.0}, 5e5};
const Mixture kLightEnds{"propane, n-butane, n-pentane", {3, 4, 6}, {0.3, 0.4, 0.3}, 5e5};
const Mixture kNaturalGasoline{
    "methane to n-octane", {1, 2, 3, 4, 6, 7, 8, 9}, {0.2, 0.1, 0.1, 0.1, 0.1, 0.1, 0.15, 0.15},
    20e5};

std::vector<double> residuals(TwoPhaseBlock& b) {
  b.call(4);
  return std::vector<double>(b.res.begin() + b.eq0, b.res.begin() + b.eq0 + b.equations());
}

class TwoPhaseThermo : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    refhost::thermo::install();
  }

  // A block of the mixture with every argument local except the temperature,
  // a host variable at t_index, initialised by mode 3 (TP flash).
  static TwoPhaseBlock initialised(const Mixture& m, double t, bool t_local = false) {
    const int64_t nc = static_cast<int64_t>(m.comps.size());
    TwoPhaseBlock b(nc, 40);
    b.comps = m.comps;
    b.method = kPengRobinson;
    b.pert = 0.001;  // Jacobian steps of 1e-6 relative
    if (!t_local) b.idx[qevtest::kT] = nc + 3;
    b.dim();
    for (int64_t i = 1; i <= nc; ++i) b.F(i) = m.feed[static_cast<size_t>(i - 1)];
    b.P() = m.p;
    b.T() = t;
    b.HF() = 0.0;
    b.call(3);
    return b;
  }
};

// ---- Jacobian against central differences of the residuals ---------------

TEST_F(TwoPhaseThermo, JacobianAgreesWithDifferencesOfTheResiduals) {
  struct Case {
    const Mixture* m;
    double t;
    const char* side;
  } cases[] = {
      {&kButane, 300, "liquid"},       {&kButane, 360, "vapour"},
      {&kLightEnds, 280, "liquid"},    {&kLightEnds, 320, "two-phase"},
      {&kLightEnds, 380, "vapour"},    {&kNaturalGasoline, 200, "liquid"},
      {&kNaturalGasoline, 360, "two-phase"}, {&kNaturalGasoline, 550, "vapour"},
  };
  for (const Case& c : cases) {
    TwoPhaseBlock b = initialised(*c.m, c.t, true);
    const std::string what = std::string(c.m->what) + " " + c.side;
    if (std::string(c.side) == "two-phase") {
      ASSERT_GT(b.VF(), 0.0) << what;
      ASSERT_LT(b.VF(), 1.0) << what;
    } else {
      ASSERT_EQ(b.VF(), std::string(c.side) == "liquid" ? 0.0 : 1.0) << what;
    }
    // Host variables' scales (the block's own came from mode 3).
    for (int64_t i = 1; i <= b.nc; ++i) b.scales[static_cast<size_t>(i - 1)] = 1.0;
    b.scales[static_cast<size_t>(b.hf - 1)] = 1e7;
    b.scales[static_cast<size_t>(b.p - 1)] = 1e5;
    b.call(2);
    b.call(5);
    std::map<std::pair<int64_t, int64_t>, double> jac;
    std::vector<double> row_size(static_cast<size_t>(b.equations() + 1), 0.0);
    for (int64_t k = 1; k <= b.nonzeros(); ++k) {
      jac[{b.row(k) - b.eq0, b.col(k)}] += b.value(k);
      double& s = row_size[static_cast<size_t>(b.row(k) - b.eq0)];
      s = std::max(s, std::fabs(b.value(k)));
    }
    const std::vector<double> base = residuals(b);
    const double a = 0.001 * b.pert;
    for (const auto& [rc, an] : jac) {
      const auto [r, col] = rc;
      const double x0 = b.at(col);
      // Steps relative to the variable's scale, so that the enthalpy-flow
      // sums of order 1e8 keep their rounding well below the difference.
      const double h = 1e-6 * std::max(std::fabs(x0), b.scales[static_cast<size_t>(col - 1)]);
      b.at(col) = x0 + h;
      const double up = residuals(b)[static_cast<size_t>(r - 1)];
      double down = base[static_cast<size_t>(r - 1)], span = h;
      if (x0 != 0.0) {  // one-sided from a zero flow, where S h(c) has a kink
        b.at(col) = x0 - h;
        down = residuals(b)[static_cast<size_t>(r - 1)];
        span = 2 * h;
      }
      b.at(col) = x0;
      const double fd = (up - down) / span;
      double tol = 3e-4 * std::max(std::fabs(fd), std::fabs(an)) +
                   1e-7 * std::max(row_size[static_cast<size_t>(r)], 1.0);
      if (r == 4 * b.nc + 5 || r == 4 * b.nc + 6) {
        tol += a * std::max({std::fabs(b.PHI()), std::fabs(b.VF()), 1.0});
      }
      EXPECT_NEAR(an, fd, tol) << what << ": row " << r << ", column " << col;
    }
  }
}

// ---- Newton from the block's own initialisation ---------------------------

// Solves A d = -r (dense, partial pivoting). A is n x n, row-major.
std::vector<double> solve(std::vector<double> a, std::vector<double> r) {
  const size_t n = r.size();
  for (size_t k = 0; k < n; ++k) {
    size_t piv = k;
    for (size_t i = k + 1; i < n; ++i) {
      if (std::fabs(a[i * n + k]) > std::fabs(a[piv * n + k])) piv = i;
    }
    for (size_t j = 0; j < n; ++j) std::swap(a[k * n + j], a[piv * n + j]);
    std::swap(r[k], r[piv]);
    for (size_t i = k + 1; i < n; ++i) {
      const double f = a[i * n + k] / a[k * n + k];
      for (size_t j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
      r[i] -= f * r[k];
    }
  }
  std::vector<double> d(n);
  for (size_t i = n; i-- > 0;) {
    double s = -r[i];
    for (size_t j = i + 1; j < n; ++j) s -= a[i * n + j] * d[j];
    d[i] = s / a[i * n + i];
  }
  return d;
}

struct NewtonOutcome {
  int iterations = -1;  // -1: not converged
  double worst = 0.0;   // largest scaled residual at the end
};

// Newton on the block's local variables (the host's F, hF, P and T fixed),
// each variable held within the bounds XBND gave.
NewtonOutcome newton(TwoPhaseBlock& b, int max_iterations) {
  const int64_t first = b.lv0 + 1, n = b.equations();
  NewtonOutcome out;
  b.call(2);
  for (int it = 0; it <= max_iterations; ++it) {
    const std::vector<double> r = residuals(b);
    out.worst = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      const double e = std::fabs(r[static_cast<size_t>(i)]) /
                       b.eq_scales[static_cast<size_t>(b.eq0 + i)];
      if (!(e <= out.worst)) out.worst = e;  // a NaN stays the worst
    }
    if (out.worst < 1e-10) {
      out.iterations = it;
      return out;
    }
    b.call(5);
    std::vector<double> a(static_cast<size_t>(n * n), 0.0);
    for (int64_t k = 1; k <= b.nonzeros(); ++k) {
      const int64_t col = b.col(k) - first;
      if (col < 0) continue;  // a host variable
      a[static_cast<size_t>((b.row(k) - b.eq0 - 1) * n + col)] += b.value(k);
    }
    const std::vector<double> d = solve(a, r);
    // The full step, each variable held within its bounds.
    for (int64_t j = 0; j < n; ++j) {
      const size_t pos = static_cast<size_t>(first + j - 1);
      b.x[pos] = std::clamp(b.x[pos] + d[static_cast<size_t>(j)], b.lower[pos], b.upper[pos]);
    }
  }
  return out;
}

TEST_F(TwoPhaseThermo, NewtonSolvesTheBlockFromItsOwnInitialisation) {
  struct Case {
    const Mixture* m;
    double t;
    const char* what;
  } cases[] = {{&kLightEnds, 320, "two-phase TP flash"},
               {&kLightEnds, 280, "subcooled feed"},
               {&kLightEnds, 380, "superheated feed"},
               {&kNaturalGasoline, 360, "wide-boiling two-phase"}};
  for (const Case& c : cases) {
    TwoPhaseBlock b = initialised(*c.m, c.t);
    const NewtonOutcome o = newton(b, 8);
    ASSERT_GE(o.iterations, 0) << c.what << ": worst scaled residual " << o.worst;
    EXPECT_LE(o.iterations, 6) << c.what;
    const std::string side = c.what;
    double f = 0;
    for (int64_t i = 1; i <= b.nc; ++i) f += b.F(i);
    EXPECT_NEAR(b.V() + b.L(), f, 1e-10) << c.what;
    if (side == "subcooled feed") {
      EXPECT_EQ(b.VF(), 0.0);
      EXPECT_GT(b.W(), 0.0);
      EXPECT_NEAR(b.U(), 0.0, 1e-12);
      EXPECT_LT(b.PHI(), 0.0);
    } else if (side == "superheated feed") {
      EXPECT_EQ(b.VF(), 1.0);
      EXPECT_GT(b.U(), 0.0);
      EXPECT_NEAR(b.W(), 0.0, 1e-12);
    } else {
      EXPECT_GT(b.VF(), 0.0) << c.what;
      EXPECT_LT(b.VF(), 1.0) << c.what;
      EXPECT_NEAR(b.PHI(), 0.0, 1e-10) << c.what;
    }
    // The solution is the host flash's: same vapour fraction and K-values.
    refhost::thermo::FlashRequest req;
    req.t = c.t, req.p = c.m->p;
    refhost::thermo::FlashResult fr;
    ASSERT_TRUE(refhost::thermo::flash(c.m->comps.data(), c.m->feed.data(), b.nc, kPengRobinson,
                                       req, &fr));
    EXPECT_NEAR(b.VF(), fr.vf, 1e-6) << c.what;
  }
}

// Phase disappearance and appearance: the Newton iteration starts from the
// initialisation at one temperature and solves the block after the host has
// moved its temperature across a phase boundary; the equation set stays the
// same.
TEST_F(TwoPhaseThermo, NewtonCarriesTheBlockAcrossPhaseBoundaries) {
  struct Case {
    double t_init, t_solve;
    const char* to;
  } cases[] = {{320, 300, "liquid"}, {320, 345, "vapour"}, {280, 320, "two-phase"},
               {380, 320, "two-phase"}};
  for (const Case& c : cases) {
    TwoPhaseBlock b = initialised(kLightEnds, c.t_init);
    b.T() = c.t_solve;
    const NewtonOutcome o = newton(b, 25);
    const std::string what = std::to_string(c.t_init) + " K to " + std::to_string(c.t_solve) + " K";
    ASSERT_GE(o.iterations, 0) << what << ": worst scaled residual " << o.worst;
    EXPECT_LE(o.iterations, 12) << what;
    const std::string to = c.to;
    if (to == "liquid") {
      EXPECT_NEAR(b.VF(), 0.0, 1e-9) << what;
      EXPECT_GT(b.W(), 0.0) << what;
    } else if (to == "vapour") {
      EXPECT_NEAR(b.VF(), 1.0, 1e-9) << what;
      EXPECT_GT(b.U(), 0.0) << what;
    } else {
      EXPECT_GT(b.VF(), 0.0) << what;
      EXPECT_LT(b.VF(), 1.0) << what;
    }
    refhost::thermo::FlashRequest req;
    req.t = c.t_solve, req.p = kLightEnds.p;
    refhost::thermo::FlashResult fr;
    ASSERT_TRUE(refhost::thermo::flash(kLightEnds.comps.data(), kLightEnds.feed.data(), b.nc,
                                       kPengRobinson, req, &fr));
    EXPECT_NEAR(b.VF(), fr.vf, 1e-6) << what;
  }
}

// No operation of the block allocates: every mode and the direct routines,
// on a host whose own services allocate nothing either.
TEST_F(TwoPhaseThermo, NoOperationAllocates) {
  TwoPhaseBlock b = initialised(kLightEnds, 320);
  b.ids = qevtest::identifier_words({"PROPANE", "NBUTANE", "NPENTANE"});
  b.var_names.assign(static_cast<size_t>(b.nw * 80), 0);
  b.eq_names.assign(static_cast<size_t>(b.nw * 40), 0);
  qevtest::AllocationScope scope;
  for (int64_t mode : {1, 2, 3, 4, 5}) b.call(mode);  // DIM ran when the block was set up
  int64_t lv = b.lv0, eq = b.eq0, nz = b.nz0;
  QEV_2FLXPP(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
             &b.idx[6], &b.idx[7], &b.idx[8], &lv, b.types.data());
  lv = b.lv0;
  QEV_2FLSCLX(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
              &b.idx[6], &b.idx[7], &b.idx[8], &lv, b.x.data());
  lv = b.lv0;
  QEV_2FLUNSX(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
              &b.idx[6], &b.idx[7], &b.idx[8], &lv, b.x.data());
  QEV_2FLSCLR(&b.nc, nullptr, &eq, b.res.data());
  eq = b.eq0;
  QEV_2FLUNSR(&b.nc, nullptr, &eq, b.res.data());
  eq = b.eq0, lv = b.lv0;
  QEV_2FLSCLJ(&b.nc, &b.f1, &b.hf, &b.p, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3],
              &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], b.scales.data(), &eq, &lv,
              &nz, b.values.data());
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace
