// The reference thermodynamics against published numbers, and its analytic
// temperature derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "refhost/control.h"
#include "refhost/thermo.h"
#include "qev/host_services.h"
#include "support/allocation_counter.h"
#include "support/thermo_fixture.h"

namespace {

using refhost::Phase;
namespace th = refhost::thermo;

constexpr int64_t kIdeal = 1, kWilson = 2, kPR = 3, kConstK = 4;

class Thermo : public qevtest::ThermoTest {
 protected:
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

// Independent measured points the models should come close to (NIST
// Chemistry WebBook saturation data): the ideal model's Lee-Kesler vapour
// pressure and the Peng-Robinson saturation pressure (equal fugacities of the
// two roots) of pure components. Non-polar components only: corresponding
// states miss water by several per cent.
TEST_F(Thermo, SaturationPressuresAreCloseToMeasuredValues) {
  struct Case { const char* id; double t, psat; };
  const Case cases[] = {
      {"PROPANE", 300.0, 0.9935e6},
      {"NBUTANE", 272.66, 101325.0},  // normal boiling point
      {"BENZENE", 353.2, 101325.0},   // normal boiling point
  };
  for (const Case& c : cases) {
    const int64_t k = th::find_component(c.id);
    ASSERT_GT(k, 0) << c.id;
    EXPECT_NEAR(th::vapour_pressure(k, c.t, th::Model::ideal) / c.psat, 1.0, 0.03) << c.id;
    // Peng-Robinson: bisect on ln P for phiL = phiV.
    double lo = std::log(c.psat) - 1.0, hi = std::log(c.psat) + 1.0;
    for (int it = 0; it < 80; ++it) {
      const double mid = 0.5 * (lo + hi), one = 1.0;
      th::StateProperties l, v;
      th::state_properties(Phase::liquid, c.t, std::exp(mid), &one, 1, &k, kPR, &l);
      th::state_properties(Phase::vapour, c.t, std::exp(mid), &one, 1, &k, kPR, &v);
      (l.lnphi[0] > v.lnphi[0] ? lo : hi) = mid;
    }
    EXPECT_NEAR(std::exp(0.5 * (lo + hi)) / c.psat, 1.0, 0.04) << c.id;
  }
}

// At a pure component's saturation pressure the two phases have equal molar
// Gibbs energies, which ties the enthalpy and entropy departures to the
// fugacity coefficients (a sign or factor slip in either shows here).
TEST_F(Thermo, PureSaturatedPhasesHaveEqualGibbsEnergies) {
  const int64_t k = th::find_component("PROPANE");
  const double one = 1.0, t = 300.0;
  // ideal: Ps from the correlation
  const double ps = th::vapour_pressure(k, t, th::Model::ideal);
  th::StateProperties l, v;
  th::state_properties(Phase::liquid, t, ps, &one, 1, &k, kIdeal, &l);
  th::state_properties(Phase::vapour, t, ps, &one, 1, &k, kIdeal, &v);
  EXPECT_NEAR(l.g, v.g, 1e-9 * std::fabs(v.h - l.h));
  EXPECT_GT(v.s, l.s);
  // Peng-Robinson: Ps where ln phiL = ln phiV
  double lo = std::log(ps) - 1.0, hi = std::log(ps) + 1.0;
  for (int it = 0; it < 100; ++it) {
    const double mid = 0.5 * (lo + hi);
    th::state_properties(Phase::liquid, t, std::exp(mid), &one, 1, &k, kPR, &l);
    th::state_properties(Phase::vapour, t, std::exp(mid), &one, 1, &k, kPR, &v);
    (l.lnphi[0] > v.lnphi[0] ? lo : hi) = mid;
  }
  ASSERT_GT(v.z, 2.0 * l.z);  // two distinct roots
  EXPECT_NEAR(l.g, v.g, 1e-7 * std::fabs(v.h - l.h));
  EXPECT_GT(v.h - l.h, 1e7);  // a heat of vaporisation of the right size (J/kmol)
}

// Two defining properties of the correlations: the acentric factor is
// w = -log10(Ps/Pc) - 1 at Tr = 0.7 (the Lee-Kesler vapour pressure keeps
// it), and the Peng-Robinson cubic has its triple root Zc = 0.307401 at the
// critical point.
TEST_F(Thermo, CorrelationsKeepTheirDefiningPoints) {
  for (const char* id : {"METHANE", "NOCTANE", "WATER", "HYDROGEN", "ACETONE"}) {
    const int64_t k = th::find_component(id);
    const th::Component& c = *th::component(k);
    const double pr = th::vapour_pressure(k, 0.7 * c.tc, th::Model::ideal) / c.pc;
    EXPECT_NEAR(-std::log10(pr) - 1.0, c.omega, 1e-4) << id;  // the fit keeps it to ~5e-5 per unit w
    const double one = 1.0;
    for (Phase ph : {Phase::liquid, Phase::vapour}) {
      th::StateProperties s;
      th::state_properties(ph, c.tc, c.pc, &one, 1, &k, kPR, &s);
      EXPECT_NEAR(s.z, 0.307401, 1e-4) << id;
    }
  }
}

// Reference states: the ideal gas at 298.15 K has h = 0, and at 298.15 K and
// 101325 Pa s = 0 (pure); a mixture adds -R sum x ln x.
TEST_F(Thermo, IdealGasReferenceStates) {
  const int64_t comps[2] = {th::find_component("METHANE"), th::find_component("ETHANE")};
  const double x[2] = {0.25, 0.75};
  for (int64_t sel : {kIdeal, kWilson, kConstK}) {
    th::StateProperties s;
    ASSERT_TRUE(th::state_properties(Phase::vapour, 298.15, 101325.0, x, 2, comps, sel, &s));
    EXPECT_NEAR(s.h, 0.0, 1e-6);
    const double mix = -th::kGasConstant * (0.25 * std::log(0.25) + 0.75 * std::log(0.75));
    EXPECT_NEAR(s.s, mix, 1e-9);
    EXPECT_NEAR(s.v, th::kGasConstant * 298.15 / 101325.0, 1e-12);
  }
  // Peng-Robinson tends to the ideal gas at low pressure.
  th::StateProperties s;
  ASSERT_TRUE(th::state_properties(Phase::vapour, 298.15, 1.0, x, 2, comps, kPR, &s));
  EXPECT_NEAR(s.h, 0.0, 1.0);  // J/kmol
  EXPECT_NEAR(s.z, 1.0, 1e-7);
}

// The wilson model: K = (Pc/P) exp(5.37 (1 + w)(1 - Tc/T)), and the ideal
// model Raoult's law with the Lee-Kesler vapour pressure; constant-k returns
// the host program's values.
TEST_F(Thermo, KValuesOfTheCompositionFreeModels) {
  const int64_t comps[2] = {th::find_component("PROPANE"), th::find_component("NHEXANE")};
  th::set_constant_k(comps[0], 3.5);
  th::set_constant_k(comps[1], 0.25);
  const double x[2] = {0.4, 0.6}, y[2] = {0.9, 0.1};
  const double t = 340.0, p = 5e5;
  double k[2];
  ASSERT_TRUE(th::kvalues(t, p, x, y, 2, comps, kWilson, k, nullptr));
  for (int i = 0; i < 2; ++i) {
    const th::Component& c = *th::component(comps[i]);
    EXPECT_NEAR(k[i], c.pc / p * std::exp(5.37 * (1 + c.omega) * (1 - c.tc / t)), 1e-12 * k[i]);
  }
  ASSERT_TRUE(th::kvalues(t, p, x, y, 2, comps, kIdeal, k, nullptr));
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(k[i], th::vapour_pressure(comps[i], t, th::Model::ideal) / p, 1e-12 * k[i]);
  ASSERT_TRUE(th::kvalues(900.0, 1e7, x, y, 2, comps, kConstK, k, nullptr));
  EXPECT_DOUBLE_EQ(k[0], 3.5);
  EXPECT_DOUBLE_EQ(k[1], 0.25);
}

// Analytic temperature derivatives of every service quantity against central
// differences, for each model and both phases, at a two-phase-ish state and
// above the critical temperature of one component.
TEST_F(Thermo, TemperatureDerivativesMatchCentralDifferences) {
  const int64_t comps[3] = {th::find_component("METHANE"), th::find_component("PROPANE"),
                            th::find_component("NHEPTANE")};
  th::set_kij(comps[0], comps[2], 0.04);
  const double x[3] = {0.1, 0.3, 0.6}, y[3] = {0.7, 0.25, 0.05};
  struct State { double t, p; };
  for (const State st : {State{300.0, 2e6}, State{420.0, 5e5}}) {
    for (int64_t sel : {kIdeal, kWilson, kPR, kConstK}) {
      for (Phase ph : {Phase::liquid, Phase::vapour}) {
        const double* c = ph == Phase::liquid ? x : y;
        const double dt = 1e-3;
        th::StateProperties s, up, dn;
        ASSERT_TRUE(th::state_properties(ph, st.t, st.p, c, 3, comps, sel, &s));
        th::state_properties(ph, st.t + dt, st.p, c, 3, comps, sel, &up);
        th::state_properties(ph, st.t - dt, st.p, c, 3, comps, sel, &dn);
        const std::string where = "selector " + std::to_string(sel) +
                                  (ph == Phase::liquid ? " liquid" : " vapour") + " T " + std::to_string(st.t);
        EXPECT_NEAR(s.dh_dt, (up.h - dn.h) / (2 * dt), 1e-6 * std::fabs(s.dh_dt)) << where;
        EXPECT_NEAR(s.ds_dt, (up.s - dn.s) / (2 * dt), 1e-6 * std::fabs(s.ds_dt)) << where;
        EXPECT_NEAR(s.dv_dt, (up.v - dn.v) / (2 * dt), 1e-6 * std::fabs(s.dv_dt) + 1e-14) << where;
      }
      double k[3], dk[3], ku[3], kd[3];
      ASSERT_TRUE(th::kvalues(st.t, st.p, x, y, 3, comps, sel, k, dk));
      th::kvalues(st.t + 1e-3, st.p, x, y, 3, comps, sel, ku, nullptr);
      th::kvalues(st.t - 1e-3, st.p, x, y, 3, comps, sel, kd, nullptr);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(dk[i], (ku[i] - kd[i]) / 2e-3, 1e-6 * std::fabs(dk[i]) + 1e-14)
            << "selector " << sel << " component " << i;
    }
  }
}

// The per-phase evaluation: every analytic derivative (by T, P and each
// entry of the unnormalised composition vector) against central differences.
TEST_F(Thermo, PhaseEvaluationDerivativesMatchCentralDifferences) {
  const int64_t comps[3] = {th::find_component("NITROGEN"), th::find_component("ETHANE"),
                            th::find_component("NPENTANE")};
  th::set_kij(comps[0], comps[1], 0.05);
  const double c0[3] = {0.2, 0.5, 0.35};  // deliberately not summing to 1
  auto check = [&](Phase ph, int64_t sel, double t, double p) {
    th::PhaseEvaluation e, u, d;
    ASSERT_TRUE(th::evaluate_phase(ph, t, p, c0, 3, comps, sel, &e));
    const std::string where = "selector " + std::to_string(sel) + (ph == Phase::liquid ? " liquid" : " vapour");
    auto close = [&](double analytic, double numeric, const char* what) {
      EXPECT_NEAR(analytic, numeric, 1e-6 * std::fabs(numeric) + 1e-12 * (1 + std::fabs(e.h)))
          << where << " " << what;
    };
    auto close_all = [&](double step, const double* da_phi, double da_h, double da_v, const char* what) {
      for (int i = 0; i < 3; ++i) close(da_phi[i], (u.phi[i] - d.phi[i]) / (2 * step), what);
      close(da_h, (u.h - d.h) / (2 * step), what);
      close(da_v, (u.v - d.v) / (2 * step), what);
    };
    const double ht = 1e-3;
    th::evaluate_phase(ph, t + ht, p, c0, 3, comps, sel, &u);
    th::evaluate_phase(ph, t - ht, p, c0, 3, comps, sel, &d);
    close_all(ht, e.dphi_dt, e.dh_dt, e.dv_dt, "d/dT");
    const double hp = 1e-5 * p;
    th::evaluate_phase(ph, t, p + hp, c0, 3, comps, sel, &u);
    th::evaluate_phase(ph, t, p - hp, c0, 3, comps, sel, &d);
    close_all(hp, e.dphi_dp, e.dh_dp, e.dv_dp, "d/dP");
    for (int j = 0; j < 3; ++j) {
      double cu[3] = {c0[0], c0[1], c0[2]}, cd[3] = {c0[0], c0[1], c0[2]};
      const double hc = 1e-6;
      cu[j] += hc;
      cd[j] -= hc;
      th::evaluate_phase(ph, t, p, cu, 3, comps, sel, &u);
      th::evaluate_phase(ph, t, p, cd, 3, comps, sel, &d);
      double dphi[3] = {e.dphi_dc[0][j], e.dphi_dc[1][j], e.dphi_dc[2][j]};
      close_all(hc, dphi, e.dh_dc[j], e.dv_dc[j], "d/dc");
    }
  };
  for (int64_t sel : {kIdeal, kWilson, kPR, kConstK})
    for (Phase ph : {Phase::liquid, Phase::vapour}) check(ph, sel, 280.0, 3e6);
  // the Peng-Robinson vapour and liquid roots far from each other
  check(Phase::vapour, kPR, 400.0, 2e5);
  check(Phase::liquid, kPR, 200.0, 5e6);
}

// The services answer through the C entry points and raise their error flag,
// with finite values, on states they cannot evaluate.
TEST_F(Thermo, ServicesFlagUnusableStatesAndStayFinite) {
  const int64_t comps[2] = {th::find_component("ETHANE"), th::find_component("NBUTANE")};
  const int64_t n = 2, lvl = 0, req2 = 2;
  const double x[2] = {0.4, 0.6}, bad_x[2] = {NAN, 0.6};
  struct Case { double t, p; const double* x; int64_t sel; bool fails; };
  const double inf = INFINITY;
  const Case cases[] = {
      {300.0, 1e5, x, kPR, false}, {0.0, 1e5, x, kPR, true},    {-5.0, 1e5, x, kIdeal, true},
      {300.0, 0.0, x, kWilson, true}, {inf, 1e5, x, kPR, true}, {300.0, NAN, x, kIdeal, true},
      {300.0, 1e5, bad_x, kPR, true}, {300.0, 1e5, x, 9, true},
  };
  for (const Case& c : cases) {
    double h = -1, dh = -1, v = -1, dv = -1, k[2] = {-1, -1}, dk[2] = {-1, -1}, cell = 0;
    int64_t e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    HOST_LIQ_ENTHALPY(&c.t, &c.p, c.x, &n, comps, &c.sel, &lvl, HOST_PROP_FLAGS, &req2, &h, &dh, &e1);
    HOST_VAP_VOLUME(&c.t, &c.p, c.x, &n, comps, &c.sel, &lvl, &req2, &v, &dv, &e2);
    const int64_t one = 1;
    HOST_KVALUES(&c.t, &c.p, c.x, c.x, &n, comps, &c.sel, &lvl, &one, k, &cell, &e3);
    HOST_KVALUES(&c.t, &c.p, c.x, c.x, &n, comps, &c.sel, &lvl, &req2, &cell, dk, &e4);
    const std::string where = "T " + std::to_string(c.t) + " P " + std::to_string(c.p) +
                              " selector " + std::to_string(c.sel);
    for (int64_t e : {e1, e2, e3, e4}) EXPECT_EQ(e != 0, c.fails) << where;
    for (double r : {h, dh, v, dv, k[0], k[1], dk[0], dk[1]}) EXPECT_TRUE(std::isfinite(r)) << where;
  }
}

// More components than the services evaluate (64): flagged, and every
// entry of a per-component result written and finite.
TEST_F(Thermo, ListsLongerThanTheServicesEvaluateAreFlaggedAndFullyWritten) {
  const int64_t n = 66, lvl = 0, one = 1, two = 2, sel = kPR;
  const std::vector<int64_t> comps(n, th::find_component("ETHANE"));
  const std::vector<double> x(n, 1.0 / n);
  const double t = 300.0, p = 1e5;
  std::vector<double> k(n + 1, -1.0), dk(n + 1, -1.0);  // one guard word past the end
  double cell = 0, h = NAN, dh = NAN;
  int64_t e1 = 0, e2 = 0, e3 = 0;
  HOST_KVALUES(&t, &p, x.data(), x.data(), &n, comps.data(), &sel, &lvl, &one, k.data(), &cell, &e1);
  HOST_KVALUES(&t, &p, x.data(), x.data(), &n, comps.data(), &sel, &lvl, &two, &cell, dk.data(), &e2);
  HOST_LIQ_ENTHALPY(&t, &p, x.data(), &n, comps.data(), &sel, &lvl, HOST_PROP_FLAGS, &two, &h, &dh, &e3);
  for (int64_t e : {e1, e2, e3}) EXPECT_NE(e, 0);
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_TRUE(std::isfinite(k[static_cast<size_t>(i)]) && k[static_cast<size_t>(i)] > 0) << i;
    EXPECT_TRUE(std::isfinite(dk[static_cast<size_t>(i)])) << i;
  }
  EXPECT_EQ(k[n], -1.0);
  EXPECT_EQ(dk[n], -1.0);
  EXPECT_TRUE(std::isfinite(h) && std::isfinite(dh));
}

// Mixture kinds: 1 g, 2 h, 3 s, 4 v, 5 cp, values in cells 1-5 and their T
// derivatives in 6-10; the pure-component services give the molar enthalpy
// in cell 2; a zero flag leaves its cells alone.
TEST_F(Thermo, MixtureAndPureThermoCells) {
  const int64_t comps[2] = {th::find_component("BENZENE"), th::find_component("TOLUENE")};
  const int64_t n = 2, lvl = 0, sel = kPR;
  const double t = 350.0, p = 1e5, x[2] = {0.3, 0.7};
  th::StateProperties s;
  ASSERT_TRUE(th::state_properties(Phase::liquid, t, p, x, 2, comps, sel, &s));
  const int64_t two = 2, zero = 0;
  double r[10];
  for (double& v : r) v = -7.0;
  int64_t ierr = 5;
  HOST_LIQ_MIX_THERMO(&t, &p, x, x, &n, comps, &sel, &lvl, HOST_PROP_FLAGS, &two, &two, &two,
                      &two, &zero, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7],
                      &r[8], &r[9], &ierr);
  EXPECT_EQ(ierr, 0);
  const double want[10] = {s.g, s.h, s.s, s.v, -7.0, -s.s, s.cp, s.cp / t, s.dv_dt, -7.0};
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(r[i], want[i]) << "cell " << i + 1;

