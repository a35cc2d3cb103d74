// The qev command on bad input: one line naming the field, exit status 2,
// nothing on standard output. Also the component listing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;
using qevtest::write_file;

// The sound case that each solve edit starts from. Each call parses a new document, so one test's
// edit can't leak into the next. The edits address it by position: component 2 is the inline one,
// the one with constants to spoil, and kij is 3 by 3 to match. T and P are the two flash
// specifications, so adding a third over-specifies it and removing one under-specifies it.
json good_case() {
  // Two tests search the dumped text for "[0.3,0.5,0.2]" and for the first "250.0", so changing
  // these numbers here means changing them there too.
  return json::parse(R"({
    "components": ["METHANE", "ETHANE", {"id": "X1", "mw": 100.2, "tc": 540.13, "pc": 2736000.0, "omega": 0.349}],
    "thermo": {"model": "peng-robinson", "kij": [[0, 0.01, 0], [0.01, 0, 0], [0, 0, 0]]},
    "feed": {"flows": [0.3, 0.5, 0.2], "T": 250.0, "P": 2.0e6},
    "flash": {"block": "two-phase", "T": 250.0, "P": 2.0e6},
    "solver": {"tolerance": 1e-10, "max_iterations": 50}
  })");
}

// The props counterpart: one state with one composition for two components. A one-entry
// composition is therefore too short, and giving "x" instead means removing "composition" first.
json good_query() {
  return json::parse(R"({
    "components": ["NITROGEN", "METHANE"],
    "thermo": {"model": "peng-robinson"},
    "states": [{"T": 115.0, "P": 1e6, "phase": "liquid", "composition": [0.5, 0.5]}]
  })");
}

// One row of the table below: a sound document, one change that spoils it, and the text the
// refusal must contain.
struct BadInput {
  const char* what;
  const char* command;             // solve or props
  // Changes the document in place. It should leave just one thing wrong, since whichever fault is
  // found first decides the message.
  std::function<void(json&)> edit;
  // Matched as a substring. A bare path checks which field is named; a longer text such as "flash:
  // over-specified" checks the reason as well.
  const char* field;               // must appear in the message
};

// The full contract of a refusal, shared by the tests below. The ASSERT inside returns from this
// helper alone, so a caller's loop goes on to its remaining cases.
void expect_rejected(const qevtest::CliRun& r, const std::string& field, const std::string& what) {
  EXPECT_EQ(r.status, 2) << what << ": " << r.err;
  EXPECT_EQ(r.out, "") << what;
  // Must come before the one-line check: for an empty message find() gives npos, and size() - 1
  // wraps round to that same value, so silence would pass as one line.
  ASSERT_FALSE(r.err.empty()) << what;
  // The first line break must also be the last character: "abc\n" has it at 3 with size 4, while a
  // second line would put the first break earlier.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": not one line: " << r.err;
  EXPECT_NE(r.err.find(field), std::string::npos) << what << ": message does not name " << field << ": " << r.err;
}

