// The direct-call relations ENC and SMC against a scripted host: their own
// normalisation, the arena blocks, the fraction-space composition steps, the
// service's temperature derivative and the lower-case messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refhost/control.h"
#include "support/allocation_counter.h"
#include "support/property_blocks.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::Direct;
using qevtest::PropertyBlock;
using refhost::Reply;
using refhost::ServiceCall;

constexpr Direct kBoth[] = {Direct::ENC, Direct::SMC};

// F for value requests, G for derivative requests (mixture: cells 3 and 8).
double model_f(double t, double p, const std::vector<double>& x) {
  // Each component has its own slope, so swapped fractions change the answer, and the square makes
  // a difference quotient depend on the step taken. At 300 K, 1e5 Pa and (0.4, 0.6) it gives 10 +
  // 600 + 4.48 + 13.08 = 627.56.
  double f = 1e-4 * p + 2.0 * t;
  for (size_t i = 0; i < x.size(); ++i) f += 10.0 * static_cast<double>(i + 1) * x[i] + 3.0 * x[i] * x[i];
  return f;
}
// Deliberately not the derivative of model_f, which is 2 everywhere in T. An entry that equals
// this value, 10.4 at 300 K and x[0] = 0.4, can therefore have come from the service alone and not
// from a temperature difference.
double model_g(double t, const std::vector<double>& x) {
  return 7.0 + 0.01 * t + (x.empty() ? 0.0 : x[0]);
}
// Fills the single results and the ten cells together, so one reply suits both services. Cells 3
// and 8 are the indices 2 and 7 here; the others hold distinct negative numbers, so reading a
// wrong cell gives a plainly wrong result.
Reply smooth_reply(const ServiceCall& c) {
  Reply r;
  r.value = model_f(c.t, c.p, c.x);
  r.derivative = model_g(c.t, c.x);
  r.values = {-1, -2, r.value, -4, -5, -6, -7, r.derivative, -9, -10};
  return r;
}

// What differs between the two relations: the services called, the wording of the messages and the
// routine names given to the diagnostic check. The tests loop over this table, so behaviour common
// to both is written once.
struct DirectExpect {
  Direct fam;
  const char* vapour_service;
  const char* liquid_service;
  const char* vapour_line1;
  const char* liquid_line1;
  const char* res_line3;
  const char* res_id;
  const char* jac_id;
  const char* jac_ending;
};

const DirectExpect kExpect[] = {
    {Direct::ENC, "HOST_VAP_ENTHALPY", "HOST_LIQ_ENTHALPY",
     "error in vapor enthalpy evaluation.  conditions",
     "error in liquid enthalpy evaluation.  conditions",
     "enthalpy passed to solver will not be accurate.", "qevencre", "qevencja", ". enthalpy"},
    {Direct::SMC, "HOST_VAP_MIX_THERMO", "HOST_LIQ_MIX_THERMO",
     "error in vapor entropy evaluation.  conditions",
     "error in liquid entropy evaluation.  conditions",
     "entropy passed to solver will not be accurate.", "qevsmcre", "qevsmcja", ". entropy"},
};

// The indent at the start of each line of a message.
const std::string kSix = "      ";

class DirectCall : public qevtest::RefHostTest {
 protected:
  // The model reply is installed after the base class has done its own set-up, so every test
  // starts with a host that answers without errors.
  void SetUp() override {
    RefHostTest::SetUp();
    host().reply = smooth_reply;
  }
  // Refers to the host's live record, which grows with each service call. Tests that count calls
  // clear the host first.
  const std::vector<ServiceCall>& calls() { return host().calls; }

  // Runs one operation and checks that its arena blocks were all given back
  // and how many it took.
  void run(Direct f, PropertyBlock& b, int64_t mode, int64_t blocks_taken) {
    // The allocation count runs on over the life of the arena, so the blocks of one operation are
    // found as a difference. The live count must be back at zero by itself, whatever the host
    // answered.
    const int64_t before = refhost::arena_stats().allocations;
    qevtest::call_direct(f, b, mode);
    const refhost::ArenaStats a = refhost::arena_stats();
    EXPECT_EQ(a.live_real, 0) << qevtest::code_of(f) << " mode " << mode;
    EXPECT_EQ(a.errors, 0);
    EXPECT_EQ(a.allocations - before, blocks_taken) << qevtest::code_of(f) << " mode " << mode;
  }

