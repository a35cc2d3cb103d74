// The reference property-model library's flash model: phase properties and
// their derivative blocks, residuals against their analytic Jacobian, the
// phase initialisation, and Newton on the library's rows reproducing the
// flash of the reference thermodynamics in all three regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/plib.h"
#include "refhost/thermo.h"
#include "support/allocation_counter.h"
#include "support/plib_case.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::PlibFlash;
using refhost::thermo::find_component;

constexpr int64_t kIdeal = 1, kPengRobinson = 3;

std::vector<int64_t> components(int64_t n) {
  static const char* ids[] = {"METHANE", "PROPANE", "NHEXANE", "ETHANE",
                              "NBUTANE", "NPENTANE", "NHEPTANE", "NOCTANE"};
  std::vector<int64_t> c;
  for (int64_t i = 0; i < n; ++i) c.push_back(find_component(ids[i]));
  return c;
}

enum class Region { two_phase, liquid, vapour };

// A library state in the given region at 300 K and 20 bar: the product state
// and compositions set, the phase initialisation run, then VF put well inside
// the region (away from the kinks of mid and min). With `off` every library
// variable is moved off the initialised values, so the phases no longer sit
// at the product temperature and pressure.
PlibFlash make_state(int64_t n, int64_t method, Region region, bool off) {
  PlibFlash f(components(n), method);
  auto& l = f.l;
  f.at(l.T) = 300.0;
  f.at(l.P) = 2.0e6;
  f.at(l.F) = 1.7;
  double zs = 0.0;
  for (int64_t i = 0; i < n; ++i) zs += f.at(l.z + i) = 1.0 + 0.5 * std::sin(1.0 + i);
  for (int64_t i = 0; i < n; ++i) f.at(l.z + i) /= zs;
  for (int64_t i = 0; i < n; ++i) {
    const double z = f.at(l.z + i);
    f.at(l.x() + i) = z * (1.0 + 0.3 * std::cos(2.0 + i));
    f.at(l.y() + i) = z * (1.0 + 0.3 * std::sin(3.0 + 2 * i));
  }
  const double vf = region == Region::two_phase ? 0.35 : region == Region::liquid ? -0.25 : 1.3;
  f.at(l.VF) = vf;
  EXPECT_EQ(f.phase_init(), 0);
  f.at(l.VF) = vf;
  if (off) {
    for (int64_t k = 2; k <= 4 * n + 13; ++k) {
      const int64_t pos = l.position(k);
      f.at(pos) *= 1.0 + 0.01 * std::sin(0.7 * k);
    }
    f.at(l.tV()) += 0.8;
    f.at(l.tL()) -= 1.1;
  }
  return f;
}

struct JacobianCase {
  int64_t n;
  int64_t method;
  Region region;
  bool off;
};

class PlibJacobian : public qevtest::RefHostTest,
                     public ::testing::WithParamInterface<JacobianCase> {};