// Runs every row against its own copy of the sound document, through a real file and a real
// command, so parsing, checking and reporting are tested together.
TEST(CliBadInput, EveryClassIsOneLineNamingTheFieldWithStatusTwo) {
  const BadInput cases[] = {
      {"missing section", "solve", [](json& j) { j.erase("feed"); }, "feed: missing"},
      {"missing field", "solve", [](json& j) { j["feed"].erase("flows"); }, "feed.flows: missing"},
      {"unknown top-level field", "solve", [](json& j) { j["colour"] = 1; }, "colour: unknown field"},
      {"unknown nested field", "solve", [](json& j) { j["flash"]["tempreature"] = 300; }, "flash.tempreature"},
      {"unknown inline component field", "solve", [](json& j) { j["components"][2]["tb"] = 300; },
       "components[2].tb"},
      {"wrong type", "solve", [](json& j) { j["feed"]["flows"] = "0.3 0.5 0.2"; }, "feed.flows"},
      {"wrong element type", "solve", [](json& j) { j["feed"]["flows"][1] = "x"; }, "feed.flows[1]"},
      {"negative flow", "solve", [](json& j) { j["feed"]["flows"][1] = -0.5; }, "feed.flows[1]"},
      {"composition of the wrong length", "solve", [](json& j) { j["feed"]["flows"] = {0.5, 0.5}; },
       "feed.flows"},
      {"unknown component", "solve", [](json& j) { j["components"][1] = "UNOBTAINIUM"; }, "components[1]"},
      {"inline component without tc", "solve", [](json& j) { j["components"][2].erase("tc"); },
       "components[2].tc"},
      {"unknown model", "solve", [](json& j) { j["thermo"]["model"] = "van-der-waals"; }, "thermo.model"},
      {"kij of the wrong size", "solve", [](json& j) { j["thermo"]["kij"] = {{0, 0}, {0, 0}}; }, "thermo.kij"},
      {"constant-k without k", "solve", [](json& j) { j["thermo"] = {{"model", "constant-k"}}; }, "thermo.k"},
      {"k of the wrong length", "solve",
       [](json& j) { j["thermo"] = {{"model", "constant-k"}, {"k", {2.0, 0.5}}}; }, "thermo.k"},
      {"over-specified flash", "solve", [](json& j) { j["flash"]["VF"] = 0.5; }, "flash: over-specified"},
      {"under-specified flash", "solve", [](json& j) { j["flash"].erase("P"); }, "flash: under-specified"},
      {"flash without T or P", "solve", [](json& j) { j["flash"] = {{"VF", 0.5}, {"duty", 0.0}}; }, "flash"},
      {"vapour fraction out of range", "solve", [](json& j) { j["flash"] = {{"P", 1e6}, {"VF", 1.5}}; },
       "flash.VF"},
      {"unknown block", "solve", [](json& j) { j["flash"]["block"] = "three-phase"; }, "flash.block"},
      {"feed with T and enthalpy", "solve", [](json& j) { j["feed"]["enthalpy"] = -1e7; }, "feed"},
      {"negative temperature", "solve", [](json& j) { j["flash"]["T"] = -10; }, "flash.T"},
      {"zero iterations", "solve", [](json& j) { j["solver"]["max_iterations"] = 0; }, "solver.max_iterations"},
      {"props: composition of the wrong length", "props",
       [](json& j) { j["states"][0]["composition"] = {1.0}; }, "states[0].composition"},
      {"props: unknown phase", "props", [](json& j) { j["states"][0]["phase"] = "solid"; }, "states[0].phase"},
      // Limits of the models and of the host, each named with its range.
      {"more components than the host evaluates", "solve",
       [](json& j) {
         // 65 components is one more than the limit. The other fields are brought into line with
         // it, so that the count is what gets refused.
         json comps = json::array(), flows = json::array();
         for (int i = 0; i < 65; ++i) {
           comps.push_back({{"id", "C" + std::to_string(i)}, {"tc", 300.0 + i}, {"pc", 4e6}, {"omega", 0.1}});
           flows.push_back(1.0);
         }
         j["components"] = comps;
         // The 3 by 3 kij would no longer fit 65 components and could be refused in place of the
         // count.
         j["thermo"].erase("kij");
         // One flow per component, for the same reason: three flows would be a wrong length.
         j["feed"]["flows"] = flows;
       },
       "components: at most 64 components"},
      {"temperature beyond the models", "solve", [](json& j) { j["flash"]["T"] = 1e308; }, "flash.T: must lie between 5 and 5000 K"},
      {"temperature below the models", "solve", [](json& j) { j["feed"]["T"] = 1.0; }, "feed.T: must lie between 5 and 5000 K"},
      {"pressure beyond the models", "solve", [](json& j) { j["flash"]["P"] = 1e308; }, "flash.P: must lie between 1 and 1e+10 Pa"},
      {"absurd acentric factor", "solve", [](json& j) { j["components"][2]["omega"] = 1e308; }, "components[2].omega: must lie between -1 and 3"},
      {"absurd critical pressure", "solve", [](json& j) { j["components"][2]["pc"] = 1e-300; }, "components[2].pc"},
      {"absurd molecular weight", "solve", [](json& j) { j["components"][2]["mw"] = 1e300; }, "components[2].mw"},
      {"heat capacity negative in its range", "solve",
       [](json& j) { j["components"][2]["cp"] = {4.0, -0.01, 0, 0, 0}; }, "components[2].cp: Cp/R must be positive"},
      {"absurd kij", "solve",
       [](json& j) { j["thermo"]["kij"] = {{0, 1e308, 0}, {1e308, 0, 0}, {0, 0, 0}}; }, "thermo.kij[0][1]: must lie between -1 and 1"},
      {"absurd constant K-value", "solve",
       [](json& j) { j["thermo"] = {{"model", "constant-k"}, {"k", {2.0, 1e300, 0.5}}}; }, "thermo.k[1]"},
      {"denormal flow", "solve", [](json& j) { j["feed"]["flows"][0] = 1e-310; }, "feed.flows[0]: a component flow is 0 or at least"},
      {"denormal total flow", "solve", [](json& j) { j["feed"]["flows"] = {1e-310, 0.0, 0.0}; }, "feed.flows: the total feed flow must lie between"},
      {"absurd feed enthalpy", "solve",
       [](json& j) {
         // A feed with both T and an enthalpy is refused for that alone (see the row above), so
         // the temperature has to go before the enthalpy's range can be what is tested.
         j["feed"].erase("T");
         j["feed"].erase("P");
         j["feed"]["enthalpy"] = 1e300;
       },
       "feed.enthalpy: must lie between"},
      {"absurd duty", "solve", [](json& j) { j["flash"] = {{"P", 2e6}, {"duty", 1e300}}; }, "flash.duty: must lie between"},
      {"constant-k with a vapour fraction", "solve",
       [](json& j) {
         // Replacing the whole section also drops kij. With these K-values and flows 0.3, 0.5,
         // 0.2, the split solves 0.3/(1 + V) = 0.1/(1 - 0.5 V), so V = 0.8 at any temperature.
         j["thermo"] = {{"model", "constant-k"}, {"k", {2.0, 1.0, 0.5}}};
         // P and VF leave T as the unknown, and no T can move the fraction from 0.8 to 0.3.
         j["flash"] = {{"P", 2e6}, {"VF", 0.3}};
       },
       "flash.VF: the constant-k model's split does not depend on T or P, so a vapour fraction leaves T undetermined"},
      {"constant-k with a bubble point at T", "solve",
       [](json& j) {
         // The same model with T fixed, so the message has to name P as the undetermined one.
         j["thermo"] = {{"model", "constant-k"}, {"k", {2.0, 1.0, 0.5}}};
         j["flash"] = {{"T", 250.0}, {"VF", 0.0}};
       },
       "leaves P undetermined"},
      {"constant-k with T and duty", "solve",
       [](json& j) {
         // Here T and the duty leave P to be found, but the heat balance doesn't change with P.
         j["thermo"] = {{"model", "constant-k"}, {"k", {2.0, 1.0, 0.5}}};
         j["flash"] = {{"T", 250.0}, {"duty", 0.0}};
       },
       "flash.duty: the constant-k model's enthalpies do not depend on P"},
      {"tolerance too loose to be honest", "solve", [](json& j) { j["solver"]["tolerance"] = 0.5; }, "solver.tolerance"},
      {"props: temperature beyond the models", "props", [](json& j) { j["states"][0]["T"] = 1e6; }, "states[0].T: must lie between"},
      // Text from the input is shown with its control characters visible.
      {"NUL in a component identifier", "solve", [](json& j) { j["components"][0] = std::string("METH\0ANE", 8); },
       "unknown component \"METH\\x00ANE\""},
      {"NUL in an inline identifier", "solve", [](json& j) { j["components"][2]["id"] = std::string("X\0Y", 3); },
       "components[2].id: \"X\\x00Y\": letters, digits and punctuation only"},
      {"line break in a field name", "solve", [](json& j) { j["feed"]["T\nP"] = 1; }, "feed.\"T\\x0aP\": unknown field"},
      {"props: x without y", "props",
       [](json& j) {
         // With "composition" gone and just "x" given, the missing partner "y" is the field to
         // name.
         j["states"][0].erase("composition");
         j["states"][0]["x"] = {0.5, 0.5};
       },
       "states[0].y"},
  };
  // Numbers the files bad0.json, bad1.json and so on, so each row has its own input file.
  int n = 0;
  for (const BadInput& c : cases) {
    // The base must be of the kind its command reads; a solve case given to props would be refused
    // for reasons other than the edit.
    json j = std::string(c.command) == "props" ? good_query() : good_case();
    c.edit(j);
    // Dumping writes a NUL or a line break inside a string as a JSON escape, so those rows still
    // reach the command as valid JSON.
    const auto file = write_file("bad" + std::to_string(n++) + ".json", j.dump());
    expect_rejected(run_qev(std::string(c.command) + " " + file.string()), c.field, c.what);
  }
}

