// The phase property blocks on the reference host's thermodynamics (ideal
// and Peng-Robinson): every Jacobian column against central differences of
// the same family's residual, for both phases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/allocation_counter.h"
#include "support/central_difference.h"
#include "support/property_blocks.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::Fam;
using qevtest::PropertyBlock;

using State = qevtest::ThermoState;

// Light gases as vapour, C5-C7 as liquid; the compositions do not sum to 1,
// so the normalisation is part of every derivative.
constexpr const auto& kStates = qevtest::kThermoStates;

PropertyBlock block_at(const State& s) {
  PropertyBlock b({0.3, 0.5, 0.1});
  b.comps = s.comps;
  b.method = s.method;
  b.phase = s.phase;
  b.t = s.t;
  b.p = s.p;
  b.base = 0.1;  // relative steps of 1e-4
  b.cx = 1e-3;   // composition steps 1e-4 x_m
  b.cp = 1.0;    // pressure steps 1e-4 P
  b.ct = 1.0;    // CP temperature steps 1e-4 T (EN, SM: 0.1 K)
  return b;
}

class PhasePropertiesThermo : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    refhost::thermo::install();
  }
};

TEST_F(PhasePropertiesThermo, JacobianColumnsAgreeWithCentralDifferencesOfTheResidual) {
  for (Fam f : qevtest::kAllFamilies) {
    for (const State& s : kStates) {
      PropertyBlock j = block_at(s);
      qevtest::dispatch(f, j, 4);
      ASSERT_TRUE(refhost::diag_checks().empty()) << s.what;
      const std::vector<double> central = qevtest::central_differences(
          block_at(s), [f](PropertyBlock& b) {
            qevtest::dispatch(f, b, 3);
            return b.residual();
          });
      PropertyBlock r = block_at(s);
      qevtest::dispatch(f, r, 3);
      const double scale = std::fabs(r.residual() + r.y);  // |property|
      const size_t n = central.size();
      for (size_t k = 0; k < n; ++k) {
        // Forward differences agree to about the step; the analytic VM
        // temperature column to the central difference's own accuracy.
        const bool analytic = f == Fam::VM && k == n - 1;
        const double rel = analytic ? 1e-7 : 5e-4;
        const double var = k < n - 2 ? 1.0 : (k == n - 2 ? s.p : s.t);
        const double floor = 1e-9 * scale / var;
        EXPECT_TRUE(qevtest::agrees(j.value(static_cast<int64_t>(k) + 1), central[k], rel, floor))
            << qevtest::code_of(f) << ", " << s.what << ", column " << k + 1 << ": JAC "
            << j.value(static_cast<int64_t>(k) + 1) << " central " << central[k];
      }
      EXPECT_EQ(j.value(static_cast<int64_t>(n) + 1), -1.0);
    }
  }
}

// The residual is the property the services give for the normalised
// composition: a composition and its normalised form give the same row.
TEST_F(PhasePropertiesThermo, ResidualAndJacobianDependOnTheNormalisedComposition) {
  for (Fam f : qevtest::kAllFamilies) {
    for (const State& s : kStates) {
      PropertyBlock a = block_at(s), scaled = block_at(s);
      for (double& v : scaled.x) v *= 3.0;
      qevtest::dispatch(f, a, 3);
      qevtest::dispatch(f, scaled, 3);
      EXPECT_NEAR(a.residual(), scaled.residual(), 1e-12 * std::fabs(a.residual() + a.y))
          << qevtest::code_of(f) << ", " << s.what;
    }
  }
}

TEST_F(PhasePropertiesThermo, RealEvaluationsAllocateNothingInTheLibrary) {
  PropertyBlock b = block_at(kStates[3]);
  qevtest::AllocationScope scope;
  for (Fam f : qevtest::kAllFamilies) {
    for (int64_t mode = 0; mode <= 4; ++mode) {
      b.eq = 0, b.nz = 0;
      qevtest::dispatch(f, b, mode);
    }
  }
  for (qevtest::Direct f : {qevtest::Direct::ENC, qevtest::Direct::SMC}) {
    for (int64_t mode : {0, 2, 3, 4}) {
      b.eq = 0, b.nz = 0;
      qevtest::call_direct(f, b, mode);
    }
  }
  EXPECT_EQ(scope.count(), 0);
}

TEST_F(PhasePropertiesThermo, AnUnknownMethodIsReportedAndTheReturnedValueUsed) {
  PropertyBlock good = block_at(kStates[0]), bad = block_at(kStates[0]);
  bad.method = 99;  // served as ideal, with the error flag set
  qevtest::dispatch(Fam::EN, good, 3);
  qevtest::dispatch(Fam::EN, bad, 3);
  EXPECT_DOUBLE_EQ(bad.residual(), good.residual());
  ASSERT_EQ(refhost::diag_messages().size(), 1u);
  EXPECT_EQ(refhost::diag_messages()[0][0],
            "      ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS");
  qevtest::dispatch(Fam::EN, bad, 4);
  EXPECT_EQ(refhost::diag_messages().size(), 1u + 6u);
}

}  // namespace