// Every Jacobian entry against a central difference of PLIB_FLASH in the
// entry's column (the pattern gives the column), row by row.
TEST_P(PlibJacobian, EveryEntryMatchesCentralDifferencesOfTheResiduals) {
  const JacobianCase c = GetParam();
  PlibFlash f = make_state(c.n, c.method, c.region, c.off);
  const int64_t nnz = f.nonzeros(), nrows = f.rows();
  std::vector<int64_t> rows(nnz), cols(nnz);
  int64_t eq = 0, nz = 0;
  qevtest::plib_pattern(f.l, 1, &eq, &nz, rows.data(), cols.data());
  ASSERT_EQ(nz, nnz);

  std::vector<double> jac(nnz, -7.0), base(nrows, -7.0), up(nrows), down(nrows);
  EXPECT_EQ(f.jacobian(jac.data()), 0);
  EXPECT_EQ(f.last_nz, nnz);
  EXPECT_EQ(f.last_eq, nrows);
  EXPECT_EQ(f.residuals(base.data()), 0);
  EXPECT_EQ(f.last_eq, nrows);

  // Magnitude of each row's terms, for the rounding part of the tolerance.
  std::vector<double> terms(nrows + 1, 0.0);
  for (int64_t k = 0; k < nnz; ++k)
    terms[rows[k]] = std::max(terms[rows[k]], std::fabs(jac[k] * f.at(cols[k])));
  for (int64_t r = 1; r <= nrows; ++r) terms[r] = std::max(terms[r], std::fabs(base[r - 1]));

  for (int64_t k = 0; k < nnz; ++k) {
    const int64_t col = cols[k], row = rows[k];
    const double x0 = f.at(col);
    const double h = 1e-5 * std::max(std::fabs(x0), 1e-2);
    f.at(col) = x0 + h;
    f.residuals(up.data());
    f.at(col) = x0 - h;
    f.residuals(down.data());
    f.at(col) = x0;
    const double fd = (up[row - 1] - down[row - 1]) / (2.0 * h);
    const double tol = 1e-6 * std::max(std::fabs(fd), std::fabs(jac[k])) + 1e-13 * terms[row] / h;
    EXPECT_NEAR(jac[k], fd, tol) << "entry " << k + 1 << ": row " << row << ", column " << col;
  }
}

std::vector<JacobianCase> jacobian_cases() {
  std::vector<JacobianCase> cases;
  for (int64_t n : {1, 3, 8})
    for (int64_t m : {kPengRobinson, kIdeal})
      for (Region r : {Region::two_phase, Region::liquid, Region::vapour})
        for (bool off : {false, true}) cases.push_back({n, m, r, off});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlibJacobian, ::testing::ValuesIn(jacobian_cases()),
    [](const ::testing::TestParamInfo<JacobianCase>& info) {
      std::string s = "n" + std::to_string(info.param.n);
      s += info.param.method == kPengRobinson ? "_pr_" : "_ideal_";
      s += info.param.region == Region::two_phase ? "two_phase"
           : info.param.region == Region::liquid  ? "liquid"
                                                  : "vapour";
      return s + (info.param.off ? "_off" : "_init");
    });

// ---- phase properties ------------------------------------------------------

class PlibThermo : public qevtest::RefHostTest {};