  const int64_t one = 1;
  double q[10] = {};
  HOST_VAP_THERMO(&t, &p, &one, &comps[1], &sel, &lvl, HOST_PROP_FLAGS, &zero, &one, &zero,
                  &zero, &zero, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7], &q[8],
                  &q[9], &ierr);
  const double pure = 1.0;
  th::StateProperties sp;
  th::state_properties(Phase::vapour, t, p, &pure, 1, &comps[1], sel, &sp);
  EXPECT_DOUBLE_EQ(q[1], sp.h);
}

// The ideal liquid: h = h_ig - dHvap with dHvap = R T^2 dlnPs/dT, so the
// Clausius-Clapeyron relation ties the enthalpy and K-value services.
TEST_F(Thermo, IdealLiquidEnthalpyIsConsistentWithItsVapourPressure) {
  const int64_t c = th::find_component("NHEXANE");
  const double one = 1.0;
  for (int64_t sel : {kIdeal, kWilson}) {
    for (double t : {250.0, 341.9, 480.0, 600.0}) {
      th::StateProperties l, v;
      th::state_properties(Phase::liquid, t, 1e5, &one, 1, &c, sel, &l);
      th::state_properties(Phase::vapour, t, 1e5, &one, 1, &c, sel, &v);
      const th::Model m = sel == kIdeal ? th::Model::ideal : th::Model::wilson;
      const double h = 1e-3;
      const double dlnps = (std::log(th::vapour_pressure(c, t + h, m)) -
                            std::log(th::vapour_pressure(c, t - h, m))) / (2 * h);
      EXPECT_NEAR(v.h - l.h, th::kGasConstant * t * t * dlnps, 1e-6 * (v.h - l.h)) << t;
      EXPECT_GT(v.h - l.h, 0.0);
    }
  }
}

