// qev envelope: the bubble and dew curves of a binary and of a natural gas
// agree with saturation points found on their own (the flash engine's, and
// fresh solves of bubble- and dew-point cases); a binary's critical point
// lies where its two curves meet; the cricondenbar and cricondentherm bound
// the envelope; lines of constant vapour fraction lie between the curves.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;
using qevtest::write_file;

const std::string kExamples = QEV_SOURCE_DIR "/examples/";

json binary_case() {
  return json::parse(R"({
    "components": ["METHANE", "ETHANE"],
    "thermo": {"model": "peng-robinson"},
    "feed": {"flows": [0.5, 0.5], "T": 250.0, "P": 2.0e6},
    "flash": {"T": 250.0, "P": 2.0e6}
  })");
}

json envelope(const std::string& file, const std::string& more = "") {
  const qevtest::CliRun r = run_qev("envelope " + file + " --json" + more);
  EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  EXPECT_EQ(r.err, "") << file;
  return r.status == 0 ? r.json() : json();
}

// Saturation temperature at P by a fresh solve of a bubble- or dew-point case.
double fresh_saturation(json kase, double p, double vf, const std::string& tag) {
  kase["flash"] = {{"P", p}, {"VF", vf}};
  const auto f = write_file("sat-" + tag + ".json", kase.dump());
  const qevtest::CliRun r = run_qev("solve " + f.string() + " --json");
  EXPECT_EQ(r.status, 0) << tag << ": " << r.err;
  return r.status == 0 ? r.json()["T"].get<double>() : NAN;
}

// The position of a curve's point with the largest value of key ("T", "P").
size_t largest(const json& points, const char* key) {
  size_t at = 0;
  for (size_t k = 0; k < points.size(); ++k)
    if (points[k][key].get<double>() > points[at][key].get<double>()) at = k;
  return at;
}

void expect_consistent_envelope(const json& j, const json& kase, const std::string& what) {
  ASSERT_GE(j["curves"].size(), 2u) << what;
  const json& bubble = j["curves"][0];
  const json& dew = j["curves"][1];
  EXPECT_EQ(bubble["name"], "bubble");
  EXPECT_EQ(dew["name"], "dew");
  for (const json* c : {&bubble, &dew}) {
    EXPECT_EQ((*c)["end"], "the critical point") << what << " " << (*c)["name"];
    EXPECT_GT((*c)["points"].size(), 10u) << what;
  }
  // The command's own checks against the flash engine at sampled pressures.
  // Compared only where the engine lands on the same saturation point;
  // those it does not are said to be omitted.
  ASSERT_GE(j["checks"].size(), 8u) << what;
  int compared = 0;
  for (const json& c : j["checks"]) {
    if (!c.contains("difference")) {
      EXPECT_TRUE(c["omitted"].is_string()) << what << ": " << c.dump();
      continue;
    }
    ++compared;
    EXPECT_LT(std::fabs(c["difference"].get<double>()), 1e-6) << what << ": " << c.dump();
  }
  EXPECT_GE(compared, 6) << what;
  EXPECT_EQ(j["partial"], false) << what;
  // Points of each curve against fresh bubble- and dew-point solves.
  int n = 0;
  for (const json* c : {&bubble, &dew}) {
    const json& pts = (*c)["points"];
    for (size_t k : {size_t{0}, pts.size() / 3, pts.size() / 2}) {
      const double t = fresh_saturation(kase, pts[k]["P"].get<double>(), (*c)["VF"].get<double>(),
                                        what + std::to_string(n++));
      EXPECT_NEAR(pts[k]["T"].get<double>(), t, 1e-6) << what << " " << (*c)["name"] << " point " << k;
    }
  }
  // The cricondenbar and cricondentherm bound every point; the critical
  // point lies inside them.
  ASSERT_EQ(j["cricondenbar"]["found"], true) << what;
  ASSERT_EQ(j["cricondentherm"]["found"], true) << what;
  const double bar = j["cricondenbar"]["P"].get<double>(), therm = j["cricondentherm"]["T"].get<double>();
  for (const json* c : {&bubble, &dew})
    for (const json& p : (*c)["points"]) {
      EXPECT_LE(p["P"].get<double>(), bar * (1 + 1e-9)) << what;
      EXPECT_LE(p["T"].get<double>(), therm * (1 + 1e-9)) << what;
    }
  ASSERT_TRUE(j["critical_point"].is_object()) << what;
  EXPECT_LE(j["critical_point"]["P"].get<double>(), bar * (1 + 1e-9)) << what;
  EXPECT_LE(j["critical_point"]["T"].get<double>(), therm * (1 + 1e-9)) << what;
}

