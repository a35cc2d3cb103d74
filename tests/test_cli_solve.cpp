// The qev command solving the bundled examples end to end: published points,
// the two flash blocks agreeing, every kind of specification, the iteration
// counts from the blocks' own initialisation, and the engineer's tools.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "refhost/control.h"
#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

// The trailing slash lets a file name, or a subfolder such as queries/, be appended directly. The
// value also goes into the command lines and to the directory iterator. QEV_SOURCE_DIR has to be a
// string literal, since it is joined to the next one at compile time.
const std::string kExamples = QEV_SOURCE_DIR "/examples/";

// Which blocks the built library has (the host must be loaded first: the
// library refers to its shared data).
bool library_has(const char* routine) {
  // The comma operator sequences the host call before dlopen, and the static makes both happen
  // once, on the first call. The handle is never closed, so later lookups reuse it.
  static void* lib = (refhost::arena_base(), dlopen(QEV_LIBRARY_PATH, RTLD_LAZY | RTLD_GLOBAL));
  // If the library failed to load, the handle is null and every routine counts as missing:
  // REQUIRE_BLOCK then fails the test, while the loops that ask for the general block pass over
  // it.
  return lib && dlsym(lib, routine);
}

// A routine the command needs and the library lacks fails the test.
#define REQUIRE_BLOCK(routine) \
  ASSERT_TRUE(library_has(routine)) << routine << " is missing from the library"

// The listing does not descend into subfolders, so the props queries and the flowsheets stay out.
// A .json file added at the top level joins every test that sweeps this list, and so must converge
// to a non-trivial answer on both blocks, and within eight iterations from the far start.
std::vector<std::string> example_cases() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kExamples))
    if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting keeps the order of cases, and of their messages, the
  // same on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs one bundled example and parses its report. A non-zero exit does not fail the test here,
// because an unconverged solve still prints JSON; callers look at status or at "converged". Empty
// output records a failure and yields an empty object instead of a parse error.
json solve(const std::string& example, const std::string& block, int* status = nullptr) {
  const qevtest::CliRun r = run_qev("solve " + kExamples + example + " --json --block " + block);
  if (status) *status = r.status;
  EXPECT_FALSE(r.out.empty()) << example << " (" << block << "): " << r.err;
  return r.out.empty() ? json::object() : r.json();
}

double sum(const json& v) {
  double s = 0;
  for (const auto& d : v) s += d.get<double>();
  return s;
}

// The vapour composition is not listed but derived as y = K x, so it is tied to the liquid values:
// for the first component 1.685 * 0.339409 = 0.571904.
TEST(CliSolve, ReproducesThePublishedRachfordRicePointWithBothBlocks) {
  // z = (0.5, 0.3, 0.2), K = (1.685, 0.742, 0.532): vapour fraction and
  // liquid composition as published for this textbook flash.
  const double x[] = {0.33940869696634357, 0.3650560590371706, 0.2955352439964858};
  // These must stay equal to the K-values in the example file and in its component order, since
  // the expected y is built from them.
  const double k[] = {1.685, 0.742, 0.532};
  for (const char* block : {"two-phase", "general"}) {
    // The general block is optional here and is passed over when the library lacks it; the
    // two-phase block is required.
    if (std::string(block) == "general" && !library_has("QEV_GFLSET")) continue;
    REQUIRE_BLOCK("QEV_2FLSET");
    const json j = solve("constant-k-rachford-rice.json", block);
    ASSERT_TRUE(j["converged"].get<bool>()) << block;
    EXPECT_NEAR(j["VF"].get<double>(), 0.6907302627738544, 1e-10) << block;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(j["x"][i].get<double>(), x[i], 1e-10) << block << " x" << i;
      EXPECT_NEAR(j["y"][i].get<double>(), k[i] * x[i], 1e-10) << block << " y" << i;
    }
  }
}

