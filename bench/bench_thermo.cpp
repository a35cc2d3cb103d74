// Cost per call of the reference host's K-value and enthalpy services (the
// host calls the blocks make), NC = 2, 10, 44, for the ideal (1) and
// Peng-Robinson (3) models, and of the flash engine's TP flash. The 22
// bundled components are used first; for NC = 44 the rest are host-defined
// copies with shifted critical constants. Also the phase envelope of a
// 14-component natural gas in flash-equivalents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/thermo.h"

namespace {

namespace th = refhost::thermo;

struct Mixture {
  // hydrocarbons: the 11 bundled hydrocarbons (methane to toluene) and
  // copies of them, in place of the whole table and copies of it.
  explicit Mixture(int64_t n, bool hydrocarbons = false) : nc(n) {
    th::install();
    const int64_t kinds = hydrocarbons ? 11 : 22;
    for (int64_t i = 0; i < n; ++i) {
      int64_t c = i + 1;
      if (c > kinds) {
        const std::string id = (hydrocarbons ? "HCOPY" : "COPY") + std::to_string(c);
        c = th::find_component(id);
        if (c == 0) {
          th::ComponentData d = *th::component(1 + (i - kinds) % kinds);
          d.id = id;
          d.tc *= 1.03;
          d.pc *= 0.97;
          c = th::define_component(d);
        }
      }
      comps.push_back(c);
      x.push_back(1.0 / static_cast<double>(n));
      k.push_back(0.0);
    }
  }
  int64_t nc;
  std::vector<int64_t> comps;
  std::vector<double> x, k;
  double t = 330.0, p = 1.5e6;
  int64_t level = 0;
};

void BM_KValues(benchmark::State& state) {
  Mixture m(state.range(0));
  const int64_t sel = state.range(1), request = 1;
  double cell = 0;
  int64_t ierr = 0;
  for (auto _ : state) {
    HOST_KVALUES(&m.t, &m.p, m.x.data(), m.x.data(), &m.nc, m.comps.data(), &sel, &m.level,
                 &request, m.k.data(), &cell, &ierr);
    benchmark::DoNotOptimize(m.k.data());
  }
}

void BM_KValueTemperatureDerivatives(benchmark::State& state) {
  Mixture m(state.range(0));
  const int64_t sel = state.range(1), request = 2;
  double cell = 0;
  int64_t ierr = 0;
  for (auto _ : state) {
    HOST_KVALUES(&m.t, &m.p, m.x.data(), m.x.data(), &m.nc, m.comps.data(), &sel, &m.level,
                 &request, &cell, m.k.data(), &ierr);
    benchmark::DoNotOptimize(m.k.data());
  }
}

template <bool Liquid>
void BM_Enthalpy(benchmark::State& state) {
  Mixture m(state.range(0));
  const int64_t sel = state.range(1), request = state.range(2);
  double h = 0, dh = 0;
  int64_t ierr = 0;
  for (auto _ : state) {
    if (Liquid)
      HOST_LIQ_ENTHALPY(&m.t, &m.p, m.x.data(), &m.nc, m.comps.data(), &sel, &m.level,
                        HOST_PROP_FLAGS, &request, &h, &dh, &ierr);
    else
      HOST_VAP_ENTHALPY(&m.t, &m.p, m.x.data(), &m.nc, m.comps.data(), &sel, &m.level,
                        HOST_PROP_FLAGS, &request, &h, &dh, &ierr);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(dh);
  }
}

void BM_TemperaturePressureFlash(benchmark::State& state) {
  Mixture m(state.range(0));
  const int64_t sel = state.range(1);
  th::FlashRequest rq;
  rq.t = 300.0;
  rq.p = 1.5e6;
  th::FlashResult r;
  for (auto _ : state) {
    th::flash(m.comps.data(), m.x.data(), m.nc, sel, rq, &r);
    benchmark::DoNotOptimize(r.vf);
  }
  state.counters["iterations"] = r.iterations;
}

// Peng-Robinson TP flashes of single-phase feeds, which end in the search for
// the incipient phase: 0 a methane-rich gas at 300 K and 1 MPa (no liquid
// root nearby: substitution on the liquid pseudo-root), 1 a
// propane-to-pentane liquid at 280 K and 2 MPa (no vapour root: on the
// vapour pseudo-root), 2 that liquid at 225 K and 0.3 MPa (the stability
// test's trial phase).
void BM_SinglePhaseFlash(benchmark::State& state) {
  th::install();
  struct Case { const char* ids[3]; double z[3], t, p; };
  const Case cases[] = {
      {{"METHANE", "ETHANE", "PROPANE"}, {0.85, 0.1, 0.05}, 300.0, 1e6},
      {{"PROPANE", "NBUTANE", "NPENTANE"}, {0.3, 0.4, 0.3}, 280.0, 2e6},
      {{"PROPANE", "NBUTANE", "NPENTANE"}, {0.3, 0.4, 0.3}, 225.0, 3e5},
  };
  const Case& c = cases[state.range(0)];
  int64_t comps[3];
  for (int i = 0; i < 3; ++i) comps[i] = th::find_component(c.ids[i]);
  th::FlashRequest rq;
  rq.t = c.t;
  rq.p = c.p;
  th::FlashResult r;
  for (auto _ : state) {
    th::flash(comps, c.z, 3, 3, rq, &r);
    benchmark::DoNotOptimize(r.k);
  }
}

// Peng-Robinson flashes of the 10-component hydrocarbon mixture of
// BM_TemperaturePressureFlash by specification: 0 T and P (330 K, 1.5 MPa),
// 1 P and duty (the product enthalpy of that TP flash, from a 300 K
// guess), 2 bubble point and 3 dew point at 1.5 MPa, 4 vapour fraction 0.5
// at 1.5 MPa. Each is verified at its end, as every engine answer is.
void BM_FlashSpecifications(benchmark::State& state) {
  Mixture m(10);
  th::FlashRequest tp;
  tp.t = m.t;
  tp.p = m.p;
  th::FlashResult r;
  th::flash(m.comps.data(), m.x.data(), m.nc, 3, tp, &r);
  th::FlashRequest rq;
  rq.p = m.p;
  rq.t = 300.0;
  switch (state.range(0)) {
    case 0: rq = tp; break;
    case 1: rq.spec = th::FlashSpec::p_duty; rq.feed_h = r.h; break;
    case 2: rq.spec = th::FlashSpec::p_vf; rq.vf = 0.0; break;
    case 3: rq.spec = th::FlashSpec::p_vf; rq.vf = 1.0; break;
    default: rq.spec = th::FlashSpec::p_vf; rq.vf = 0.5; break;
  }
  bool ok = true;
  for (auto _ : state) {
    ok = th::flash(m.comps.data(), m.x.data(), m.nc, 3, rq, &r) && ok;
    benchmark::DoNotOptimize(r.t);
  }
  state.counters["converged"] = ok ? 1 : 0;
}

// Bubble (kind 0) and dew (kind 1) points of NC hydrocarbons (methane to
// toluene, then copies with shifted critical constants) against their TP
// flash at 330 K and the same pressure, timed side by side in one run: the
// counter tp_flashes is the saturation point's cost in TP flashes of the
// same mixture. Mixture 0: equal parts at 1.5 MPa; 1: a gas of 80 %
// methane at 5 MPa. With kij 1, every pair has a kij (0.005 per place
// apart in the list, at most 0.05).
void BM_SaturationPointCost(benchmark::State& state) {
  Mixture m(state.range(0), true);
  if (state.range(3) == 1) {
    m.p = 5e6;
    for (int64_t i = 0; i < m.nc; ++i) m.x[i] = i == 0 ? 0.8 : 0.2 / static_cast<double>(m.nc - 1);
  }
  for (int64_t i = 0; i < m.nc; ++i)
    for (int64_t j = 0; j < i; ++j)
      th::set_kij(m.comps[i], m.comps[j], state.range(2) ? std::min(0.05, 0.005 * static_cast<double>(i - j)) : 0.0);
  th::FlashRequest tp;
  tp.t = m.t;
  tp.p = m.p;
  th::FlashRequest sat;
  sat.spec = th::FlashSpec::p_vf;
  sat.p = m.p;
  sat.t = 300.0;
  sat.vf = state.range(1) == 0 ? 0.0 : 1.0;
  th::FlashResult r;
  using clock = std::chrono::steady_clock;
  double t_tp = 0, t_sat = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto a = clock::now();
    th::flash(m.comps.data(), m.x.data(), m.nc, 3, tp, &r);
    const auto b = clock::now();
    ok = th::flash(m.comps.data(), m.x.data(), m.nc, 3, sat, &r) && ok;
    const auto c = clock::now();
    t_tp += std::chrono::duration<double>(b - a).count();
    t_sat += std::chrono::duration<double>(c - b).count();
    benchmark::DoNotOptimize(r.t);
  }
  state.counters["tp_flashes"] = t_tp > 0 ? t_sat / t_tp : 0;
  state.counters["converged"] = ok ? 1 : 0;
}