TEST(CliEnvelope, BinaryCurvesAgreeWithSaturationPointsAndMeetAtTheCriticalPoint) {
  const json kase = binary_case();
  const auto file = write_file("binary.json", kase.dump());
  const json j = envelope(file.string(), " --quality 0.5");
  ASSERT_TRUE(j.is_object());
  expect_consistent_envelope(j, kase, "methane-ethane");

  // Where the curves meet: the last points of the two curves close in on
  // the critical point from either side.
  const json& b = j["curves"][0]["points"].back();
  const json& d = j["curves"][1]["points"].back();
  const json& c = j["critical_point"];
  const double tc = c["T"].get<double>(), pc = c["P"].get<double>();
  EXPECT_LT(b["T"].get<double>(), tc);
  EXPECT_GT(d["T"].get<double>(), tc);
  EXPECT_LT(std::fabs(b["T"].get<double>() - tc) + std::fabs(d["T"].get<double>() - tc), 2.0);
  EXPECT_LT(std::fabs(b["P"].get<double>() - pc) + std::fabs(d["P"].get<double>() - pc), 0.1e6);
  // A binary's critical point lies between its components' critical
  // temperatures, above both critical pressures.
  EXPECT_GT(tc, 190.6);
  EXPECT_LT(tc, 305.4);
  EXPECT_GT(pc, 4.88e6);

  // The line of half vapour lies between the curves and ends at the
  // critical point too.
  const json& half = j["curves"][2];
  EXPECT_EQ(half["VF"], 0.5);
  EXPECT_EQ(half["end"], "the critical point");
  const double p0 = half["points"][0]["P"].get<double>();
  EXPECT_EQ(p0, j["curves"][0]["points"][0]["P"].get<double>());
  EXPECT_GT(half["points"][0]["T"].get<double>(), j["curves"][0]["points"][0]["T"].get<double>());
  EXPECT_LT(half["points"][0]["T"].get<double>(), j["curves"][1]["points"][0]["T"].get<double>());
  EXPECT_NEAR(half["points"].back()["T"].get<double>(), tc, 2.0);
}

// A pure fluid's envelope is its vapour-pressure curve (bubble, dew and
// every vapour fraction alike), rising to the critical point, its Tc and
// Pc; with 0.1 % n-butane both curves are traced to a critical point next
// to propane's.
TEST(CliEnvelope, PureFluidIsItsVapourPressureCurveEndingAtTcPc) {
  json kase = json::parse(R"({"components": ["PROPANE", "NBUTANE"], "thermo": {"model": "peng-robinson"},
    "feed": {"flows": [1.0, 0.0], "T": 300.0, "P": 1.0e6}, "flash": {"T": 300.0, "P": 1.0e6}})");
  const json j = envelope(write_file("pure.json", kase.dump()).string(), " --quality 0.5");
  ASSERT_TRUE(j.is_object());
  EXPECT_NEAR(j["critical_point"]["T"].get<double>(), 369.95, 0.01);
  EXPECT_NEAR(j["critical_point"]["P"].get<double>(), 4245518.0, 1000.0);
  ASSERT_EQ(j["curves"].size(), 3u);
  for (const json& c : j["curves"]) {
    ASSERT_GE(c["points"].size(), 10u);
    EXPECT_EQ(c["points"], j["curves"][0]["points"]) << c["name"];
    for (size_t k = 1; k < c["points"].size(); ++k) {
      EXPECT_GT(c["points"][k]["T"].get<double>(), c["points"][k - 1]["T"].get<double>());
      EXPECT_GT(c["points"][k]["P"].get<double>(), c["points"][k - 1]["P"].get<double>());
    }
  }
  // 350.691215 K at 3 MPa lies on the curve (within its interpolation).
  const json& pts = j["curves"][0]["points"];
  for (size_t k = 1; k < pts.size(); ++k)
    if (pts[k]["P"].get<double>() >= 3e6 && pts[k - 1]["P"].get<double>() < 3e6) {
      const double t0 = pts[k - 1]["T"], t1 = pts[k]["T"], p0 = pts[k - 1]["P"], p1 = pts[k]["P"];
      EXPECT_NEAR(t0 + (t1 - t0) * std::log(3e6 / p0) / std::log(p1 / p0), 350.691215, 0.1);
    }

  kase["feed"]["flows"] = {0.999, 0.001};
  const json m = envelope(write_file("near-pure.json", kase.dump()).string());
  ASSERT_TRUE(m.is_object());
  for (const json& c : m["curves"]) EXPECT_GE(c["points"].size(), 5u) << c["name"];
  ASSERT_TRUE(m["critical_point"].is_object());
  EXPECT_NEAR(m["critical_point"]["T"].get<double>(), 369.95, 1.0);
}

