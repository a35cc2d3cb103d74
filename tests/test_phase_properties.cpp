// The phase property blocks (EN, SM, VM, CP) against a scripted host: what
// each operation writes, which service calls it makes with which arguments,
// and what it reports when a service fails.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "support/allocation_counter.h"
#include "support/property_blocks.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::Fam;
using qevtest::kAllFamilies;
using qevtest::PropertyBlock;
using refhost::Reply;
using refhost::ServiceCall;

// A smooth host model: F is what a value request returns, G what a
// temperature-derivative request returns (in the mixture service: cells 3
// and 8; the other cells hold markers that must not be used).
double model_f(double t, double p, const std::vector<double>& x) {
  // Each component has its own slope and the T and x terms are curved, so mixed-up components or a
  // wrong step size change the result. At T = 300, P = 1e5, x = (0.5, 0.5): 10 + 600 + 90 + 5.75 +
  // 10.75 = 716.5.
  double f = 1e-4 * p + 2.0 * t + 1e-3 * t * t;
  for (size_t i = 0; i < x.size(); ++i) f += 10.0 * static_cast<double>(i + 1) * x[i] + 3.0 * x[i] * x[i];
  return f;
}
double model_g(double t, double p, const std::vector<double>& x) {
  // The guard serves blocks without components. At T = 300, P = 1e5 and x[0] = 0.5 the result is 7
  // + 3 + 1 + 0.5 = 11.5, far from the 716.5 of model_f, so a block that takes the wrong cell is
  // noticed.
  return 7.0 + 0.01 * t + 1e-5 * p + (x.empty() ? 0.0 : x[0]);
}
// Fills the single-result cells and the ten-cell mixture array from the same model, so one reply
// serves each of the services. Indices 2 and 7 are cells 3 and 8.
Reply smooth_reply(const ServiceCall& c) {
  Reply r;
  r.value = model_f(c.t, c.p, c.x);
  r.derivative = model_g(c.t, c.p, c.x);
  r.values = {-1, -2, r.value, -4, -5, -6, -7, r.derivative, -9, -10};
  return r;
}

// What the block's property is in the model: CP uses the derivative cell.
double property(Fam f, double t, double p, const std::vector<double>& x) {
  return f == Fam::CP ? model_g(t, p, x) : model_f(t, p, x);
}

// One row of expectations per family, so that a single test body can run through the four blocks.
// The strings are compared exactly with the names and messages the host receives, blanks included.
struct FamilyExpect {
  Fam fam;
  const char* vapour_service;
  const char* liquid_service;
  int64_t request;                      // enthalpy and volume services
  std::array<int64_t, 5> flags;         // mixture service
  const char* vapour_piece;
  const char* liquid_piece;
  const char* vapour_line1;
  const char* liquid_line1;
  const char* res_line3;
  const char* res_id;
  const char* jac_id;
  const char* jac_ending;
};

// EN and CP use the same pair of services and differ in the request, 1 for the value and 2 for the
// derivative. SM selects its result by the flags, so its request of 0 is not compared with
// anything. The ending of CP's Jacobian message carries a trailing blank, which trimmed() removes
// before the comparison.
const FamilyExpect kExpect[] = {
    {Fam::EN, "HOST_VAP_ENTHALPY", "HOST_LIQ_ENTHALPY", 1, {0, 0, 0, 0, 0}, "VAPENTH",
     "LIQENTH", "ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS",
     "ERROR IN LIQUID ENTHALPY EVALUATION.  CONDITIONS",
     "ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE.", "QEVENRES", "QEVENJAC", ". ENTHALPY"},
    {Fam::SM, "HOST_VAP_MIX_THERMO", "HOST_LIQ_MIX_THERMO", 0, {0, 0, 1, 0, 0}, "VAPENTR",
     "LIQENTR", "ERROR IN VAPOR ENTROPY EVALUATION.  CONDITIONS",
     "ERROR IN LIQUID ENTROPY EVALUATION.  CONDITIONS",
     "ENTROPY PASSED TO SOLVER WILL NOT BE ACCURATE.", "QEVSMRES", "QEVSMJAC", ". ENTROPY"},
    {Fam::VM, "HOST_VAP_VOLUME", "HOST_LIQ_VOLUME", 1, {0, 0, 0, 0, 0}, "VAPVM", "LIQVM",
     "ERROR IN VAPOR MOLAR VOLUME EVALUATION.  CONDITIONS",
     "ERROR IN LIQUID MOLAR VOLUME EVALUATION.  CONDITIONS",
     "MOLAR VOLUME PASSED TO SOLVER WILL NOT BE ACCURATE.", "QEVVMRES", "QEVVMJAC", ". VOLUME"},
    {Fam::CP, "HOST_VAP_ENTHALPY", "HOST_LIQ_ENTHALPY", 2, {0, 0, 0, 0, 0}, "VAPCP", "LIQCP",
     "ERROR IN VAPOR HEAT CAPACITY EVALUATION.  CONDITIONS",
     "ERROR IN LIQUID HEAT CAPACITY EVALUATION.  CONDITIONS",
     "HEAT CAPACITY PASSED TO SOLVER WILL NOT BE ACCURATE.", "QEVCPRES", "QEVCPJAC", ". "},
};

