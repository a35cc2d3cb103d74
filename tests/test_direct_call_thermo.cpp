// ENC and SMC on the reference host's thermodynamics (ideal and
// Peng-Robinson): Jacobian columns against central differences of their own
// residuals, agreement with EN and SM, and the arena after every operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/central_difference.h"
#include "support/property_blocks.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::Direct;
using qevtest::Fam;
using qevtest::PropertyBlock;

using State = qevtest::ThermoState;
constexpr const auto& kStates = qevtest::kThermoStates;

PropertyBlock block_at(const State& s, std::vector<double> x) {
  PropertyBlock b(std::move(x));
  b.comps = s.comps;
  b.method = s.method;
  b.phase = s.phase;
  b.t = s.t;
  b.p = s.p;
  b.perturbation = 1e-5;
  b.cp = 1.0;
  return b;
}

const std::vector<double> kSumsToOne = {0.25, 0.5, 0.25};
const std::vector<double> kSumsToNineTenths = {0.3, 0.5, 0.1};

class DirectCallThermo : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    refhost::thermo::install();
  }

  void expect_columns_agree(Direct f, const State& s, const std::vector<double>& x) {
    PropertyBlock j = block_at(s, x);
    qevtest::call_direct(f, j, 4);
    ASSERT_TRUE(refhost::diag_checks().empty()) << s.what;
    const std::vector<double> central =
        qevtest::central_differences(block_at(s, x), [f](PropertyBlock& b) {
          qevtest::call_direct(f, b, 3);
          return b.residual();
        });
    PropertyBlock r = block_at(s, x);
    qevtest::call_direct(f, r, 3);
    const double scale = std::fabs(r.residual() + r.y);
    const size_t n = central.size();
    // A composition column of a normalised composition is a small difference
    // of large partials: its error is measured against the row's largest
    // composition entry as well.
    double largest = 0.0;
    for (size_t k = 0; k + 2 < n; ++k) largest = std::max(largest, std::fabs(central[k]));
    for (size_t k = 0; k < n; ++k) {
      const bool analytic = k == n - 1;  // the service's temperature derivative
      const double rel = analytic ? 1e-7 : 5e-4;
      const double var = k < n - 2 ? 1.0 : (k == n - 2 ? s.p : s.t);
      const double floor = 1e-9 * scale / var + (k + 2 < n ? 1e-4 * largest : 0.0);
      EXPECT_TRUE(qevtest::agrees(j.value(static_cast<int64_t>(k) + 1), central[k], rel, floor))
          << qevtest::code_of(f) << ", " << s.what << ", sum " << x[0] + x[1] + x[2]
          << ", column " << k + 1 << ": JAC " << j.value(static_cast<int64_t>(k) + 1)
          << " central " << central[k];
    }
    EXPECT_EQ(j.value(static_cast<int64_t>(n) + 1), -1.0);
  }
};

// On a composition that sums to one the fraction-space column of ENC is the
// residual's derivative; SMC divides by S, so it is on any composition.
TEST_F(DirectCallThermo, JacobianColumnsAgreeWithCentralDifferencesOfTheResidual) {
  for (const State& s : kStates) {
    expect_columns_agree(Direct::ENC, s, kSumsToOne);
    expect_columns_agree(Direct::SMC, s, kSumsToOne);
    expect_columns_agree(Direct::SMC, s, kSumsToNineTenths);
  }
}

TEST_F(DirectCallThermo, ResidualsAreThoseOfEnthalpyAndEntropyBlocks) {
  const struct {
    Direct direct;
    Fam phase_family;
  } pairs[] = {{Direct::ENC, Fam::EN}, {Direct::SMC, Fam::SM}};
  for (const auto& pair : pairs) {
    for (const State& s : kStates) {
      for (const std::vector<double>& x : {kSumsToOne, kSumsToNineTenths}) {
        PropertyBlock direct = block_at(s, x), block = block_at(s, x);
        qevtest::call_direct(pair.direct, direct, 3);
        qevtest::dispatch(pair.phase_family, block, 3);
        EXPECT_DOUBLE_EQ(direct.residual(), block.residual())
            << qevtest::code_of(pair.direct) << ", " << s.what;
      }
    }
  }
}

TEST_F(DirectCallThermo, ArenaIsBalancedAfterEveryOperationAlsoWhenTheServiceFails) {
  for (Direct f : {Direct::ENC, Direct::SMC}) {
    for (int64_t method : {3, 99}) {  // 99: served as ideal with the error flag set
      for (int64_t mode : {0, 2, 3, 4}) {
        refhost::clear_diag_records();
        PropertyBlock b = block_at(kStates[0], kSumsToNineTenths);
        b.method = method;
        qevtest::call_direct(f, b, mode);
        EXPECT_EQ(refhost::arena_stats().live_real, 0) << qevtest::code_of(f) << " mode " << mode;
        EXPECT_EQ(refhost::arena_stats().errors, 0);
        const size_t failures = method == 99 ? (mode == 3 ? 1 : mode == 4 ? 6 : 0) : 0;
        EXPECT_EQ(refhost::diag_messages().size(), failures) << qevtest::code_of(f) << " mode " << mode;
        if (mode == 3 && method == 99) {
          EXPECT_TRUE(std::isfinite(b.residual()));
        }
      }
    }
  }
}

}  // namespace