TEST(CliBadInput, NonFiniteNumbersAndBrokenFilesAreRejected) {
  // JSON has no infinity; a number too large for a double is one.
  std::string text = good_case().dump();
  // Matches dump()'s compact form, without spaces. If it were not found, replace() would throw on
  // the npos position instead of testing an unchanged file.
  const std::string flows = "[0.3,0.5,0.2]";
  // Edited as text because a json value can't carry this: an infinity stored in the document would
  // be dumped as null.
  text.replace(text.find(flows), flows.size(), "[0.3,1e999,0.2]");
  expect_rejected(run_qev("solve " + write_file("inf.json", text).string()), "feed.flows[1]", "infinite flow");
  expect_rejected(run_qev("solve " + write_file("broken.json", "{\"components\": [").string()), "not valid JSON",
                  "broken JSON");
  expect_rejected(run_qev("solve /nonexistent/case.json"), "cannot be read", "missing file");
  expect_rejected(run_qev("solve"), "no input file", "no file");
  expect_rejected(run_qev("frobnicate"), "unknown command", "unknown command");
  // The case itself is sound, which leaves the option as the thing to refuse.
  expect_rejected(run_qev("solve " + write_file("ok.json", good_case().dump()).string() + " --block x"), "--block",
                  "unknown block option");
}