// The engine's TP flash of a three-phase state (the two-phase split found
// unstable, split afresh, the three-phase split and its check) against its
// TP flash of the same mixture where two phases are stable, timed side by
// side in one run: the counter tp_flashes is the three-phase flash's cost
// in two-phase flashes. Mixture 0: water/n-hexane/methane 0.5/0.3/0.2
// (kij 0.48 and 0.485 with water) at 375 K and 2 MPa, two phases at 440 K;
// 1: CO2/methane/n-butane/n-octane 0.85/0.05/0.02/0.08 (CO2 kij 0.105,
// 0.13, 0.11) at 240 K and 1.5 MPa, two phases at 250 K.
void BM_ThreePhaseFlashCost(benchmark::State& state) {
  th::install();
  struct Case {
    std::vector<const char*> ids;
    std::vector<double> z, kij;  // kij of the first component with each other
    double t3, t2, p;
  };
  const Case cases[] = {{{"WATER", "NHEXANE", "METHANE"}, {0.5, 0.3, 0.2}, {0.48, 0.485}, 375.0, 440.0, 2e6},
                        {{"CO2", "METHANE", "NBUTANE", "NOCTANE"},
                         {0.85, 0.05, 0.02, 0.08},
                         {0.105, 0.13, 0.11},
                         240.0,
                         250.0,
                         1.5e6}};
  const Case& c = cases[state.range(0)];
  std::vector<int64_t> comps;
  for (const char* id : c.ids) comps.push_back(th::find_component(id));
  for (size_t j = 1; j < comps.size(); ++j) th::set_kij(comps[0], comps[j], c.kij[j - 1]);
  const int64_t n = static_cast<int64_t>(comps.size());
  th::FlashRequest three, two;
  three.t = c.t3;
  three.p = two.p = c.p;
  two.t = c.t2;
  th::FlashResult r;
  using clock = std::chrono::steady_clock;
  double t_two = 0, t_three = 0;
  bool split = true, two_phase = true;
  for (auto _ : state) {
    const auto a = clock::now();
    two_phase = th::flash(comps.data(), c.z.data(), n, 3, two, &r) && r.phases == 2 && two_phase;
    const auto b = clock::now();
    th::flash(comps.data(), c.z.data(), n, 3, three, &r);
    const auto d = clock::now();
    split = r.three_phase_split && split;
    t_two += std::chrono::duration<double>(b - a).count();
    t_three += std::chrono::duration<double>(d - b).count();
    benchmark::DoNotOptimize(r.phase_fraction);
  }
  for (size_t j = 1; j < comps.size(); ++j) th::set_kij(comps[0], comps[j], 0.0);
  state.counters["tp_flashes"] = t_two > 0 ? t_three / t_two : 0;
  state.counters["three_phase_split"] = split ? 1 : 0;
  state.counters["two_phases"] = two_phase ? 1 : 0;
}