// Constant K-values far from 1 (an inert gas, a non-volatile liquid): the
// Rachford-Rice root of z = (0.5, 0.3, 0.2) computed here by bisection and
// the phase compositions x = z / (1 + VF (K - 1)), y = K x (a trace to the
// tolerance's absolute accuracy, never negative), on both blocks at T and P
// and at P and a duty.
TEST(CliSolve, SolvesConstantKValuesFromOneE30DownToOneEMinus30) {
  REQUIRE_BLOCK("QEV_2FLSET");
  const double z[3] = {0.5, 0.3, 0.2};
  // Each table must keep the Rachford-Rice sum positive at b = 0 and negative towards b = 1, or
  // there is no root between them. For the first, 0.5 * 2 - 0.3 * 0.5 - 0.2 * 1 = 0.65 at b = 0,
  // and the tiny K3 drives the sum far below zero near b = 1.
  const std::vector<std::vector<double>> tables = {{3.0, 0.5, 1.3e-21}, {1e30, 0.5, 1e-30}, {2.0, 1e-30, 0.4}};
  for (const auto& k : tables) {
    // The sum falls steadily as b rises, so its sign alone tells on which side of b the root lies.
    // It must not be called at b = 1: for K = 1e-30 the denominator 1 + (K - 1) rounds to exactly
    // zero.
    auto rr = [&](double b) {
      double s = 0;
      for (int i = 0; i < 3; ++i) s += z[i] * (k[i] - 1) / (1 + b * (k[i] - 1));
      return s;
    };
    double lo = 0, hi = 1;
    // A positive sum puts the root above the midpoint, so the lower end moves up; otherwise the
    // upper end comes down. Two hundred halvings are more than a double can resolve, so the
    // bracket closes to rounding. Only midpoints are evaluated, never the ends 0 and 1.
    for (int it = 0; it < 200; ++it) (rr(0.5 * (lo + hi)) > 0 ? lo : hi) = 0.5 * (lo + hi);
    const double vf = 0.5 * (lo + hi);
    // The K-values depend on neither temperature nor pressure, so the split is the same whether T
    // is given or is found from the duty. One expected VF therefore serves both specifications.
    for (const char* spec : {"\"T\": 250.0, \"P\": 1e6", "\"P\": 1e6, \"duty\": 1e6"})
      for (const char* block : {"two-phase", "general"}) {
        if (std::string(block) == "general" && !library_has("QEV_GFLSET")) continue;
        SCOPED_TRACE(std::string(block) + " " + spec + " K3 " + std::to_string(k[2]));
        // The specification text is spliced into the open "flash" object, and the final two braces
        // close that object and the whole case.
        json c = json::parse(std::string(R"({"components": ["METHANE", "ETHANE", "PROPANE"],
          "feed": {"flows": [0.5, 0.3, 0.2], "T": 250.0, "P": 1e6}, "flash": {)") + spec + "}}");
        c["thermo"] = {{"model", "constant-k"}, {"k", k}};
        const auto path = qevtest::write_file("constant-k.json", c.dump());
        const qevtest::CliRun r = run_qev("solve " + path.string() + " --json --block " + block);
        ASSERT_EQ(r.status, 0) << r.err;
        const json j = r.json();
        EXPECT_NEAR(j["VF"].get<double>(), vf, 1e-10);
        for (int i = 0; i < 3; ++i) {
          const double x = z[i] / (1 + vf * (k[i] - 1));
          // The relative part governs ordinary fractions and the absolute part traces. In the
          // second table x of the first component is about 8e-31, far below 1e-12, while its y = K
          // x is about 0.78 and is held to about 1e-8.
          EXPECT_NEAR(j["x"][i].get<double>(), x, 1e-12 + 1e-8 * x) << i;
          EXPECT_NEAR(j["y"][i].get<double>(), k[i] * x, 1e-12 + 1e-8 * k[i] * x) << i;
          // The absolute tolerance above would let a trace of -1e-13 through, so the sign is
          // checked separately for fractions and flows.
          EXPECT_GE(j["x"][i].get<double>(), 0.0);
          EXPECT_GE(j["y"][i].get<double>(), 0.0);
          EXPECT_GE(j["liquid_flows"][i].get<double>(), 0.0);
          EXPECT_GE(j["vapour_flows"][i].get<double>(), 0.0);
        }
      }
  }
}