TEST(CliEnvelope, NaturalGasTurnsAtTheCricondenthermAndCricondenbar) {
  const json kase = json::parse(qevtest::slurp(kExamples + "natural-gas-tp.json"));
  const json j = envelope(kExamples + "natural-gas-tp.json");
  ASSERT_TRUE(j.is_object());
  expect_consistent_envelope(j, kase, "natural-gas");
  // The dew curve rises in T to the cricondentherm and comes back: its
  // highest temperature is inside the curve, not at its end.
  const json& dew = j["curves"][1]["points"];
  const size_t hottest = largest(dew, "T");
  EXPECT_GT(hottest, 2u);
  EXPECT_LT(hottest + 3, dew.size());
  EXPECT_GT(j["cricondentherm"]["T"].get<double>(), j["critical_point"]["T"].get<double>() + 10);
  // The specified variable follows the largest sensitivity: ln P at the
  // start, a ln K where the K-values move fastest.
  std::set<std::string> kinds;
  for (const json* c : {&j["curves"][0], &j["curves"][1]})
    for (const json& p : (*c)["points"]) kinds.insert(p["specified"].get<std::string>());
  EXPECT_TRUE(kinds.count("P") && kinds.count("K")) << kinds.size();
}

TEST(CliEnvelope, LeanGasDewCurveTurnsAtTheCricondenbarAndComesDownToTheCriticalPoint) {
  // 80 % methane: the critical point lies left of and below the
  // cricondenbar, so the dew curve passes its highest pressure and comes
  // back down to meet the bubble curve; at those pressures each has two dew
  // points, and the trace must stay on its own branch.
  const json kase = json::parse(R"({
    "components": ["METHANE", "ETHANE", "PROPANE", "NBUTANE"],
    "thermo": {"model": "peng-robinson"},
    "feed": {"flows": [0.8, 0.1, 0.07, 0.03], "T": 280.0, "P": 3.0e6},
    "flash": {"T": 280.0, "P": 3.0e6}
  })");
  const auto file = write_file("lean.json", kase.dump());
  const json j = envelope(file.string());
  ASSERT_TRUE(j.is_object());
  expect_consistent_envelope(j, kase, "lean-gas");
  const json& dew = j["curves"][1]["points"];
  const size_t highest = largest(dew, "P");
  EXPECT_LT(highest + 3, dew.size()) << "the dew curve's highest pressure is inside it";
  const json& crit = j["critical_point"];
  EXPECT_LT(crit["P"].get<double>(), j["cricondenbar"]["P"].get<double>() - 1e5);
  EXPECT_LT(crit["T"].get<double>(), j["cricondenbar"]["T"].get<double>() - 1);
  // Both curves end beside it.
  for (const json* c : {&j["curves"][0], &j["curves"][1]}) {
    const json& end = (*c)["points"].back();
    EXPECT_NEAR(end["T"].get<double>(), crit["T"].get<double>(), 2.0) << (*c)["name"];
    EXPECT_NEAR(end["P"].get<double>(), crit["P"].get<double>(), 0.1e6) << (*c)["name"];
  }
}