// The indent in front of each expected message line.
const std::string kSix = "      ";

// Drops trailing blanks; a string of blanks becomes empty, since find_last_not_of then finds
// nothing.
std::string trimmed(std::string s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Fixture for a scripted host: SetUp installs smooth_reply, a test builds a PropertyBlock, runs it
// through dispatch or operate, and then reads the block's arrays and the recorded service calls. A
// test that needs failures replaces the reply. Calls pile up until host().clear(), so tests that
// index calls() clear them first when an earlier run has left some.
class PhaseProperties : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    qevtest::set_block_id("B1");
    host().reply = smooth_reply;
    HOST_GLOBALS[7] = 42;  // word 8, handed to HOST_DIAG_CHECK
  }
  const std::vector<ServiceCall>& calls() { return host().calls; }

  // The block arguments every service call hands on: NC, the component list,
  // the method and the diagnostic level; HOST_PROP_FLAGS to every service but
  // the volume one; the liquid mixture service the composition a second time.
  static void expect_block_arguments(const FamilyExpect& e, const PropertyBlock& b,
                                     const ServiceCall& c) {
    EXPECT_EQ(c.nc, b.nc());
    EXPECT_EQ(c.comps, b.comps);
    EXPECT_EQ(c.method, b.method);
    EXPECT_EQ(c.diag, b.diag);
    EXPECT_EQ(c.prop_flags, e.fam != Fam::VM) << c.service;
    if (c.service == "HOST_LIQ_MIX_THERMO") {
      EXPECT_EQ(c.x_again, c.x);
    } else {
      EXPECT_TRUE(c.x_again.empty()) << c.service;
    }
  }

  // The request a call carried, for comparing with a family's value request.
  static void expect_value_request(const FamilyExpect& e, const ServiceCall& c) {
    // The mixture service is steered by five flags, the other services by a request number, so the
    // field to compare depends on the family.
    if (e.fam == Fam::SM) {
      EXPECT_EQ(c.flags, e.flags);
    } else {
      EXPECT_EQ(c.request, e.request);
    }
  }
};

TEST_F(PhaseProperties, EveryModeMovesTheCountersAlikeAndOtherModesNothing) {
  for (Fam f : kAllFamilies) {
    for (std::vector<double> x : {std::vector<double>{}, std::vector<double>{0.5, 0.5}}) {
      const int64_t nc = static_cast<int64_t>(x.size());
      for (int64_t mode = 0; mode <= 4; ++mode) {
        PropertyBlock b(x);
        qevtest::dispatch(f, b, mode);
        EXPECT_EQ(b.eq, 5) << qevtest::code_of(f) << " mode " << mode;
        EXPECT_EQ(b.lv, 77) << qevtest::code_of(f) << " mode " << mode;
        // One non-zero per component plus three for pressure, temperature and the property: 10 + 2
        // + 3 = 15 for two components.
        EXPECT_EQ(b.nz, 10 + nc + 3) << qevtest::code_of(f) << " mode " << mode;
      }
      // Modes 3 and 4 above have called services. Their records must go first, or the check that
      // the other modes call nothing would fail.
      host().clear();
      for (int64_t mode : {5, -1, 1000}) {
        PropertyBlock b(x);
        qevtest::dispatch(f, b, mode);
        // An unused block of the same composition shows what untouched buffers look like.
        const PropertyBlock fresh(x);
        EXPECT_EQ(b.eq, 4);
        EXPECT_EQ(b.nz, 10);
        EXPECT_EQ(b.names, fresh.names);
        EXPECT_EQ(b.rows, fresh.rows);
        EXPECT_EQ(b.cols, fresh.cols);
        EXPECT_EQ(b.res, fresh.res);
        EXPECT_EQ(b.val, fresh.val);
        EXPECT_EQ(b.work, fresh.work);
      }
      EXPECT_TRUE(calls().empty()) << qevtest::code_of(f);
    }
  }
}