// The phase envelope of the 14-component natural gas of the dense-phase
// case (tests/data/dense-phase/gas14-260K-11MPa.json), traced from 1 bar
// through the critical point back to 1 bar as `qev envelope` does (Arg 1:
// with the stability test of every point, as the command; 0: without),
// against one TP flash of the same feed at 260 K and 11 MPa (two phases),
// timed alongside: flash_equivalents is the envelope's time over the
// flash's, per_100_points the same for 100 points of the curve.
void BM_Envelope(benchmark::State& state) {
  th::install();
  struct C {
    const char* id;
    double tc, pc, omega;
  };
  const C cs[] = {{"BN2", 126.2, 3395800.0, 0.0372},     {"BCO2", 304.21, 7383000.0, 0.2236},
                  {"BC1", 190.564, 4599000.0, 0.0115},   {"BC2", 305.32, 4872000.0, 0.0995},
                  {"BC3", 369.83, 4248000.0, 0.1523},    {"BIC4", 407.8, 3640000.0, 0.1835},
                  {"BNC4", 425.12, 3796000.0, 0.2002},   {"BIC5", 460.4, 3380000.0, 0.2275},
                  {"BNC5", 469.7, 3370000.0, 0.2515},    {"BNC6", 507.6, 3025000.0, 0.3013},
                  {"BNC7", 540.2, 2740000.0, 0.3495},    {"BNC8", 568.7, 2490000.0, 0.3996},
                  {"BNC9", 594.6, 2290000.0, 0.4435},    {"BNC10", 617.7, 2110000.0, 0.4923}};
  std::vector<int64_t> comps;
  for (const C& c : cs) {
    int64_t k = th::find_component(c.id);
    if (k == 0) {
      th::ComponentData d;
      d.id = c.id;
      d.mw = 50.0;
      d.tc = c.tc;
      d.pc = c.pc;
      d.omega = c.omega;
      k = th::define_component(d);
    }
    comps.push_back(k);
  }
  const double n2[] = {-0.017, 0.031, 0.052, 0.085, 0.1}, co2[] = {0.105, 0.13, 0.125};
  for (size_t j = 1; j < comps.size(); ++j) th::set_kij(comps[0], comps[j], n2[std::min<size_t>(j - 1, 4)]);
  for (size_t j = 2; j < comps.size(); ++j) th::set_kij(comps[1], comps[j], co2[std::min<size_t>(j - 2, 2)]);
  for (size_t j = 9; j < comps.size(); ++j) th::set_kij(comps[2], comps[j], 0.03);
  const std::vector<double> z = {0.02, 0.03, 0.795, 0.07, 0.035, 0.008, 0.012, 0.005, 0.005, 0.006, 0.005, 0.004, 0.003, 0.002};
  th::EnvelopeOptions o;
  o.check_stability = state.range(0) != 0;
  th::Envelope env;
  th::FlashRequest rq;
  rq.t = 260.0;
  rq.p = 11e6;
  th::FlashResult r;
  double envelope = 0, flash = 0;
  int flashes = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    th::trace_envelope(comps.data(), z.data(), static_cast<int64_t>(z.size()), 3, o, &env);
    envelope += std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    for (int k = 0; k < 50; ++k, ++flashes) th::flash(comps.data(), z.data(), static_cast<int64_t>(z.size()), 3, rq, &r);
    flash += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  const double points = static_cast<double>(env.near_side.points.size() + env.far_side.points.size());
  const double equivalents = (envelope / static_cast<double>(state.iterations())) / (flash / flashes);
  state.counters["points"] = points;
  state.counters["complete"] = env.complete;
  state.counters["newton_iterations"] = env.newton_iterations;
  state.counters["stability_tests"] = env.stability_tests;
  state.counters["flash_equivalents"] = equivalents;
  state.counters["per_100_points"] = equivalents * 100.0 / points;
  state.counters["flash_ms"] = 1e3 * flash / flashes;
}