TEST(CliEnvelope, OfAFlowsheetIsThatOfItsFeedUnitsComposition) {
  // The two-feed fixture: the envelope of each feed unit is the one of a
  // single-flash case with that feed.
  json sheet = json::parse(qevtest::slurp(QEV_SOURCE_DIR "/examples/flowsheets/drum-recycle.json"));
  json second = sheet["units"][0];
  second["name"] = "LEAN";
  second["outlet"] = "F2";
  second["flows"] = {0.7, 0.15, 0.1, 0.05};
  sheet["units"].push_back(second);
  sheet["units"][1]["inlets"].push_back("F2");
  const auto file = write_file("two-feeds.json", sheet.dump());
  for (const auto& [feed, flows] : {std::pair<std::string, json>{"", sheet["units"][0]["flows"]},
                                    std::pair<std::string, json>{"LEAN", second["flows"]}}) {
    const json j = envelope(file.string(), feed.empty() ? "" : " --feed " + feed);
    ASSERT_TRUE(j.is_object()) << feed;
    EXPECT_EQ(j["feed"], feed.empty() ? "FEED" : feed);
    json single = {{"components", sheet["components"]},
                   {"thermo", sheet["thermo"]},
                   {"feed", {{"flows", flows}, {"T", 280.0}, {"P", 3e6}}},
                   {"flash", {{"T", 280.0}, {"P", 3e6}}}};
    const json alone = envelope(write_file("feed-" + feed + ".json", single.dump()).string());
    ASSERT_TRUE(alone["critical_point"].is_object()) << feed;
    EXPECT_EQ(j["critical_point"], alone["critical_point"]) << feed;
    EXPECT_EQ(j["cricondenbar"], alone["cricondenbar"]) << feed;
    EXPECT_EQ(j["curves"][0]["points"].size(), alone["curves"][0]["points"].size()) << feed;
  }
  const qevtest::CliRun bad = run_qev("envelope " + file.string() + " --feed MIX");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "qev: --feed: no feed unit MIX (FEED, LEAN)\n");
}

TEST(CliEnvelope, TableCsvAndBadInput) {
  const auto file = write_file("binary-table.json", binary_case().dump());
  const auto csv = qevtest::scratch_dir() / "envelope.csv";
  const qevtest::CliRun r = run_qev("envelope " + file.string() + " --csv " + csv.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("critical point  T ="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cricondenbar"), std::string::npos);
  const std::string text = qevtest::slurp(csv);
  EXPECT_EQ(text.substr(0, text.find('\n')), "curve,VF,T (K),P (MPa),specified,stable");
  EXPECT_NE(text.find("\ncritical point,,"), std::string::npos);

  struct Bad {
    std::string args, named;
  } cases[] = {
      {file.string() + " --quality 1.5", "--quality: \"1.5\""},
      {file.string() + " --quality 0.5,", "--quality"},
      {file.string() + " --quality half", "--quality: \"half\""},
      {"/nonexistent/case.json", "/nonexistent/case.json: cannot be read"},
      {file.string() + " --feed FEED", "--feed: a flowsheet's feed unit"},
      {"", "no input file"},
  };
  for (const Bad& b : cases) {
    const qevtest::CliRun e = run_qev("envelope " + b.args);
    EXPECT_EQ(e.status, 2) << b.args;
    EXPECT_EQ(e.out, "") << b.args;
    EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << b.args << ": " << e.err;
    EXPECT_NE(e.err.find(b.named), std::string::npos) << b.args << ": " << e.err;
  }
}

}  // namespace

namespace {

// Methane/propane 0.6/0.4 (the dense-phase case's constants): the reported
// critical point is the equation of state's exact one, 304.550 K and
// 9.4017 MPa by an independent Heidemann-Khalil calculation, where the
// curves' own estimate lies about 1 K off.
TEST(CliEnvelope, MixtureReportsTheExactCriticalPoint) {
  const auto file = write_file("methane-propane-critical.json", R"({
    "components": [
      {"id": "XC1", "tc": 190.564, "pc": 4599000.0, "omega": 0.0115, "mw": 16.043},
      {"id": "XC3", "tc": 369.83, "pc": 4248000.0, "omega": 0.1523, "mw": 44.097}],
    "thermo": {"model": "peng-robinson"},
    "feed": {"flows": [0.6, 0.4], "T": 300.0, "P": 9.2017e6},
    "flash": {"P": 9.2017e6, "VF": 0.0, "block": "two-phase"}
  })");
  const json j = envelope(file.string());
  ASSERT_TRUE(j["critical_point"].is_object());
  EXPECT_NEAR(j["critical_point"]["T"].get<double>(), 304.550, 0.01);
  EXPECT_NEAR(j["critical_point"]["P"].get<double>(), 9.4017e6, 1e3);
  const qevtest::CliRun text = run_qev("envelope " + file.string());
  EXPECT_NE(text.out.find("critical point  T =   304.5500 K   P =   9.40168 MPa\n"), std::string::npos) << text.out;

  // CO2/methane/ethane 0.25/0.55/0.20 with kij: 247.641 K, 6.9475 MPa
  // (independent), also where only the bubble curve reaches it.
  const auto ternary = write_file("co2-methane-ethane-critical.json", R"({
    "components": ["CO2", "METHANE", "ETHANE"],
    "thermo": {"model": "peng-robinson", "kij": [[0, 0.10, 0.13], [0.10, 0, 0], [0.13, 0, 0]]},
    "feed": {"flows": [0.25, 0.55, 0.20], "T": 230.0, "P": 3.0e6},
    "flash": {"T": 230.0, "P": 3.0e6}
  })");
  const qevtest::CliRun r = run_qev("envelope " + ternary.string() + " --json");
  ASSERT_TRUE(r.json()["critical_point"].is_object()) << r.err;
  EXPECT_NEAR(r.json()["critical_point"]["T"].get<double>(), 247.641, 0.01);
  EXPECT_NEAR(r.json()["critical_point"]["P"].get<double>(), 6.9475e6, 1e3);
  // The dew curve carries on past a metastable stretch (marked) to the
  // cricondentherm, 250.748 K.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(r.json()["cricondentherm"]["T"].get<double>(), 250.748, 0.01);
  // The stretch is where the dew curve passes 183-184 K at about 0.36 MPa;
  // the dew curve above 200 K is stable.
  const json all = r.json();
  const json& dew = all["curves"][1];
  size_t marked = 0;
  for (const json& p : dew["points"]) {
    const double t = p["T"].get<double>();
    if (!p["stable"].get<bool>()) {
      ++marked;
      EXPECT_NEAR(t, 183.6, 1.0) << p.dump();
      EXPECT_NEAR(p["P"].get<double>(), 0.355e6, 0.02e6) << p.dump();
    }
    if (t > 200) EXPECT_TRUE(p["stable"].get<bool>()) << p.dump();
  }
  EXPECT_GE(marked, 2u);
  EXPECT_EQ(dew["unstable_points"], marked);
}

}  // namespace