// Values: A liquid, B vapour (element 2 molar volume, 3 molar enthalpy),
// group values the fugacity coefficients, all at the normalised
// compositions. Derivative blocks: central differences of PLIB_THERMO by T,
// P and each raw composition entry, in the documented block layout.
TEST_F(PlibThermo, ValuesAndDerivativeBlocksOfBothPhases) {
  for (int64_t method : {kPengRobinson, kIdeal}) {
    const int64_t n = 3;
    PlibFlash f(components(n), method);
    auto& l = f.l;
    f.at(l.T) = 260.0;
    f.at(l.P) = 1.5e6;
    const double x[3] = {0.2, 0.3, 0.4}, y[3] = {0.7, 0.3, 0.1};  // sums 0.9, 1.1
    for (int64_t i = 0; i < n; ++i) f.at(l.x() + i) = x[i], f.at(l.y() + i) = y[i];

    const int64_t request[75] = {2, 4}, zero = 0, one = 1;
    int64_t ierr = 5;
    std::vector<double> gl(n), gv(n), wc(n), w2((3 * n + 4) * (n + 2), -7.0);
    double a[20], b[20];
    auto thermo = [&](bool derivs) {
      PLIB_BEGIN(&one, f.record);
      (derivs ? PLIB_THERMO_DERIVS : PLIB_THERMO)(
          request, &zero, &n, f.comps.data(), f.cell(l.x()), f.cell(l.y()),
          f.cell(l.T), f.cell(l.P), a, b, gl.data(), gv.data(), wc.data(),
          w2.data(), &ierr);
      PLIB_END();
    };
    thermo(true);
    EXPECT_EQ(ierr, 0);
    for (int64_t k = (2 * n + 4) * (n + 2); k < (3 * n + 4) * (n + 2); ++k)
      ASSERT_EQ(w2[k], -7.0) << "written beyond the 2n + 4 blocks";

    refhost::thermo::StateProperties liq, vap;
    const double xn[3] = {x[0] / 0.9, x[1] / 0.9, x[2] / 0.9};
    const double yn[3] = {y[0] / 1.1, y[1] / 1.1, y[2] / 1.1};
    ASSERT_TRUE(refhost::thermo::state_properties(refhost::Phase::liquid, 260.0, 1.5e6, xn, n,
                                                  f.comps.data(), method, &liq));
    ASSERT_TRUE(refhost::thermo::state_properties(refhost::Phase::vapour, 260.0, 1.5e6, yn, n,
                                                  f.comps.data(), method, &vap));
    EXPECT_NEAR(a[1], liq.v, 1e-12 * std::fabs(liq.v));
    EXPECT_NEAR(a[2], liq.h, 1e-9 * std::fabs(liq.h));
    EXPECT_NEAR(b[1], vap.v, 1e-12 * std::fabs(vap.v));
    EXPECT_NEAR(b[2], vap.h, 1e-9 * std::fabs(vap.h));
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_NEAR(gl[i], liq.phi[i], 1e-12 * liq.phi[i]);
      EXPECT_NEAR(gv[i], vap.phi[i], 1e-12 * vap.phi[i]);
    }

    const std::vector<double> blocks = w2;
    const int64_t w = n + 2;
    // Block of each property, and its value from the two arrays.
    struct Property {
      int64_t block;
      bool vapour;
      std::function<double()> value;
    };
    std::vector<Property> props = {
        {refhost::plib_blocks::vapour_volume, true, [&] { return b[1]; }},
        {refhost::plib_blocks::liquid_volume, false, [&] { return a[1]; }},
        {refhost::plib_blocks::vapour_enthalpy, true, [&] { return b[2]; }},
        {refhost::plib_blocks::liquid_enthalpy, false, [&] { return a[2]; }},
    };
    for (int64_t i = 1; i <= n; ++i) {
      props.push_back({refhost::plib_blocks::vapour_fugacity(i), true, [&, i] { return gv[i - 1]; }});
      props.push_back({refhost::plib_blocks::liquid_fugacity(n, i), false, [&, i] { return gl[i - 1]; }});
    }
    // Columns of a block: T, P, then the phase's own composition entries.
    for (const Property& pr : props) {
      for (int64_t j = 0; j < w; ++j) {
        const int64_t pos = j == 0 ? l.T : j == 1 ? l.P : (pr.vapour ? l.y() : l.x()) + j - 2;
        const double x0 = f.at(pos), h = 1e-6 * std::max(std::fabs(x0), 1e-2);
        f.at(pos) = x0 + h;
        thermo(false);
        const double up = pr.value();
        f.at(pos) = x0 - h;
        thermo(false);
        const double down = pr.value();
        f.at(pos) = x0;
        const double fd = (up - down) / (2 * h), an = blocks[pr.block * w + j];
        EXPECT_NEAR(an, fd, 1e-6 * std::fabs(fd) + 1e-12 * std::fabs(pr.value()) / h)
            << "method " << method << ", block " << pr.block << ", entry " << j;
      }
    }
  }
}

// ---- phase initialisation and the flash it reproduces -----------------------