TEST_F(PhaseProperties, SparsityIsCompositionThenPressureTemperatureProperty) {
  for (Fam f : kAllFamilies) {
    PropertyBlock b({0.2, 0.3, 0.5});
    b.ti = b.pi;  // one host variable given twice stays twice
    qevtest::dispatch(f, b, 2);
    // Three components and three more variables make six entries at indices 10 to 15. Pressure and
    // temperature share position 30 here, and the column appears twice instead of being merged.
    const std::vector<int64_t> cols(b.cols.begin() + 10, b.cols.begin() + 16);
    EXPECT_EQ(cols, (std::vector<int64_t>{21, 22, 23, 30, 30, 32})) << qevtest::code_of(f);
    for (int k = 10; k < 16; ++k) EXPECT_EQ(b.rows[k], 5);
    EXPECT_EQ(b.rows[16], -9);
    EXPECT_EQ(b.cols[16], -9);

    PropertyBlock none(std::vector<double>{});
    qevtest::dispatch(f, none, 2);
    // Without components the three fixed columns move up to the first entry, and -9 marks the end.
    EXPECT_EQ(std::vector<int64_t>(none.cols.begin() + 10, none.cols.begin() + 14),
              (std::vector<int64_t>{30, 31, 32, -9}));
  }
}

TEST_F(PhaseProperties, EquationNameFollowsThePhaseFlag) {
  for (const FamilyExpect& e : kExpect) {
    for (int64_t flag : {0, 1, 2, 3}) {
      PropertyBlock b;
      b.phase = flag;
      qevtest::dispatch(e.fam, b, 1);
      // The counter starts at 4, so the name belongs to equation 5, whose record begins at word 4
      // * 8 = 32.
      const int64_t* rec = b.names.data() + 4 * 8;
      // Flag 2 alone selects the liquid; 0, 1 and 3 give the vapour name.
      const std::string piece = flag == 2 ? e.liquid_piece : e.vapour_piece;
      std::string name = "B1.BLKEQN." + piece;
      // Four characters go into a word, so the name is padded to 24 characters for six words. The
      // last two words of the record stay untouched.
      name.resize(24, ' ');
      EXPECT_EQ(qevtest::record_text(rec, 6), name) << qevtest::code_of(e.fam) << " " << flag;
      EXPECT_EQ(rec[6], 0x1111111111111111);
      EXPECT_EQ(rec[7], 0x1111111111111111);
    }
  }
  // A full identifier and NW = 3.
  qevtest::set_block_id("ABCDEFGH");
  PropertyBlock b;
  b.phase = 2;
  b.nw = 8;
  qevtest::dispatch(Fam::EN, b, 1);
  // With eight characters of identifier the longest name takes 8 + 1 + 6 + 1 + 7 = 23 characters,
  // which still fits the six words.
  EXPECT_EQ(qevtest::record_text(b.names.data() + 32, 6), "ABCDEFGH.BLKEQN.LIQENTH ");
  PropertyBlock short_record;
  short_record.nw = 3;
  qevtest::dispatch(Fam::VM, short_record, 1);
  // Three words hold twelve characters, so the name is cut. Equation 5 now starts at word 4 * 3 =
  // 12, and word 15 already belongs to the next record.
  EXPECT_EQ(qevtest::record_text(short_record.names.data() + 12, 3), "ABCDEFGH.BLK");
  EXPECT_EQ(short_record.names[15], 0x1111111111111111);
}

// The name is built and squeezed by the host on every NAM call; a record of
// no words (NW <= 0) receives nothing and the counters still move.
TEST_F(PhaseProperties, EveryNameCallSqueezesOnceWhateverTheWordsPerName) {
  for (Fam f : kAllFamilies) {
    for (int64_t nw : {8, 3, 0, -2}) {
      PropertyBlock b;
      b.nw = nw;
      // The counter is read before the call because it keeps running across the loop.
      const int64_t squeezes = refhost::squeeze_calls();
      qevtest::dispatch(f, b, 1);
      EXPECT_EQ(refhost::squeeze_calls() - squeezes, 1) << qevtest::code_of(f) << " NW " << nw;
      EXPECT_EQ(b.eq, 5);
      EXPECT_EQ(b.nz, 15);
      if (nw <= 0) {
        EXPECT_EQ(b.names, PropertyBlock().names) << qevtest::code_of(f) << " NW " << nw;
      }
    }
  }
}

