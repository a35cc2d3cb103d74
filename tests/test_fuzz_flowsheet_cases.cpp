// The command on mutated flowsheets, columns and optimisation cases, sweeps
// over them, small batches and phase envelopes: every run ends with exit
// status 0, 1 or 2 (a refusal one line on standard error), and every answer
// that says converged, optimal or infeasible is judged from the CASE, not from
// the answer's own claims: the units and their connections as the case file
// gives them, each unit's component balance (inlet stream flows against
// outlet stream flows, per component, relative to the flowsheet's feed), the
// whole flowsheet's balance (the case's feed flows against the products), no
// negative flow, mole fractions in 0..1 and finite numbers everywhere.
// A fixed seed and a short run here; `make fuzz` runs many more
// (QEV_FUZZ_RUNS, QEV_FUZZ_SEED).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/case_mutator.h"
#include "support/cli_runner.h"
#include "support/fuzz_run.h"

namespace {

using nlohmann::json;
using qevfuzz::Rng;
using qevtest::env_count;
using Flows = std::vector<double>;


// Mutation kinds that find a fault not mended yet: each is still run (its
// exit status and output checked) but its answers are not judged. Empty
// while every kind passes.
const std::set<std::string> kKnownFaultKinds = {};

std::vector<std::filesystem::path> seeds(const char* sub) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QEV_SOURCE_DIR "/examples/") + sub))
    if (e.path().extension() == ".json") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}


// A plausible mutation: one to three numbers of the case scaled by 0.5 to
// 1.5, so that most cases still solve and their answers get judged.
std::string scale_numbers(json j, Rng& rng) {
  std::vector<json*> all;
  qevfuzz::collect(j, all);
  std::vector<json*> numbers;
  for (json* v : all)
    if (v->is_number_float()) numbers.push_back(v);
  const int edits = 1 + static_cast<int>(qevfuzz::below(rng, 3));
  for (int e = 0; e < edits && !numbers.empty(); ++e) {
    json* t = numbers[qevfuzz::below(rng, numbers.size())];
    *t = t->get<double>() * qevfuzz::uniform(rng, 0.5, 1.5);
  }
  return j.dump();
}

// The case's topology: each unit's inlet and outlet streams as the case
// names them.
struct Unit {
  std::string name, type;
  std::vector<std::string> in, out;
  Flows feed;  // a feed unit's flows as the case gives them (empty: not read)
};

std::vector<std::string> names_of(const json& u, const char* key) {
  std::vector<std::string> v;
  if (!u.contains(key)) return v;
  const json& x = u[key];
  if (x.is_string()) v.push_back(x.get<std::string>());
  if (x.is_array()) {
    for (const auto& s : x) {
      if (s.is_string()) v.push_back(s.get<std::string>());
      else if (s.is_object() && s.contains("stream") && s["stream"].is_string())
        v.push_back(s["stream"].get<std::string>());
    }
  }
  return v;
}

Flows numbers(const json& x) {
  Flows f;
  if (!x.is_array()) return {};
  for (const auto& v : x)
    if (v.is_number()) f.push_back(v.get<double>());
    else return {};
  return f;
}

// The units of a case; a single-flash case is FEED -> FLASH -> VAPOUR, LIQUID.
std::vector<Unit> topology(const json& c) {
  std::vector<Unit> units;
  if (!c.contains("units")) {
    Unit feed{"FEED", "feed", {}, {"FEED"}, c.contains("feed") && c["feed"].is_object() && c["feed"].contains("flows")
                                                ? numbers(c["feed"]["flows"]) : Flows{}};
    units.push_back(feed);
    units.push_back(Unit{"FLASH", "flash", {"FEED"}, {"VAPOUR", "LIQUID"}, {}});
    return units;
  }
  for (const auto& u : c["units"]) {
    Unit x;
    x.name = u.value("name", "");
    x.type = u.value("type", "");
    for (const char* k : {"inlet", "inlets", "feeds"})
      for (auto& s : names_of(u, k)) x.in.push_back(s);
    for (const char* k : {"outlet", "outlets", "vapour", "liquid", "distillate", "bottoms", "side_draws"})
      for (auto& s : names_of(u, k)) x.out.push_back(s);
    if (x.type == "feed" && u.contains("flows")) x.feed = numbers(u["flows"]);
    units.push_back(x);
  }
  return units;
}