// The order of states in the query file matters: the first is the liquid, the second the vapour,
// and the third is the one that reports K-values.
TEST(CliProps, ReproducesPublishedPengRobinsonFugacityCoefficients) {
  // Nitrogen / methane, z = (0.5, 0.5), 115 K, 1 MPa, kij = 0.
  const qevtest::CliRun r = run_qev("props " + kExamples + "queries/nitrogen-methane.json --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json s = r.json()["states"];
  ASSERT_EQ(s.size(), 3u);
  const double liquid[] = {1.5877216764229214, 0.14693710450607678};
  const double vapour[] = {0.8730618494018239, 0.7162292765506479};
  for (int i = 0; i < 2; ++i) {
    // Dividing by the published value makes 1e-8 a relative tolerance, so the small methane
    // coefficient in the liquid is held as tightly as the others.
    EXPECT_NEAR(s[0]["fugacity_coefficients"][i].get<double>() / liquid[i], 1.0, 1e-8);
    EXPECT_NEAR(s[1]["fugacity_coefficients"][i].get<double>() / vapour[i], 1.0, 1e-8);
  }
  EXPECT_FALSE(s[0].contains("k_values"));
  ASSERT_EQ(s[2]["k_values"].size(), 2u);
  for (const char* key : {"enthalpy", "entropy", "molar_volume", "heat_capacity"})
    EXPECT_TRUE(std::isfinite(s[0][key].get<double>())) << key;
  // A liquid is denser than its vapour, and its enthalpy lower.
  EXPECT_LT(s[0]["molar_volume"].get<double>(), s[1]["molar_volume"].get<double>());
  EXPECT_LT(s[0]["enthalpy"].get<double>(), s[1]["enthalpy"].get<double>());
}

// The JSON of solve and props names its format and version, the component
// of every per-component list (the case's, in its order) and the unit of
// every quantity kind it reports.
TEST(CliJson, NamesItsFormatTheComponentsAndTheUnits) {
  REQUIRE_BLOCK("QEV_2FLSET");
  // The command also decides which per-component lists are checked below, because solve and props
  // lay their results out differently.
  struct Output {
    std::string command, file, format;
    std::vector<const char*> kinds;  // quantity kinds the output holds
  };
  const Output outputs[] = {
      {"solve", "natural-gas-tp.json", "qev-solve",
       {"T", "P", "VF", "duty", "flow", "fraction", "enthalpy", "entropy", "molar_volume", "heat_capacity",
        "molecular_weight"}},
      {"props", "queries/nitrogen-methane.json", "qev-props",
       {"T", "P", "enthalpy", "entropy", "molar_volume", "heat_capacity"}},
  };
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.command);
    const qevtest::CliRun r = run_qev(o.command + " " + kExamples + o.file + " --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = r.json();
    EXPECT_EQ(j["format"], o.format);
    EXPECT_EQ(j["format_version"], 1);
    std::vector<std::string> ids;
    // The expected identifiers come from the input file itself, so the comparison covers order as
    // well as names. A component may be a bare string or an object carrying an "id".
    const json input = json::parse(qevtest::slurp(kExamples + o.file));
    for (const json& c : input["components"])
      ids.push_back(c.is_string() ? c.get<std::string>() : c["id"].get<std::string>());
    EXPECT_EQ(j["components"].get<std::vector<std::string>>(), ids);
    for (const char* kind : o.kinds) EXPECT_TRUE(j["units_of_measure"].contains(kind)) << kind;
    EXPECT_EQ(j["units_of_measure"]["T"], "K");
    EXPECT_EQ(j["units_of_measure"]["enthalpy"], "J/kmol");
    // For solve the per-component lists sit at the top level of the report; for props they sit
    // inside each state.
    if (o.command == "solve") {
      for (const char* list : {"x", "y", "K", "vapour_flows"}) EXPECT_EQ(j[list].size(), ids.size()) << list;
    } else {
      EXPECT_EQ(j["states"][0]["fugacity_coefficients"].size(), ids.size());
    }
  }
}

// The checks need no reference answers: they are balances and bounds that any correct flash
// satisfies, so they apply unchanged to each new example.
TEST(CliSolve, EveryExampleConvergesWithBalancedProducts) {
  REQUIRE_BLOCK("QEV_2FLSET");
  for (const std::string& name : example_cases()) {
    for (const char* block : {"two-phase", "general"}) {
      if (std::string(block) == "general" && !library_has("QEV_GFLSET")) continue;
      int status = -1;
      const json j = solve(name, block, &status);
      ASSERT_EQ(status, 0) << name << " (" << block << ")";
      ASSERT_TRUE(j["converged"].get<bool>()) << name << " (" << block << ")";
      EXPECT_LT(j["residual_norm"].get<double>(), 1e-10);
      // With every K-value 1 both phases are identical and the equations hold without any split,
      // so a small residual alone does not prove a real answer.
      EXPECT_FALSE(j["trivial"].get<bool>()) << name << " (" << block << "): all K-values 1";
      const double vf = j["VF"].get<double>();
      EXPECT_GE(vf, 0.0);
      EXPECT_LE(vf, 1.0);
      EXPECT_NEAR(sum(j["x"]), 1.0, 1e-12) << name;
      EXPECT_NEAR(sum(j["y"]), 1.0, 1e-12) << name;
      // The total feed is rebuilt from the component flows of both products, which makes the next
      // two checks compare V, L and VF with flows reported separately.
      const double feed = sum(j["vapour_flows"]) + sum(j["liquid_flows"]);
      EXPECT_NEAR(j["V"].get<double>() + j["L"].get<double>(), feed, 1e-9 * feed) << name;
      EXPECT_NEAR(j["V"].get<double>(), vf * feed, 1e-9 * feed) << name;
      // The enthalpy blocks on the products close the flash's energy balance.
      const json& p = j["products"];
      // The energy balance is checked only for reports whose products carry enthalpies.
      if (p["vapour"].contains("enthalpy")) {
        const double hv = p["vapour"]["enthalpy"], hl = p["liquid"]["enthalpy"];
        const double lhs = j["V"].get<double>() * hv + j["L"].get<double>() * hl;
        const double rhs = feed * j["feed_enthalpy"].get<double>() + j["duty"].get<double>();
        // Enthalpies are relative to a reference state and can come close to zero, where a purely
        // relative tolerance would be too tight. The added 1e7 J/kmol sets a floor of 10 J/kmol
        // times the feed.
        EXPECT_NEAR(lhs, rhs, 1e-6 * (std::fabs(rhs) + feed * 1e7)) << name << " (" << block << ")";
        EXPECT_NEAR(p["vapour"]["enthalpy_direct"].get<double>(), hv, 1e-6 * (std::fabs(hv) + 1e7)) << name;
      }
    }
  }
}

// Both blocks are required here, since there is nothing to compare if one is absent. Temperature
// and pressure are compared relatively; vapour fraction and compositions, being of order one or
// less, absolutely.
TEST(CliSolve, BothBlocksGiveTheSameAnswers) {
  REQUIRE_BLOCK("QEV_2FLSET");
  REQUIRE_BLOCK("QEV_GFLSET");
  for (const std::string& name : example_cases()) {
    const json a = solve(name, "two-phase"), b = solve(name, "general");
    ASSERT_TRUE(a["converged"].get<bool>() && b["converged"].get<bool>()) << name;
    EXPECT_NEAR(a["T"].get<double>(), b["T"].get<double>(), 1e-8 * a["T"].get<double>()) << name;
    EXPECT_NEAR(a["P"].get<double>(), b["P"].get<double>(), 1e-8 * a["P"].get<double>()) << name;
    EXPECT_NEAR(a["VF"].get<double>(), b["VF"].get<double>(), 1e-8) << name;
    for (size_t i = 0; i < a["x"].size(); ++i) {
      EXPECT_NEAR(a["x"][i].get<double>(), b["x"][i].get<double>(), 1e-8) << name << " x" << i;
      EXPECT_NEAR(a["y"][i].get<double>(), b["y"][i].get<double>(), 1e-8) << name << " y" << i;
    }
  }
}

TEST(CliSolve, SpecificationsAreMetAndSinglePhaseAnswersSitOnTheRightSide) {
  REQUIRE_BLOCK("QEV_2FLSET");
  struct Expect {
    const char* file;
    double t, p, vf, duty;  // NAN: not checked
    int side;               // -1 all liquid, +1 all vapour, 0 two-phase
    int max_iterations;
  };
  // Bubble and dew points count as side 0 although VF is 0 or 1: they lie on the phase boundary,
  // where both slacks vanish. A subcooled liquid also has VF 0 but side -1, and its W must be
  // positive. Flashes at given T and P inside the two-phase region are held to 4 iterations, the
  // rest to 8.
  const Expect cases[] = {
      {"demo.json", 250.0, 2.0e6, NAN, NAN, 0, 4},
      {"natural-gas-tp.json", 250.0, 3.0e6, NAN, NAN, 0, 4},
      {"natural-gas-adiabatic.json", NAN, 2.0e6, NAN, 0.0, 0, 8},
      {"natural-gas-p-vf.json", NAN, 3.0e6, 0.5, NAN, 0, 8},
      {"natural-gas-t-vf.json", 250.0, NAN, 0.5, NAN, 0, 8},
      {"light-ends-bubble.json", NAN, 1.0e6, 0.0, NAN, 0, 8},
      {"light-ends-dew.json", NAN, 1.0e6, 1.0, NAN, 0, 8},
      {"light-ends-subcooled.json", 320.0, 1.0e6, 0.0, NAN, -1, 8},
      {"light-gas-superheated.json", 250.0, 1.0e6, 1.0, NAN, +1, 8},
      {"light-ends-deep-subcooled.json", 225.0, 3.0e5, 0.0, NAN, -1, 8},
      {"light-gas-deep-superheated.json", 250.0, 3.0e5, 1.0, NAN, +1, 8},
      {"light-ends-no-vapour-root.json", 280.0, 2.0e6, 0.0, NAN, -1, 8},
      {"light-gas-no-liquid-root.json", 300.0, 1.0e6, 1.0, NAN, +1, 8},
  };
  for (const Expect& c : cases) {
    for (const char* block : {"two-phase", "general"}) {
      if (std::string(block) == "general" && !library_has("QEV_GFLSET")) continue;
      const json j = solve(c.file, block);
      const std::string what = std::string(c.file) + " (" + block + ")";
      ASSERT_TRUE(j["converged"].get<bool>()) << what;
      EXPECT_LE(j["iterations"].get<int>(), c.max_iterations) << what;
      if (!std::isnan(c.t)) {
        // A given value must come back as it was given, to within a few units in the last place,
        // and not merely to solver tolerance. The same holds for pressure and duty.
        EXPECT_DOUBLE_EQ(j["T"].get<double>(), c.t) << what;
      }
      if (!std::isnan(c.p)) {
        EXPECT_DOUBLE_EQ(j["P"].get<double>(), c.p) << what;
      }
      if (!std::isnan(c.vf)) {
        EXPECT_NEAR(j["VF"].get<double>(), c.vf, 1e-12) << what;
      }
      if (!std::isnan(c.duty)) {
        EXPECT_DOUBLE_EQ(j["duty"].get<double>(), c.duty) << what;
      }
      if (j.contains("slacks")) {
        // U belongs to the vapour side and W to the liquid side. At most one may be non-zero: the
        // checks below ask for a clearly positive slack on the side of the single phase, zero on
        // the other, and zero for both when side is 0.
        const double u = j["slacks"]["U"], w = j["slacks"]["W"];
        EXPECT_GE(u, 0.0) << what;
        EXPECT_GE(w, 0.0) << what;
        if (c.side < 0) {
          EXPECT_GT(w, 1e-6) << what << ": the liquid side's slack carries PHI";
        }
        if (c.side > 0) {
          EXPECT_GT(u, 1e-6) << what << ": the vapour side's slack carries PHI";
        }
        if (c.side <= 0) {
          EXPECT_NEAR(u, 0.0, 1e-12) << what;
        }
        if (c.side >= 0) {
          EXPECT_NEAR(w, 0.0, 1e-12) << what;
        }
      }
      // Multiplying by the side folds both directions into one test. For side +1 it means
      // VF_relaxed above 1 (1.2 gives 0.7 > 0.5), for side -1 below 0 (-0.1 gives 0.6 > 0.5).
      if (j.contains("VF_relaxed") && c.side != 0) {
        EXPECT_GT(c.side * (j["VF_relaxed"].get<double>() - 0.5), 0.5) << what << ": relaxed VF beyond 0 .. 1";
      }
    }
  }
}

TEST(CliSolve, EverySpecificationCodeRoundTripsATemperaturePressureFlash) {
  // The duty and vapour fraction of a TP flash, given back with T or P,
  // return the other one: codes 1, 3, 4 and 5 against code 2.
  REQUIRE_BLOCK("QEV_2FLSET");
  json c = json::parse(qevtest::slurp(kExamples + "natural-gas-tp.json"));
  const double t = 240.0, p = 3.0e6;  // the feed is at 250 K: a non-zero duty
  for (const char* block : {"two-phase", "general"}) {
    if (std::string(block) == "general" && !library_has("QEV_GFLSET")) continue;
    // Only the "flash" object of the shared case is replaced on each call; feed, components and
    // model stay as read, so all the runs describe the same mixture.
    auto run = [&](const json& flash) {
      c["flash"] = flash;
      const auto file = qevtest::write_file("round-trip.json", c.dump());
      const qevtest::CliRun r = run_qev("solve " + file.string() + " --json --block " + block);
      EXPECT_EQ(r.status, 0) << flash.dump() << ": " << r.err;
      return r.json();
    };
    const json tp = run({{"T", t}, {"P", p}});
    const double duty = tp["duty"], vf = tp["VF"];
    // A duty near zero would make the round trip say little and would shrink the relative
    // tolerance on the duty below to nothing. With this bound that tolerance is at least 0.01.
    ASSERT_GT(std::fabs(duty), 1e4) << block;
    // Each pair keeps one of T and P and leaves the other to be found, from the duty or from the
    // vapour fraction of the reference flash.
    const json specs[] = {{{"P", p}, {"duty", duty}}, {{"P", p}, {"VF", vf}},
                          {{"T", t}, {"duty", duty}}, {{"T", t}, {"VF", vf}}};
    for (const json& s : specs) {
      const json j = run(s);
      // At 240 K and 3 MPa these tolerances come to 2.4e-6 K and 0.03 Pa.
      EXPECT_NEAR(j["T"].get<double>(), t, 1e-8 * t) << block << " " << s.dump();
      EXPECT_NEAR(j["P"].get<double>(), p, 1e-8 * p) << block << " " << s.dump();
      EXPECT_NEAR(j["VF"].get<double>(), vf, 1e-9) << block << " " << s.dump();
      EXPECT_NEAR(j["duty"].get<double>(), duty, 1e-6 * std::fabs(duty)) << block << " " << s.dump();
    }
  }
}

TEST(CliSolve, BubbleAndDewPointsHaveIncipientPhasesInEquilibrium) {
  REQUIRE_BLOCK("QEV_2FLSET");
  // At the bubble point sum K x = 1 and at the dew point sum y / K = 1: the
  // incipient phase needs no normalisation.
  const json bubble = solve("light-ends-bubble.json", "two-phase");
  const json dew = solve("light-ends-dew.json", "two-phase");
  ASSERT_TRUE(bubble["converged"].get<bool>() && dew["converged"].get<bool>());
  double skx = 0, syk = 0;
  // The bound of 3 is the number of components in the two light-ends examples and has to follow
  // them if they change.
  for (size_t i = 0; i < 3; ++i) {
    skx += bubble["K"][i].get<double>() * bubble["x"][i].get<double>();
    syk += dew["y"][i].get<double>() / dew["K"][i].get<double>();
  }
  EXPECT_NEAR(skx, 1.0, 1e-9);
  EXPECT_NEAR(syk, 1.0, 1e-9);
  // At one pressure a mixture starts to boil at a lower temperature than that at which its last
  // liquid disappears. The comparison relies on both examples keeping the same feed and pressure.
  EXPECT_LT(bubble["T"].get<double>(), dew["T"].get<double>());
  EXPECT_NEAR(bubble["slacks"]["PHI"].get<double>(), 0.0, 1e-10);
}

TEST(CliSolve, ConvergesFromAFarStartWithinEightIterations) {
  // A perturbation base of 1 floors the two-phase block's Rachford-Rice
  // value at 1 after initialisation: a start far from the solution for the
  // steps, bounds and line search to deal with.
  REQUIRE_BLOCK("QEV_2FLSET");
  for (const std::string& name : example_cases()) {
    json c = json::parse(qevtest::slurp(kExamples + name));
    // Indexing adds the "solver" object where an example has none and keeps any other settings it
    // already holds.
    c["solver"]["perturbation"] = 1.0;
    const auto file = qevtest::write_file("far-" + name, c.dump());
    const json near = solve(name, "two-phase");
    const qevtest::CliRun r = run_qev("solve " + file.string() + " --json");
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    const json far = r.json();
    // This proves the start really was far off. Without it the iteration limit below could be met
    // by a run that began next to the solution.
    EXPECT_GT(far["history"][0]["max_residual"].get<double>(), 1e-3) << name;
    EXPECT_LE(far["iterations"].get<int>(), 8) << name;
    // The far start must reach the same solution as the ordinary run, not just some converged
    // point.
    EXPECT_NEAR(far["VF"].get<double>(), near["VF"].get<double>(), 1e-8) << name;
    EXPECT_NEAR(far["T"].get<double>(), near["T"].get<double>(), 1e-8 * near["T"].get<double>()) << name;
  }
}

TEST(CliSolve, InlineComponentsTakeTheDocumentedDefaults) {
  // Without "mw" the molecular weight is interpolated in Tc along the bundled
  // n-alkanes (at propane's and n-butane's Tc: theirs); without "cp" the
  // ideal-gas heat capacity is 4 R.
  REQUIRE_BLOCK("QEV_2FLSET");
  const json c = json::parse(R"({
    "components": [{"id": "XA", "tc": 369.95, "pc": 4245518.0, "omega": 0.152},
                   {"id": "XB", "tc": 425.2, "pc": 3799688.0, "omega": 0.193}],
    "thermo": {"model": "ideal"},
    "feed": {"flows": [0.5, 0.5], "T": 300.0, "P": 5.0e5},
    "flash": {"T": 300.0, "P": 5.0e5}})");
  const qevtest::CliRun r = run_qev("solve " + qevtest::write_file("inline.json", c.dump()).string() + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = r.json();
  const double mw[] = {44.09562, 58.1222};
  for (const char* phase : {"vapour", "liquid"}) {
    // The molecular weight of a phase is the mole-fraction average of its own composition, y for
    // the vapour and x for the liquid. An equal mixture would give (44.09562 + 58.1222) / 2 =
    // 51.10891.
    const json& z = j[std::string(phase) == "vapour" ? "y" : "x"];
    const json& p = j["products"][phase];
    EXPECT_NEAR(p["molecular_weight"].get<double>(), z[0].get<double>() * mw[0] + z[1].get<double>() * mw[1], 1e-9)
        << phase;
    EXPECT_TRUE(std::isfinite(p["entropy"].get<double>())) << phase;
  }
  // Both components have the same default, and an ideal vapour adds no correction, so the mixture
  // value is 4 R = 33257.850472 J/(kmol K) at any composition.
  EXPECT_NEAR(j["products"]["vapour"]["heat_capacity"].get<double>(), 4.0 * 8314.462618, 1e-6);
  // The vapour fraction must lie strictly inside 0 to 1, so that both phases checked above are
  // really present.
  EXPECT_GT(j["VF"].get<double>(), 0.0);
  EXPECT_LT(j["VF"].get<double>(), 1.0);
}

TEST(CliSolve, FailureReportsNameTheWorstEquationsAndExitOne) {
  REQUIRE_BLOCK("QEV_2FLSET");
  json c = json::parse(qevtest::slurp(kExamples + "natural-gas-adiabatic.json"));
  // This replaces the example's solver settings as a whole. A single iteration with a tolerance of
  // 1e-300 leaves no way to converge, which forces the failure report while the case itself stays
  // valid.
  c["solver"] = {{"max_iterations", 1}, {"tolerance", 1e-300}};
  const auto file = qevtest::write_file("one-iteration.json", c.dump());
  const qevtest::CliRun r = run_qev("solve " + file.string() + " --json");
  EXPECT_EQ(r.status, 1) << r.err;
  const json j = r.json();
  EXPECT_FALSE(j["converged"].get<bool>());
  ASSERT_EQ(j["largest_residuals"].size(), 5u);
  // Equations are reported by name with their block, so the worst one can be traced to the flash
  // and not just to a row number.
  EXPECT_NE(j["largest_residuals"][0]["equation"].get<std::string>().find("BLKEQN"), std::string::npos);
  const json& worst = j["largest_residuals"];
  // The list runs from worst to least by magnitude; residuals carry a sign, hence the absolute
  // values.
  for (size_t i = 1; i < worst.size(); ++i)
    EXPECT_GE(std::fabs(worst[i - 1]["scaled_residual"].get<double>()),
              std::fabs(worst[i]["scaled_residual"].get<double>()));
  EXPECT_TRUE(worst[0].contains("residual"));
  // The same case is run again without --json because the text report words the failure in its own
  // way.
  const qevtest::CliRun text = run_qev("solve " + file.string());
  EXPECT_NE(text.out.find("NOT CONVERGED"), std::string::npos);
  EXPECT_NE(text.out.find("largest scaled residuals"), std::string::npos);
}

TEST(CliTools, DemoJacobianCheckSpyAndProfile) {
  REQUIRE_BLOCK("QEV_2FLSET");
  const qevtest::CliRun demo = run_qev("demo");
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find("converged in"), std::string::npos) << demo.out;

  const qevtest::CliRun check = run_qev("solve " + kExamples + "demo.json --check-jacobian");
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("two-phase flash F1"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("BLKEQN.F1_KVALRES_METHANE"), std::string::npos) << check.out;
  // The flash blocks' Jacobians agree with differences of their residuals.
  for (const char* block : {"two-phase", "general"}) {
    if (std::string(block) == "general" && !library_has("QEV_GFLSET")) continue;
    const qevtest::CliRun c = run_qev("solve " + kExamples + "natural-gas-tp.json --check-jacobian --block " + block);
    // The title must match the report's text exactly, as the numbers are read from what follows
    // it.
    const std::string title = std::string(block == std::string("general") ? "general" : "two-phase") + " flash F1";
    const size_t at = c.out.find(title);
    ASSERT_NE(at, std::string::npos) << c.out;
    std::istringstream line(c.out.substr(at + title.size()));
    size_t entries = 0;
    double worst = 1;
    // The title is followed by the number of entries compared and then the worst difference. If no
    // number follows, entries ends as 0, so a changed layout fails on the count instead of passing
    // unnoticed.
    line >> entries >> worst;
    EXPECT_GT(entries, 100u) << block;
    EXPECT_LT(worst, 1e-4) << block << "\n" << c.out;
  }

  const auto svg = qevtest::scratch_dir() / "demo.svg";
  const qevtest::CliRun spy = run_qev("solve " + kExamples + "demo.json --spy " + svg.string());
  ASSERT_EQ(spy.status, 0) << spy.err;
  const std::string picture = qevtest::slurp(svg);
  // A document as the plots are: the XML declaration, then the svg element.
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  // The svg element must start right after the first line break, which means the declaration takes
  // up exactly one line.
  EXPECT_EQ(picture.find("<svg"), picture.find('\n') + 1);
  // The row range ties this check to the size of the flash in demo.json: changing its components
  // or the block's equations changes the 21.
  EXPECT_NE(picture.find("rows 1-21: two-phase flash F1"), std::string::npos);
  EXPECT_NE(picture.find("</svg>"), std::string::npos);

  const qevtest::CliRun prof = run_qev("solve " + kExamples + "demo.json --profile");
  // Timings differ from run to run, so the four parts of the profile are looked for by label and
  // not by value.
  for (const char* line : {"host property services", "library's own code", "linear algebra", "the rest"})
    EXPECT_NE(prof.out.find(line), std::string::npos) << line;
}

}  // namespace