TEST_F(Thermo, ComponentTableAndDefinitions) {
  EXPECT_EQ(th::component_count(), 22);
  EXPECT_TRUE(th::table_error().empty()) << th::table_error();
  EXPECT_EQ(th::find_component("METHANE"), 1);
  EXPECT_EQ(th::find_component("ammonia"), 22);
  EXPECT_EQ(th::find_component("NOPE"), 0);
  const th::Component* w = th::component(th::find_component("WATER"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cas, "7732-18-5");
  EXPECT_DOUBLE_EQ(w->tc, 647.3);
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(w->number), 18.01528);

  th::ComponentData d;
  d.id = "mycomp";
  d.mw = 50.0;
  d.tc = 400.0;
  d.pc = 4e6;
  d.omega = 0.2;
  const int64_t n = th::define_component(d);
  EXPECT_EQ(n, 23);
  EXPECT_EQ(th::find_component("MYCOMP"), 23);
  EXPECT_EQ(th::component(n)->name, "mycomp");
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(n), 50.0);
  // without heat-capacity coefficients: Cp/R = 4 everywhere
  EXPECT_NEAR(th::ideal_gas_cp(n, 150.0), 4.0 * th::kGasConstant, 1e-9);
  EXPECT_NEAR(th::ideal_gas_enthalpy(n, 398.15), 400.0 * th::kGasConstant, 1e-6);

  std::string why;
  struct Bad { const char* id; double mw, tc, pc, omega; };
  const Bad bad[] = {{"", 1, 1, 1, 0}, {"MYCOMP", 1, 1, 1, 0}, {"WATER", 1, 1, 1, 0},
                     {"B1", 0, 1, 1, 0}, {"B2", 1, -1, 1, 0}, {"B3", 1, 1, NAN, 0},
                     {"B4", 1, 1, 1, INFINITY}};
  for (const Bad& b : bad) {
    th::ComponentData e;
    e.id = b.id;
    e.mw = b.mw;
    e.tc = b.tc;
    e.pc = b.pc;
    e.omega = b.omega;
    EXPECT_EQ(th::define_component(e, &why), 0) << b.id;
    EXPECT_FALSE(why.empty());
  }
  th::set_kij(1, 23, 0.12);
  EXPECT_DOUBLE_EQ(th::kij(23, 1), 0.12);
  EXPECT_DOUBLE_EQ(th::kij(1, 1), 0.0);
  // install() after a reset republishes every weight, the host's own too
  refhost::reset();
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(n), 0.0);
  th::install();
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(n), 50.0);
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(1), 16.04246);
  th::reset_definitions();
  EXPECT_EQ(th::component_count(), 22);
  EXPECT_DOUBLE_EQ(th::kij(1, 2), 0.0);
}