const std::set<std::string> kBalancedTypes = {"feed",   "mixer",      "splitter", "flash",    "heater", "cooler",
                                              "valve",  "compressor", "expander", "pump",     "column"};

// The streams no unit takes in, in the order the units give them.
std::vector<std::string> products(const std::vector<Unit>& units) {
  std::set<std::string> sinks;
  for (const Unit& u : units)
    for (auto& n : u.in) sinks.insert(n);
  std::vector<std::string> p;
  for (const Unit& u : units)
    for (auto& n : u.out)
      if (!sinks.count(n) && std::find(p.begin(), p.end(), n) == p.end()) p.push_back(n);
  return p;
}

bool all_balanced_types(const std::vector<Unit>& units) {
  return std::all_of(units.begin(), units.end(), [](const Unit& u) { return kBalancedTypes.count(u.type) > 0; });
}

// The answer's component flows by stream.
std::map<std::string, Flows> answer_streams(const json& a, const std::vector<Unit>& units) {
  std::map<std::string, Flows> s;
  const json* streams = a.contains("streams") ? &a["streams"] : nullptr;
  if (streams && streams->is_array()) {
    for (const auto& st : *streams) s[st.value("name", "")] = numbers(st.value("flows", json()));
    return s;
  }
  const json& f = a.contains("flash") ? a["flash"] : a;  // a single flash (solve, or optimise)
  s["FEED"] = units[0].feed;
  s["VAPOUR"] = numbers(f.value("vapour_flows", json()));
  s["LIQUID"] = numbers(f.value("liquid_flows", json()));
  return s;
}

// The judge: the answer `a` held to the topology and feeds of the case `c`.
// A feed that a specification or decision names may move (by the unit, or by
// its outlet stream's flow), so its flows are then the answer's.
void judge(const json& c, const json& a, const std::string& what) {
  const std::vector<Unit> units = topology(c);
  std::map<std::string, Flows> s = answer_streams(a, units);
  auto moved = [&](const std::string& unit) {
    for (const char* k : {"specifications", "optimisation"})
      if (c.contains(k) && c[k].dump().find("\"" + unit + "\"") != std::string::npos) return true;
    return false;
  };
  size_t nc = c.contains("components") && c["components"].is_array() ? c["components"].size() : 0;
  ASSERT_GT(nc, 0u) << what;
  // Feeds from the case (unless a decision or specification moves them).
  Flows feed(nc, 0.0);
  for (const Unit& u : units)
    if (u.type == "feed") {
      ASSERT_EQ(u.out.size(), 1u) << what;
      const Flows& f = u.feed.size() == nc && !moved(u.name) && !moved(u.out[0]) ? u.feed : s[u.out[0]];
      ASSERT_EQ(f.size(), nc) << what << ": feed " << u.name;
      s[u.out[0]] = f;
      for (size_t i = 0; i < nc; ++i) feed[i] += f[i];
    }
  double total = 0;
  for (double f : feed) total += f;
  ASSERT_GT(total, 0.0) << what;
  double rel = 1e-6;
  if (c.contains("solver") && c["solver"].is_object() && c["solver"].contains("tolerance") &&
      c["solver"]["tolerance"].is_number())
    rel = std::max(rel, 100 * c["solver"]["tolerance"].get<double>());
  // Every stream: its flows present, finite, not negative.
  for (const auto& [name, f] : s) {
    ASSERT_EQ(f.size(), nc) << what << ": stream " << name << " has " << f.size() << " flows";
    for (double v : f) {
      EXPECT_TRUE(std::isfinite(v)) << what << ": stream " << name;
      EXPECT_GE(v, -1e-9 * total) << what << ": stream " << name << " has a negative flow";
    }
  }
  // Each unit's component balance.
  for (const Unit& u : units) {
    if (!kBalancedTypes.count(u.type) || u.type == "feed") continue;
    Flows in(nc, 0.0), out(nc, 0.0);
    double through = 0;
    for (auto& n : u.in) {
      ASSERT_TRUE(s.count(n)) << what << ": unit " << u.name << " inlet " << n << " not in the answer";
      for (size_t i = 0; i < nc; ++i) in[i] += s[n][i], through += s[n][i];
    }
    for (auto& n : u.out) {
      ASSERT_TRUE(s.count(n)) << what << ": unit " << u.name << " outlet " << n << " not in the answer";
      for (size_t i = 0; i < nc; ++i) out[i] += s[n][i];
    }
    for (size_t i = 0; i < nc; ++i)
      EXPECT_NEAR(in[i], out[i], rel * std::max(total, through))
          << what << ": unit " << u.name << " component " << i << " does not balance";
  }
  if (all_balanced_types(units)) {
    Flows prod(nc, 0.0);
    for (const auto& n : products(units))
      for (size_t i = 0; i < nc; ++i) prod[i] += s[n][i];
    for (size_t i = 0; i < nc; ++i)
      EXPECT_NEAR(prod[i], feed[i], rel * total) << what << ": the flowsheet's component " << i << " does not balance";
  }
  // Mole fractions in 0..1 wherever the answer gives them.
  std::function<void(const json&, const std::string&)> fractions = [&](const json& j, const std::string& key) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) fractions(*it, it.key());
    } else if (j.is_array()) {
      for (const auto& v : j) {
        if (v.is_number() && (key == "mole_fractions" || key == "x" || key == "y")) {
          EXPECT_GE(v.get<double>(), -1e-12) << what << ": " << key;
          EXPECT_LE(v.get<double>(), 1 + 1e-12) << what << ": " << key;
        } else {
          fractions(v, key);
        }
      }
    }
  };
  fractions(a, "");
}