  // NC, the component list, the method and the diagnostic level go to every
  // call, HOST_PROP_FLAGS too; the liquid mixture service receives the
  // composition a second time.
  static void expect_block_arguments(const PropertyBlock& b, const ServiceCall& c) {
    EXPECT_EQ(c.nc, b.nc());
    EXPECT_EQ(c.comps, b.comps);
    EXPECT_EQ(c.method, b.method);
    EXPECT_EQ(c.diag, b.diag);
    EXPECT_TRUE(c.prop_flags) << c.service;
    if (c.service == "HOST_LIQ_MIX_THERMO") {
      EXPECT_EQ(c.x_again, c.x);
    } else {
      EXPECT_TRUE(c.x_again.empty()) << c.service;
    }
  }

  // The request level, 1 for the value and 2 for the temperature derivative, travels differently:
  // as one number for ENC, and as the third of five flags for SMC, whose other flags must stay
  // zero.
  static void expect_request(Direct f, const ServiceCall& c, int64_t level) {
    if (f == Direct::SMC) {
      EXPECT_EQ(c.flags, (std::array<int64_t, 5>{0, 0, level, 0, 0}));
    } else {
      EXPECT_EQ(c.request, level);
    }
  }
};

TEST_F(DirectCall, CountersSparsityAndArenaUse) {
  for (Direct f : kBoth) {
    for (std::vector<double> x : {std::vector<double>{}, std::vector<double>{0.2, 0.3}}) {
      const int64_t nc = static_cast<int64_t>(x.size());
      // Modes 0 and 2 borrow nothing from the arena. The residual (mode 3) needs one block and the
      // Jacobian (mode 4) a second one, even when there are no components.
      const struct {
        int64_t mode, blocks;
      } ops[] = {{0, 0}, {2, 0}, {3, 1}, {4, 2}};
      for (const auto& op : ops) {
        PropertyBlock b(x);
        run(f, b, op.mode, op.blocks);
        EXPECT_EQ(b.eq, 5);
        EXPECT_EQ(b.lv, 77);
        // All four modes advance the entry counter alike, by one entry per component and three
        // more for pressure, temperature and the relation's own variable. Two components take it
        // from 10 to 15. A mode that moved it differently would shift the entries of whatever
        // relation follows.
        EXPECT_EQ(b.nz, 10 + nc + 3) << qevtest::code_of(f) << " mode " << op.mode;
      }
    }
    PropertyBlock b({0.2, 0.3});
    qevtest::call_direct(f, b, 2);
    // The sixth cell is included to show that nothing is written past the five entries.
    EXPECT_EQ(std::vector<int64_t>(b.cols.begin() + 10, b.cols.begin() + 16),
              (std::vector<int64_t>{21, 22, 30, 31, 32, -9}));
    for (int k = 10; k < 15; ++k) EXPECT_EQ(b.rows[k], 5);
  }
}

TEST_F(DirectCall, ResidualNormalisesAbsoluteValuesUnlessTheSumIsExactlyOneOrZero) {
  // The pairs are the composition given and the fractions the service must receive. The signs are
  // dropped even if the absolute values already add up to 1. A sum of 1e-40 is still divided by,
  // so there is no small-number threshold; just an exact zero leaves the fractions as they are.
  struct Case {
    std::vector<double> x, a;
  } cases[] = {
      {{0.2, 0.3}, {0.4, 0.6}},
      {{0.25, 0.75}, {0.25, 0.75}},
      {{-0.25, 0.75}, {0.25, 0.75}},
      {{-0.2, -0.3}, {0.4, 0.6}},
      {{0.0, 0.0}, {0.0, 0.0}},
      {{1e-40, 0.0}, {1.0, 0.0}},
      {{}, {}},
  };
  for (const DirectExpect& e : kExpect) {
    for (const Case& c : cases) {
      // Flag 0 must select the vapour service, as flag 1 does in the tests below; of the values
      // tried, 2 alone selects the liquid.
      for (int64_t flag : {0, 2}) {
        host().clear();
        PropertyBlock b(c.x);
        b.phase = flag;
        b.comps.assign(b.comps.size(), 9);
        run(e.fam, b, 3, 1);
        ASSERT_EQ(calls().size(), 1u);
        const ServiceCall& call = calls()[0];
        EXPECT_EQ(call.service, flag == 2 ? e.liquid_service : e.vapour_service);
        expect_request(e.fam, call, 1);
        EXPECT_EQ(call.t, 300.0);
        EXPECT_EQ(call.p, 1e5);
        expect_block_arguments(b, call);
        ASSERT_EQ(call.x.size(), c.a.size());
        for (size_t i = 0; i < c.a.size(); ++i) EXPECT_DOUBLE_EQ(call.x[i], c.a[i]);
        // The residual is the service's value less the relation's own variable, which is 5 here.
        EXPECT_DOUBLE_EQ(b.residual(), model_f(300, 1e5, call.x) - 5.0);
      }
    }
  }
}