void model_sizes(benchmark::internal::Benchmark* b) {
  for (int64_t sel : {1, 3})
    for (int64_t n : {2, 10, 44}) b->Args({n, sel});
}
void enthalpy_sizes(benchmark::internal::Benchmark* b) {
  for (int64_t sel : {1, 3})
    for (int64_t n : {2, 10, 44})
      for (int64_t req : {1, 2}) b->Args({n, sel, req});
}

BENCHMARK(BM_KValues)->Apply(model_sizes)->ArgNames({"nc", "model"});
BENCHMARK(BM_KValueTemperatureDerivatives)->Apply(model_sizes)->ArgNames({"nc", "model"});
BENCHMARK(BM_Enthalpy<true>)->Name("BM_LiquidEnthalpy")->Apply(enthalpy_sizes)->ArgNames({"nc", "model", "request"});
BENCHMARK(BM_Enthalpy<false>)->Name("BM_VapourEnthalpy")->Apply(enthalpy_sizes)->ArgNames({"nc", "model", "request"});
BENCHMARK(BM_TemperaturePressureFlash)->Args({10, 1})->Args({10, 3})->Args({44, 3})->ArgNames({"nc", "model"});
BENCHMARK(BM_SinglePhaseFlash)->DenseRange(0, 2)->ArgName("state");
BENCHMARK(BM_FlashSpecifications)->DenseRange(0, 4)->ArgName("spec");
BENCHMARK(BM_ThreePhaseFlashCost)->DenseRange(0, 1)->ArgName("mixture");
BENCHMARK(BM_Envelope)->Arg(1)->Arg(0)->ArgName("stability")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaturationPointCost)
    ->ArgsProduct({{10, 20}, {0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"nc", "kind", "kij", "mixture"});

}  // namespace
