// The two flash blocks on random cases: where one reaches a verified answer
// the other does too, and both answers are the same. Seeded random cases
// (one to four bundled components, random flows, every property model and
// every specification) solved by `qev batch` with each block; every
// disagreement is listed and fails the test.
//
// One kind is understood and listed apart (docs/case-format.md, "The two
// flash blocks"): a temperature-and-duty specification whose answer lies
// above 100 MPa. There P follows from the enthalpy's weak pressure
// dependence in a compressed fluid (answers at 0.4 to 2 GPa), and the
// blocks' Newton methods, on different variables and scales, each fail in
// places the other does not.
//
// QEV_AGREEMENT_CASES and QEV_AGREEMENT_SEED run another sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using Rng = std::mt19937_64;

size_t env_count(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kCases = 30;  // the sanitizer build is many times slower
#else
constexpr size_t kCases = 120;
#endif

double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
size_t below(Rng& rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
double rounded(double v, double step) { return std::round(v / step) * step; }

json random_case(Rng& rng) {
  static const char* const ids[] = {"METHANE", "ETHANE",   "PROPANE",  "NBUTANE", "IBUTANE", "NPENTANE",
                                    "NHEXANE", "NHEPTANE", "NOCTANE",  "BENZENE", "TOLUENE", "WATER",
                                    "METHANOL", "ETHANOL", "ACETONE",  "NITROGEN", "OXYGEN", "CO2",
                                    "H2S",     "HYDROGEN", "CO",       "AMMONIA"};
  std::vector<std::string> pool(std::begin(ids), std::end(ids));
  const size_t nc = 1 + below(rng, 4);
  json comps = json::array(), flows = json::array();
  double total = 0;
  for (size_t i = 0; i < nc; ++i) {
    const size_t k = below(rng, pool.size());
    comps.push_back(pool[k]);
    pool.erase(pool.begin() + static_cast<long>(k));
    const double f = rounded(uniform(rng, 0.01, 1.0), 1e-3);
    flows.push_back(f);
    total += f;
  }
  static const char* const models[] = {"ideal", "wilson", "peng-robinson"};
  const double t = rounded(uniform(rng, 150, 600), 0.1), p = std::round(std::pow(10.0, uniform(rng, 4, 7)));
  const double vf = rounded(uniform(rng, 0, 1), 1e-3), duty = std::round(uniform(rng, -2e7, 2e7) * total);
  json flash;
  switch (below(rng, 5)) {
    case 0: flash = {{"T", t}, {"P", p}}; break;
    case 1: flash = {{"P", p}, {"VF", vf}}; break;
    case 2: flash = {{"T", t}, {"VF", vf}}; break;
    case 3: flash = {{"P", p}, {"duty", duty}}; break;
    default: flash = {{"T", t}, {"duty", duty}}; break;
  }
  return {{"components", comps},
          {"thermo", {{"model", models[below(rng, 3)]}}},
          {"feed", {{"flows", flows}, {"T", rounded(uniform(rng, 150, 600), 0.1)}, {"P", p}}},
          {"flash", flash}};
}

// The same answer: T, P, VF and every product flow, to 1e-6 of the feed.
std::string difference(const json& a, const json& b, double feed) {
  std::ostringstream out;
  auto near = [&](const char* what, double x, double y, double scale) {
    if (std::fabs(x - y) > 1e-6 * scale) out << " " << what << " " << x << " / " << y;
  };
  near("T", a["T"], b["T"], a["T"].get<double>());
  near("P", a["P"], b["P"], a["P"].get<double>());
  near("VF", a["VF"], b["VF"], 1.0);
  for (const char* list : {"vapour_flows", "liquid_flows"})
    for (size_t i = 0; i < a[list].size(); ++i) near(list, a[list][i], b[list][i], feed);
  return out.str();
}

TEST(CliAgreement, WhereOneFlashBlockConvergesTheOtherReachesTheSameAnswer) {
  const size_t n = env_count("QEV_AGREEMENT_CASES", kCases);
  Rng rng(env_count("QEV_AGREEMENT_SEED", 13));
  std::vector<json> cases;
  std::string lines;
  for (size_t i = 0; i < n; ++i) {
    cases.push_back(random_case(rng));
    for (const char* block : {"general", "two-phase"}) {
      json c = cases.back();
      c["flash"]["block"] = block;
      lines += c.dump() + "\n";
    }
  }
  const auto file = qevtest::write_file("agreement.jsonl", lines);
  const qevtest::CliRun r = qevtest::run_qev("batch " + file.string() + " -j 2");
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
  std::vector<json> results;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) results.push_back(json::parse(line));
  ASSERT_EQ(results.size(), 2 * n);

  size_t both = 0, neither = 0, understood = 0;
  std::vector<std::string> disagreements;
  for (size_t i = 0; i < n; ++i) {
    const json& g = results[2 * i];
    const json& t = results[2 * i + 1];
    ASSERT_TRUE(g.contains("result") && t.contains("result")) << cases[i].dump() << "\n" << g.dump() << t.dump();
    const bool gc = g["status"] == 0, tc = t["status"] == 0;
    double feed = 0;
    for (const auto& f : cases[i]["feed"]["flows"]) feed += f.get<double>();
    const std::string what = cases[i].dump();
    if (gc && tc) {
      ++both;
      const std::string d = difference(g["result"], t["result"], feed);
      if (!d.empty()) disagreements.push_back("different answers:" + d + ": " + what);
    } else if (gc != tc) {
      const json& answer = gc ? g["result"] : t["result"];
      const json& failed = gc ? t["result"] : g["result"];
      const bool t_duty = cases[i]["flash"].contains("T") && cases[i]["flash"].contains("duty");
      if (t_duty && answer["P"].get<double>() > 1e8) {
        ++understood;
        std::printf("understood: only the %s block converges, at P = %g Pa: %s\n", gc ? "general" : "two-phase",
                    answer["P"].get<double>(), what.c_str());
        continue;
      }
      disagreements.push_back(std::string("only the ") + (gc ? "general" : "two-phase") +
                              " block converges (the other: " + failed.value("message", "") + "): " + what);
    } else {
      ++neither;
    }
  }
  std::printf("%zu cases: both blocks converge on %zu, neither on %zu, one only (understood) on %zu\n", n, both,
              neither, understood);
  EXPECT_EQ(disagreements.size(), 0u) << disagreements.size() << " disagreements of " << n << " cases";
  for (const std::string& d : disagreements) ADD_FAILURE() << d;
}

// Cases each block once solved alone, both now to the same answer: a
// four-component split with water (the two-phase block fails from its own
// flash start and takes the general block's answer), a hot liquid mixture
// and a pure component above its critical temperature that are one fluid
// (the general block's trivial answer at VF 0 starts the two-phase block),
// and a deep cold split on wilson K-values whose ethanol is a trace beneath
// what the solve resolves.
TEST(CliAgreement, CasesOneBlockSolvedAloneGiveBothTheSameAnswer) {
  const char* const cases[] = {
      R"({"components":["NPENTANE","NHEPTANE","WATER","H2S"],"thermo":{"model":"peng-robinson"},
          "feed":{"flows":[0.55,0.198,0.358,0.592],"T":429.6,"P":3494704.0},"flash":{"T":267.5,"P":3494704.0}})",
      R"({"components":["NHEXANE","AMMONIA","NOCTANE","NHEPTANE"],"thermo":{"model":"peng-robinson"},
          "feed":{"flows":[0.932,0.533,0.98,0.496],"T":268.6,"P":5738295.0},"flash":{"T":441.3,"P":5738295.0}})",
      R"({"components":["ETHANE"],"thermo":{"model":"peng-robinson"},
          "feed":{"flows":[0.776],"T":546.9,"P":1467664.0},"flash":{"T":358.1,"duty":14130690}})",
      R"({"components":["HYDROGEN","NBUTANE","ETHANOL"],"thermo":{"model":"wilson"},
          "feed":{"flows":[0.63,0.324,0.661],"T":434.8,"P":1299171.0},"flash":{"P":1299171.0,"VF":0.226}})",
  };
  int n = 0;
  for (const char* text : cases) {
    const json c = json::parse(text);
    const auto file = qevtest::write_file("alone" + std::to_string(n++) + ".json", c.dump());
    json answers[2];
    for (int b = 0; b < 2; ++b) {
      const qevtest::CliRun r = qevtest::run_qev("solve " + file.string() + " --json --block " +
                                                 (b == 0 ? "general" : "two-phase"));
      ASSERT_EQ(r.status, 0) << c.dump() << (b == 0 ? " general: " : " two-phase: ") << r.out.substr(0, 300);
      answers[b] = r.json();
    }
    double feed = 0;
    for (const auto& f : c["feed"]["flows"]) feed += f.get<double>();
    EXPECT_EQ(difference(answers[0], answers[1], feed), "") << c.dump();
  }
}

}  // namespace