TEST_F(DirectCall, JacobianStepsInFractionSpaceAndTakesTheServicesDerivative) {
  for (const DirectExpect& e : kExpect) {
    for (int64_t flag : {1, 2}) {
      host().clear();
      PropertyBlock b({0.2, 0.3});
      b.phase = flag;
      b.comps = {12, 5};
      run(e.fam, b, 4, 2);
      ASSERT_EQ(calls().size(), 5u);
      for (const ServiceCall& c : calls()) {
        EXPECT_EQ(c.service, flag == 2 ? e.liquid_service : e.vapour_service);
        expect_block_arguments(b, c);
      }
      // A = (0.4, 0.6). Component 1: a = 0.4 < 0.5, d = 0.001 * 0.6 = 0.0006;
      // component 2: a = 0.6, d = 0.001 * 0.6. Both renormalise by 1.0006.
      const std::vector<double> a = {0.4, 0.6};
      const std::vector<double> b1 = {0.4006 / 1.0006, 0.6 / 1.0006};
      const std::vector<double> b2 = {0.4 / 1.0006, 0.6006 / 1.0006};
      // The five calls in order: the base point, one step per component, the pressure step and the
      // derivative request. Each step starts again from the base fractions, so no step is added to
      // the one before.
      const std::vector<std::vector<double>> xs = {a, b1, b2, a, a};
      const double ts[] = {300, 300, 300, 300, 300};
      const double ps[] = {1e5, 1e5, 1e5, 1e5 + 100, 1e5};
      for (size_t k = 0; k < 5; ++k) {
        ASSERT_EQ(calls()[k].x.size(), 2u);
        EXPECT_DOUBLE_EQ(calls()[k].x[0], xs[k][0]) << "call " << k;
        EXPECT_DOUBLE_EQ(calls()[k].x[1], xs[k][1]) << "call " << k;
        EXPECT_EQ(calls()[k].t, ts[k]);
        EXPECT_DOUBLE_EQ(calls()[k].p, ps[k]);
        expect_request(e.fam, calls()[k], k == 4 ? 2 : 1);
      }
      const double f0 = model_f(300, 1e5, a);
      // The sum of the given composition, 0.2 + 0.3. Component 1 changes F by about -6.71 per unit
      // of fraction step, which ENC stores as it is and SMC divides by 0.5 to give about -13.43.
      const double by_sum = e.fam == Direct::SMC ? 0.5 : 1.0;
      EXPECT_NEAR(b.value(1), (model_f(300, 1e5, b1) - f0) / 0.0006 / by_sum, 1e-6);
      EXPECT_NEAR(b.value(2), (model_f(300, 1e5, b2) - f0) / 0.0006 / by_sum, 1e-6);
      EXPECT_NEAR(b.value(3), 1e-4, 1e-9);
      EXPECT_DOUBLE_EQ(b.value(4), model_g(300, a));
      EXPECT_EQ(b.value(5), -1.0);
      // The cell after the fifth entry keeps its filling.
      EXPECT_EQ(b.val[15], 99.0);
    }
  }
}

TEST_F(DirectCall, EntropyCompositionColumnIsTheEnthalpyOneDividedByTheSum) {
  // The same host answer for both services: only the division by S differs.
  for (std::vector<double> x : {std::vector<double>{0.2, 0.3}, std::vector<double>{0.25, 0.75},
                                std::vector<double>{0.0, 0.0}}) {
    // Sums of 0.5, 1 and 0 are covered. For the first, the SMC entries are twice the ENC ones; for
    // a zero sum the division must be left out, or the entries would not be finite.
    PropertyBlock enc(x), smc(x);
    run(Direct::ENC, enc, 4, 2);
    run(Direct::SMC, smc, 4, 2);
    double s = 0.0;
    for (double v : x) s += std::fabs(v);
    for (int64_t k = 1; k <= 2; ++k) {
      EXPECT_DOUBLE_EQ(smc.value(k), s != 0.0 ? enc.value(k) / s : enc.value(k)) << k;
      EXPECT_TRUE(std::isfinite(smc.value(k)));
    }
    for (int64_t k = 3; k <= 5; ++k) EXPECT_EQ(smc.value(k), enc.value(k));
  }
}