// A component defined without heat-capacity coefficients has Cp/R = 4.0 at
// every temperature, and so has one whose own range starts at 0 K: enthalpy,
// entropy, heat capacity and their temperature derivatives are those of that
// constant Cp (the entropy was NaN once, a logarithm of the range's 0 K end).
// Then every model, both phases, alone and mixed with a table component:
// finite, with derivatives matching central differences.
TEST_F(Thermo, ConstantDefaultHeatCapacityHoldsForEveryProperty) {
  struct Case { const char* id; bool has_cp; double tmin, tmax; };
  const Case cases[] = {{"NOCP", false, 0.0, 0.0}, {"CPFROMZERO", true, 0.0, 2000.0}};
  const double R = th::kGasConstant, p0 = 101325.0;
  for (const Case& k : cases) {
    th::ComponentData d;
    d.id = k.id;
    d.mw = 60.0;
    d.tc = 420.0;
    d.pc = 3.8e6;
    d.omega = 0.18;
    d.has_cp = k.has_cp;
    if (k.has_cp) d.cp[0] = 4.0;
    d.cp_tmin = k.tmin;
    d.cp_tmax = k.tmax;
    const int64_t n = th::define_component(d);
    ASSERT_GT(n, 0) << k.id;
    const double one = 1.0;
    for (double t : {20.0, 298.15, 350.0, 1500.0}) {
      const double p = 3e5;
      th::StateProperties s;
      ASSERT_TRUE(th::state_properties(Phase::vapour, t, p, &one, 1, &n, kIdeal, &s)) << k.id;
      EXPECT_NEAR(s.h, 4.0 * R * (t - 298.15), 1e-6) << k.id << " T " << t;
      EXPECT_NEAR(s.cp, 4.0 * R, 1e-9) << k.id << " T " << t;
      EXPECT_NEAR(s.s, 4.0 * R * std::log(t / 298.15) - R * std::log(p / p0), 1e-8) << k.id << " T " << t;
      EXPECT_NEAR(s.ds_dt, 4.0 * R / t, 1e-9) << k.id << " T " << t;
    }
    const int64_t comps[2] = {n, th::find_component("NBUTANE")};
    const double x[2] = {0.6, 0.4};
    for (int64_t nc : {1, 2}) {
      for (int64_t sel : {kIdeal, kWilson, kPR, kConstK}) {
        for (Phase ph : {Phase::liquid, Phase::vapour}) {
          const double t = 330.0, p = 1e6, dt = 1e-3;
          th::StateProperties s, up, dn;
          const double* c = nc == 1 ? &one : x;
          const std::string where = std::string(k.id) + " NC " + std::to_string(nc) + " selector " +
                                    std::to_string(sel) + (ph == Phase::liquid ? " liquid" : " vapour");
          ASSERT_TRUE(th::state_properties(ph, t, p, c, nc, comps, sel, &s)) << where;
          th::state_properties(ph, t + dt, p, c, nc, comps, sel, &up);
          th::state_properties(ph, t - dt, p, c, nc, comps, sel, &dn);
          for (double v : {s.h, s.dh_dt, s.s, s.ds_dt, s.g, s.v}) EXPECT_TRUE(std::isfinite(v)) << where;
          EXPECT_NEAR(s.dh_dt, (up.h - dn.h) / (2 * dt), 1e-6 * std::fabs(s.dh_dt)) << where;
          EXPECT_NEAR(s.ds_dt, (up.s - dn.s) / (2 * dt), 1e-6 * std::fabs(s.ds_dt)) << where;
        }
      }
    }
    // The mixture service's entropy cells: value and derivative.
    const int64_t nc = 2, lvl = 0, two = 2;
    const double t = 330.0, p = 1e6;
    double r[10];
    int64_t ierr = 0;
    const int64_t sel = kPR;
    HOST_VAP_MIX_THERMO(&t, &p, x, &nc, comps, &sel, &lvl, HOST_PROP_FLAGS, &two, &two, &two, &two,
                        &two, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &ierr);
    EXPECT_EQ(ierr, 0) << k.id;
    for (double v : r) EXPECT_TRUE(std::isfinite(v)) << k.id;
  }
}