// The cases are raw text because a json object holds a key once. None is a complete case, so the
// repetition must be reported before missing sections are, and alike by all five commands.
TEST(CliBadInput, KeysGivenTwiceAreRefusedByPath) {
  // The parser alone would keep the last of them ("T": 300, "T": 5000
  // solving at 5000 K).
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {R"({"components": ["METHANE"], "components": ["ETHANE"]})", "twice.json: components: given twice"},
      {R"({"feed": {"flows": [1], "T": 300, "T": 5000}})", "twice.json: feed.T: given twice"},
      {R"({"components": [{"id": "X", "tc": 300, "tc": 310}]})", "twice.json: components[0].tc: given twice"},
      {R"({"states": [{"T": 1}, {"P": 1, "phase": "liquid", "P": 2}]})", "twice.json: states[1].P: given twice"},
  };
  // The message names the file as every other refusal of its content does.
  for (const char* command : {"solve", "props", "sweep", "envelope", "optimise"})
    for (const auto& c : cases) {
      // Sweep gets a range to vary, so that a missing option isn't what it complains about.
      const std::string vary = std::string(command) == "sweep" ? " --vary flash.T=250:260:2" : "";
      expect_rejected(run_qev(std::string(command) + " " + write_file("twice.json", c.text).string() + vary),
                      c.field, std::string(command) + " " + c.text);
    }
  // The same key in different objects is no repetition.
  json ok = good_case();
  // feed.T and flash.T are both 250 here, the same key and value in two objects.
  ok["feed"]["T"] = 250.0;
  // Also shows that the sound case solves, which the refusal tests rely on.
  EXPECT_EQ(run_qev("solve " + write_file("once.json", ok.dump()).string() + " --json").status, 0);
}

TEST(CliBadInput, PathsThatAreNoCaseFileAreBadInput) {
  // Not the model library's status (3): these are the user's input.
  expect_rejected(run_qev("solve " + qevtest::scratch_dir().string()), "is a directory", "directory");
  expect_rejected(run_qev("props /"), "is a directory", "root directory");
  expect_rejected(run_qev("batch " + qevtest::scratch_dir().string()), "is a directory", "directory as a batch");
  // This device never ends, so the reader has to stop at its size limit rather than look for the
  // end of the file.
  expect_rejected(run_qev("batch /dev/zero"), "longer than 16 MiB", "endless device as a batch");
  expect_rejected(run_qev("solve /dev/null"), "not valid JSON", "empty device");
  expect_rejected(run_qev("solve /dev/zero"), "longer than 16 MiB", "endless device");
  std::string huge_number = good_case().dump();
  // The first "250.0" is feed.T, since dump() writes keys in sorted order and "feed" precedes
  // "flash". A 1 and 400 zeros is about 1e400, beyond a double's 1.8e308, and is written without
  // point or exponent.
  huge_number.replace(huge_number.find("250.0"), 5, "1" + std::string(400, '0'));
  expect_rejected(run_qev("solve " + write_file("digits.json", huge_number).string()), "feed.T: must be finite",
                  "a 401-digit integer");
  // A huge number inside a string is text, not a number.
  json text = good_case();
  // Contains the overflowing number of the earlier test, this time in an identifier, so a scan for
  // huge numbers must skip strings.
  text["components"][0] = "X1e999";
  expect_rejected(run_qev("solve " + write_file("text.json", text.dump()).string()),
                  "unknown component \"X1e999\"", "number-like text");
}