TEST_F(DirectCall, ZeroCompositionIsStillStepped) {
  for (Direct f : kBoth) {
    host().clear();
    PropertyBlock b({0.0, 0.0});
    run(f, b, 4, 2);
    ASSERT_EQ(calls().size(), 5u);
    // With a fraction of 0 the larger of a and 1 - a is 1, so the step is 0.001, and the stepped
    // fractions are divided by 1 + 0.001. Dividing by their actual sum would give 1, a jump to the
    // pure component.
    const double q = 0.001 / 1.001;
    EXPECT_DOUBLE_EQ(calls()[1].x[0], q);
    EXPECT_EQ(calls()[1].x[1], 0.0);
    EXPECT_EQ(calls()[2].x[0], 0.0);
    EXPECT_DOUBLE_EQ(calls()[2].x[1], q);
    const double f0 = model_f(300, 1e5, {0.0, 0.0});
    // Divided by the step 0.001 and not by q, the change in the fraction after scaling. SMC gives
    // the same entry here because a zero sum is not divided by.
    EXPECT_NEAR(b.value(1), (model_f(300, 1e5, {q, 0.0}) - f0) / 0.001, 1e-6);
  }
}

TEST_F(DirectCall, NoComponents) {
  for (Direct f : kBoth) {
    host().clear();
    PropertyBlock b(std::vector<double>{});
    run(f, b, 4, 2);
    ASSERT_EQ(calls().size(), 3u);  // base, pressure, temperature derivative
    // Without composition columns the other entries move to the front: pressure first, temperature
    // second, the relation's own variable third. The fourth cell must stay untouched.
    EXPECT_NEAR(b.value(1), 1e-4, 1e-9);
    EXPECT_DOUBLE_EQ(b.value(2), model_g(300, {}));
    EXPECT_EQ(b.value(3), -1.0);
    EXPECT_EQ(b.value(4), 99.0);
  }
}

TEST_F(DirectCall, ZeroStepsGiveFiniteZeroEntries) {
  for (Direct f : kBoth) {
    PropertyBlock b({0.2, 0.3});
    // A zero step makes both the difference and the divisor zero; the entry must then be 0 and not
    // NaN. The temperature entry takes no step and keeps the service's value.
    b.perturbation = 0.0;  // every composition and pressure step is zero
    run(f, b, 4, 2);
    EXPECT_EQ(b.value(1), 0.0);
    EXPECT_EQ(b.value(2), 0.0);
    EXPECT_EQ(b.value(3), 0.0);
    EXPECT_DOUBLE_EQ(b.value(4), model_g(300, {0.4, 0.6}));
    PropertyBlock zero_p({0.2, 0.3});
    zero_p.p = 0.0;
    // With this and P both zero the pressure step vanishes, while the composition steps do not
    // depend on it and still give a nonzero entry.
    zero_p.cp = 0.0;
    run(f, zero_p, 4, 2);
    EXPECT_EQ(zero_p.value(3), 0.0);
    EXPECT_NE(zero_p.value(1), 0.0);
  }
}

// A service that fails without writing its result cells leaves there what
// the last call put: the residual uses that value, and a failed step repeats
// the base value.
TEST_F(DirectCall, ServiceThatFailsWithoutAnAnswerLeavesTheLastValueInItsCell) {
  // The reply reports an error and tells the host to leave the result cells alone.
  const auto silent_failure = [](const ServiceCall&) {
    Reply r;
    r.error = 1;
    r.keep_cells = true;
    return r;
  };
  for (Direct f : kBoth) {
    for (int64_t flag : {1, 2}) {
      host().reply = smooth_reply;
      PropertyBlock ok({0.2, 0.3});
      ok.phase = flag;
      run(f, ok, 3, 1);
      host().reply = silent_failure;
      PropertyBlock failed({0.7, 0.1});
      failed.phase = flag;
      failed.y = 1.0;
      run(f, failed, 3, 1);
      // Both residuals use the same value V, so the second is V - 1 where the first was V - 5.
      // With V = 627.56 they are 622.56 and 626.56; the composition of the failed block has no
      // effect.
      EXPECT_DOUBLE_EQ(failed.residual(), ok.residual() + ok.y - 1.0) << qevtest::code_of(f);

      int calls_made = 0;
      host().reply = [&](const ServiceCall& c) {
        // The base call succeeds and the four after it fail. Each step then finds the base value
        // still in its cell, so the two composition entries and the pressure entry are exactly 0.
        // The counter is declared inside the loop and starts at 0 for each run.
        return calls_made++ == 0 ? smooth_reply(c) : silent_failure(c);
      };
      PropertyBlock j({0.2, 0.3});
      j.phase = flag;
      run(f, j, 4, 2);
      for (int64_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(j.value(k), 0.0) << qevtest::code_of(f) << " entry " << k;
      }
      EXPECT_EQ(j.value(5), -1.0);
    }
  }
}

