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

}  // namespace