// kij enters the Peng-Robinson mixture: a positive kij raises both phases'
// fugacity coefficients of a dilute component.
TEST_F(Thermo, InteractionParameterChangesPengRobinsonMixture) {
  const int64_t comps[2] = {th::find_component("CO2"), th::find_component("NOCTANE")};
  const double x[2] = {0.05, 0.95};
  th::StateProperties a, b;
  ASSERT_TRUE(th::state_properties(Phase::liquid, 350.0, 2e6, x, 2, comps, kPR, &a));
  th::set_kij(comps[0], comps[1], 0.1);
  ASSERT_TRUE(th::state_properties(Phase::liquid, 350.0, 2e6, x, 2, comps, kPR, &b));
  EXPECT_GT(b.phi[0], a.phi[0] * 1.2);
}

// No service allocates on the heap.
TEST_F(Thermo, ServicesDoNotAllocate) {
  std::vector<int64_t> comps;
  std::vector<double> x;
  for (int64_t c = 1; c <= 22; ++c) {
    comps.push_back(c);
    x.push_back(1.0 / 22);
  }
  th::set_kij(1, 5, 0.02);
  const int64_t n = 22, lvl = 0, two = 2, one = 1;
  const double t = 320.0, p = 1e6;
  double h, dh, k[22], cell;
  int64_t ierr;
  qevtest::AllocationScope scope;
  for (int64_t sel : {kIdeal, kWilson, kPR, kConstK}) {
    HOST_VAP_ENTHALPY(&t, &p, x.data(), &n, comps.data(), &sel, &lvl, HOST_PROP_FLAGS, &two, &h, &dh, &ierr);
    HOST_LIQ_VOLUME(&t, &p, x.data(), &n, comps.data(), &sel, &lvl, &two, &h, &dh, &ierr);
    HOST_KVALUES(&t, &p, x.data(), x.data(), &n, comps.data(), &sel, &lvl, &one, k, &cell, &ierr);
    HOST_KVALUES(&t, &p, x.data(), x.data(), &n, comps.data(), &sel, &lvl, &two, &cell, k, &ierr);
    double r[10];
    HOST_VAP_MIX_THERMO(&t, &p, x.data(), &n, comps.data(), &sel, &lvl, HOST_PROP_FLAGS, &two, &two,
                        &two, &two, &two, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7],
                        &r[8], &r[9], &ierr);
    HOST_LIQ_THERMO(&t, &p, &one, &comps[3], &sel, &lvl, HOST_PROP_FLAGS, &two, &two, &two, &two,
                    &two, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &ierr);
  }
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace

namespace {

// The exact critical point (Heidemann-Khalil) against independent
// calculations, to 0.01 K and 1 kPa, from a start 15 K and 1 MPa away and
// from no start at all; a pure component's is its Tc and Pc. The binary's
// constants are those of the dense-phase methane/propane case (XC1, XC3).
TEST_F(Thermo, CriticalPointsMatchIndependentCalculations) {
  const int64_t methane = define("XC1", 190.564, 4599000.0, 0.0115), propane = define("XC3", 369.83, 4248000.0, 0.1523),
                co2 = th::find_component("CO2"), ch4 = th::find_component("METHANE"),
                ethane = th::find_component("ETHANE");
  struct Case {
    std::vector<int64_t> comps;
    std::vector<double> z;
    double t, p;
  };
  const Case cases[] = {
      {{methane, propane}, {0.6, 0.4}, 304.550, 9.4017e6},
      {{co2, ch4, ethane}, {0.25, 0.55, 0.20}, 247.641, 6.9475e6},
      {{propane}, {1.0}, 369.83, 4248000.0},
      {{methane, propane}, {0.0, 1.0}, 369.83, 4248000.0},
  };
  th::set_kij(co2, ch4, 0.10);
  th::set_kij(co2, ethane, 0.13);
  for (const Case& c : cases)
    for (const double start : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << c.comps.size() << " components, start " << start);
      th::CriticalPoint cp;
      ASSERT_TRUE(th::critical_point(c.comps.data(), c.z.data(), static_cast<int64_t>(c.z.size()), kPR,
                                     start * (c.t + 15.0), start * (c.p - 1e6), &cp));
      EXPECT_NEAR(cp.t, c.t, 0.01);
      EXPECT_NEAR(cp.p, c.p, 1e3);
    }
  // Other models have no such point here.
  th::CriticalPoint cp;
  EXPECT_FALSE(th::critical_point(&propane, cases[2].z.data(), 1, kIdeal, 0, 0, &cp));
}

}  // namespace
