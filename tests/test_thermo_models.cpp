// The reference thermodynamics against published numbers, and its analytic
// temperature derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/refhost_fixture.h"

namespace {

using refhost::Phase;
namespace th = refhost::thermo;

constexpr int64_t kIdeal = 1, kWilson = 2, kPR = 3, kConstK = 4;

class Thermo : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    th::reset_definitions();
    th::install();
  }
  void TearDown() override {
    th::reset_definitions();
    RefHostTest::TearDown();
  }
  static int64_t define(const char* id, double tc, double pc, double omega, double mw = 20.0) {
    th::ComponentData d;
    d.id = id;
    d.mw = mw;
    d.tc = tc;
    d.pc = pc;
    d.omega = omega;
    return th::define_component(d);
  }
};

// Peng-Robinson, kij = 0, nitrogen/methane at 115 K and 1 MPa, z = (0.5, 0.5):
// the fugacity coefficients of both roots of the cubic.
TEST_F(Thermo, PengRobinsonFugacityCoefficientsMatchPublishedPoint) {
  const int64_t comps[2] = {define("N2PUB", 126.1, 33.94e5, 0.04),
                            define("C1PUB", 190.6, 46.04e5, 0.011)};
  ASSERT_GT(comps[0], 22);
  ASSERT_GT(comps[1], 22);
  const double z[2] = {0.5, 0.5};
  struct Case { Phase ph; double phi[2]; };
  const Case cases[] = {
      {Phase::liquid, {1.5877216764229214, 0.14693710450607678}},
      {Phase::vapour, {0.8730618494018239, 0.7162292765506479}},
  };
  for (const Case& c : cases) {
    th::StateProperties s;
    ASSERT_TRUE(th::state_properties(c.ph, 115.0, 1e6, z, 2, comps, kPR, &s));
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(s.phi[i] / c.phi[i], 1.0, 1e-8) << (c.ph == Phase::liquid ? "liquid " : "vapour ") << i;
  }
}

}  // namespace
