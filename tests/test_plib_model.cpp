// The reference property-model library's flash model: phase properties and
// their derivative blocks, residuals against their analytic Jacobian, the
// phase initialisation, and Newton on the library's rows reproducing the
// flash of the reference thermodynamics in all three regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace
