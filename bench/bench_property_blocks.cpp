// Cost per call of the property relations' RES and JAC (EN, SM, VM, CP, ENC,
// SMC), NC = 2, 10, 44, on two hosts:
//   scripted  every service answers a constant and records nothing, so the
//             time is the library's own (normalising, stepping, bracketing)
//             plus the bare call overhead of the host's entry points;
//   pr        the reference host's Peng-Robinson model (vapour, 400 K, 1 bar),
//             so the library's share of a real evaluation shows.
// Names read <family>/<operation>/<host>/<NC>.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "refhost/control.h"
#include "refhost/scripted.h"
#include "refhost/thermo.h"
#include "support/property_blocks.h"

namespace {

using qevtest::Direct;
using qevtest::Fam;
using qevtest::PropertyBlock;

enum class Host { scripted, pr };

void use_host(Host h) {
  refhost::set_backend(nullptr);
  refhost::reset();
  refhost::set_diag_answer(0);
  refhost::ScriptedBackend& s = refhost::scripted();
  s.reply = nullptr;
  s.record = false;
  s.constant.value = 1.0;
  s.constant.derivative = 0.5;
  if (h == Host::pr) refhost::thermo::install();
}

PropertyBlock block(int64_t nc, Host h) {
  std::vector<double> x(static_cast<size_t>(nc));
  for (int64_t i = 0; i < nc; ++i) x[static_cast<size_t>(i)] = 1.0 + static_cast<double>(i % 7);
  PropertyBlock b(x);
  // The 22 bundled components, repeated past 22.
  for (int64_t i = 0; i < nc; ++i) b.comps[static_cast<size_t>(i)] = 1 + i % 22;
  b.method = h == Host::pr ? 3 : 1;
  b.phase = 1;
  b.t = 400.0;
  b.p = 1e5;
  b.cp = 1e5;
  return b;
}

// One operation (3 RES, 4 JAC) of a phase family or a direct-call family.
struct Target {
  std::string code;
  bool direct;
  Fam fam;
  Direct dir;
};

void run(benchmark::State& state, Target target, int64_t mode, Host h) {
  use_host(h);
  PropertyBlock b = block(state.range(0), h);
  for (auto _ : state) {
    b.eq = 0, b.nz = 0;
    if (target.direct) {
      qevtest::call_direct(target.dir, b, mode);
    } else {
      qevtest::dispatch(target.fam, b, mode);
    }
    benchmark::DoNotOptimize(b.val.data());
    benchmark::DoNotOptimize(b.res.data());
  }
  state.counters["evaluations"] = mode == 3 ? 1.0 : static_cast<double>(b.nc() + 3);
  refhost::set_backend(nullptr);
}

const bool registered = [] {
  const Target targets[] = {
      {"EN", false, Fam::EN, Direct::ENC},  {"SM", false, Fam::SM, Direct::ENC},
      {"VM", false, Fam::VM, Direct::ENC},  {"CP", false, Fam::CP, Direct::ENC},
      {"ENC", true, Fam::EN, Direct::ENC},  {"SMC", true, Fam::EN, Direct::SMC},
  };
  for (const Target& t : targets) {
    for (int64_t mode : {3, 4}) {
      for (Host h : {Host::scripted, Host::pr}) {
        const std::string name = t.code + (mode == 3 ? "/RES/" : "/JAC/") +
                                 (h == Host::scripted ? "scripted" : "pr");
        benchmark::RegisterBenchmark(name.c_str(), [t, mode, h](benchmark::State& s) {
          run(s, t, mode, h);
        })->Arg(2)->Arg(10)->Arg(44);
      }
    }
  }
  return true;
}();

}  // namespace