TEST_F(DirectCall, FailuresAreReportedInLowerCaseAndTheArenaIsStillBalanced) {
  // This failure does write its results, unlike the silent one above, so the numbers stay those of
  // the model and the reporting is tested by itself.
  host().reply = [](const ServiceCall& c) {
    Reply r = smooth_reply(c);
    r.error = 2;
    return r;
  };
  for (const DirectExpect& e : kExpect) {
    for (int64_t flag : {1, 2}) {
      const std::string line1 = kSix + (flag == 2 ? e.liquid_line1 : e.vapour_line1);
      // The answer decides whether the message is printed. The check is made in both cases, and
      // the residual does not depend on it.
      for (int64_t answer : {1, 0}) {
        refhost::clear_diag_records();
        refhost::set_diag_answer(answer);
        PropertyBlock r({0.2, 0.3});
        r.phase = flag;
        r.diag = 5;
        run(e.fam, r, 3, 1);
        EXPECT_DOUBLE_EQ(r.residual(), model_f(300, 1e5, {0.4, 0.6}) - 5.0);
        ASSERT_EQ(refhost::diag_checks().size(), 1u);
        EXPECT_EQ(refhost::diag_checks()[0].id, e.res_id);
        EXPECT_TRUE(refhost::diag_checks()[0].blank_tails);
        const int64_t* args = refhost::diag_checks()[0].args;
        // The third argument is the block's diagnostic level, set to 5 above so that it can be
        // told from the others.
        EXPECT_EQ(std::vector<int64_t>(args, args + 7), (std::vector<int64_t>{2, 1, 5, 0, 2, 1, 2}));
        if (answer == 0) {
          EXPECT_TRUE(refhost::diag_messages().empty());
          continue;
        }
        ASSERT_EQ(refhost::diag_messages().size(), 1u);
        EXPECT_EQ(refhost::diag_messages()[0],
                  (std::vector<std::string>{
                      line1,
                      kSix + "are temp =   300.00    , pres =  0.10000E+06" +
                          (flag == 2 ? ".  liquid" : ".  vapor"),
                      kSix + e.res_line3}))
            << qevtest::code_of(e.fam);
      }

      // Removes what the residual left behind and turns printing on again, as the loop above ended
      // with answer 0. The counts below would otherwise be wrong.
      refhost::clear_diag_records();
      refhost::set_diag_answer(1);
      PropertyBlock j({0.2, 0.3});
      j.phase = flag;
      run(e.fam, j, 4, 2);
      // Every one of the five calls fails and reports for itself; the first failure does not stop
      // the rest, and the entries are still filled.
      ASSERT_EQ(refhost::diag_messages().size(), 5u);
      for (const auto& check : refhost::diag_checks()) {
        EXPECT_EQ(check.id, e.jac_id);
        EXPECT_TRUE(check.blank_tails);
        EXPECT_EQ(std::vector<int64_t>(check.args, check.args + 7),
                  (std::vector<int64_t>{2, 1, j.diag, 0, 2, 1, 2}));
      }
      // The pressure step prints P + dP; the derivative request (T, P).
      const char* pressures[] = {" 0.10000E+06", " 0.10000E+06", " 0.10000E+06",
                                 " 0.10010E+06", " 0.10000E+06"};
      for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(refhost::diag_messages()[k],
                  (std::vector<std::string>{
                      line1,
                      kSix + "are temp =   300.00    , pres = " + pressures[k] + e.jac_ending,
                      kSix + "derivatives passed to solver will not be accurate."}))
            << qevtest::code_of(e.fam) << " call " << k;
      }
      EXPECT_EQ(j.value(5), -1.0);
    }
  }
}

TEST_F(DirectCall, OperationsAllocateNothing) {
  // With no reply function and no recording the host gives a constant answer and stores nothing.
  // Otherwise the vectors built for replies and call records would be counted against the
  // operations.
  host().reply = nullptr;
  host().record = false;
  host().constant.value = 2.0;
  PropertyBlock b({0.2, 0.3, 0.5});
  // Opened after the block is built, since its own vectors allocate.
  qevtest::AllocationScope scope;
  for (Direct f : kBoth) {
    for (int64_t mode : {0, 2, 3, 4}) {
      // The counters go back to zero so that the eight runs write to the same cells instead of
      // moving on through the block's arrays.
      b.eq = 0, b.nz = 0;
      qevtest::call_direct(f, b, mode);
    }
  }
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace
