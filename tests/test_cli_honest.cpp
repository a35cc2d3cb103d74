// What the qev command claims about an answer: a converged answer is finite
// and balanced in every value it prints, a failed one shows "n/a" in its
// text and leaves a value out of its JSON with a reason, and never prints a
// NaN or an infinity in either.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;
using qevtest::write_file;

const char* const kBlocks[] = {"two-phase", "general"};

// Every number in a JSON document, with its path; nulls (what a NaN or an
// infinity becomes) reported as failures.
void expect_no_null(const json& j, const std::string& path, const std::string& what) {
  if (j.is_null()) ADD_FAILURE() << what << ": " << path << " is null";
  if (j.is_number_float()) {
    EXPECT_TRUE(std::isfinite(j.get<double>())) << what << ": " << path;
  }
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) expect_no_null(*it, path + "." + it.key(), what);
  if (j.is_array())
    for (size_t i = 0; i < j.size(); ++i) expect_no_null(j[i], path + "[" + std::to_string(i) + "]", what);
}

void expect_no_nan_text(const std::string& out, const std::string& what) {
  for (const char* word : {"nan", "NaN", "inf", "INF"})
    EXPECT_EQ(out.find(word), std::string::npos) << what << ": \"" << word << "\" in\n" << out;
}

double sum(const json& v) {
  double s = 0;
  for (const auto& d : v) s += d.get<double>();
  return s;
}

TEST(CliHonest, AComponentWithoutFeedHasTheModelsKValue) {
  // y / x is 0 / 0 for it: the K-value reported is the model's at the
  // answer (constant-k: the one given), never an infinity.
  struct Case {
    const char* thermo;
    double expect_k1;  // NAN: only finite and positive
    bool same;         // both blocks reach the same answer
  };
  // Peng-Robinson: the two-phase block's start from the host's flash, which
  // fails on a feed with a zero entry, ends on another root of its
  // equations (a liquid) than the general block (two phases).
  const Case cases[] = {
      {R"({"model": "constant-k", "k": [2.0, 3.0, 0.5]})", 3.0, true},
      {R"({"model": "peng-robinson"})", NAN, false},
      {R"({"model": "ideal"})", NAN, true},
  };
  for (const Case& c : cases) {
    json k;
    for (const char* block : kBlocks) {
      const json kase = {{"components", {"METHANE", "ETHANE", "PROPANE"}},
                         {"thermo", json::parse(c.thermo)},
                         {"feed", {{"flows", {0.5, 0.0, 0.5}}, {"T", 250.0}, {"P", 2e6}}},
                         {"flash", {{"T", 250.0}, {"P", 2e6}, {"block", block}}}};
      const std::string what = std::string(c.thermo) + " " + block;
      const qevtest::CliRun r = run_qev("solve " + write_file("no-feed.json", kase.dump()).string() + " --json");
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      const json j = r.json();
      expect_no_null(j, "", what);
      ASSERT_TRUE(j["K"][1].is_number()) << what;
      const double k1 = j["K"][1].get<double>();
      EXPECT_TRUE(std::isfinite(k1) && k1 > 0) << what << ": " << k1;
      if (!std::isnan(c.expect_k1)) {
        EXPECT_NEAR(k1, c.expect_k1, 1e-12) << what;
      }
      if (k.is_null()) {
        k = j["K"];
      } else if (c.same) {
        EXPECT_NEAR(j["K"][1].get<double>(), k[1].get<double>(), 1e-8 * k1) << what << ": blocks differ";
      }
      const qevtest::CliRun text = run_qev("solve " + write_file("no-feed.json", kase.dump()).string());
      expect_no_nan_text(text.out, what);
    }
  }
}

TEST(CliHonest, AOnePhaseAnswerHasTheModelsKValuesAtItsCompositions) {
  // The absent phase's incipient composition is normalised, so y / x there
  // is each K-value times one common factor: methane/ethane vapour at 300 K
  // and 1 MPa showed ethane (model K 4.4) at 0.56, methane (39) at 5.0, and
  // methane alone at 1. The K-values are the model's, as `qev props` gives
  // them at the answer's x and y.
  struct Case {
    const char* what;
    const char* thermo;
    std::vector<double> flows;
    double t, p, vf;  // the answer's VF: 1 vapour, 0 liquid
  };
  const Case cases[] = {
      {"ideal vapour", R"({"model": "ideal"})", {0.5, 0.5, 0.0}, 300.0, 1e6, 1.0},
      {"ideal vapour of methane alone", R"({"model": "ideal"})", {1.0, 0.0, 0.0}, 300.0, 1e6, 1.0},
      {"peng-robinson vapour", R"({"model": "peng-robinson"})", {0.6, 0.3, 0.1}, 300.0, 1e6, 1.0},
      {"peng-robinson liquid", R"({"model": "peng-robinson"})", {0.1, 0.3, 0.6}, 200.0, 2e6, 0.0},
  };
  for (const Case& c : cases)
    for (const char* block : kBlocks) {
      const std::string what = std::string(c.what) + " " + block;
      const json thermo = json::parse(c.thermo);
      const json comps = {"METHANE", "ETHANE", "PROPANE"};
      const json kase = {{"components", comps},
                         {"thermo", thermo},
                         {"feed", {{"flows", c.flows}, {"T", c.t}, {"P", c.p}}},
                         {"flash", {{"T", c.t}, {"P", c.p}, {"block", block}}}};
      const qevtest::CliRun r = run_qev("solve " + write_file("one-phase.json", kase.dump()).string() + " --json");
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      const json j = r.json();
      ASSERT_EQ(j["VF"].get<double>(), c.vf) << what;
      const json query = {{"components", comps},
                          {"thermo", thermo},
                          {"states", {{{"T", c.t}, {"P", c.p}, {"phase", "liquid"}, {"x", j["x"]}, {"y", j["y"]}}}}};
      const qevtest::CliRun q = run_qev("props " + write_file("one-phase-k.json", query.dump()).string() + " --json");
      // Status 1 where the incipient composition has no root of its own
      // phase: the K-values are still the model's there.
      ASSERT_TRUE(q.status == 0 || q.status == 1) << what << ": " << q.err;
      const json model_k = q.json()["states"][0]["k_values"];
      ASSERT_EQ(model_k.size(), 3u) << what << ": " << q.out;
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(j["K"][i].get<double>(), model_k[i].get<double>(), 1e-9 * model_k[i].get<double>())
            << what << ": component " << i;
    }
}

TEST(CliHonest, TwoDenseLiquidsAreNamedLiquid1AndLiquid2) {
  // Peng-Robinson splits methane/ethane at 10 K into two dense phases, both
  // on the cubic's liquid root (0.038 and 0.028 m3/kmol): the host
  // evaluates the block's vapour side as the second liquid, the less dense
  // one, and the answer names them liquid 1 and liquid 2. An ordinary
  // split keeps vapour and liquid.
  const struct {
    double t, p;
    bool liquids;
  } cases[] = {{10.0, 1e6, true}, {200.0, 2e6, false}};
  for (const auto& c : cases)
    for (const char* block : kBlocks) {
      const std::string what = std::to_string(c.t) + " K " + block;
      const json kase = {{"components", {"METHANE", "ETHANE"}},
                         {"thermo", {{"model", "peng-robinson"}}},
                         {"feed", {{"flows", {0.5, 0.5}}, {"T", c.t}, {"P", c.p}}},
                         {"flash", {{"T", c.t}, {"P", c.p}, {"block", block}}}};
      const qevtest::CliRun r = run_qev("solve " + write_file("dense.json", kase.dump()).string() + " --json");
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      const json j = r.json();
      ASSERT_GT(j["VF"].get<double>(), 0.0) << what;
      ASSERT_LT(j["VF"].get<double>(), 1.0) << what;
      EXPECT_LT(j["products"]["liquid"]["molar_volume"], j["products"]["vapour"]["molar_volume"]) << what;
      EXPECT_EQ(j["phase_names"]["vapour"], c.liquids ? "liquid 1" : "vapour") << what;
      EXPECT_EQ(j["phase_names"]["liquid"], c.liquids ? "liquid 2" : "liquid") << what;
      for (const auto& n : j["notes"])
        EXPECT_NE(n.get<std::string>().find("the vapour product is the denser"), 0u) << what;
    }
}

TEST(CliHonest, AsManyComponentsAsTheHostEvaluatesSolveBalanced) {
  // 64 components is the reference host's limit (65 is refused as input).
  json comps = json::array(), flows = json::array();
  for (int i = 0; i < 64; ++i) {
    comps.push_back({{"id", "C" + std::to_string(i)}, {"tc", 250.0 + 3 * i}, {"pc", 4e6}, {"omega", 0.1}});
    flows.push_back(1.0);
  }
  for (const char* block : kBlocks) {
    const json kase = {{"components", comps},
                       {"thermo", {{"model", "peng-robinson"}}},
                       {"feed", {{"flows", flows}, {"T", 300.0}, {"P", 1e6}}},
                       {"flash", {{"T", 300.0}, {"P", 1e6}, {"block", block}}}};
    const qevtest::CliRun r = run_qev("solve " + write_file("c64.json", kase.dump()).string() + " --json");
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    const json j = r.json();
    expect_no_null(j, "", block);
    EXPECT_NEAR(j["V"].get<double>() + j["L"].get<double>(), 64.0, 1e-9) << block;
    EXPECT_NEAR(sum(j["vapour_flows"]) + sum(j["liquid_flows"]), 64.0, 1e-9) << block;
  }
}

TEST(CliHonest, FailedSolvesShowNotAvailableAndNeverNaN) {
  // Solves that stop short: hydrogen driven towards 10 K by a vapour
  // fraction, an iteration limit, an unreachable feed enthalpy.
  const char* const cases[] = {
      R"({"components": ["HYDROGEN", "METHANE"], "thermo": {"model": "peng-robinson"},
          "feed": {"flows": [0.9, 0.1], "T": 300, "P": 1e6}, "flash": {"P": 1e6, "VF": 0.5}})",
      R"({"components": ["METHANE", "ETHANE"], "thermo": {"model": "peng-robinson"},
          "feed": {"flows": [0.5, 0.5], "enthalpy": 9e10}, "flash": {"P": 1e6, "duty": 0}})",
      R"({"components": ["METHANE", "ETHANE"], "thermo": {"model": "peng-robinson"},
          "feed": {"flows": [0.5, 0.5], "T": 250, "P": 1e6}, "flash": {"P": 1e6, "duty": -1e7},
          "solver": {"max_iterations": 1, "tolerance": 1e-300}})",
  };
  for (const char* c : cases) {
    for (const char* block : kBlocks) {
      const std::string what = std::string(block) + " " + c;
      const auto file = write_file("fails.json", c).string();
      const qevtest::CliRun r = run_qev("solve " + file + " --json --block " + block);
      EXPECT_EQ(r.status, 1) << what << ": " << r.err;
      const json j = r.json();
      EXPECT_FALSE(j["converged"].get<bool>()) << what;
      expect_no_null(j, "", what);
      if (j.contains("omitted")) {
        for (auto it = j["omitted"].begin(); it != j["omitted"].end(); ++it)
          EXPECT_NE(it->get<std::string>().find("not a finite number"), std::string::npos) << what;
      }
      const qevtest::CliRun text = run_qev("solve " + file + " --block " + block);
      EXPECT_EQ(text.status, 1) << what;
      expect_no_nan_text(text.out, what);
    }
  }
}

}  // namespace

namespace {

TEST(CliJacobianCheck, ExitStatusSaysWhetherAnEntryExceedsTheTolerance) {
  const std::string demo = QEV_SOURCE_DIR "/examples/demo.json";
  const qevtest::CliRun ok = run_qev("solve " + demo + " --check-jacobian");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("0 entries above the tolerance 0.01"), std::string::npos) << ok.out;
  // The direct-call enthalpy relation's composition columns are listed
  // apart, and only there.
  const size_t apart = ok.out.find("known by design");
  ASSERT_NE(apart, std::string::npos) << ok.out;
  const size_t first_enc = ok.out.find("LIQD.BLKEQN.LIQENTH / BLK.F1_");
  EXPECT_GT(first_enc, apart) << ok.out;
  // A tolerance no difference meets: status 1, and the count.
  const qevtest::CliRun strict = run_qev("solve " + demo + " --check-jacobian --jacobian-tolerance 1e-14");
  EXPECT_EQ(strict.status, 1) << strict.out;
  EXPECT_NE(strict.out.find("above the tolerance 1e-14"), std::string::npos) << strict.out;
  EXPECT_EQ(strict.out.find("\n  0 entries above"), std::string::npos) << strict.out;
  for (const char* bad : {"-1", "0", "x", "nan", "inf"}) {
    const qevtest::CliRun r = run_qev("solve " + demo + " --check-jacobian --jacobian-tolerance " + bad);
    EXPECT_EQ(r.status, 2) << bad << ": " << r.err;
    EXPECT_NE(r.err.find("--jacobian-tolerance"), std::string::npos) << bad << ": " << r.err;
    EXPECT_EQ(r.out, "") << bad;
  }
}

TEST(CliJacobianCheck, EveryBundledExamplePassesOnBothBlocks) {
  // The check is a pass/fail verdict only when what differs by design is
  // set apart: a mixer's outlet pressure at a tie of its inlets
  // (drum-recycle), trace components (the heavy end of a condensation
  // chain), phases with almost no flow.
  namespace fsys = std::filesystem;
  std::vector<fsys::path> files;
  for (const char* dir : {"", "flowsheets", "columns", "optimisation"})
    for (const auto& e : fsys::directory_iterator(fsys::path(QEV_SOURCE_DIR "/examples") / dir))
      if (e.path().extension() == ".json") files.push_back(e.path());
  ASSERT_GT(files.size(), 20u);
  for (const fsys::path& f : files)
    for (const char* block : kBlocks) {
      const qevtest::CliRun r = run_qev("solve " + f.string() + " --check-jacobian --block " + block);
      EXPECT_EQ(r.status, 0) << f << " " << block << ": " << r.err << r.out.substr(0, 3000);
    }
  const qevtest::CliRun tie = run_qev("solve " QEV_SOURCE_DIR "/examples/flowsheets/drum-recycle.json --check-jacobian");
  EXPECT_NE(tie.out.find("where two of them tie"), std::string::npos) << tie.out;
  EXPECT_NE(tie.out.find("M.PRES / RECYCLE.PRES"), std::string::npos) << tie.out;
}

}  // namespace

namespace {

TEST(CliHonestProps, AStateWithoutSoundValuesSaysSoAndExitsOne) {
  // n-heptane "vapour" at 150 K and 100 MPa: no vapour exists there; the
  // fugacity coefficient overflows and the heat capacity comes out negative.
  const json bad = json::parse(R"({"components": ["NHEPTANE"], "thermo": {"model": "peng-robinson"},
      "states": [{"T": 150, "P": 1e8, "phase": "vapour", "composition": [1]},
                 {"T": 300, "P": 1e5, "phase": "liquid", "composition": [1]}]})");
  const auto file = write_file("props-bad.json", bad.dump()).string();
  const qevtest::CliRun r = run_qev("props " + file + " --json");
  EXPECT_EQ(r.status, 1) << r.err;
  const json j = r.json();
  expect_no_null(j, "", "props");
  const json& s = j["states"][0];
  EXPECT_FALSE(s["ok"].get<bool>());
  ASSERT_TRUE(s.contains("problems"));
  EXPECT_FALSE(s["problems"].empty());
  for (const char* key : {"fugacity_coefficients", "enthalpy", "entropy", "molar_volume", "heat_capacity"})
    EXPECT_TRUE(s.contains(key) || s["omitted"].contains(key)) << key;
  // The liquid at ambient conditions is sound.
  EXPECT_TRUE(j["states"][1]["ok"].get<bool>()) << j["states"][1].dump();
  EXPECT_FALSE(j["states"][1].contains("problems"));
  const qevtest::CliRun text = run_qev("props " + file);
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("NOT SOUND"), std::string::npos) << text.out;
  expect_no_nan_text(text.out, "props text");
}

TEST(CliHonestProps, EveryStateOfAColdAndDenseSweepIsFiniteOrFlagged) {
  // Low temperatures and high pressures, both phases: every state either
  // has finite values with a positive heat capacity, or says it has not.
  json q = json::parse(R"({"components": ["METHANE", "NHEPTANE"], "thermo": {"model": "peng-robinson"}})");
  q["states"] = json::array();
  for (double t : {60.0, 150.0, 300.0})
    for (double p : {1e3, 1e7, 1e9})
      for (const char* phase : {"liquid", "vapour"})
        q["states"].push_back({{"T", t}, {"P", p}, {"phase", phase}, {"x", {0.3, 0.7}}, {"y", {0.9, 0.1}}});
  const qevtest::CliRun r = run_qev("props " + write_file("props-sweep.json", q.dump()).string() + " --json");
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
  const json j = r.json();
  expect_no_null(j, "", "sweep");
  bool all_ok = true;
  for (const json& s : j["states"]) {
    const bool ok = s["ok"].get<bool>();
    all_ok = all_ok && ok;
    if (ok) {
      EXPECT_FALSE(s.contains("omitted")) << s.dump();
      EXPECT_GT(s["heat_capacity"].get<double>(), 0.0) << s.dump();
      EXPECT_GT(s["molar_volume"].get<double>(), 0.0) << s.dump();
    } else {
      EXPECT_FALSE(s["problems"].empty()) << s.dump();
    }
  }
  EXPECT_EQ(r.status, all_ok ? 0 : 1);
}

}  // namespace

namespace {

TEST(CliHonest, ATrivialSolutionMeetsNoVapourFractionSpecification) {
  // Above its critical pressure n-pentane has no dew point and no split;
  // the general block's Newton method still finds the trivial solution
  // (one fluid in both phases, K = 1) at any vapour fraction. Oxygen at
  // 564 K has no dew point either.
  const char* const cases[] = {
      R"({"components": ["NPENTANE"], "thermo": {"model": "peng-robinson"},
          "feed": {"flows": [0.96], "T": 300, "P": 2.3354e7}, "flash": {"P": 2.3354e7, "VF": 0.7555}})",
      R"({"components": ["HYDROGEN", "OXYGEN"], "thermo": {"model": "peng-robinson"},
          "feed": {"flows": [0, 0.73], "T": 300, "P": 1e6}, "flash": {"T": 564.18, "VF": 1}})",
  };
  for (const char* c : cases) {
    for (const char* block : kBlocks) {
      const std::string what = std::string(block) + " " + c;
      const qevtest::CliRun r = run_qev("solve " + write_file("trivial.json", c).string() + " --json --block " + block);
      EXPECT_EQ(r.status, 1) << what;
      const json j = r.json();
      EXPECT_FALSE(j["converged"].get<bool>()) << what;
      expect_no_null(j, "", what);
    }
  }
  // A pure component at its saturation pressure has K = 1 with two real
  // phases of different volumes: not trivial.
  const json sat = json::parse(R"({"components": ["PROPANE"], "thermo": {"model": "peng-robinson"},
      "feed": {"flows": [1.0], "T": 250, "P": 1e6}, "flash": {"T": 250, "VF": 0.5}})");
  const qevtest::CliRun r = run_qev("solve " + write_file("saturated.json", sat.dump()).string() + " --json");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(r.json()["trivial"].get<bool>());
}

}  // namespace

namespace {

json example(const std::string& name) {
  return json::parse(qevtest::slurp(std::string(QEV_SOURCE_DIR "/examples/") + name));
}

// Each row a small case that once crashed, or was called converged when it
// was not, or was accepted when nothing could meet it: the exit status the
// command must give and a phrase of what it must say (on either stream).
struct SurfaceRow {
  const char* what;
  std::function<json()> kase;
  const char* args;  // after the case file
  int status;
  const char* says;
  std::function<void(const json&, const std::string&)> check = nullptr;  // of the --json output
};

void expect_balanced(const json& j, const std::string& what) {
  ASSERT_TRUE(j["converged"].get<bool>()) << what << ": " << j.dump();
  EXPECT_GT(j["iterations"].get<int>(), 0) << what << ": the start is no answer at these flows";
  EXPECT_LT(j["balance"]["mass_relative"].get<double>(), 1e-9) << what;
  EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-9) << what;
}

// A converged answer's streams and stages as a reader takes them: no null
// number, mole fractions in 0 .. 1 (or left out with the reason), a
// stage's VF the physical one.
void expect_sound_streams(const json& j, const std::string& what) {
  ASSERT_TRUE(j["converged"].get<bool>()) << what << ": " << j.dump();
  json numbers = j;  // a product's "to" is null by design: no sink
  for (json& s : numbers["streams"]) s.erase("to");
  expect_no_null(numbers, "", what);
  std::vector<json> lists;
  for (const json& s : j["streams"]) lists.push_back(s);
  if (j.contains("columns"))
    for (const json& c : j["columns"]) {
      for (const json& p : c["products"]) lists.push_back(p);
      for (const json& st : c["stages"]) {
        EXPECT_GE(st["VF"].get<double>(), 0.0) << what << ": " << st.dump();
        EXPECT_LE(st["VF"].get<double>(), 1.0) << what << ": " << st.dump();
      }
    }
  for (const json& s : lists) {
    if (!s.contains("mole_fractions")) {
      EXPECT_TRUE(s["omitted"].contains("mole_fractions")) << what << ": " << s.dump();
      continue;
    }
    for (const json& x : s["mole_fractions"]) {
      EXPECT_GE(x.get<double>(), 0.0) << what << ": " << s.dump();
      EXPECT_LE(x.get<double>(), 1.0) << what << ": " << s.dump();
    }
  }
  for (const json& s : j["streams"])
    EXPECT_TRUE(s.contains("VF") || s["omitted"].contains("VF")) << what << ": " << s.dump();
}

// The case with a solver that stops after one iteration short of any answer.
json stopped_early(json c) {
  c["solver"] = {{"max_iterations", 1}, {"tolerance", 1e-300}};
  return c;
}

json scaled_feeds(json c, double by) {
  for (json& u : c["units"])
    if (u["type"] == "feed")
      for (json& f : u["flows"]) f = f.get<double>() * by;
  return c;
}

TEST(CliHonestSurfaces, EachDefectRowGivesItsStatusAndSaysWhy) {
  const SurfaceRow rows[] = {
      {"sweep of a flash that is not an object, on the general block",
       [] { return json::parse(R"({"components": ["METHANE", "ETHANE"], "thermo": {"model": "peng-robinson"},
              "feed": {"flows": [0.5, 0.5], "T": 250, "P": 2e6}, "flash": 3})"); },
       "sweep {} --block general --vary T=240:260:2", 2, "flash: expected an object"},
      {"sweep of a case that is a list", [] { return json::array({1}); }, "sweep {} --block general --vary T=1:2:1", 2,
       "expected an object"},
      {"a column purity met by a distillate without flow",
       [] {
         json c = example("columns/subcooled-feed.json");
         c["units"][1]["specifications"][1]["value"] = 0.99999999;
         return c;
       },
       "solve {} --json", 1, "carries no flow"},
      {"a column purity met by no distillate, general block",
       [] {
         json c = example("columns/subcooled-feed.json");
         c["units"][1]["specifications"][1]["value"] = 0.99999999;
         return c;
       },
       "solve {} --json --block general", 1, "carries no flow"},
      {"a specification that fixes and frees one quantity",
       [] {
         json c = example("flowsheets/drum-recycle.json");
         c["specifications"] = json::parse(R"([{"fix": {"unit": "DRUM", "quantity": "duty"}, "value": 0.5,
                                             "free": {"unit": "DRUM", "quantity": "duty"}}])");
         return c;
       },
       "solve {}", 2, "specifications[0]: fixes and frees the same quantity"},
      {"a purge fixed by the split fraction of a drum's own recycle at fixed T and P",
       [] {
         json c = example("flowsheets/drum-recycle.json");
         c["specifications"] = json::parse(R"([{"fix": {"stream": "PURGE", "quantity": "total_flow"}, "value": 0.2,
                                             "free": {"unit": "SPLIT", "quantity": "fraction", "outlet": 1}}])");
         return c;
       },
       "solve {}", 2, "cannot move the total_flow of stream \"PURGE\""},
      {"a loop that no feed reaches, general block",
       [] {
         return json::parse(R"({"components": ["METHANE", "ETHANE"], "thermo": {"model": "peng-robinson"},
              "streams": [{"name": "R", "guess": {"flows": [0.5, 0.5], "T": 250, "P": 2e6}}],
              "units": [
                {"name": "FEED", "type": "feed", "outlet": "F", "flows": [0.5, 0.5], "T": 250, "P": 2e6},
                {"name": "DRUM", "type": "flash", "inlet": "F", "vapour": "GAS", "liquid": "LIQ", "T": 250, "P": 2e6},
                {"name": "H1", "type": "heater", "inlet": "R", "outlet": "R2", "duty": 0},
                {"name": "H2", "type": "heater", "inlet": "R2", "outlet": "R", "duty": 0}]})");
       },
       "solve {} --block general", 2, "units[2]: no feed reaches units \"H1\", \"H2\""},
      {"a column fed by its own distillate",
       [] {
         json c = example("columns/benzene-toluene.json");
         c["units"][1]["feeds"] = json::parse(R"([{"stream": "D", "stage": 8}])");
         return c;
       },
       "solve {}", 2, "no feed reaches unit \"C1\""},
      {"an absorber at 1e-5 of its flows, general block", [] { return scaled_feeds(example("columns/absorber.json"), 1e-5); },
       "solve {} --json --block general", 0, "\"converged\": true", expect_balanced},
      {"a stripper at 1e-8 of its flows, general block",
       [] { return scaled_feeds(example("columns/cold-feed-stripper.json"), 1e-8); }, "solve {} --json --block general", 0,
       "\"converged\": true", expect_balanced},
      {"a drum with a recycle at 1e-8 of its flows",
       [] { return scaled_feeds(example("flowsheets/drum-recycle.json"), 1e-8); }, "solve {} --json", 0,
       "\"converged\": true", expect_balanced},
      {"a stripper without overhead, general block: the stages' VF and the empty overhead's composition",
       [] { return example("columns/cold-feed-stripper.json"); }, "solve {} --json --block general", 0,
       "\"converged\": true", expect_sound_streams},
      {"a feed at 5 K whose host flash finds no vapour fraction",
       [] {
         return json::parse(R"({"components": ["NITROGEN", "NHEPTANE"], "thermo": {"model": "peng-robinson"},
              "units": [{"name": "FEED", "type": "feed", "outlet": "F", "flows": [0.5, 0.5], "T": 5, "P": 2e6},
                        {"name": "V", "type": "valve", "inlet": "F", "outlet": "G", "pressure_drop": 0}]})");
       },
       "solve {} --json", 0, "found no vapour fraction", expect_sound_streams},
      {"an optimisation whose base case fails, with --json",
       [] { return stopped_early(example("optimisation/propane-recovery-over-drum-t-and-p.json")); },
       "optimise {} --json", 1, "\"status\": \"base case failed\"",
       [](const json& j, const std::string& what) {
         EXPECT_FALSE(j["optimal"].get<bool>()) << what;
         EXPECT_FALSE(j["base_case"]["converged"].get<bool>()) << what;
       }},
      {"a recovery objective on a component no feed carries",
       [] {
         json c = example("optimisation/propane-recovery-over-drum-t-and-p.json");
         c["feed"]["flows"][2] = 0.0;
         return c;
       },
       "optimise {} --json", 2, "objective.maximise.component: no feed carries PROPANE"},
      {"qev solve of an optimisation case solves its base case",
       [] { return example("optimisation/least-cooling-for-methane-purity.json"); }, "solve {}", 0,
       "this is its base case (`qev optimise FILE` optimises it)"},
      {"a sweep output named when the first point fails",
       [] { return example("flowsheets/purity-spec.json"); },
       "sweep {} --vary GAS.mole_fraction.METHANE=0.999:0.85:1 --output DRUM.duty,CHILLER.duty", 1, "CHILLER.duty"},
      {"a sweep refusal names the case file", [] { return example("demo.json"); }, "sweep {} --vary bogus=1:2:1", 2,
       "--vary bogus=1:2:1: unknown variable"},
      {"a P-VF solve above the cricondenbar that fails shows no answer block",
       [] {
         return json::parse(R"({"components": ["METHANE", "ETHANE"], "thermo": {"model": "peng-robinson"},
              "feed": {"flows": [0.5, 0.5], "T": 250, "P": 2e6}, "flash": {"P": 1.2e7, "VF": 0.5}})");
       },
       "solve {}", 1, "where the solve stopped (NOT an answer"},
      {"a failed flowsheet's residuals are named by its units",
       [] { return stopped_early(example("flowsheets/drum-recycle.json")); },
       "solve {} --json", 1, "largest_residuals",
       [](const json& j, const std::string& what) {
         for (const json& w : j["largest_residuals"]) {
           const std::string e = w["equation"].get<std::string>();
           EXPECT_EQ(e.find("BLKEQN"), std::string::npos) << what << ": " << e;
           EXPECT_TRUE(e.rfind("MIX", 0) == 0 || e.rfind("DRUM", 0) == 0 || e.find('.') != std::string::npos)
               << what << ": " << e;
         }
       }},
      {"a flash of 1e7 kmol/s",
       [] {
         json c = example("natural-gas-tp.json");
         double total = 0;
         for (const json& f : c["feed"]["flows"]) total += f.get<double>();
         for (json& f : c["feed"]["flows"]) f = f.get<double>() * 1e7 / total;
         return c;
       },
       "solve {} --json", 0, "\"converged\": true",
       [](const json& j, const std::string& what) {
         EXPECT_NEAR(j["V"].get<double>() + j["L"].get<double>(), 1e7, 1e-2) << what;
       }},
      {"a drum with a recycle at 1e6 times its flows",
       [] { return scaled_feeds(example("flowsheets/drum-recycle.json"), 1e6); }, "solve {} --json", 0,
       "\"converged\": true", expect_balanced},
  };
  for (const SurfaceRow& row : rows) {
    const std::string file = write_file("surface.json", row.kase().dump()).string();
    std::string args = row.args;
    args.replace(args.find("{}"), 2, file);
    const qevtest::CliRun r = run_qev(args);
    EXPECT_EQ(r.status, row.status) << row.what << ": " << r.err << r.out.substr(0, 2000);
    EXPECT_NE((r.err + r.out).find(row.says), std::string::npos) << row.what << ": " << r.err << r.out.substr(0, 2000);
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << row.what << ": " << r.err;
    if (r.status == 2) EXPECT_EQ(r.err.find(file), 5u) << row.what << ": the message names the file: " << r.err;
    if (row.check && args.find("--json") != std::string::npos) row.check(r.json(), row.what);
  }
}

}  // namespace