namespace {

// Honest ends: the Wilson envelope leaves the model's range before any
// turn (partial, the extremes not found, exit 1); the 14-component gas
// traces from 1 bar through its critical point back to 1 bar.
TEST(CliEnvelope, PartialEnvelopeExitsOneAndTheFourteenComponentGasCompletes) {
  const qevtest::CliRun w = run_qev("envelope " + kExamples + "light-ends-wilson.json --json");
  EXPECT_EQ(w.status, 1) << w.err;
  const json j = w.json();
  EXPECT_EQ(j["partial"], true);
  EXPECT_NE(j["why"].get<std::string>().find("left the range of the property model"), std::string::npos) << j["why"];
  for (const char* k : {"critical_point", "cricondenbar", "cricondentherm"}) {
    EXPECT_EQ(j[k]["found"], false) << k;
    EXPECT_TRUE(j[k]["why"].is_string()) << k;
  }
  const qevtest::CliRun text = run_qev("envelope " + kExamples + "light-ends-wilson.json");
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("cricondentherm  not found: "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("partial envelope: "), std::string::npos) << text.out;

  const qevtest::CliRun g = run_qev("envelope " QEV_SOURCE_DIR "/tests/data/dense-phase/gas14-260K-11MPa.json --json");
  ASSERT_EQ(g.status, 0) << g.err;
  const json gj = g.json();
  EXPECT_EQ(gj["partial"], false);
  const json& hk = gj["critical_point"]["heidemann_khalil"];
  EXPECT_LT(std::fabs(hk["difference_T"].get<double>()), 0.01);
  EXPECT_LT(std::fabs(hk["difference_P"].get<double>()), 1e3);
  for (const json& c : gj["curves"]) {
    EXPECT_EQ(c["end"], "the critical point") << c["name"];
    // From 1 bar (the dew side's last step lands just below it).
    EXPECT_LE(c["points"][0]["P"].get<double>(), 1e5 + 1.0) << c["name"];
    EXPECT_GT(c["points"][0]["P"].get<double>(), 0.8e5) << c["name"];
  }
  // Points where the stability test finds a more stable phase are marked
  // in the JSON and counted.
  size_t marked = 0;
  for (const json& c : gj["curves"])
    for (const json& p : c["points"]) marked += p["stable"].get<bool>() ? 0 : 1;
  EXPECT_EQ(marked, gj["summary"]["unstable_points"].get<size_t>());
}

}  // namespace
