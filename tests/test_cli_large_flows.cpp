// Every bundled example with its feeds scaled to a tiny and a huge total
// flow solves on both flash blocks to the answer of the example as given:
// the same temperatures, pressures, vapour fractions and compositions, and
// flows and duties in proportion. The host's flow scale follows the feeds,
// so the scaled problem is the same one; a fault that ties a tolerance, a
// bound or a step to 1 kmol/s instead shows here as a failed or a different
// answer. Optimisations are held to their narrower range, at both its ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

// Quantities proportional to the flow, by field name, and by the quantity
// a specification, decision or constraint names.
const std::set<std::string> kExtensiveFields = {"flows", "duty", "rate"};
const std::set<std::string> kExtensiveQuantities = {"duty", "distillate_rate", "bottoms_rate", "reboiler_duty",
                                                    "condenser_duty", "flow", "rate"};

void scale_extensive(json& v, double s) {
  if (v.is_array()) {
    for (json& e : v) scale_extensive(e, s);
    return;
  }
  if (!v.is_object()) return;
  const bool extensive_quantity =
      v.contains("quantity") && v["quantity"].is_string() && kExtensiveQuantities.count(v["quantity"].get<std::string>());
  for (auto it = v.begin(); it != v.end(); ++it) {
    const bool scaled = kExtensiveFields.count(it.key()) ||
                        (extensive_quantity && (it.key() == "value" || it.key() == "lower" || it.key() == "upper"));
    if (scaled && it->is_number()) *it = it->get<double>() * s;
    else if (scaled && it->is_array() && std::all_of(it->begin(), it->end(), [](const json& e) { return e.is_number(); }))
      for (json& e : *it) e = e.get<double>() * s;
    else scale_extensive(*it, s);
  }
}

double total_feed(const json& c) {
  double t = 0;
  if (c.contains("feed"))
    for (const json& f : c["feed"]["flows"]) t += f.get<double>();
  if (c.contains("units"))
    for (const json& u : c["units"])
      if (u.value("type", "") == "feed")
        for (const json& f : u["flows"]) t += f.get<double>();
  return t;
}

// The field of the first feed unit whose own total lies outside the range
// the reader takes for each feed, or "".
std::string feed_outside_range(const json& c) {
  if (!c.contains("units")) return "";
  for (size_t k = 0; k < c["units"].size(); ++k) {
    const json& u = c["units"][k];
    if (u.value("type", "") != "feed") continue;
    double t = 0;
    for (const json& f : u["flows"]) t += f.get<double>();
    if (t < 1e-8 || t > 1e8) return "units[" + std::to_string(k) + "].flows";
  }
  return "";
}

// The case at `path` with its feeds totalling `total`; the factor applied.
std::string scaled_case(const std::string& path, double total, const std::string& name, double& factor) {
  return qevtest::write_variant(
      path,
      [&](json& c) {
        factor = total / total_feed(c);
        scale_extensive(c, factor);
      },
      name);
}

struct Answer {
  std::vector<std::pair<std::string, double>> intensive, extensive;
};

// What a solve answers: per stream (a flowsheet) or per phase (a single
// flash), T, P and VF, the mole fractions, and the flows.
Answer answer_of(const json& d) {
  Answer a;
  auto add_all = [](std::vector<std::pair<std::string, double>>& to, const std::string& what, const json& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].is_number()) to.push_back({what + "[" + std::to_string(i) + "]", list[i].get<double>()});
  };
  if (d.value("format", "") == "qev-solve") {
    for (const char* k : {"T", "P", "VF"}) a.intensive.push_back({k, d[k].get<double>()});
    add_all(a.intensive, "x", d["x"]);
    add_all(a.intensive, "y", d["y"]);
    add_all(a.extensive, "vapour_flows", d["vapour_flows"]);
    add_all(a.extensive, "liquid_flows", d["liquid_flows"]);
    return a;
  }
  for (const json& s : d["streams"]) {
    const std::string n = s["name"].get<std::string>();
    for (const char* k : {"T", "P", "VF"})
      if (s[k].is_number()) a.intensive.push_back({n + "." + k, s[k].get<double>()});
    add_all(a.intensive, n + ".mole_fractions", s["mole_fractions"]);
    add_all(a.extensive, n + ".flows", s["flows"]);
  }
  return a;
}

// T and P to 1e-8 of their value; fractions to 1e-8; flows to 1e-8 of
// the feed (a trace's relative error is not resolved by the balances).
void expect_same(const Answer& base, const Answer& scaled, double factor, double feed, const std::string& what) {
  ASSERT_EQ(base.intensive.size(), scaled.intensive.size()) << what;
  ASSERT_EQ(base.extensive.size(), scaled.extensive.size()) << what;
  for (size_t i = 0; i < base.intensive.size(); ++i) {
    const auto& [name, b] = base.intensive[i];
    auto ends = [&](const char* tail) { return name.size() > 2 && name.compare(name.size() - 2, 2, tail) == 0; };
    const bool dimensional = ends(".T") || ends(".P") || name == "T" || name == "P";
    EXPECT_NEAR(scaled.intensive[i].second, b, 1e-8 * (dimensional ? std::fabs(b) : 1.0)) << what << ": " << name;
  }
  for (size_t i = 0; i < base.extensive.size(); ++i) {
    const auto& [name, b] = base.extensive[i];
    EXPECT_NEAR(scaled.extensive[i].second / factor, b, 1e-8 * feed) << what << ": " << name;
  }
}

std::string short_number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The case files of the examples' folders given, in order.
std::vector<std::string> examples(const std::vector<std::string>& dirs) {
  std::vector<std::string> files;
  for (const std::string& dir : dirs)
    for (const auto& e : std::filesystem::directory_iterator(std::string(QEV_SOURCE_DIR) + dir))
      if (e.path().extension() == ".json") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(LargeFlows, EveryExampleSolvesAtATinyAndAHugeFeedToTheSameAnswer) {
  const std::vector<std::string> files = examples({"/examples", "/examples/flowsheets", "/examples/columns"});
  ASSERT_GT(files.size(), 30u);
  int serial = 0;
  for (const std::string& file : files)
    for (const char* block : {"two-phase", "general"}) {
      const std::string name = std::filesystem::path(file).stem().string();
      const qevtest::CliRun b = run_qev("solve " + file + " --json --block " + block);
      ASSERT_EQ(b.status, 0) << name << " " << block << ": " << b.err;
      const json base_json = b.json();
      const Answer base = answer_of(base_json);
      ASSERT_FALSE(base.intensive.empty()) << name;
      const double feed = total_feed(json::parse(qevtest::slurp(file)));
      // 999 kmol/s: the largest flow a scale of 1 would take, were the
      // flow scale to follow only large feeds.
      for (const double total : {1e-6, 999.0, 1e6}) {
        double factor = 1;
        const std::string what = name + " " + block + " at " + short_number(total) + " kmol/s";
        const std::string path = scaled_case(file, total, "scaled" + std::to_string(++serial) + ".json", factor);
        const qevtest::CliRun s = run_qev("solve " + path + " --json --block " + block);
        // This column's start is on the edge: the case as given solves, but
        // at 1 and 2 kmol/s in total it does not, nor at 999 or 1e6 kmol/s
        // (scaled problems of 9.99 and 1). It must say so rather than answer.
        if (name == "two-feeds-dry-stages" && total > 1 && s.status == 1) {
          EXPECT_FALSE(s.json()["converged"].get<bool>()) << what;
          continue;
        }
        // A feed that the scaling takes outside the range every feed's own
        // total must lie in (the refrigeration loop's make-up, 1e-3 of its
        // circulation, at 1e-6 kmol/s in all) is refused by its field.
        const std::string outside = feed_outside_range(json::parse(qevtest::slurp(path)));
        if (!outside.empty()) {
          EXPECT_EQ(s.status, 2) << what;
          EXPECT_NE(s.err.find(outside + ": the total flow must lie between 1e-08 and 1e+08 kmol/s"), std::string::npos)
              << what << ": " << s.err;
          continue;
        }
        ASSERT_EQ(s.status, 0) << what << ": " << s.err;
        const json d = s.json();
        expect_same(base, answer_of(d), factor, feed, what);
        // The general block's rows all follow the flow scale, so it converges
        // by itself, not by way of the two-phase block's answer (the column
        // on the edge above aside).
        if (std::string(block) == "general" && d.contains("attempts") && name != "two-feeds-dry-stages") {
          for (const json& a : d["attempts"])
            EXPECT_EQ(a["method"].get<std::string>().find("two-phase block"), std::string::npos) << what << ": " << a;
        }
      }
    }
}

TEST(LargeFlows, OptimisationsReachTheSameOptimumAtBothEndsOfTheirRange) {
  const std::vector<std::string> files = examples({"/examples/optimisation"});
  ASSERT_FALSE(files.empty());
  auto extensive = [](const std::string& unit) { return unit == "W" || unit == "kmol/s"; };
  int serial = 0;
  for (const std::string& file : files)
    for (const char* block : {"two-phase", "general"}) {
      const std::string name = std::filesystem::path(file).stem().string();
      const qevtest::CliRun b = run_qev("optimise " + file + " --json --block " + block);
      ASSERT_EQ(b.status, 0) << name << " " << block << ": " << b.err;
      const json base = b.json();
      for (const double total : {1e-7, 100.0}) {
        double factor = 1;
        const std::string what = name + " " + block + " at " + short_number(total) + " kmol/s";
        const std::string path = scaled_case(file, total, "opt" + std::to_string(++serial) + ".json", factor);
        const qevtest::CliRun s = run_qev("optimise " + path + " --json --block " + block);
        ASSERT_EQ(s.status, 0) << what << ": " << s.err;
        const json d = s.json();
        EXPECT_EQ(d["status"], "optimal") << what;
        const double of = extensive(d["objective_unit"].get<std::string>()) ? factor : 1.0;
        // The optimiser's own tolerance is 1e-8 on the scaled problem.
        EXPECT_NEAR(d["objective"].get<double>() / of, base["objective"].get<double>(),
                    1e-8 * std::fabs(base["objective"].get<double>()))
            << what;
        for (size_t i = 0; i < base["decisions"].size(); ++i) {
          const json& bd = base["decisions"][i];
          const double df = extensive(bd["unit"].get<std::string>()) ? factor : 1.0;
          const double range = bd["upper"].get<double>() - bd["lower"].get<double>();
          EXPECT_NEAR(d["decisions"][i]["value"].get<double>() / df, bd["value"].get<double>(), 1e-7 * range)
              << what << ": " << bd["name"];
        }
      }
    }
  // Beyond the range: refused by the feed's field, before any solve.
  double factor = 1;
  const std::string big = scaled_case(files.front(), 1e6, "opt-big.json", factor);
  const qevtest::CliRun r = run_qev("optimise " + big);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("flows: an optimisation's total feed flow must lie between 1e-07 and 100 kmol/s"),
            std::string::npos)
      << r.err;
}

}  // namespace
