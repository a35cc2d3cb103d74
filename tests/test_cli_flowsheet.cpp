// The qev command solving flowsheets end to end: every bundled flowsheet on
// both flash blocks with its balances closed and the same answer, design
// specifications met, faults of the flowsheet refused with one line naming
// the field, and the engineer's tools on a flowsheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::by_name;
using qevtest::run_qev;

// QEV_SOURCE_DIR has to expand to a string literal, since it is joined to the path by the
// compiler. The closing slash lets the tests append a bare file name.
const std::string kFlowsheets = QEV_SOURCE_DIR "/examples/flowsheets/";

// Returns bare file names, not paths; callers put kFlowsheets in front. The names are sorted
// because a directory iterator gives no promised order, so failures come out in the same order on
// every machine. A new .json file in the directory joins the test without a change here.
std::vector<std::string> flowsheet_examples() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kFlowsheets))
    if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A non-zero exit status is not a failure here, because some callers expect one; they pass a
// pointer to receive it, and null means it is not wanted. Only empty output is a failure: it is
// recorded with the command's error text and an empty object is returned, so the parser never sees
// an empty string.
json solve_file(const std::string& path, const std::string& block, int* status = nullptr) {
  const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
  if (status) *status = r.status;
  EXPECT_FALSE(r.out.empty()) << path << " (" << block << "): " << r.err;
  return r.out.empty() ? json::object() : r.json();
}


// Each example is solved once per block. The two answers are first checked on their own
// (converged, balances closed) and then compared stream by stream.
TEST(CliFlowsheet, EveryExampleClosesItsBalancesAndBothBlocksAgree) {
  const std::vector<std::string> names = flowsheet_examples();
  // Without a lower bound, an empty or moved examples directory would let the loop below pass with
  // nothing tested.
  ASSERT_GE(names.size(), 4u);
  for (const std::string& name : names) {
    int s2 = -1, sg = -1;
    const json a = solve_file(kFlowsheets + name, "two-phase", &s2);
    const json b = solve_file(kFlowsheets + name, "general", &sg);
    ASSERT_EQ(s2, 0) << name;
    ASSERT_EQ(sg, 0) << name;
    for (const json* j : {&a, &b}) {
      ASSERT_TRUE((*j)["converged"].get<bool>()) << name;
      EXPECT_EQ((*j)["format_version"].get<int>(), 1);
      // The balances are compared as relative errors, so one limit serves small and large
      // flowsheets alike.
      EXPECT_LT((*j)["balance"]["mass_relative"].get<double>(), 1e-10) << name;
      EXPECT_LT((*j)["balance"]["energy_relative"].get<double>(), 1e-10) << name;
    }
    // Keyed by name, the comparison does not depend on the order in which either block lists its
    // streams. Equal sizes together with the lookup of each of a's names in b prove that both hold
    // the same set.
    const auto sa = by_name(a["streams"]), sb = by_name(b["streams"]);
    ASSERT_EQ(sa.size(), sb.size()) << name;
    for (const auto& [stream, x] : sa) {
      const json& y = sb.at(stream);
      const std::string what = name + " " + stream;
      // T and P get a relative tolerance: at 250 K it is 2.5e-6 K, at 3 MPa it is 0.03 Pa. The
      // flows and mole fractions below get an absolute one, because they can be zero and a
      // relative tolerance would then shrink to nothing.
      EXPECT_NEAR(x["T"].get<double>(), y["T"].get<double>(), 1e-8 * x["T"].get<double>()) << what;
      EXPECT_NEAR(x["P"].get<double>(), y["P"].get<double>(), 1e-8 * x["P"].get<double>()) << what;
      EXPECT_NEAR(x["flow"].get<double>(), y["flow"].get<double>(), 1e-8) << what;
      for (size_t i = 0; i < x["flows"].size(); ++i) {
        EXPECT_NEAR(x["flows"][i].get<double>(), y["flows"][i].get<double>(), 1e-8) << what << " flow " << i;
        EXPECT_NEAR(x["mole_fractions"][i].get<double>(), y["mole_fractions"][i].get<double>(), 1e-8)
            << what << " x" << i;
      }
      // Enthalpy depends on a reference state and may be of either sign or close to zero, hence
      // the absolute value and the added 1e6. At zero enthalpy the tolerance is 1e-8 * 1e6 = 0.01;
      // at -2e7 it is 0.21.
      const double h = std::fabs(x["enthalpy"].get<double>()) + 1e6;
      EXPECT_NEAR(x["enthalpy"].get<double>(), y["enthalpy"].get<double>(), 1e-8 * h) << what;
    }
  }
}

// Every single-flash example written as the one-flash flowsheet FEED ->
// FLASH -> V, L gives the single-flash answer on both blocks; the general
// block's vapour fraction is the physical one in both, its relaxed one
// beside it.
TEST(CliFlowsheet, ASingleFlashCaseIsTheOneFlashFlowsheet) {
  // Counts case and block pairs, so a case adds two, and the 20 asked for at the end means at
  // least ten cases.
  int compared = 0;
  for (const auto& e : std::filesystem::directory_iterator(QEV_SOURCE_DIR "/examples")) {
    if (e.path().extension() != ".json") continue;
    const json c = json::parse(qevtest::slurp(e.path().string()));
    // Files that lack a feed or a flash cannot be rewritten as FEED and FLASH units and are passed
    // over.
    if (!c.contains("feed") || !c.contains("flash")) continue;
    // The unit starts with its name, type and outlet, and update() then copies in the case's own
    // feed fields. The flash unit below is built the same way, so whatever the case specifies
    // reaches the flowsheet unchanged.
    json feed = {{"name", "FEED"}, {"type", "feed"}, {"outlet", "F"}};
    feed.update(c["feed"]);
    // A case may leave out the feed pressure; the feed unit then takes the flash pressure, which
    // such a case must therefore give.
    if (!feed.contains("P")) feed["P"] = c["flash"]["P"];
    json flash = {{"name", "FLASH"}, {"type", "flash"}, {"inlet", "F"}, {"vapour", "V"}, {"liquid", "L"}};
    flash.update(c["flash"]);
    json f = {{"components", c["components"]}, {"thermo", c["thermo"]}, {"units", {feed, flash}}};
    // The case's solver settings go along, so that both forms are solved under the same limits and
    // tolerances.
    if (c.contains("solver")) f["solver"] = c["solver"];
    const std::string name = e.path().filename().string();
    const std::string file = qevtest::write_file("one-flash-" + name, f.dump()).string();
    for (const char* block : {"two-phase", "general"}) {
      const std::string what = name + " (" + block + ")";
      const json a = solve_file(e.path().string(), block), b = solve_file(file, block);
      ASSERT_TRUE(a["converged"].get<bool>()) << what;
      ASSERT_TRUE(b["converged"].get<bool>()) << what;
      const json u = by_name(b["units"]).at("FLASH");
      const auto s = by_name(b["streams"]);
      // The added 1 keeps the tolerance from vanishing where the value is zero, as with the duty
      // of an adiabatic flash or VF of an all-liquid one: there it is 1e-10, while at 250 K it is
      // about 2.5e-8.
      for (const char* k : {"T", "P", "VF", "duty"}) {
        const double x = a[k], y = u[k];
        EXPECT_NEAR(x, y, 1e-10 * (std::fabs(x) + 1)) << what << " " << k;
      }
      // Both forms must report the relaxed fraction or both leave it out; the value is compared
      // only once it is known to be there.
      EXPECT_EQ(a.contains("VF_relaxed"), u.contains("VF_relaxed")) << what;
      if (a.contains("VF_relaxed")) EXPECT_NEAR(a["VF_relaxed"].get<double>(), u["VF_relaxed"].get<double>(), 1e-10) << what;
      for (size_t i = 0; i < a["vapour_flows"].size(); ++i) {
        EXPECT_NEAR(a["vapour_flows"][i].get<double>(), s.at("V")["flows"][i].get<double>(), 1e-12) << what << " " << i;
        EXPECT_NEAR(a["liquid_flows"][i].get<double>(), s.at("L")["flows"][i].get<double>(), 1e-12) << what << " " << i;
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 20);
}

// The wanted mole fraction and the base duty are read from the example itself, so its numbers can
// be changed without touching the test, as long as the duty still has to move by more than 1e6.
TEST(CliFlowsheet, DesignSpecificationIsMetByTheFreedDuty) {
  // Alone, and with the drum's liquid partly recycled to the chiller.
  for (const char* name : {"purity-spec.json", "recycle-purity-spec.json"}) {
    const json c = json::parse(qevtest::slurp(kFlowsheets + name));
    const double target = c["specifications"][0]["value"];
    const double base_duty = by_name(c["units"]).at("CHILLER")["duty"];
    for (const char* block : {"two-phase", "general"}) {
      const std::string what = std::string(name) + " " + block;
      const json j = solve_file(kFlowsheets + name, block);
      ASSERT_TRUE(j["converged"].get<bool>()) << what;
      const auto s = by_name(j["streams"]);
      // Index 1 is the second entry of the component list. The stream's own value is checked here
      // and the specification's report of it further down, so the two cannot drift apart.
      EXPECT_NEAR(s.at("GAS")["mole_fractions"][1].get<double>(), target, 1e-10) << what;
      const auto u = by_name(j["units"]);
      const json& chiller = u.at("CHILLER");
      // Had the base duty already met the target, the purity check would pass even with the duty
      // still fixed. A move of more than 1e6 rules that out.
      EXPECT_GT(std::fabs(chiller["duty"].get<double>() - base_duty), 1e6) << what << ": the duty moved";
      // A freed quantity is an unknown, so it must no longer appear among the unit's specified
      // ones.
      EXPECT_EQ(std::count(chiller["specified"].begin(), chiller["specified"].end(), "duty"), 0) << what;
      // Started from the base case's duty, far from the answer.
      EXPECT_GT(j["history"][0]["max_residual"].get<double>(), 1e-2) << what;
      const json& spec = j["specifications"][0];
      EXPECT_NEAR(spec["achieved"].get<double>(), target, 1e-10) << what;
      EXPECT_EQ(spec["freed"].get<std::string>(), "CHILLER.DUTY") << what;
      // The specification and the unit report the same variable, so the values have to match to
      // the last few bits, not just to solver tolerance.
      EXPECT_DOUBLE_EQ(spec["freed_value"].get<double>(), chiller["duty"].get<double>()) << what;
    }
  }
}

TEST(CliFlowsheet, PropertyRelationsAskedForPerUnit) {
  // The heater's outlet flashes again in the adiabatic drum without a
  // pressure drop: the heater's phases are the drum's products, so the
  // relations on either give the same numbers.
  for (const char* block : {"two-phase", "general"}) {
    const json j = solve_file(kFlowsheets + "two-stage-train.json", block);
    ASSERT_TRUE(j["converged"].get<bool>()) << block;
    const auto u = by_name(j["units"]);
    const json& heater = u.at("HEATER")["properties"];
    const json& drum = u.at("HP")["properties"];
    // Exactly three relations are expected on the heater, which are the three looked up below:
    // vapour MW, liquid VM and vapour EN.
    ASSERT_EQ(heater.size(), 3u) << heater;
    EXPECT_NEAR(heater["vapour MW"].get<double>(), drum["vapour MW"].get<double>(), 1e-9) << block;
    EXPECT_NEAR(heater["liquid VM"].get<double>(), drum["liquid VM"].get<double>(), 1e-12) << block;
    const auto s = by_name(j["streams"]);
    EXPECT_NEAR(heater["vapour EN"].get<double>(), s.at("HP-GAS")["enthalpy"].get<double>(), 1e-3) << block;
    EXPECT_FALSE(u.at("VALVE").contains("properties")) << "nothing asked for";
  }
}

// A flowsheet case with one change, written to a scratch file.
std::string variant(const std::string& base, const std::function<void(json&)>& change, const std::string& tag) {
  // The example is read afresh on each call, so a change never carries over into the next variant.
  json c = json::parse(qevtest::slurp(kFlowsheets + base));
  change(c);
  // The tag becomes part of the file name; variants needed at the same time must have different
  // tags.
  return qevtest::write_file("flowsheet-" + tag + ".json", c.dump()).string();
}

// Table-driven: each entry breaks the same sound flowsheet in one place, and the loop below makes
// the same checks on every message.
TEST(CliFlowsheet, FaultsOfTheFlowsheetAreOneLineNamingTheFieldWithStatusTwo) {
  struct Fault {
    const char* tag;
    std::function<void(json&)> change;
    const char* field;  // what the message must name
  };
  // The indices follow the order of units in drum-recycle.json: unit 1 takes the inlets, unit 2 is
  // the flash and unit 3 has the outlets and fractions. Reordering that example would break the
  // changes and the expected messages alike.
  const Fault faults[] = {
      {"no-source", [](json& c) { c["units"][2]["inlet"] = "NOWHERE"; }, "units[2].inlet: stream \"NOWHERE\" has no source"},
      {"two-sources", [](json& c) { c["units"][3]["outlets"][1] = "GAS"; }, "units[3].outlets[1]: stream \"GAS\" already comes from unit \"DRUM\""},
      {"two-sinks", [](json& c) { c["units"][2]["inlet"] = "F"; }, "units[2].inlet: stream \"F\" already flows into unit \"MIX\""},
      {"unknown-type", [](json& c) { c["units"][1]["type"] = "blender"; }, "units[1].type"},
      {"missing-liquid", [](json& c) { c["units"][2].erase("liquid"); }, "units[2].liquid: missing"},
      {"missing-inlets", [](json& c) { c["units"][1].erase("inlets"); }, "units[1].inlets: missing"},
      {"duplicate-unit", [](json& c) { c["units"][3]["name"] = "MIX"; }, "units[3].name: duplicate unit name"},
      {"fractions", [](json& c) { c["units"][3]["fractions"] = {0.5, 0.2}; }, "units[3].fractions"},
      {"flash-over", [](json& c) { c["units"][2]["VF"] = 0.5; }, "units[2]: over-specified"},
      {"report-code", [](json& c) { c["units"][2]["report"] = {{"vapour", {"XX"}}}; }, "units[2].report.vapour[0]"},
      {"spec-stream", [](json& c) {
         // The outermost braces make an array with one element and the next pair the object in it,
         // which is why the messages speak of specifications[0].
         c["specifications"] = {{{"fix", {{"stream", "GSA"}, {"quantity", "T"}}}, {"value", 230.0},
                                 {"free", {{"unit", "SPLIT"}, {"quantity", "fraction"}}}}};
       }, "specifications[0].fix.stream: unknown stream \"GSA\""},
      {"spec-unit", [](json& c) {
         // Here the fix half is valid, so the message can only come from the free half.
         c["specifications"] = {{{"fix", {{"stream", "GAS"}, {"quantity", "T"}}}, {"value", 230.0},
                                 {"free", {{"unit", "SPLTI"}, {"quantity", "fraction"}}}}};
       }, "specifications[0].free.unit: unknown unit \"SPLTI\""},
      {"spec-quantity", [](json& c) {
         c["specifications"] = {{{"fix", {{"stream", "GAS"}, {"quantity", "T"}}}, {"value", 230.0},
                                 {"free", {{"unit", "SPLIT"}, {"quantity", "duty"}}}}};
       }, "specifications[0].free.quantity: unit \"SPLIT\" has no quantity \"duty\""},
      {"spec-not-fixed", [](json& c) {
         // Only a quantity the case has fixed can be freed. The message gives the variable's
         // internal name, DRUM.VFRC, and not the VF written in the case.
         c["specifications"] = {{{"fix", {{"stream", "GAS"}, {"quantity", "T"}}}, {"value", 230.0},
                                 {"free", {{"unit", "DRUM"}, {"quantity", "VF"}}}}};
       }, "specifications[0].free: DRUM.VFRC is not fixed"},
      // Square, but the gas temperature is the drum's given one: its link
      // has no unknown left, and the freed split fraction no equation.
      {"singular", [](json& c) {
         c["specifications"] = {{{"fix", {{"stream", "GAS"}, {"quantity", "T"}}}, {"value", 230.0},
                                 {"free", {{"unit", "SPLIT"}, {"quantity", "fraction"}}}}};
       }, "structurally singular"},
  };
  for (const Fault& f : faults) {
    const qevtest::CliRun r = run_qev("solve " + variant("drum-recycle.json", f.change, f.tag));
    EXPECT_EQ(r.status, 2) << f.tag << ": " << r.err;
    EXPECT_EQ(r.out, "") << f.tag;
    // The first newline must also be the last character: in "ab\n" it is found at 2 and the size
    // is 3. With no message at all both sides wrap to the same largest value and agree, so it is
    // the next check that catches silence.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << f.tag << ": not one line: " << r.err;
    EXPECT_NE(r.err.find(f.field), std::string::npos) << f.tag << ": " << r.err;
  }
  // The singular one names the row without an unknown and the freed
  // variable without an equation.
  const qevtest::CliRun r = run_qev("solve " + variant("drum-recycle.json", faults[std::size(faults) - 1].change, "singular"));
  // The run above takes the last entry of the table, so the singular case must stay last when
  // faults are added.
  EXPECT_NE(r.err.find("GAS.TEMP"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("SPLIT.FRAC1"), std::string::npos) << r.err;
}

TEST(CliFlowsheet, AMoleFractionOfAStreamWithoutFlowIsNoAnswer) {
  // Chilled so far that the drum makes no gas: every equation holds (no
  // component flows, so x·ΣF − F_i = 0) and yet the purity is met by no gas.
  const std::string file = variant("purity-spec.json", [](json& c) { c["units"][1]["duty"] = -1.3e7; }, "no-gas");
  const qevtest::CliRun r = run_qev("solve " + file + " --json");
  // Status 1 means the input was accepted but no answer was found; faults of the input give 2. The
  // JSON is still printed, with the reason in its message.
  EXPECT_EQ(r.status, 1) << r.err;
  const json j = r.json();
  EXPECT_FALSE(j["converged"].get<bool>());
  EXPECT_NE(j["message"].get<std::string>().find("stream \"GAS\" carries no flow"), std::string::npos) << j["message"];
}

TEST(CliFlowsheet, AGasTemperatureSpecificationFreesTheChillerDuty) {
  // The drum is adiabatic, so its gas temperature is the chiller's outlet
  // temperature: fixing it in place of the duty is a regular flowsheet.
  const std::string file = variant("purity-spec.json", [](json& c) {
    // Assigning replaces the example's whole list, so its purity specification is gone and the
    // duty is freed once only.
    c["specifications"] = {{{"fix", {{"stream", "GAS"}, {"quantity", "T"}}}, {"value", 240.0},
                            {"free", {{"unit", "CHILLER"}, {"quantity", "duty"}}}}};
  }, "gas-t");
  const json j = solve_file(file, "two-phase");
  ASSERT_TRUE(j["converged"].get<bool>());
  const auto s = by_name(j["streams"]);
  // The gas temperature is the fixed value itself, so it must come back exactly; the chiller's
  // outlet C gets there through the solved equations and is allowed solver error.
  EXPECT_DOUBLE_EQ(s.at("GAS")["T"].get<double>(), 240.0);
  EXPECT_NEAR(s.at("C")["T"].get<double>(), 240.0, 1e-8);
}

TEST(CliFlowsheet, FailureNamesTheLargestResidualsAndPrintsNoTables) {
  const std::string file = variant("drum-recycle.json", [](json& c) {
    // One iteration against a tolerance of 1e-300, far below rounding error, makes the run stop
    // unconverged.
    c["solver"] = {{"max_iterations", 1}, {"tolerance", 1e-300}};
  }, "one-iteration");
  const qevtest::CliRun r = run_qev("solve " + file + " --json");
  EXPECT_EQ(r.status, 1) << r.err;
  const json j = r.json();
  EXPECT_FALSE(j["converged"].get<bool>());
  EXPECT_EQ(j["largest_residuals"].size(), 5u);
  // Values from an unconverged run could be mistaken for results, so neither table may appear; the
  // text output is held to the same further down.
  EXPECT_FALSE(j.contains("streams"));
  EXPECT_FALSE(j.contains("units"));
  const qevtest::CliRun text = run_qev("solve " + file);
  EXPECT_NE(text.out.find("NOT CONVERGED"), std::string::npos);
  EXPECT_NE(text.out.find("largest scaled residuals"), std::string::npos);
  EXPECT_EQ(text.out.find("component flows"), std::string::npos) << text.out;
}

TEST(CliFlowsheet, UnitsWithoutFeedAreNamedWhenTheTwoPhaseBlockFails) {
  // Heated past the dew point: the drum makes no liquid, so the valve and
  // the low-pressure drum get none.
  const std::string file = variant("two-stage-train.json", [](json& c) { c["units"][1]["T"] = 340.0; }, "dry");
  int status = -1;
  const json a = solve_file(file, "two-phase", &status);
  EXPECT_EQ(status, 1);
  // Joined into one string, so that a single search covers the notes whatever their number or
  // order.
  std::string notes;
  for (const json& n : a["notes"]) notes += n.get<std::string>() + "\n";
  for (const char* unit : {"unit \"VALVE\": its inlet carries no flow", "unit \"LP\": its inlet carries no flow"})
    EXPECT_NE(notes.find(unit), std::string::npos) << unit << "\n" << notes;
  // The high-pressure drum does have a feed, so naming it would blame the wrong unit. The quotes
  // in the search text keep it to the whole name.
  EXPECT_EQ(notes.find("\"HP\""), std::string::npos) << notes;
  // The general block solves the same file, with the liquid side dry, and so has nothing to note.
  const json b = solve_file(file, "general", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(b["converged"].get<bool>());
  EXPECT_TRUE(b["notes"].empty()) << b["notes"];
}

TEST(CliFlowsheet, ToolsWorkOnAFlowsheet) {
  const std::string file = kFlowsheets + "two-stage-train.json";
  const qevtest::CliRun check = run_qev("solve " + file + " --check-jacobian");
  ASSERT_EQ(check.status, 0) << check.err;
  // One block name for each flash and each non-flash outlet shows that the check covers every kind
  // of block in the train, not just the first unit.
  for (const char* block : {"two-phase flash F1", "HEATER outlet", "two-phase flash F3", "VALVE outlet"})
    EXPECT_NE(check.out.find(block), std::string::npos) << block << "\n" << check.out;

  const auto svg = qevtest::scratch_dir() / "train.svg";
  const qevtest::CliRun spy = run_qev("solve " + file + " --spy " + svg.string());
  ASSERT_EQ(spy.status, 0) << spy.err;
  const std::string picture = qevtest::slurp(svg);
  for (const char* unit : {"unit HEATER", "unit HP", "unit VALVE", "unit LP"})
    EXPECT_NE(picture.find(unit), std::string::npos) << unit;

  const qevtest::CliRun prof = run_qev("solve " + file + " --profile");
  ASSERT_EQ(prof.status, 0) << prof.err;
  for (const char* line : {"stream", "host property services", "linear algebra"})
    EXPECT_NE(prof.out.find(line), std::string::npos) << line;
}

// Names of any length and any characters: the stream table keeps one row
// per stream with the whole name, and the --spy picture stays a valid SVG
// with the name escaped (a control character, which XML forbids, as
// U+FFFD).
TEST(CliFlowsheet, AnyUnitOrStreamNameKeepsTheTableAndTheSpyPictureWhole) {
  // Each entry pairs a raw name with the form it must take in the picture. A hex escape runs on as
  // long as hex digits follow, so the letter after \x01 and \xBD must not be one of A to F; Y ends
  // it.
  const struct {
    const char* tag;
    std::string name, in_svg;
  } names[] = {
      {"long", std::string(600, 'H'), std::string(600, 'H')},
      {"markup", "A<b>&\"c'", "A&lt;b&gt;&amp;&quot;c&apos;"},
      {"control", "X\x01Y", "X\xEF\xBF\xBDY"},
  };
  for (const auto& n : names) {
    // The file is edited as text, not as parsed JSON, so the unit name and every mention of the
    // stream change together.
    std::string text = qevtest::slurp(kFlowsheets + "two-stage-train.json");
    // Dumping the name as JSON adds the quotes and escapes, so a quotation mark or control
    // character in it still gives a readable file.
    const std::string quoted = json(n.name).dump();
    // The quotes belong to the search text: "H" then matches only the whole name and leaves "HP"
    // and "HP-GAS" alone. Going on behind the inserted text keeps the loop from searching it
    // again.
    for (const std::string old : {"\"HEATER\"", "\"H\""})
      for (size_t at = text.find(old); at != std::string::npos; at = text.find(old, at + quoted.size()))
        text.replace(at, old.size(), quoted);
    const std::string file = qevtest::write_file(std::string("named-") + n.tag + ".json", text).string();
    const auto svg = qevtest::scratch_dir() / (std::string("named-") + n.tag + ".svg");
    const qevtest::CliRun r = run_qev("solve " + file + " --spy " + svg.string());
    ASSERT_EQ(r.status, 0) << n.tag << ": " << r.err;
    // The stream table: a row for each of the seven streams, the renamed
    // one with its source unit's name.
    const size_t head = r.out.find("  streams ");
    ASSERT_NE(head, std::string::npos) << r.out;
    // The table runs from its heading to the first blank line, without the final newline. Seven
    // newlines therefore mean the heading plus seven rows, and a name that broke its row would
    // raise the count.
    const std::string table = r.out.substr(head, r.out.find("\n\n", head) - head);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 7) << n.tag << "\n" << table;
    // The space after the name shows that it was printed to its end; a 600-character name cut to a
    // column width would not match.
    EXPECT_NE(table.find("\n  " + n.name + " "), std::string::npos) << n.tag;
    EXPECT_NE(table.find(n.name + " -> HP\n"), std::string::npos) << n.tag;
    const std::string picture = qevtest::slurp(svg);
    EXPECT_NE(picture.find("unit " + n.in_svg + " (heater)"), std::string::npos) << n.tag;
    // Needs xmllint on the machine: if it is absent the shell returns non-zero and the check fails
    // too. The file name is built from the tag, not the odd name, so the shell never sees those
    // characters.
    EXPECT_EQ(std::system(("xmllint --noout " + svg.string() + " 2>/dev/null").c_str()), 0)
        << n.tag << ": not well-formed XML";
  }
}

}  // namespace
