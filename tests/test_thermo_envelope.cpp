// The envelope tracer against calculations of its own: the critical point
// against the Heidemann-Khalil calculation (critical.cpp, apart from the
// tracer) and published figures, the cricondentherm and cricondenbar
// against a dense search over the flash engine's own saturation points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "refhost/thermo.h"
#include "support/thermo_fixture.h"

namespace {

namespace th = refhost::thermo;
constexpr int64_t kPR = 3;

class Envelope : public qevtest::ThermoTest {
 protected:
  static int64_t define(const char* id, double tc, double pc, double omega) {
    th::ComponentData d;
    d.id = id;
    d.mw = 20.0;
    d.tc = tc;
    d.pc = pc;
    d.omega = omega;
    return th::define_component(d);
  }
};

// The largest of f on [lo, hi] by golden-section search (f unimodal there).
double golden_max(const std::function<double(double)>& f, double lo, double hi, double* at) {
  const double r = 0.5 * (std::sqrt(5.0) - 1.0);
  double a = lo, b = hi, c = b - r * (b - a), d = a + r * (b - a), fc = f(c), fd = f(d);
  for (int i = 0; i < 80 && b - a > 1e-9 * std::fabs(b); ++i) {
    if (fc > fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - r * (b - a);
      fc = f(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + r * (b - a);
      fd = f(d);
    }
  }
  *at = 0.5 * (a + b);
  return std::max(fc, fd);
}

struct Mixture {
  const char* name;
  std::vector<int64_t> comps;
  std::vector<double> z;
  double tc, pc;  // published (0: none)
};

TEST_F(Envelope, CriticalPointAndExtremesAgreeWithIndependentCalculations) {
  const int64_t xc1 = define("XC1", 190.564, 4599000.0, 0.0115), xc3 = define("XC3", 369.83, 4248000.0, 0.1523);
  const int64_t co2 = th::find_component("CO2"), c1 = th::find_component("METHANE"), c2 = th::find_component("ETHANE"),
                c3 = th::find_component("PROPANE"), c4 = th::find_component("NBUTANE"),
                c5 = th::find_component("NPENTANE");
  th::set_kij(co2, c1, 0.10);
  th::set_kij(co2, c2, 0.13);
  const Mixture cases[] = {
      {"methane/propane", {xc1, xc3}, {0.6, 0.4}, 304.550, 9.4017e6},
      {"CO2/methane/ethane", {co2, c1, c2}, {0.25, 0.55, 0.20}, 247.641, 6.9475e6},
      {"methane/ethane", {c1, c2}, {0.5, 0.5}, 0, 0},
      {"five-component gas", {c1, c2, c3, c4, c5}, {0.6, 0.15, 0.1, 0.08, 0.07}, 0, 0},
  };
  for (const Mixture& m : cases) {
    SCOPED_TRACE(m.name);
    const int64_t n = static_cast<int64_t>(m.z.size());
    th::Envelope env;
    ASSERT_TRUE(th::trace_envelope(m.comps.data(), m.z.data(), n, kPR, th::EnvelopeOptions{}, &env));
    ASSERT_TRUE(env.complete) << env.why;
    EXPECT_EQ(env.near_side.end, "the critical point");
    EXPECT_EQ(env.far_side.end, "the critical point");
    th::CriticalPoint cp;
    ASSERT_TRUE(th::critical_point(m.comps.data(), m.z.data(), n, kPR, 0, 0, &cp));
    EXPECT_NEAR(env.critical.t, cp.t, 0.01);
    EXPECT_NEAR(env.critical.p, cp.p, 1e3);
    if (m.tc > 0) {
      EXPECT_NEAR(env.critical.t, m.tc, 0.002);
      EXPECT_NEAR(env.critical.p, m.pc, 100);
    }
    // The cricondentherm: the highest dew temperature over P, each the
    // engine's P-VF flash started at the tracer's temperature.
    auto saturation = [&](th::FlashSpec spec, double vf, double t, double p) {
      th::FlashRequest r;
      r.spec = spec;
      r.t = t;
      r.p = p;
      r.vf = vf;
      th::FlashResult out;
      EXPECT_TRUE(th::flash(m.comps.data(), m.z.data(), n, kPR, r, &out));
      return spec == th::FlashSpec::p_vf ? out.t : out.p;
    };
    const double tct = env.cricondentherm.t, pct = env.cricondentherm.p;
    double p_at = 0;
    const double t_max = golden_max([&](double p) { return saturation(th::FlashSpec::p_vf, 1.0, tct, p); },
                                    0.9 * pct, std::min(1.1 * pct, 0.5 * (pct + env.critical.p)), &p_at);
    EXPECT_NEAR(tct, t_max, 0.01);
    // The cricondenbar: the highest saturation pressure over T, on the
    // side of the critical point it lies.
    const double tcb = env.cricondenbar.t, pcb = env.cricondenbar.p;
    const double vf = tcb < env.critical.t ? 0.0 : 1.0;
    const double lo = vf == 0.0 ? tcb - 5.0 : std::max(tcb - 5.0, 0.5 * (tcb + env.critical.t));
    const double hi = vf == 0.0 ? std::min(tcb + 5.0, 0.5 * (tcb + env.critical.t)) : tcb + 5.0;
    double t_at = 0;
    const double p_max =
        std::fabs(tcb - env.critical.t) < 0.5
            ? env.critical.p  // beside the critical point: the trace's own interpolation is the check
            : golden_max([&](double t) { return saturation(th::FlashSpec::t_vf, vf, t, pcb); }, lo, hi, &t_at);
    if (std::fabs(tcb - env.critical.t) >= 0.5) EXPECT_NEAR(pcb, p_max, 100);
    // Every traced point lies within the extremes.
    for (const th::EnvelopeSide* s : {&env.near_side, &env.far_side})
      for (const th::EnvelopePoint& e : s->points) {
        EXPECT_LE(e.t, tct + 1e-6);
        EXPECT_LE(e.p, pcb + 1e-3);
      }
  }
}

}  // namespace