// A flowsheet case is held to the same limits as a single flash: each unit,
// stream guess and solver setting by its own field.
TEST(CliBadInput, FlowsheetCasesHaveTheLimitsOfASingleFlash) {
  // Parsed once and copied for each edit. The edits rely on the example's order and size: unit 0
  // is the feed, unit 2 a flash with T and P, and there are four components.
  const json base = json::parse(qevtest::slurp(QEV_SOURCE_DIR "/examples/flowsheets/drum-recycle.json"));
  struct Edit {
    const char* what;
    std::function<void(json&)> edit;
    const char* field;
  } cases[] = {
      {"feed temperature", [](json& j) { j["units"][0]["T"] = 1e308; }, "units[0].T: must lie between 5 and 5000 K"},
      {"feed pressure", [](json& j) { j["units"][0]["P"] = 0.5; }, "units[0].P: must lie between 1 and 1e+10 Pa"},
      {"flash pressure", [](json& j) { j["units"][2]["P"] = 1e308; }, "units[2].P: must lie between"},
      {"flash temperature", [](json& j) { j["units"][2]["T"] = 2.0; }, "units[2].T: must lie between"},
      {"feed enthalpy", [](json& j) {
         // T makes way for the enthalpy, so that its range is what gets refused.
         j["units"][0].erase("T");
         j["units"][0]["enthalpy"] = 1e300;
       }, "units[0].enthalpy: must lie between"},
      {"denormal flow", [](json& j) { j["units"][0]["flows"][1] = 1e-310; }, "units[0].flows[1]: a component flow is 0 or at least"},
      {"total flow", [](json& j) { j["units"][0]["flows"] = {1e9, 0, 0, 0}; }, "units[0].flows: the total flow must lie between"},
      {"loose tolerance", [](json& j) { j["solver"] = {{"tolerance", 0.5}}; }, "solver.tolerance: must lie between"},
      {"constant-k flash at a vapour fraction", [](json& j) {
         // Four K-values, one per component; a shorter list would be refused for its length.
         j["thermo"] = {{"model", "constant-k"}, {"k", {3.0, 1.5, 0.5, 0.2}}};
         j["units"][2].erase("T");
         j["units"][2]["VF"] = 0.4;
       }, "units[2].VF: the constant-k model's split does not depend on T or P, so a vapour fraction leaves T"},
      {"constant-k flash at T and a duty", [](json& j) {
         j["thermo"] = {{"model", "constant-k"}, {"k", {3.0, 1.5, 0.5, 0.2}}};
         // Removing P leaves T and the duty as the flash's pair, with P the unknown that the
         // enthalpies can't fix.
         j["units"][2].erase("P");
         j["units"][2]["duty"] = 0.0;
       }, "units[2].duty: the constant-k model's enthalpies do not depend on P"},
  };
  int n = 0;
  for (const Edit& c : cases) {
    // A fresh copy, so that an edit doesn't carry over into the next case.
    json j = base;
    c.edit(j);
    const auto file = write_file("flowsheet-bad" + std::to_string(n++) + ".json", j.dump());
    expect_rejected(run_qev("solve " + file.string()), c.field, c.what);
  }
}

// The case file is sound, so the failure lies with the library path and gets a status apart from
// bad input's 2.
TEST(CliLibrary, AMissingModelLibraryIsNamedWithStatusThree) {
  const auto file = write_file("library.json", good_case().dump());
  const qevtest::CliRun r = run_qev("solve " + file.string() + " --library /nonexistent/libqev.so");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/nonexistent/libqev.so"), std::string::npos) << r.err;
  // An empty message would pass this comparison by wrap-around, but the check for the path above
  // already fails on one.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(CliComponents, ListsTheBundledTableInOrder) {
  const qevtest::CliRun r = run_qev("components --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json list = r.json();
  // ASSERT rather than EXPECT, because indexing a const json array past its end is undefined.
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list[0]["id"], "METHANE");
  // Numbers count from 1 while the array counts from 0.
  EXPECT_EQ(list[0]["number"], 1);
  EXPECT_EQ(list[11]["id"], "WATER");
  EXPECT_NEAR(list[11]["tc"].get<double>(), 647.3, 1e-9);
  const qevtest::CliRun text = run_qev("components");
  EXPECT_NE(text.out.find("AMMONIA"), std::string::npos);
}

}  // namespace