// Newton on rows 1 .. 4n + 15 in the library's variables and hP, vP (F, T,
// p and z fixed), with the analytic Jacobian; returns the iterations taken
// or -1.
int newton(PlibFlash& f, int max_iterations) {
  const int64_t n = f.n(), m = f.rows(), nnz = f.nonzeros();
  std::vector<int64_t> rows(nnz), cols(nnz);
  int64_t eq = 0, nz = 0;
  qevtest::plib_pattern(f.l, 1, &eq, &nz, rows.data(), cols.data());
  std::vector<int64_t> unknown;  // positions solved for
  for (int64_t k = 1; k <= 4 * n + 13; ++k) unknown.push_back(f.l.position(k));
  unknown.push_back(f.l.hP);
  unknown.push_back(f.l.vP);
  std::vector<int64_t> index(f.l.size() + 1, -1);
  for (size_t u = 0; u < unknown.size(); ++u) index[unknown[u]] = static_cast<int64_t>(u);

  std::vector<double> res(m), jac(nnz), a(m * m);
  for (int it = 0; it <= max_iterations; ++it) {
    f.residuals(res.data());
    f.jacobian(jac.data());
    double worst = 0.0;  // residual relative to the row's terms
    std::vector<double> terms(m, 1e-12);
    for (int64_t k = 0; k < nnz; ++k)
      terms[rows[k] - 1] = std::max(terms[rows[k] - 1], std::fabs(jac[k] * f.at(cols[k])));
    for (int64_t r = 0; r < m; ++r) worst = std::max(worst, std::fabs(res[r]) / terms[r]);
    if (worst < 1e-12) return it;
    std::fill(a.begin(), a.end(), 0.0);
    for (int64_t k = 0; k < nnz; ++k)
      if (index[cols[k]] >= 0) a[(rows[k] - 1) * m + index[cols[k]]] += jac[k];
    // Gaussian elimination with partial pivoting: a dx = -res.
    std::vector<double> rhs(m);
    for (int64_t r = 0; r < m; ++r) rhs[r] = -res[r];
    for (int64_t c = 0; c < m; ++c) {
      int64_t piv = c;
      for (int64_t r = c + 1; r < m; ++r)
        if (std::fabs(a[r * m + c]) > std::fabs(a[piv * m + c])) piv = r;
      if (a[piv * m + c] == 0.0) return -1;
      for (int64_t k = 0; k < m; ++k) std::swap(a[c * m + k], a[piv * m + k]);
      std::swap(rhs[c], rhs[piv]);
      for (int64_t r = c + 1; r < m; ++r) {
        const double q = a[r * m + c] / a[c * m + c];
        for (int64_t k = c; k < m; ++k) a[r * m + k] -= q * a[c * m + k];
        rhs[r] -= q * rhs[c];
      }
    }
    for (int64_t c = m - 1; c >= 0; --c) {
      double s = rhs[c];
      for (int64_t k = c + 1; k < m; ++k) s -= a[c * m + k] * rhs[k];
      rhs[c] = s / a[c * m + c];
    }
    for (size_t u = 0; u < unknown.size(); ++u) f.at(unknown[u]) += rhs[u];
  }
  return -1;
}

struct FlashCase {
  double t;
  Region region;
};

class PlibFlashModel : public qevtest::RefHostTest,
                       public ::testing::WithParamInterface<FlashCase> {};