// Each converged point of a sweep over a feed's total flow, whose outputs
// are every product's component flows: the products against the case's
// feeds at that point (the swept feed scaled, its composition kept). Returns
// the points judged.
size_t judge_sweep(const json& c, const std::string& swept, const json& a, const std::string& what) {
  const std::vector<Unit> units = topology(c);
  const size_t nc = c["components"].size();
  bool moved = false;
  for (const char* k : {"specifications", "optimisation"})
    moved = moved || (c.contains(k) && c[k].dump().find("\"" + swept + "\"") != std::string::npos);
  if (!all_balanced_types(units) || moved) return 0;
  size_t judged = 0;
  for (const auto& p : a.value("points", json::array())) {
    EXPECT_TRUE(p.contains("converged")) << what;
    if (!p.value("converged", false)) continue;
    const double value = p["values"][0].get<double>();
    Flows feed(nc, 0.0), prod(nc, 0.0);
    double total = 0;
    for (const Unit& u : units) {
      if (u.type != "feed") continue;
      if (u.feed.size() != nc) return judged;
      double own = 0;
      for (double f : u.feed) own += f;
      for (size_t i = 0; i < nc; ++i) feed[i] += u.feed[i] * (u.name == swept ? value / own : 1.0);
    }
    for (double f : feed) total += f;
    for (const auto& s : products(units))
      for (size_t i = 0; i < nc; ++i) {
        const std::string name = s + ".flows." + c["components"][i].get<std::string>();
        if (!p["outputs"].contains(name) || !p["outputs"][name].is_number()) {
          ADD_FAILURE() << what << ": point without " << name;
          return judged;
        }
        const double f = p["outputs"][name].get<double>();
        EXPECT_GE(f, -1e-9 * total) << what << ": " << name << " is negative";
        prod[i] += f;
      }
    for (size_t i = 0; i < nc; ++i)
      EXPECT_NEAR(prod[i], feed[i], 1e-6 * total) << what << ": point " << judged << " component " << i
                                                  << ": the products do not balance the feeds";
    ++judged;
  }
  return judged;
}

// Exit status, refusal and JSON checks of one run; the parsed answer.
bool check_output(const qevtest::CliRun& r, const std::string& what, json* out) {
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << what << ": status " << r.status << "\n" << r.err;
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << what << ": " << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << ": " << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << ": " << r.err;
  if (r.status == 2) {
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.rfind("qev: ", 0), 0u) << what << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": not one line: " << r.err;
    return false;
  }
  if (r.status != 0 && r.status != 1) return false;
  try {
    *out = json::parse(r.out);
  } catch (const std::exception&) {
    ADD_FAILURE() << what << ": not one JSON object\n" << r.out.substr(0, 400);
    return false;
  }
  std::string where;
  EXPECT_TRUE(qevtest::finite_everywhere(*out, &where, true)) << what << ": " << where;
  return true;
}

