// Peng-Robinson phases evaluated where the cubic has no root of their own
// kind: the pseudo-root keeps K-values away from the trivial K = 1, stays
// continuous where the real root vanishes, and its analytic derivatives
// agree with central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refhost/thermo.h"
#include "support/thermo_fixture.h"

namespace {

using refhost::Phase;
namespace th = refhost::thermo;

constexpr int64_t kPR = 3;

class PseudoRoot : public qevtest::ThermoTest {
 protected:
  std::vector<int64_t> ids(std::initializer_list<const char*> names) {
    std::vector<int64_t> c;
    for (const char* n : names) c.push_back(th::find_component(n));
    return c;
  }
};

struct DeepState {
  const char* what;
  std::vector<const char*> comps;
  std::vector<double> z;
  double t, p;
  double vf;  // the feed's phase: 1 vapour, 0 liquid
};

const DeepState kDeep[] = {
    {"methane-rich gas (no liquid root)", {"METHANE", "ETHANE", "PROPANE"}, {0.85, 0.1, 0.05}, 300.0, 1e6, 1.0},
    {"C3-C5 liquid (no vapour root)", {"PROPANE", "NBUTANE", "NPENTANE"}, {0.3, 0.4, 0.3}, 280.0, 2e6, 0.0},
};

// The flash's incipient phase is in equilibrium with the feed by the model's
// own K-values (w = z K or z / K, normalised), the K-values lie on the present
// phase's side and are far from 1, and the incipient phase stands on a root of
// its own kind, not the feed's.
TEST_F(PseudoRoot, IncipientKValuesAreTheModelsAndAwayFromOne) {
  for (const DeepState& s : kDeep) {
    std::vector<int64_t> comps;
    for (const char* n : s.comps) comps.push_back(th::find_component(n));
    th::FlashRequest rq;
    rq.t = s.t;
    rq.p = s.p;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(comps.data(), s.z.data(), 3, kPR, rq, &r)) << s.what;
    ASSERT_EQ(r.phases, 1) << s.what;
    ASSERT_EQ(r.vf, s.vf) << s.what;
    const bool vapour = s.vf == 1.0;
    const double* w = vapour ? r.x : r.y;
    double k[3];
    ASSERT_TRUE(th::kvalues(s.t, s.p, r.x, r.y, 3, comps.data(), kPR, k, nullptr)) << s.what;
    double side = 0.0, lnk_max = 0.0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.k[i] / k[i], 1.0, 1e-9) << s.what << " component " << i;
      side += vapour ? s.z[i] / k[i] : s.z[i] * k[i];
      lnk_max = std::max(lnk_max, std::fabs(std::log(k[i])));
    }
    EXPECT_LT(side, 0.95) << s.what;
    EXPECT_GT(lnk_max, 1.0) << s.what;
    for (int i = 0; i < 3; ++i) {
      const double wi = (vapour ? s.z[i] / k[i] : s.z[i] * k[i]) / side;
      EXPECT_NEAR(w[i], wi, 1e-8) << s.what << " incipient composition " << i;
    }
    // The incipient composition has one real root, the feed's kind: its own
    // kind is a different (pseudo-)root, so K at x = y is not 1 either.
    th::StateProperties liq, vap;
    th::state_properties(Phase::liquid, s.t, s.p, w, 3, comps.data(), kPR, &liq);
    th::state_properties(Phase::vapour, s.t, s.p, w, 3, comps.data(), kPR, &vap);
    EXPECT_GT(vap.z, 2.0 * liq.z) << s.what;
    double kw[3];
    th::kvalues(s.t, s.p, w, w, 3, comps.data(), kPR, kw, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_GT(std::fabs(std::log(kw[i])), 1e-3) << s.what;
  }
  // Pure propane at 280 K and 2 MPa is a compressed liquid (Ps about
  // 0.58 MPa) without a vapour root: its K-value lies below 1.
  const std::vector<int64_t> c3 = ids({"PROPANE"});
  const double one = 1.0;
  double k;
  ASSERT_TRUE(th::kvalues(280.0, 2e6, &one, &one, 1, c3.data(), kPR, &k, nullptr));
  EXPECT_LT(k, 0.9);
  EXPECT_GT(k, 0.0);
}