// From the host flash's answer (perturbed, as a rough start would be), the
// phase initialisation and Newton on the library's rows reach the flash of
// the reference thermodynamics: two-phase with its VF, x and y; all liquid
// with x = z and VF = sum y - 1 < 0 for the incipient vapour; all vapour
// with y = z and VF = 2 - sum x > 1. Both sums end at 1.
TEST_P(PlibFlashModel, NewtonFromThePhaseInitialisationReproducesTheFlash) {
  const FlashCase c = GetParam();
  const int64_t n = 3;
  PlibFlash f(components(n), kPengRobinson);
  auto& l = f.l;
  const double P = 2.0e6;
  f.at(l.T) = c.t;
  f.at(l.P) = P;
  f.at(l.F) = 2.5;
  std::vector<double> z(n);
  double zs = 0.0;
  for (int64_t i = 0; i < n; ++i) zs += z[i] = 1.0 + 0.5 * std::sin(1.0 + i);
  for (int64_t i = 0; i < n; ++i) f.at(l.z + i) = z[i] /= zs;

  refhost::thermo::FlashRequest req;
  req.spec = refhost::thermo::FlashSpec::t_p;
  req.t = c.t;
  req.p = P;
  refhost::thermo::FlashResult r;
  ASSERT_TRUE(refhost::thermo::flash(f.comps.data(), z.data(), n, kPengRobinson, req, &r));
  ASSERT_EQ(r.phases, c.region == Region::two_phase ? 2 : 1);
  for (int64_t i = 0; i < n; ++i) {
    f.at(l.x() + i) = r.x[i] * (1.0 + 0.04 * std::sin(5.0 + i));
    f.at(l.y() + i) = r.y[i] * (1.0 - 0.04 * std::cos(4.0 + i));
  }
  f.at(l.VF) = c.region == Region::two_phase ? r.vf + 0.03 : c.region == Region::liquid ? -0.1 : 1.1;
  ASSERT_EQ(f.phase_init(), 0);
  EXPECT_EQ(f.at(l.tV()), c.t);
  EXPECT_EQ(f.at(l.pL()), P);

  const int it = newton(f, 20);
  ASSERT_GE(it, 0) << "no convergence";
  EXPECT_LE(it, 8);
  const double VF = f.at(l.VF);
  double sx = 0.0, sy = 0.0;
  for (int64_t i = 0; i < n; ++i) sx += f.at(l.x() + i), sy += f.at(l.y() + i);
  EXPECT_NEAR(f.at(l.sV()), 1.0, 1e-10);
  EXPECT_NEAR(f.at(l.sL()), 1.0, 1e-10);
  switch (c.region) {
    case Region::two_phase:
      EXPECT_NEAR(VF, r.vf, 1e-7);
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_NEAR(f.at(l.x() + i), r.x[i], 1e-7) << i;
        EXPECT_NEAR(f.at(l.y() + i), r.y[i], 1e-7) << i;
      }
      EXPECT_NEAR(f.at(l.V), r.vf * 2.5, 1e-6);
      EXPECT_NEAR(f.at(l.hP), r.h, 1e-6 * std::fabs(r.h));
      break;
    case Region::liquid:
      EXPECT_LT(VF, -1e-3);
      EXPECT_NEAR(VF, sy - 1.0, 1e-10);
      EXPECT_NEAR(f.at(l.L), 2.5, 1e-10);
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_NEAR(f.at(l.x() + i), z[i], 1e-10) << i;
        EXPECT_NEAR(f.at(l.y() + i) / sy, r.y[i], 1e-6) << i;
      }
      break;
    case Region::vapour:
      EXPECT_GT(VF, 1.0);  // just above the dew point at 400 K
      EXPECT_NEAR(VF, 2.0 - sx, 1e-10);
      EXPECT_NEAR(f.at(l.V), 2.5, 1e-10);
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_NEAR(f.at(l.y() + i), z[i], 1e-10) << i;
        EXPECT_NEAR(f.at(l.x() + i) / sx, r.x[i], 1e-6) << i;
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Regions, PlibFlashModel,
                         ::testing::Values(FlashCase{300.0, Region::two_phase},
                                           FlashCase{180.0, Region::liquid},
                                           FlashCase{400.0, Region::vapour}),
                         [](const ::testing::TestParamInfo<FlashCase>& info) {
                           return info.param.region == Region::two_phase ? std::string("two_phase")
                                  : info.param.region == Region::liquid  ? std::string("subcooled")
                                                                         : std::string("superheated");
                         });

// What the block's initialisation hands over (the host flash's compositions
// and vapour fraction; for a single-phase result the incipient phase and a
// vapour fraction outside 0 .. 1) is completed to a state where every row
// holds: exactly where the initialisation defines the variable, to the
// flash's tolerance for the balances, equilibria and the liquid sum row (which
// carries the closing condition).
TEST_F(PlibThermo, PhaseInitialisationOfAConvergedFlashSatisfiesEveryRow) {
  struct Case {
    double t;
    Region region;
  };
  for (const Case c : {Case{300.0, Region::two_phase}, Case{180.0, Region::liquid},
                       Case{400.0, Region::vapour}}) {
    SCOPED_TRACE(c.t);
    const int64_t n = 3;
    PlibFlash f(components(n), kPengRobinson);
    auto& l = f.l;
    f.at(l.T) = c.t;
    f.at(l.P) = 2.0e6;
    f.at(l.F) = 1.0;
    std::vector<double> z = {0.36005, 0.368644, 0.271306};
    for (int64_t i = 0; i < n; ++i) f.at(l.z + i) = z[i];
    refhost::thermo::FlashRequest req;
    req.t = c.t;
    req.p = 2.0e6;
    refhost::thermo::FlashResult r;
    ASSERT_TRUE(refhost::thermo::flash(f.comps.data(), z.data(), n, kPengRobinson, req, &r));
    ASSERT_EQ(r.phases, c.region == Region::two_phase ? 2 : 1);
    for (int64_t i = 0; i < n; ++i) f.at(l.x() + i) = r.x[i], f.at(l.y() + i) = r.y[i];
    f.at(l.VF) = c.region == Region::two_phase ? r.vf : c.region == Region::liquid ? -0.05 : 1.05;
    ASSERT_EQ(f.phase_init(), 0);
    std::vector<double> res(f.rows());
    f.residuals(res.data());
    const int64_t vap = 3, liq = vap + 2 * n + 6;
    for (int64_t row : {int64_t{1}, int64_t{2}, vap + 1, vap + 2, vap + 3, vap + 4, liq,
                        liq + 1, liq + 2, liq + 3, liq + 4})
      EXPECT_EQ(res[row - 1], 0.0) << "row " << row;
    // V = beta F and L = F - V: the split row V - L - (2 beta - 1) F to rounding.
    EXPECT_NEAR(res[vap - 1], 0.0, 1e-15) << "vapour split";
    EXPECT_NEAR(res[vap + 5 + n - 1], 0.0, 1e-15) << "vapour sum";
    EXPECT_NEAR(res[liq + 5 + n - 1], 0.0, 1e-15) << "liquid sum";
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_EQ(res[vap + 5 + n + 1 + i - 1], 0.0) << "vapour group " << i;
      EXPECT_EQ(res[liq + 5 + n + 1 + i - 1], 0.0) << "liquid group " << i;
      EXPECT_NEAR(res[vap + 5 + i - 1], 0.0, 1e-8) << "balance " << i;
      EXPECT_NEAR(res[liq + 5 + i - 1], 0.0, 1e-8) << "equilibrium " << i;
    }
    EXPECT_EQ(res[f.rows() - 1], 0.0) << "closing";

    double sx = 0.0, sy = 0.0;
    for (int64_t i = 0; i < n; ++i) sx += f.at(l.x() + i), sy += f.at(l.y() + i);
    const double VF = f.at(l.VF);
    if (c.region == Region::liquid) {
      EXPECT_LT(VF, 0.0);
      EXPECT_DOUBLE_EQ(VF, sy - 1.0);
      for (int64_t i = 0; i < n; ++i) EXPECT_EQ(f.at(l.x() + i), z[i]);
      EXPECT_EQ(f.at(l.V), 0.0);
    } else if (c.region == Region::vapour) {
      EXPECT_GT(VF, 1.0);
      EXPECT_DOUBLE_EQ(VF, 2.0 - sx);
      for (int64_t i = 0; i < n; ++i) EXPECT_EQ(f.at(l.y() + i), z[i]);
      EXPECT_EQ(f.at(l.L), 0.0);
    } else {
      EXPECT_EQ(VF, r.vf);
    }
    EXPECT_NEAR(f.at(l.sV()), 1.0, 1e-8);
    EXPECT_NEAR(f.at(l.sL()), 1.0, 1e-8);
  }
}

// ---- resources and failures --------------------------------------------------