TEST_F(PhaseProperties, ResidualIsTheFamilysResultMinusTheVariable) {
  for (const FamilyExpect& e : kExpect) {
    for (int64_t flag : {0, 1, 2, 3}) {
      host().clear();
      PropertyBlock b({0.2, 0.3});
      b.phase = flag;
      // Component numbers that are neither sorted nor consecutive show that the list is handed on
      // as it stands.
      b.comps = {12, 5};
      qevtest::dispatch(e.fam, b, 3);
      ASSERT_EQ(calls().size(), 1u);
      const ServiceCall& c = calls()[0];
      // The phase flag follows the same rule as in the names: 2 goes to the liquid service and the
      // other values go to the vapour service.
      EXPECT_EQ(c.service, flag == 2 ? e.liquid_service : e.vapour_service) << flag;
      expect_value_request(e, c);
      EXPECT_EQ(c.t, 300.0);
      EXPECT_EQ(c.p, 1e5);
      expect_block_arguments(e, b, c);
      ASSERT_EQ(c.x.size(), 2u);
      // The service sees the normalised composition, 0.2 / 0.5 = 0.4 and 0.3 / 0.5 = 0.6, and not
      // the host's raw values.
      EXPECT_DOUBLE_EQ(c.x[0], 0.4);
      EXPECT_DOUBLE_EQ(c.x[1], 0.6);
      EXPECT_DOUBLE_EQ(b.work[0], 0.4);
      EXPECT_DOUBLE_EQ(b.work[1], 0.6);
      // 5.0 is the block's property variable. The expected value is worked out from the
      // composition the service was given, so this line tests the subtraction and the choice of
      // cell.
      EXPECT_DOUBLE_EQ(b.residual(), property(e.fam, 300.0, 1e5, c.x) - 5.0);
      // Nothing outside the block's row and its NC work entries.
      EXPECT_EQ(b.res[3], 99.0);
      EXPECT_EQ(b.res[5], 99.0);
      EXPECT_EQ(b.work[2], 0.25);
    }
  }
  // Four families by four flags give sixteen service calls, with one entry into the diagnostics
  // for each.
  EXPECT_EQ(refhost::diag_enter_count(), 16);
}

