// engine_host.cpp: a C++ program on the engine's public API (qev/engine.h).
//
//   engine_host              a case built unit by unit in code: a feed of
//                            methane and propane, a cooler, a flash drum
//   engine_host CASE.json    a case file
//
// It solves the case, prints every stream, and for the built case checks
// the component balance over the drum from the streams alone, then cools
// further and solves again from the answer. Exit status: the engine's code
// (0 converged, 1 not converged, 2 bad input, 3 cannot run).
#include <cmath>
#include <cstdio>

#include "qev/engine.h"

namespace engine = qev::engine;

int main(int argc, char** argv) {
  engine::CaseBuilder built;
  built.components({"METHANE", "PROPANE"})
      .model("peng-robinson")
      .feed("FEED", "F", {0.7, 0.3}, 300.0, 3.0e6)
      .exchanger("cooler", "E1", "F", "C", {.T = 230.0, .P = {}, .VF = {}, .duty = {}, .pressure_drop = {}})
      .flash("DRUM", "C", "GAS", "LIQ", {.T = {}, .P = 2.5e6, .VF = {}, .duty = 0.0, .pressure_drop = {}});
  auto made = argc > 1 ? engine::Flowsheet::from_file(argv[1]) : engine::Flowsheet::from_case(built);
  if (!made) {
    std::fprintf(stderr, "engine_host: %s\n", made.error().message.c_str());
    return static_cast<int>(made.error().code);
  }
  engine::Flowsheet& fs = made.value();
  const engine::Solution s = fs.solve();
  if (!s.converged) {
    std::fprintf(stderr, "engine_host: not converged: %s\n", s.message.c_str());
    return static_cast<int>(s.code);
  }
  std::printf("converged in %d iterations\n%-8s %10s %12s %12s\n", s.iterations, "stream", "T (K)", "P (Pa)",
              "flow (kmol/s)");
  for (const engine::StreamState& st : fs.streams())
    std::printf("%-8s %10.3f %12.1f %12.6f\n", st.name.c_str(), st.T, st.P, st.flow);
  if (argc > 1) return 0;

  // The drum's products hold what the feed brought, component by component.
  double worst = 0;
  const std::vector<double> feed = {0.7, 0.3};
  engine::StreamState gas, liq;
  for (const engine::StreamState& st : fs.streams()) (st.name == "GAS" ? gas : liq) = st;
  for (size_t i = 0; i < feed.size(); ++i) worst = std::fmax(worst, std::fabs(gas.flows[i] + liq.flows[i] - feed[i]));
  std::printf("component balance over the drum: worst %.3g kmol/s\n", worst);
  if (worst > 1e-9) return 1;

  if (const engine::Status set = fs.set("E1.T", 220.0); !set) {
    std::fprintf(stderr, "engine_host: %s\n", set.message.c_str());
    return static_cast<int>(set.code);
  }
  const engine::Solution again = fs.solve();
  std::printf("E1 at 220 K: %s in %d iterations (from the last answer), GAS %.6f kmol/s\n",
              again.converged ? "converged" : "not converged", again.iterations, fs.value("GAS.flow").value());
  return static_cast<int>(again.code);
}