// Analytic derivatives on pseudo-root states: the services' temperature
// derivatives (h, s, g, v, K) and every derivative of evaluate_phase, by T, P
// and each entry of the composition vector, against central differences.
TEST_F(PseudoRoot, DerivativesMatchCentralDifferences) {
  for (const DeepState& s : kDeep) {
    std::vector<int64_t> comps;
    for (const char* n : s.comps) comps.push_back(th::find_component(n));
    th::FlashRequest rq;
    rq.t = s.t;
    rq.p = s.p;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(comps.data(), s.z.data(), 3, kPR, rq, &r));
    // The absent phase on its incipient composition (a pseudo-root), scaled
    // off the unit sum for evaluate_phase, and the present phase.
    const Phase absent = s.vf == 1.0 ? Phase::liquid : Phase::vapour;
    const double* w = s.vf == 1.0 ? r.x : r.y;
    for (Phase ph : {absent, absent == Phase::liquid ? Phase::vapour : Phase::liquid}) {
      const double* c = ph == absent ? w : s.z.data();
      const std::string where = std::string(s.what) + (ph == Phase::liquid ? " liquid" : " vapour");
      const double dt = 1e-3;
      th::StateProperties e, up, dn;
      ASSERT_TRUE(th::state_properties(ph, s.t, s.p, c, 3, comps.data(), kPR, &e)) << where;
      th::state_properties(ph, s.t + dt, s.p, c, 3, comps.data(), kPR, &up);
      th::state_properties(ph, s.t - dt, s.p, c, 3, comps.data(), kPR, &dn);
      EXPECT_NEAR(e.dh_dt, (up.h - dn.h) / (2 * dt), 1e-6 * std::fabs(e.dh_dt)) << where;
      EXPECT_NEAR(e.ds_dt, (up.s - dn.s) / (2 * dt), 1e-6 * std::fabs(e.ds_dt)) << where;
      EXPECT_NEAR(e.dv_dt, (up.v - dn.v) / (2 * dt), 1e-6 * std::fabs(e.dv_dt) + 1e-14) << where;
      EXPECT_NEAR(e.dg_dt, (up.g - dn.g) / (2 * dt), 1e-6 * std::fabs(e.dg_dt)) << where;

      double c0[3];
      for (int i = 0; i < 3; ++i) c0[i] = 1.3 * c[i];
      th::PhaseEvaluation pe, u, d;
      ASSERT_TRUE(th::evaluate_phase(ph, s.t, s.p, c0, 3, comps.data(), kPR, &pe)) << where;
      auto close_all = [&](double step, const double* an_phi, double an_h, double an_v, const std::string& what) {
        auto close = [&](double analytic, double numeric, const char* q) {
          EXPECT_NEAR(analytic, numeric, 1e-6 * std::fabs(numeric) + 1e-12 * (1 + std::fabs(pe.h)))
              << where << " " << what << " " << q;
        };
        for (int i = 0; i < 3; ++i) close(an_phi[i], (u.phi[i] - d.phi[i]) / (2 * step), "phi");
        close(an_h, (u.h - d.h) / (2 * step), "h");
        close(an_v, (u.v - d.v) / (2 * step), "v");
      };
      th::evaluate_phase(ph, s.t + dt, s.p, c0, 3, comps.data(), kPR, &u);
      th::evaluate_phase(ph, s.t - dt, s.p, c0, 3, comps.data(), kPR, &d);
      close_all(dt, pe.dphi_dt, pe.dh_dt, pe.dv_dt, "d/dT");
      const double hp = 1e-5 * s.p;
      th::evaluate_phase(ph, s.t, s.p + hp, c0, 3, comps.data(), kPR, &u);
      th::evaluate_phase(ph, s.t, s.p - hp, c0, 3, comps.data(), kPR, &d);
      close_all(hp, pe.dphi_dp, pe.dh_dp, pe.dv_dp, "d/dP");
      for (int j = 0; j < 3; ++j) {
        double cu[3] = {c0[0], c0[1], c0[2]}, cd[3] = {c0[0], c0[1], c0[2]};
        const double hc = 1e-6;
        cu[j] += hc;
        cd[j] -= hc;
        th::evaluate_phase(ph, s.t, s.p, cu, 3, comps.data(), kPR, &u);
        th::evaluate_phase(ph, s.t, s.p, cd, 3, comps.data(), kPR, &d);
        const double dphi[3] = {pe.dphi_dc[0][j], pe.dphi_dc[1][j], pe.dphi_dc[2][j]};
        close_all(hc, dphi, pe.dh_dc[j], pe.dv_dc[j], "d/dc" + std::to_string(j));
      }
    }
    double k[3], dk[3], ku[3], kd[3];
    ASSERT_TRUE(th::kvalues(s.t, s.p, r.x, r.y, 3, comps.data(), kPR, k, dk));
    th::kvalues(s.t + 1e-3, s.p, r.x, r.y, 3, comps.data(), kPR, ku, nullptr);
    th::kvalues(s.t - 1e-3, s.p, r.x, r.y, 3, comps.data(), kPR, kd, nullptr);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(dk[i], (ku[i] - kd[i]) / 2e-3, 1e-6 * std::fabs(dk[i]) + 1e-14) << s.what << " dK/dT " << i;
  }
}