TEST_F(PhaseProperties, TinyCompositionKeepsTheWorkVectorAndSkipsCompositionSteps) {
  for (Fam f : kAllFamilies) {
    host().clear();
    PropertyBlock b({1e-31, 0.0});
    qevtest::dispatch(f, b, 3);
    ASSERT_EQ(calls().size(), 1u);
    // The composition handed on is the old content of the work vector, since dividing by a sum
    // this small is skipped.
    EXPECT_EQ(calls()[0].x, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(b.work[0], 0.25);

    host().clear();
    // The residual call has moved the counters on. Setting them back makes the Jacobian write to
    // the row and entries that value() reads.
    b.eq = 4, b.nz = 10;
    qevtest::dispatch(f, b, 4);
    // The two composition steps are left out, so there are three evaluations instead of NC + 3 =
    // 5.
    ASSERT_EQ(calls().size(), 3u) << qevtest::code_of(f);  // base, pressure, temperature
    for (const ServiceCall& c : calls()) EXPECT_EQ(c.x, (std::vector<double>{0.25, 0.25}));
    // A skipped component still gets its entry, written as zero; leaving the cell alone would hand
    // the solver an old number.
    EXPECT_EQ(b.value(1), 0.0);
    EXPECT_EQ(b.value(2), 0.0);
    EXPECT_NE(b.value(3), 0.0);
    EXPECT_EQ(b.value(5), -1.0);
    EXPECT_EQ(b.work[0], 0.25);
  }
  // Just above the threshold the composition is divided and stepped.
  host().clear();
  PropertyBlock b({2e-30, 0.0});
  qevtest::dispatch(Fam::EN, b, 4);
  EXPECT_EQ(calls().size(), 5u);
  // 2e-30 divided by itself: a tiny total above the threshold is normalised like an ordinary one.
  EXPECT_DOUBLE_EQ(b.work[0], 1.0);
}

TEST_F(PhaseProperties, JacobianMakesItsOwnEvaluationsInColumnOrder) {
  for (const FamilyExpect& e : kExpect) {
    for (int64_t flag : {1, 2}) {
      host().clear();
      PropertyBlock b({0.5, 0.5});
      b.phase = flag;
      b.comps = {12, 5};
      // Taken before the call so that the five entries of this Jacobian can be counted on their
      // own.
      const int64_t enters = refhost::diag_enter_count();
      qevtest::dispatch(e.fam, b, 4);
      // NC + 3 evaluations: the base, one for each component, pressure and temperature. The
      // Jacobian makes its own base evaluation and does not rely on an earlier residual call.
      ASSERT_EQ(calls().size(), 5u) << qevtest::code_of(e.fam);
      EXPECT_EQ(refhost::diag_enter_count() - enters, 5);
      const std::string service = flag == 2 ? e.liquid_service : e.vapour_service;
      for (const ServiceCall& c : calls()) {
        EXPECT_EQ(c.service, service);
        expect_block_arguments(e, b, c);
      }
      // Base, then each component raised by d = 0.001 and renormalised.
      const std::vector<double> w0 = {0.5, 0.5};
      // 0.5 + 0.001 = 0.501, and the sum becomes 1.001. Both entries change in the
      // renormalisation, so the second component moves although the first was raised.
      const std::vector<double> w1 = {0.501 / 1.001, 0.5 / 1.001};
      const std::vector<double> w2 = {0.5 / 1.001, 0.501 / 1.001};
      // The last two calls are back at w0: the composition must be restored before pressure and
      // temperature are stepped, or their columns would mix in a composition change.
      const std::vector<std::vector<double>> xs = {w0, w1, w2, w0, w0};
      for (size_t k = 0; k < 5; ++k) {
        ASSERT_EQ(calls()[k].x.size(), 2u);
        EXPECT_DOUBLE_EQ(calls()[k].x[0], xs[k][0]) << "call " << k;
        EXPECT_DOUBLE_EQ(calls()[k].x[1], xs[k][1]) << "call " << k;
      }
      // dP = max(0.001 * 1e5, 0.001 * 10) = 100; dT: 1000-scale for EN and
      // SM (1.0), the 50-scale for CP (0.3), none for VM.
      const double dt = e.fam == Fam::CP ? 0.3 : 1.0;
      // Pressure is back at its base value when temperature is stepped, so a column reflects one
      // variable at a time.
      const double t_step[] = {300, 300, 300, 300, e.fam == Fam::VM ? 300 : 300 + dt};
      const double p_step[] = {1e5, 1e5, 1e5, 1e5 + 100, 1e5};
      for (size_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(calls()[k].t, t_step[k]) << "call " << k;
        EXPECT_DOUBLE_EQ(calls()[k].p, p_step[k]) << "call " << k;
      }
      for (size_t k = 0; k < 4; ++k) expect_value_request(e, calls()[k]);
      if (e.fam == Fam::VM) {
        // The volume service can return the temperature derivative itself, so the last call asks
        // for it with request 2 at the unmoved temperature instead of taking a difference.
        EXPECT_EQ(calls()[4].request, 2);
      } else {
        expect_value_request(e, calls()[4]);
      }

      // For EN, SM and VM this is 716.5, for CP it is 11.5.
      const double f0 = property(e.fam, 300, 1e5, w0);
      // The divisor is the raise of 0.001 and not the change in the renormalised fraction, which
      // is smaller.
      EXPECT_NEAR(b.value(1), (property(e.fam, 300, 1e5, w1) - f0) / 0.001, 1e-6);
      EXPECT_NEAR(b.value(2), (property(e.fam, 300, 1e5, w2) - f0) / 0.001, 1e-6);
      EXPECT_NEAR(b.value(3), (property(e.fam, 300, 1e5 + 100, w0) - f0) / 100, 1e-9);
      // For EN and SM the step of 1 gives 2 + 0.001 * (301^2 - 300^2) = 2.601, the slope of the
      // chord and not of the tangent. VM gets model_g directly, 11.5.
      const double t_column = e.fam == Fam::VM
                                  ? model_g(300, 1e5, w0)
                                  : (property(e.fam, 300 + dt, 1e5, w0) - f0) / dt;
      EXPECT_NEAR(b.value(4), t_column, 1e-6);
      EXPECT_EQ(b.value(5), -1.0);
      // The five entries take indices 10 to 14; the cells on both sides, 15 here and 9 below, must
      // keep their markers.
      EXPECT_EQ(b.val[15], 99.0);
      // The work vector is left holding the normalised composition.
      EXPECT_DOUBLE_EQ(b.work[0], 0.5);
      EXPECT_DOUBLE_EQ(b.work[1], 0.5);
      EXPECT_EQ(b.work[2], 0.25);
      EXPECT_EQ(b.val[9], 99.0);
    }
  }
}

TEST_F(PhaseProperties, TemperatureStepIsRelativeWithAFloor) {
  // Expected step: a thousandth of the larger of |T| and a scale. EN and SM use a fixed 1000 and
  // ignore ct, so 300 K gives 1.0 and 2000 K gives 2.0. CP uses the magnitude of ct: 300 K gives
  // 0.3, 10 K falls back on 50 and gives 0.05, and a scale of -2000 gives 2.0.
  struct Case {
    Fam fam;
    double t, ct, dt;
  } cases[] = {
      {Fam::EN, 300, 50, 1.0},  {Fam::EN, 2000, 50, 2.0}, {Fam::SM, 300, 50, 1.0},
      {Fam::SM, 2000, 50, 2.0}, {Fam::CP, 300, 50, 0.3},  {Fam::CP, 10, 50, 0.05},
      {Fam::CP, 300, -2000, 2.0},
  };
  for (const Case& c : cases) {
    host().clear();
    PropertyBlock b({0.5, 0.5});
    b.t = c.t;
    b.ct = c.ct;
    qevtest::dispatch(c.fam, b, 4);
    ASSERT_EQ(calls().size(), 5u);
    // Call 4 is the temperature evaluation, after the base, two components and pressure. The step
    // is read from what the service received.
    EXPECT_NEAR(calls()[4].t - c.t, c.dt, 1e-9) << qevtest::code_of(c.fam) << " T " << c.t;
  }
}

TEST_F(PhaseProperties, DispatcherHandsJacobianThousandthOfThePerturbationBase) {
  for (Fam f : kAllFamilies) {
    PropertyBlock via_set({0.2, 0.7});
    via_set.base = 2.5;
    qevtest::dispatch(f, via_set, 4);
    PropertyBlock direct({0.2, 0.7});
    // The operation takes the perturbation itself, whereas the dispatcher takes a base and
    // multiplies it by 0.001: 2.5 becomes 0.0025.
    direct.perturbation = 0.0025;
    qevtest::operate(f, direct, 4);
    // Exact equality is meant: both routes have to run the same arithmetic with the same steps.
    EXPECT_EQ(via_set.val, direct.val) << qevtest::code_of(f);
    EXPECT_EQ(direct.nz, 15);
  }
  // The pressure step seen by the host: 0.0025 * 1e5.
  host().clear();
  PropertyBlock b({0.2, 0.7});
  b.base = 2.5;
  qevtest::dispatch(Fam::VM, b, 4);
  // Call 3 is the pressure evaluation, after the base and two composition steps. |P| is larger
  // than its scale, so it sets the step.
  EXPECT_DOUBLE_EQ(calls()[3].p, 1e5 + 250.0);
}

TEST_F(PhaseProperties, OperationsCalledDirectlyGiveWhatTheDispatcherGives) {
  for (Fam f : kAllFamilies) {
    for (int64_t mode = 0; mode <= 4; ++mode) {
      PropertyBlock a({0.2, 0.3, 0.5}), d({0.2, 0.3, 0.5});
      // Liquid for both, so that a phase flag lost on one of the two routes would show up in the
      // names, residuals and values.
      a.phase = d.phase = 2;
      qevtest::dispatch(f, a, mode);
      qevtest::operate(f, d, mode);
      EXPECT_EQ(a.eq, d.eq);
      EXPECT_EQ(a.nz, d.nz);
      EXPECT_EQ(a.lv, d.lv);
      EXPECT_EQ(a.names, d.names);
      EXPECT_EQ(a.rows, d.rows);
      EXPECT_EQ(a.cols, d.cols);
      EXPECT_EQ(a.res, d.res);
      EXPECT_EQ(a.val, d.val) << qevtest::code_of(f) << " mode " << mode;
    }
  }
}

TEST_F(PhaseProperties, FailedResidualIsReportedAndStillUsesTheReturnedValue) {
  host().reply = [](const ServiceCall& c) {
    Reply r = smooth_reply(c);
    // The error code is set but the cells still carry good numbers, which separates reporting a
    // failure from using the result.
    r.error = 3;
    return r;
  };
  for (const FamilyExpect& e : kExpect) {
    for (int64_t flag : {1, 2}) {
      // The host's answer to the check decides whether a message is written: 1 lets it through, 0
      // suppresses it. The check itself is made in both cases.
      for (int64_t answer : {1, 0}) {
        refhost::clear_diag_records();
        refhost::set_diag_answer(answer);
        PropertyBlock b({0.2, 0.3});
        b.phase = flag;
        // The diagnostic level appears as the third argument of the check, followed by the 42 that
        // SetUp put in the host's globals.
        b.diag = 6;
        qevtest::dispatch(e.fam, b, 3);
        EXPECT_DOUBLE_EQ(b.residual(), property(e.fam, 300, 1e5, {0.4, 0.6}) - 5.0);
        ASSERT_EQ(refhost::diag_checks().size(), 1u);
        const refhost::DiagCheckCall& check = refhost::diag_checks()[0];
        EXPECT_EQ(check.id, e.res_id);
        EXPECT_TRUE(check.blank_tails);
        EXPECT_EQ(std::vector<int64_t>(check.args, check.args + 7),
                  (std::vector<int64_t>{2, 1, 6, 42, 0, 0, 2}));
        if (answer == 0) {
          EXPECT_TRUE(refhost::diag_messages().empty());
          continue;
        }
        ASSERT_EQ(refhost::diag_messages().size(), 1u);
        const std::vector<std::string>& lines = refhost::diag_messages()[0];
        // Three lines: the failing property, the conditions the service was given, and the
        // consequence. Temperature is printed with two decimals and pressure with a leading zero
        // and an exponent, so 1e5 reads 0.10000E+06.
        const std::vector<std::string> expected = {
            kSix + (flag == 2 ? e.liquid_line1 : e.vapour_line1),
            kSix + "ARE TEMP =   300.00    , PRES =  0.10000E+06" +
                (flag == 2 ? ".  LIQUID" : ".  VAPOR"),
            kSix + e.res_line3};
        EXPECT_EQ(lines, expected) << qevtest::code_of(e.fam);
      }
    }
  }
}

TEST_F(PhaseProperties, HealthyServiceReportsNothing) {
  for (Fam f : kAllFamilies) {
    PropertyBlock b;
    qevtest::dispatch(f, b, 3);
    qevtest::dispatch(f, b, 4);
  }
  EXPECT_TRUE(refhost::diag_checks().empty());
  EXPECT_TRUE(refhost::diag_messages().empty());
}

TEST_F(PhaseProperties, EachFailedJacobianEvaluationReportsTheConditionsItWasGiven) {
  host().reply = [](const ServiceCall& c) {
    Reply r = smooth_reply(c);
    r.error = 1;
    return r;
  };
  for (const FamilyExpect& e : kExpect) {
    // Flag 3 stands in for the vapour here, so the messages too must treat values other than 2 as
    // vapour.
    for (int64_t flag : {3, 2}) {
      refhost::clear_diag_records();
      PropertyBlock b({0.5, 0.5});
      b.phase = flag;
      // At 400 K the CP step is 0.001 * 400 = 0.4 while EN and SM keep 1.0, which makes the
      // stepped temperatures distinct in the printed text.
      b.t = 400.0;
      qevtest::dispatch(e.fam, b, 4);
      // One report for each evaluation: a failed base does not stop the steps that follow it.
      ASSERT_EQ(refhost::diag_checks().size(), 5u);
      for (const auto& check : refhost::diag_checks()) {
        EXPECT_EQ(check.id, e.jac_id);
        EXPECT_TRUE(check.blank_tails);
        EXPECT_EQ(std::vector<int64_t>(check.args, check.args + 7),
                  (std::vector<int64_t>{2, 1, b.diag, 42, 0, 0, 2}));
      }
      ASSERT_EQ(refhost::diag_messages().size(), 5u);
      // Base and composition steps at (T, P); then P + dP; then T + dT (VM:
      // the derivative request at T).
      const char* temps[] = {"  400.00    ", "  400.00    ", "  400.00    ", "  400.00    ",
                             e.fam == Fam::VM ? "  400.00    "
                             : e.fam == Fam::CP ? "  400.40    "
                                                : "  401.00    "};
      // The fourth evaluation is the pressure step: 1e5 + 100 prints as 0.10010E+06, and the
      // temperature step after it is back at 1e5.
      const char* pressures[] = {" 0.10000E+06", " 0.10000E+06", " 0.10000E+06",
                                 " 0.10010E+06", " 0.10000E+06"};
      for (size_t k = 0; k < 5; ++k) {
        const std::vector<std::string> expected = {
            kSix + (flag == 2 ? e.liquid_line1 : e.vapour_line1),
            trimmed(kSix + "ARE TEMP = " + temps[k] + ", PRES = " + pressures[k] + e.jac_ending),
            kSix + "DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE."};
        EXPECT_EQ(refhost::diag_messages()[k], expected) << qevtest::code_of(e.fam) << " call " << k;
      }
      // The values are still computed from what the service returned.
      EXPECT_NEAR(b.value(3), e.fam == Fam::CP ? 1e-5 : 1e-4, 1e-9);
      EXPECT_EQ(b.value(5), -1.0);
    }
  }
}

// A service that fails without writing its result cells leaves there what
// the last call put: the residual uses that value, and a failed step repeats
// the base value instead of differencing against an empty cell.
TEST_F(PhaseProperties, ServiceThatFailsWithoutAnAnswerLeavesTheLastValueInItsCell) {
  const auto silent_failure = [](const ServiceCall&) {
    Reply r;
    r.error = 1;
    // Tells the scripted host to leave the result cells alone, so that they still hold the
    // previous answer.
    r.keep_cells = true;
    return r;
  };
  for (const FamilyExpect& e : kExpect) {
    for (int64_t flag : {1, 2}) {
      // The order matters: a good call first puts a known value in the cell, and the silent
      // failure after it must find that value there.
      host().reply = smooth_reply;
      PropertyBlock ok({0.2, 0.3});
      ok.phase = flag;
      qevtest::dispatch(e.fam, ok, 3);
      host().reply = silent_failure;
      PropertyBlock failed({0.7, 0.1});
      failed.phase = flag;
      failed.y = 1.0;
      qevtest::dispatch(e.fam, failed, 3);
      // Adding ok.y recovers the value the good call returned. For EN this is 717.56 at (0.4,
      // 0.6), so the failed residual is 716.56 although its own composition is a different one.
      EXPECT_DOUBLE_EQ(failed.residual(), ok.residual() + ok.y - 1.0) << qevtest::code_of(e.fam);

      int calls_made = 0;
      host().reply = [&](const ServiceCall& c) {
        // The first call, the base, succeeds and the rest fail silently. A step then reads the
        // base value again and its difference is exactly zero.
        return calls_made++ == 0 ? smooth_reply(c) : silent_failure(c);
      };
      PropertyBlock j({0.5, 0.5});
      j.phase = flag;
      qevtest::dispatch(e.fam, j, 4);
      // Composition, pressure and (finite-difference) temperature columns.
      for (int64_t k = 1; k <= (e.fam == Fam::VM ? 3 : 4); ++k) {
        // VM stops at entry 3, because its temperature entry comes from a derivative request and
        // is not a difference against the base.
        EXPECT_EQ(j.value(k), 0.0) << qevtest::code_of(e.fam) << " entry " << k;
      }
      EXPECT_EQ(j.value(5), -1.0);
    }
  }
}

TEST_F(PhaseProperties, ZeroStepsGiveFiniteZeroEntries) {
  // A step vanishes when a variable and its scale are both zero, or when the perturbation is zero.
  // The quotient would then be 0 / 0, so the entry has to be set to zero. VM's temperature entry
  // is not in the list for the last case, since it needs no step.
  struct Case {
    const char* what;
    Fam fam;
    std::vector<double> x;
    double p, cp, t, ct, cx, base;
    std::vector<int64_t> zero_entries;  // 1-based value positions
  } cases[] = {
      {"pressure and its scale zero", Fam::EN, {0.5, 0.5}, 0.0, 0.0, 300, 50, 1.0, 1.0, {3}},
      {"temperature and its scale zero", Fam::CP, {0.5, 0.5}, 1e5, 10, 0.0, 0.0, 1.0, 1.0, {4}},
      {"component and composition scale zero", Fam::SM, {0.0, 1.0}, 1e5, 10, 300, 50, 0.0, 1.0, {1}},
      {"no perturbation", Fam::VM, {0.4, 0.6}, 1e5, 10, 300, 50, 1.0, 0.0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    host().clear();
    PropertyBlock b(c.x);
    b.p = c.p, b.cp = c.cp, b.t = c.t, b.ct = c.ct, b.cx = c.cx, b.base = c.base;
    qevtest::dispatch(c.fam, b, 4);
    EXPECT_EQ(calls().size(), 5u) << c.what;  // the evaluations are still made
    // The columns with a usable step are checked too: a zero step in one must not spoil the
    // others.
    for (int64_t k = 1; k <= 5; ++k) EXPECT_TRUE(std::isfinite(b.value(k))) << c.what << " " << k;
    for (int64_t k : c.zero_entries) EXPECT_EQ(b.value(k), 0.0) << c.what << " entry " << k;
    EXPECT_EQ(b.value(5), -1.0);
  }
}

// With a negative entry the renormalised step follows the absolute sum the
// residual divides by, so the column is the residual's derivative.
TEST_F(PhaseProperties, NegativeEntryColumnsAreDerivativesOfTheResidual) {
  // The magnitudes add up to 1.1, so the normalised first entry is -0.2 / 1.1. Raising a negative
  // entry makes this sum smaller, which a step based on the plain sum would get wrong.
  const std::vector<double> x = {-0.2, 0.6, 0.3};
  // EN reads the value cell and CP the derivative cell, so both kinds of result are covered.
  for (Fam f : {Fam::EN, Fam::CP}) {
    PropertyBlock j(x);
    // A small composition scale keeps the forward step short, so that its truncation error stays
    // within the tolerance below.
    j.cx = 1e-3;
    qevtest::dispatch(f, j, 4);
    for (size_t m = 0; m < x.size(); ++m) {
      const double h = 1e-6;
      PropertyBlock up(x), down(x);
      // The raw entry is moved and the residual operation normalises it afresh, so the difference
      // includes the change of the divisor.
      up.x[m] += h;
      down.x[m] -= h;
      qevtest::dispatch(f, up, 3);
      qevtest::dispatch(f, down, 3);
      const double central = (up.residual() - down.residual()) / (2 * h);
      // The 2e-3 relative allowance is for the Jacobian's one-sided difference, which is less
      // accurate than the central one; the absolute part covers columns close to zero.
      EXPECT_NEAR(j.value(static_cast<int64_t>(m) + 1), central, 2e-3 * std::abs(central) + 1e-6)
          << qevtest::code_of(f) << " component " << m + 1;
    }
  }
}

TEST_F(PhaseProperties, OperationsAllocateNothing) {
  // The scripted reply and the call records use vectors and strings of their own. Both are
  // switched off, and a constant answer is returned, so that the count concerns the operations.
  host().reply = nullptr;
  host().record = false;
  host().constant.value = 1.5;
  PropertyBlock b({0.2, 0.3, 0.5});
  qevtest::AllocationScope scope;
  for (Fam f : kAllFamilies) {
    for (int64_t mode = 0; mode <= 4; ++mode) {
      // Forty calls share one block. Setting the counters back before each keeps the writes inside
      // its buffers.
      b.eq = 0, b.nz = 0;
      qevtest::dispatch(f, b, mode);
      b.eq = 0, b.nz = 0;
      qevtest::operate(f, b, mode);
    }
  }
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace
