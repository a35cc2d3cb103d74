// The optimiser on the bundled optimisation examples, driven in-process:
// each optimum against a brute-force sweep of its decisions (a Newton solve
// at every grid point), the same limits and bounds active; every shadow
// price against central differences of the optimal objective in its limit;
// both flash blocks to the same optimum; the complementarity treatment where
// a phase vanishes at the optimum, and the limit of its relaxation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/optimise_sweep.h"

namespace {

using namespace qevcli;
using namespace qevtest;

// A loaded example whose base case converged.
std::unique_ptr<Run> loaded(const std::string& example, FlashBlock block) {
  auto r = load(example, block);
  EXPECT_TRUE(r->base_converged) << example << ": " << r->base_message;
  return r;
}

class OptimiseExample : public ::testing::TestWithParam<Example> {};

TEST_P(OptimiseExample, OptimumAgreesWithABruteForceSweepOnBothBlocks) {
  const Example& ex = GetParam();
  const OptimiseResult tp = optimum(ex.file, FlashBlock::two_phase);
  ASSERT_EQ(tp.status, OptimiseStatus::optimal) << ex.file << ": " << tp.message;
  EXPECT_TRUE(tp.verified);
  EXPECT_TRUE(tp.verification.converged);

  const Sweep s = brute_force(ex.file, FlashBlock::two_phase, ex.coarse, ex.fine);
  ASSERT_TRUE(s.found) << ex.file << ": no feasible grid point";
  auto r = loaded(ex.file, FlashBlock::two_phase);
  const Problem& p = r->problem;
  const double sense = p.maximise ? -1.0 : 1.0;
  // No grid point beats the optimum; the optimum lies within one grid step
  // of the best grid point.
  EXPECT_LE(sense * tp.objective, sense * s.best.objective + 1e-9 * std::fabs(tp.objective)) << ex.file;
  for (size_t d = 0; d < p.decisions.size(); ++d) {
    EXPECT_NEAR(tp.decisions[d].value, s.best.decisions[d], s.step[d] * 1.0001) << ex.file << " " << p.decisions[d].label;
    // A decision bound is active for both or for neither.
    const bool grid_on_bound = s.best.decisions[d] <= p.decisions[d].lower + 1e-9 * s.step[d] ||
                               s.best.decisions[d] >= p.decisions[d].upper - 1e-9 * s.step[d];
    EXPECT_EQ(tp.decisions[d].activity != Activity::inactive, grid_on_bound) << ex.file << " " << p.decisions[d].label;
  }
  for (size_t l = 0; l < p.limits.size(); ++l) {
    const Limit& lim = p.limits[l];
    const double bound = lim.lower ? *lim.lower : *lim.upper;
    const bool grid_active = std::fabs(s.best.limits[l] - bound) <= s.limit_spread[l];
    EXPECT_EQ(tp.limits[l].activity != Activity::inactive, grid_active)
        << ex.file << " " << lim.quantity.label << ": grid " << s.best.limits[l] << " spread " << s.limit_spread[l];
  }

  // The general flash reaches the same optimum.
  if (!library_has("QEV_GFLSET")) return;
  const OptimiseResult gf = optimum(ex.file, FlashBlock::general);
  ASSERT_EQ(gf.status, OptimiseStatus::optimal) << ex.file << ": " << gf.message;
  EXPECT_NEAR(gf.objective, tp.objective, 1e-7 * std::fabs(tp.objective)) << ex.file;
  for (size_t d = 0; d < p.decisions.size(); ++d)
    EXPECT_NEAR(gf.decisions[d].value, tp.decisions[d].value, 1e-6 * std::max(1.0, std::fabs(tp.decisions[d].value)))
        << ex.file << " " << p.decisions[d].label;
}

// Central differences of the optimal objective in each active limit and
// each active decision bound against the reported shadow prices.
TEST_P(OptimiseExample, ShadowPricesAgreeWithDifferencesOfTheOptimalObjective) {
  const Example& ex = GetParam();
  const OptimiseResult base = optimum(ex.file, FlashBlock::two_phase);
  ASSERT_EQ(base.status, OptimiseStatus::optimal) << base.message;
  int checked = 0;
  for (size_t l = 0; l < base.limits.size(); ++l) {
    if (base.limits[l].activity == Activity::inactive) continue;
    const bool lower = base.limits[l].activity == Activity::lower;
    auto shifted = [&](double by) {
      return optimum(ex.file, FlashBlock::two_phase, [&](Problem& p) {
        std::optional<double>& b = lower ? p.limits[l].lower : p.limits[l].upper;
        *b += by;
      });
    };
    auto r0 = loaded(ex.file, FlashBlock::two_phase);
    const Limit& lim = r0->problem.limits[l];
    const double h = 1e-4 * std::max(std::fabs(lower ? *lim.lower : *lim.upper), 1e-2);
    const OptimiseResult up = shifted(h), down = shifted(-h);
    ASSERT_EQ(up.status, OptimiseStatus::optimal);
    ASSERT_EQ(down.status, OptimiseStatus::optimal);
    const double fd = (up.objective - down.objective) / (2 * h);
    EXPECT_NEAR(base.limits[l].shadow_price, fd, 1e-3 * std::fabs(fd)) << ex.file << " " << lim.quantity.label;
    ++checked;
  }
  for (size_t d = 0; d < base.decisions.size(); ++d) {
    if (base.decisions[d].activity == Activity::inactive) continue;
    const bool lower = base.decisions[d].activity == Activity::lower;
    auto r0 = loaded(ex.file, FlashBlock::two_phase);
    const Decision& dec = r0->problem.decisions[d];
    const double h = 1e-4 * std::max(std::fabs(lower ? dec.lower : dec.upper), 1.0);
    auto shifted = [&](double by) {
      return optimum(ex.file, FlashBlock::two_phase, [&](Problem& p) { (lower ? p.decisions[d].lower : p.decisions[d].upper) += by; });
    };
    const OptimiseResult up = shifted(h), down = shifted(-h);
    ASSERT_EQ(up.status, OptimiseStatus::optimal);
    ASSERT_EQ(down.status, OptimiseStatus::optimal);
    const double fd = (up.objective - down.objective) / (2 * h);
    EXPECT_NEAR(base.decisions[d].shadow_price, fd, 1e-3 * std::fabs(fd)) << ex.file << " " << dec.label;
    ++checked;
  }
  EXPECT_GT(checked, 0) << ex.file << " has no active limit or bound to check";
}

INSTANTIATE_TEST_SUITE_P(Examples, OptimiseExample, ::testing::ValuesIn(kBundledExamples));

// A phase vanishes at the optimum: the base case is two-phase, the optimum
// a superheated vapour. The answer holds the library's complementarity
// exactly (VF = 1, the upper slack carrying PHI, the lower one zero), and
// the relaxed stages approach it as their relaxation shrinks.
TEST(OptimiseComplementarity, APhaseVanishingAtTheOptimumHoldsTheExactComplementarity) {
  const char* file = "least-heat-for-superheated-vapour.json";
  auto r = loaded(file, FlashBlock::two_phase);
  const auto* tp = dynamic_cast<const TwoPhaseFlash*>(r->fs->flash);
  ASSERT_NE(tp, nullptr);
  const int64_t nc = r->fs->ctx.nc, vf = r->fs->flash_unit()->quantity("VF");
  const int64_t u = tp->r(nc) + 1, w = tp->r(nc) + 2;
  const double vf0 = r->fs->sys.x[vf - 1];
  EXPECT_GT(vf0, 0.0);
  EXPECT_LT(vf0, 1.0);
  const OptimiseResult o = optimise(*r->fs, r->problem);
  ASSERT_EQ(o.status, OptimiseStatus::optimal) << o.message;
  const std::vector<double>& x = r->fs->sys.x;
  EXPECT_EQ(x[vf - 1], 1.0);
  EXPECT_GT(x[u - 1], 1e-3);
  EXPECT_NEAR(x[w - 1], 0.0, 1e-12);
  EXPECT_NEAR(x[u - 1] * (1.0 - x[vf - 1]), 0.0, 1e-12);
  EXPECT_NEAR(x[w - 1] * x[vf - 1], 0.0, 1e-12);
}

TEST(OptimiseComplementarity, TheRelaxedOptimaApproachTheExactOneAsTheRelaxationShrinks) {
  // Each run stops after the stages given; its answer is the exact flowsheet
  // at that stage's decisions. The distance to the full sequence's optimum
  // falls with the relaxation, to the solver's tolerance at the end.
  for (const char* file : {"least-cooling-for-methane-purity.json", "least-heat-for-superheated-vapour.json"}) {
    const OptimiseResult full = optimum(file, FlashBlock::two_phase);
    ASSERT_EQ(full.status, OptimiseStatus::optimal) << file << ": " << full.message;
    std::vector<double> gaps;
    for (const std::vector<double>& seq : {std::vector<double>{1e-2}, std::vector<double>{1e-2, 1e-4},
                                           std::vector<double>{1e-2, 1e-4, 1e-6}}) {
      // A truncated sequence may leave a limit missed by about its
      // relaxation: compare the decisions, not the status.
      const OptimiseResult o = optimum(file, FlashBlock::two_phase, [&](Problem& p) { p.settings.relaxation = seq; });
      gaps.push_back(std::fabs(o.decisions[0].value - full.decisions[0].value) /
                     std::max(1.0, std::fabs(full.decisions[0].value)));
    }
    EXPECT_GT(gaps[0], 10 * gaps[2]) << file << ": " << gaps[0] << " " << gaps[1] << " " << gaps[2];
    EXPECT_GE(gaps[0], gaps[1]) << file;
    EXPECT_GE(gaps[1], gaps[2]) << file;
    EXPECT_LT(gaps[2], 1e-5) << file;
  }
}

}  // namespace