// Pure propane: the pressure at which the vapour (liquid) root vanishes is
// the top (bottom) of the equation's loop at that temperature, worked out
// here from the component's constants. Just before it the phase stands on
// its real root, just after on the pseudo-root: z, ln phi and h agree across
// it, and past it the two phases stay apart.
TEST_F(PseudoRoot, PhasesAreContinuousWhereTheirRootVanishes) {
  const std::vector<int64_t> c3 = ids({"PROPANE"});
  const th::Component& q = *th::component(c3[0]);
  const double R = th::kGasConstant;
  auto pressure_at_spinodal = [&](double t, bool vapour) {
    const double kappa = 0.37464 + 1.54226 * q.omega - 0.26992 * q.omega * q.omega;
    const double al = 1.0 + kappa * (1.0 - std::sqrt(t / q.tc));
    const double a = 0.45723552892138219 * R * R * q.tc * q.tc / q.pc * al * al;
    const double b = 0.077796073903888456 * R * q.tc / q.pc;
    // P(v) = RT/(v - b) - a/(v^2 + 2bv - b^2); its extremum on the branch.
    auto dpdv = [&](double v) {
      const double den = v * v + 2 * b * v - b * b;
      return -R * t / ((v - b) * (v - b)) + a * (2 * v + 2 * b) / (den * den);
    };
    // Vapour: the local maximum (dP/dv rises through 0 going to smaller v);
    // liquid: the local minimum. Bracket between b/v = 0.2531 and the ends.
    double lo = vapour ? b / 0.2531 : b * 1.000001, hi = vapour ? 1e3 * b : b / 0.2531;
    const bool rising = dpdv(lo) < 0.0;
    for (int it = 0; it < 200; ++it) {
      const double m = 0.5 * (lo + hi);
      if ((dpdv(m) < 0.0) == rising) lo = m;
      else hi = m;
    }
    const double v = 0.5 * (lo + hi);
    return R * t / (v - b) - a / (v * v + 2 * b * v - b * b);
  };
  struct Case { double t; Phase ph; };
  for (const Case c : {Case{280.0, Phase::vapour}, Case{365.0, Phase::liquid}}) {
    const double ps = pressure_at_spinodal(c.t, c.ph == Phase::vapour);
    ASSERT_GT(ps, 0.0);
    const std::string where = c.ph == Phase::vapour ? "vapour at 280 K" : "liquid at 365 K";
    const double one = 1.0;
    // Inside the loop's range of pressure the phase has its real root; beyond,
    // the pseudo-root. Which side is "inside": below the top, above the bottom.
    const double sgn = c.ph == Phase::vapour ? 1.0 : -1.0;
    th::StateProperties in, out, other;
    th::state_properties(c.ph, c.t, ps * (1.0 - sgn * 1e-10), &one, 1, c3.data(), kPR, &in);
    ASSERT_TRUE(th::state_properties(c.ph, c.t, ps * (1.0 + sgn * 1e-10), &one, 1, c3.data(), kPR, &out));
    EXPECT_NEAR(out.z / in.z, 1.0, 1e-3) << where;
    EXPECT_NEAR(out.lnphi[0], in.lnphi[0], 1e-3) << where;
    EXPECT_NEAR(out.h, in.h, 1e-3 * std::fabs(in.h) + 1e3) << where;
    // Well past the vanishing point: finite, and apart from the other kind.
    const double far = ps * (1.0 + sgn * 0.3);
    ASSERT_TRUE(th::state_properties(c.ph, c.t, far, &one, 1, c3.data(), kPR, &out)) << where;
    th::state_properties(c.ph == Phase::vapour ? Phase::liquid : Phase::vapour, c.t, far, &one, 1, c3.data(),
                         kPR, &other);
    EXPECT_TRUE(std::isfinite(out.lnphi[0]) && std::isfinite(out.h) && std::isfinite(out.v)) << where;
    EXPECT_GT(std::fabs(std::log(out.z / other.z)), 0.5) << where;
  }
}