// Whether an answer claims a solution the judge must hold to.
bool claims(const json& a) {
  if (a.value("converged", false)) return true;
  const std::string st = a.contains("status") && a["status"].is_string() ? a["status"].get<std::string>() : "";
  return a.value("optimal", false) || (st == "infeasible" && a.contains("streams"));
}

TEST(FuzzFlowsheetCases, MutatedFlowsheetsColumnsSweepsBatchesAndEnvelopesAreAnsweredHonestly) {
  const size_t runs = env_count("QEV_FUZZ_RUNS", 150);
  Rng rng(env_count("QEV_FUZZ_SEED", 13));
  std::vector<std::filesystem::path> plant;  // flowsheets and columns
  for (const char* d : {"flowsheets", "columns"})
    for (auto& p : seeds(d))
      if (p.filename() != "condensation-chain-50.json") plant.push_back(p);  // 50 drums: too slow here
  const std::vector<std::filesystem::path> optimisation = seeds("optimisation");
  ASSERT_FALSE(plant.empty());
  ASSERT_FALSE(optimisation.empty());
  size_t judged = 0;
  std::map<std::string, size_t> judged_by_kind;
  for (size_t n = 0; n < runs; ++n) {
    static const char* const kinds[] = {"scale", "scale", "scale", "values", "bytes", "optimise",
                                        "optimise", "sweep", "batch", "envelope"};
    const std::string kind = kinds[qevfuzz::below(rng, std::size(kinds))];
    const bool opt = kind == "optimise";
    const auto& pool = opt ? optimisation : plant;
    const std::filesystem::path& seed = pool[qevfuzz::below(rng, pool.size())];
    const json base = json::parse(qevtest::slurp(seed));
    std::string text;
    if (kind == "values") text = qevfuzz::mutate_values(base, rng);
    else if (kind == "bytes") text = qevfuzz::mutate_bytes(qevtest::slurp(seed), rng);
    else text = scale_numbers(base, rng);
    const auto file = qevtest::write_file("fuzz-fs-" + std::to_string(n) + ".json", text);
    std::string args, sweep_feed;
    json parsed_case;
    try {
      parsed_case = json::parse(text);
    } catch (const std::exception&) {
    }
    if (kind == "optimise") args = "optimise " + file.string() + " --json";
    else if (kind == "sweep") {
      // The first feed unit's total flow from 0.8 to 1.2 of the case's.
      std::string feed_name;
      double feed_total = 0;
      for (const Unit& u : topology(parsed_case))
        if (u.type == "feed" && feed_name.empty()) {
          feed_name = u.name;
          for (double f : u.feed) feed_total += f;
        }
      if (feed_name.empty() || !(feed_total > 0)) continue;
      std::ostringstream v;
      v.precision(17);
      v << feed_name << ".flow=" << 0.8 * feed_total << ":" << 1.2 * feed_total << ":2";
      args = "sweep " + file.string() + " --vary " + v.str() + " --json --output ";
      // Every product's component flows, to hold each point's products to
      // the case's feeds at that point.
      std::string outputs;
      for (const auto& p : products(topology(parsed_case)))
        for (const auto& id : parsed_case["components"])
          outputs += (outputs.empty() ? "" : ",") + p + ".flows." + id.get<std::string>();
      args += outputs;
      sweep_feed = feed_name;
    } else if (kind == "batch") {
      std::string lines;
      std::vector<json> cases;
      for (int k = 0; k < 3; ++k) {
        cases.push_back(json::parse(scale_numbers(json::parse(qevtest::slurp(plant[qevfuzz::below(rng, plant.size())])), rng)));
        lines += cases.back().dump() + "\n";
      }
      const auto batch = qevtest::write_file("fuzz-fs-" + std::to_string(n) + ".jsonl", lines);
      const qevtest::CliRun r = qevtest::run_qev("batch " + batch.string() + " -j 2");
      const std::string what = "run " + std::to_string(n) + " (batch): qev batch " + batch.string();
      EXPECT_TRUE(r.status == 0 || r.status == 1) << what << ": status " << r.status << "\n" << r.err;
      std::vector<json> out;
      ASSERT_NO_THROW(out = qevtest::json_lines(r.out)) << what << "\n" << r.out.substr(0, 400);
      ASSERT_EQ(out.size(), cases.size()) << what;
      for (size_t k = 0; k < out.size(); ++k) {
        const int st = out[k].value("status", -9);
        EXPECT_TRUE(st == 0 || st == 1 || st == 2) << what << " line " << k + 1 << ": " << out[k].dump().substr(0, 300);
        std::string where;
        EXPECT_TRUE(qevtest::finite_everywhere(out[k], &where, true)) << what << ": " << where;
        if (st == 2) {
          EXPECT_TRUE(out[k].contains("error")) << what;
        }
        if (out[k].contains("result") && claims(out[k]["result"])) {
          judge(cases[k], out[k]["result"], what + " line " + std::to_string(k + 1) + "\n" + cases[k].dump().substr(0, 600));
          ++judged;
          ++judged_by_kind[kind];
        }
      }
      if (HasFatalFailure()) return;
      continue;
    } else if (kind == "envelope") args = "envelope " + file.string() + " --json";
    else args = "solve " + file.string() + " --json";
    const qevtest::CliRun r = qevtest::run_qev(args);
    const std::string what = "run " + std::to_string(n) + " (" + seed.filename().string() + ", " + kind + "): qev " +
                             args + "\n" + text.substr(0, 600);
    json a;
    if (!check_output(r, what, &a)) {
      if (HasFatalFailure()) return;
      continue;
    }
    if (kKnownFaultKinds.count(kind)) continue;
    if (kind == "sweep") {
      const size_t points = judge_sweep(parsed_case, sweep_feed, a, what);
      judged += points;
      judged_by_kind[kind] += points;
    } else if (kind == "envelope") {
      // Exit 0 only for a whole envelope: nothing missing, nothing partial.
      if (r.status == 0) {
        EXPECT_EQ(a.value("partial", true), false) << what;
        for (const char* k : {"critical_point", "cricondenbar", "cricondentherm"})
          EXPECT_TRUE(a.contains(k) && a[k].value("found", false)) << what << ": " << k;
      }
      for (const auto& curve : a.value("curves", json::array()))
        for (const auto& p : curve.value("points", json::array())) {
          EXPECT_GT(p.value("T", -1.0), 0.0) << what;
          EXPECT_GT(p.value("P", -1.0), 0.0) << what;
        }
    } else if (claims(a)) {
      if (r.status != 0 && !(opt && a.value("status", "") == "infeasible")) ADD_FAILURE() << what << ": claims a solution, exit " << r.status;
      judge(parsed_case, a, what);
      ++judged;
      ++judged_by_kind[kind];
    }
    if (HasFatalFailure()) return;
  }
  // The short run must judge some answers, or it proves nothing.
  EXPECT_GT(judged, runs / 10) << "answers judged";
  std::cout << "[ fuzz    ] " << runs << " runs, " << judged << " answers judged:";
  for (const auto& [k, count] : judged_by_kind) std::cout << " " << k << " " << count;
  std::cout << "\n";
}

// The judge itself: it passes the bundled recycle's answer and fails the
// same answer with a flow lost, a negative flow or a mole fraction above 1.
std::string judge_failures(const json& c, const json& a) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    judge(c, a, "tampered");
  }
  std::string all;
  for (int i = 0; i < results.size(); ++i) all += results.GetTestPartResult(i).message() + std::string("\n");
  return all;
}

TEST(FuzzFlowsheetCases, TheJudgeFailsAnAnswerThatLosesFlowOrLeavesItsRanges) {
  const auto path = std::filesystem::path(QEV_SOURCE_DIR) / "examples/flowsheets/drum-recycle.json";
  const json c = json::parse(qevtest::slurp(path));
  const qevtest::CliRun r = qevtest::run_qev("solve " + path.string() + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json answer = r.json();
  EXPECT_EQ(judge_failures(c, answer), "");
  struct Tamper {
    const char* stream;
    const char* list;
    size_t i;
    double value;
    const char* expected;
  };
  for (const Tamper& t : {Tamper{"PURGE", "flows", 0, 0.0, "unit SPLIT component 0 does not balance"},
                          Tamper{"RECYCLE", "flows", 1, -0.01, "stream RECYCLE has a negative flow"},
                          Tamper{"GAS", "mole_fractions", 0, 1.5, "mole_fractions"}}) {
    json a = answer;
    for (auto& s : a["streams"])
      if (s["name"] == t.stream)
        s[t.list][t.i] = t.value;
    EXPECT_NE(judge_failures(c, a).find(t.expected), std::string::npos) << t.stream << " " << t.list;
  }
}

}  // namespace