TEST_F(PlibThermo, ResidualAndJacobianPathsAllocateNothing) {
  for (bool off : {false, true}) {
    PlibFlash f = make_state(8, kPengRobinson, Region::two_phase, off);
    std::vector<double> res(f.rows()), jac(f.nonzeros());
    f.residuals(res.data());
    f.jacobian(jac.data());
    qevtest::AllocationScope scope;
    for (int k = 0; k < 3; ++k) {
      f.residuals(res.data());
      f.jacobian(jac.data());
    }
    EXPECT_EQ(scope.count(), 0) << (off ? "own evaluation" : "block's values");
  }
}

TEST_F(PlibThermo, FailuresSetTheErrorFlagAndStayInRange) {
  // An unknown property method.
  {
    PlibFlash f = make_state(3, kPengRobinson, Region::two_phase, true);
    f.record[0] = 9;
    std::vector<double> res(f.rows()), jac(f.nonzeros());
    EXPECT_NE(f.residuals(res.data()), 0);
    EXPECT_NE(f.jacobian(jac.data()), 0);
    for (double r : res) EXPECT_TRUE(std::isfinite(r));
  }
  // The residual routine without a property call in the context cannot
  // evaluate a phase off the product state: it says so and uses the values
  // it was given.
  {
    PlibFlash f = make_state(2, kPengRobinson, Region::two_phase, true);
    const int64_t n = 2, one = 1, zero = 0, m1 = -1, H = 1, V = 2, g5 = 0;
    std::vector<double> res(f.rows(), -3.0);
    int64_t eq = 3, ierr = 0;
    double w[3] = {0, 0, 0};
    const double gl[2] = {2.0, 2.0}, gv[2] = {1.0, 1.0}, a2 = 0.1, b2 = 1.0, a3 = -1e7, b3 = -2e6;
    auto& l = f.l;
    PLIB_BEGIN(&one, f.record);
    PLIB_FLASH(&n, &one, &n, &zero, &H, &V, &eq, &m1, &m1, res.data(), f.cell(l.F), f.cell(l.T),
               f.cell(l.P), f.cell(l.hP), f.cell(l.vP), f.cell(l.z), f.cell(l.VF), f.cell(l.V),
               f.cell(l.tV()), f.cell(l.pV()), f.cell(l.hV()), f.cell(l.vV()), f.cell(l.y()),
               f.cell(l.sV()), f.cell(l.gV()), f.cell(l.L), f.cell(l.tL()), f.cell(l.pL()),
               f.cell(l.hL()), f.cell(l.vL()), f.cell(l.x()), f.cell(l.sL()), f.cell(l.gL()),
               f.cell(1), f.cell(1), f.cell(1), f.cell(1), f.cell(1), f.cell(1), f.cell(1),
               f.cell(1), f.cell(1), &a2, &b2, &a3, &b3, gl, gv, &w[0], &w[1], &w[2], &zero,
               &one, f.cell(1), &zero, &g5, &ierr);
    PLIB_END();
    EXPECT_NE(ierr, 0);
    EXPECT_EQ(res[3 + 3 - 1], f.at(l.hV()) - b3) << "vapour enthalpy row";
    EXPECT_EQ(eq, f.rows());
  }
  // More components than the thermodynamics evaluates: zeros, in range.
  {
    const int64_t n = refhost::kMaxComponents + 1;
    std::vector<int64_t> comps(n, 1);
    PlibFlash f(comps, kIdeal);
    const int64_t rows = f.rows(), nnz = f.nonzeros();
    std::vector<double> res(rows + 1, -3.0), jac(nnz + 1, -3.0);
    EXPECT_NE(f.residuals(res.data()), 0);
    EXPECT_NE(f.jacobian(jac.data()), 0);
    for (int64_t k = 0; k < rows; ++k) EXPECT_EQ(res[k], 0.0);
    for (int64_t k = 0; k < nnz; ++k) EXPECT_EQ(jac[k], 0.0);
    EXPECT_EQ(res[rows], -3.0);
    EXPECT_EQ(jac[nnz], -3.0);
    EXPECT_EQ(f.last_nz, nnz);
  }
}

}  // namespace