// A pseudo-root far from any fluid: n-heptane asked for its vapour at 150 K
// and 100 MPa stands at Z in the thousands, where the fugacity coefficient
// is beyond any double. Every evaluation gives finite values and flags the
// state; the same vapour at 0.1 MPa is a usable pseudo-root state.
TEST_F(PseudoRoot, FarPseudoRootsAreFiniteAndFlagged) {
  const int64_t c7 = th::find_component("NHEPTANE");
  const double one = 1.0;
  th::StateProperties sp;
  EXPECT_FALSE(th::state_properties(Phase::vapour, 150.0, 1e8, &one, 1, &c7, kPR, &sp));
  EXPECT_TRUE(sp.pseudo);
  for (double v : {sp.phi[0], sp.lnphi[0], sp.h, sp.s, sp.v, sp.cp, sp.dh_dt, sp.g})
    EXPECT_TRUE(std::isfinite(v));
  th::PhaseEvaluation pe;
  EXPECT_FALSE(th::evaluate_phase(Phase::vapour, 150.0, 1e8, &one, 1, &c7, kPR, &pe));
  for (double v : {pe.phi[0], pe.dphi_dt[0], pe.dphi_dp[0], pe.dphi_dc[0][0], pe.h, pe.dh_dt, pe.v})
    EXPECT_TRUE(std::isfinite(v));
  double k = 0.0;
  EXPECT_FALSE(th::kvalues(150.0, 1e8, &one, &one, 1, &c7, kPR, &k, nullptr));
  EXPECT_TRUE(std::isfinite(k));
  EXPECT_TRUE(th::state_properties(Phase::vapour, 150.0, 1e5, &one, 1, &c7, kPR, &sp));
  EXPECT_TRUE(sp.pseudo);
  EXPECT_TRUE(th::state_properties(Phase::liquid, 150.0, 1e8, &one, 1, &c7, kPR, &sp));
  EXPECT_FALSE(sp.pseudo);
}

// Without a loop the liquid asked of a vapour-side root is drawn towards the
// critical reduced density by a weight of its distance from it: a
// methane-rich gas at 300 K and 8 MPa (b/v 0.12) lies inside that band,
// where the weight's own derivatives enter. Analytic derivatives by T, P and
// composition against central differences; at 10 MPa (b/v 0.16, outside
// the band) the liquid is the real root, as the vapour is.
TEST_F(PseudoRoot, LiquidOfADenseGasWithoutALoop) {
  const std::vector<int64_t> comps = ids({"METHANE", "ETHANE", "PROPANE"});
  const double c[3] = {0.85, 0.1, 0.05}, t = 300.0, p = 8e6;
  th::PhaseEvaluation pe, u, d;
  ASSERT_TRUE(th::evaluate_phase(Phase::liquid, t, p, c, 3, comps.data(), kPR, &pe));
  auto close = [&](double analytic, double numeric, const std::string& what) {
    EXPECT_NEAR(analytic, numeric, 1e-6 * std::fabs(numeric) + 1e-9 * (1 + std::fabs(pe.h))) << what;
  };
  auto compare = [&](double step, const double* dphi, double dh, double dv, const std::string& what) {
    for (int i = 0; i < 3; ++i) close(dphi[i], (u.phi[i] - d.phi[i]) / (2 * step), what + " phi");
    close(dh, (u.h - d.h) / (2 * step), what + " h");
    close(dv, (u.v - d.v) / (2 * step), what + " v");
  };
  th::evaluate_phase(Phase::liquid, t + 1e-3, p, c, 3, comps.data(), kPR, &u);
  th::evaluate_phase(Phase::liquid, t - 1e-3, p, c, 3, comps.data(), kPR, &d);
  compare(1e-3, pe.dphi_dt, pe.dh_dt, pe.dv_dt, "d/dT");
  th::evaluate_phase(Phase::liquid, t, p * (1 + 1e-6), c, 3, comps.data(), kPR, &u);
  th::evaluate_phase(Phase::liquid, t, p * (1 - 1e-6), c, 3, comps.data(), kPR, &d);
  compare(p * 1e-6, pe.dphi_dp, pe.dh_dp, pe.dv_dp, "d/dP");
  for (int j = 0; j < 3; ++j) {
    double cu[3] = {c[0], c[1], c[2]}, cd[3] = {c[0], c[1], c[2]};
    cu[j] += 1e-6;
    cd[j] -= 1e-6;
    th::evaluate_phase(Phase::liquid, t, p, cu, 3, comps.data(), kPR, &u);
    th::evaluate_phase(Phase::liquid, t, p, cd, 3, comps.data(), kPR, &d);
    const double dphi[3] = {pe.dphi_dc[0][j], pe.dphi_dc[1][j], pe.dphi_dc[2][j]};
    compare(1e-6, dphi, pe.dh_dc[j], pe.dv_dc[j], "d/dc" + std::to_string(j));
  }
  // Inside the band the liquid is denser than the gas; outside it is the gas.
  th::StateProperties l, v;
  th::state_properties(Phase::liquid, t, p, c, 3, comps.data(), kPR, &l);
  th::state_properties(Phase::vapour, t, p, c, 3, comps.data(), kPR, &v);
  EXPECT_TRUE(l.pseudo);
  EXPECT_LT(l.v, v.v);
  th::state_properties(Phase::liquid, t, 1e7, c, 3, comps.data(), kPR, &l);
  th::state_properties(Phase::vapour, t, 1e7, c, 3, comps.data(), kPR, &v);
  EXPECT_FALSE(l.pseudo);
  EXPECT_DOUBLE_EQ(l.v, v.v);
}

}  // namespace
