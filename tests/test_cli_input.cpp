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

json good_case() {
  return json::parse(R"({
    "components": ["METHANE", "ETHANE", {"id": "X1", "mw": 100.2, "tc": 540.13, "pc": 2736000.0, "omega": 0.349}],
    "thermo": {"model": "peng-robinson", "kij": [[0, 0.01, 0], [0.01, 0, 0], [0, 0, 0]]},
    "feed": {"flows": [0.3, 0.5, 0.2], "T": 250.0, "P": 2.0e6},
    "flash": {"block": "two-phase", "T": 250.0, "P": 2.0e6},
    "solver": {"tolerance": 1e-10, "max_iterations": 50}
  })");
}

json good_query() {
  return json::parse(R"({
    "components": ["NITROGEN", "METHANE"],
    "thermo": {"model": "peng-robinson"},
    "states": [{"T": 115.0, "P": 1e6, "phase": "liquid", "composition": [0.5, 0.5]}]
  })");
}

struct BadInput {
  const char* what;
  const char* command;             // solve or props
  std::function<void(json&)> edit;
  const char* field;               // must appear in the message
};

void expect_rejected(const qevtest::CliRun& r, const std::string& field, const std::string& what) {
  EXPECT_EQ(r.status, 2) << what << ": " << r.err;
  EXPECT_EQ(r.out, "") << what;
  ASSERT_FALSE(r.err.empty()) << what;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": not one line: " << r.err;
  EXPECT_NE(r.err.find(field), std::string::npos) << what << ": message does not name " << field << ": " << r.err;
}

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
      {"props: x without y", "props",
       [](json& j) {
         j["states"][0].erase("composition");
         j["states"][0]["x"] = {0.5, 0.5};
       },
       "states[0].y"},
  };
  int n = 0;
  for (const BadInput& c : cases) {
    json j = std::string(c.command) == "props" ? good_query() : good_case();
    c.edit(j);
    const auto file = write_file("bad" + std::to_string(n++) + ".json", j.dump());
    expect_rejected(run_qev(std::string(c.command) + " " + file.string()), c.field, c.what);
  }
}

TEST(CliBadInput, NonFiniteNumbersAndBrokenFilesAreRejected) {
  // JSON has no infinity; a number too large for a double is one.
  std::string text = good_case().dump();
  const std::string flows = "[0.3,0.5,0.2]";
  text.replace(text.find(flows), flows.size(), "[0.3,1e999,0.2]");
  expect_rejected(run_qev("solve " + write_file("inf.json", text).string()), "feed.flows[1]", "infinite flow");
  expect_rejected(run_qev("solve " + write_file("broken.json", "{\"components\": [").string()), "not valid JSON",
                  "broken JSON");
  expect_rejected(run_qev("solve /nonexistent/case.json"), "cannot be read", "missing file");
  expect_rejected(run_qev("solve"), "no input file", "no file");
  expect_rejected(run_qev("frobnicate"), "unknown command", "unknown command");
  expect_rejected(run_qev("solve " + write_file("ok.json", good_case().dump()).string() + " --block x"), "--block",
                  "unknown block option");
}

TEST(CliLibrary, AMissingModelLibraryIsNamedWithStatusThree) {
  const auto file = write_file("library.json", good_case().dump());
  const qevtest::CliRun r = run_qev("solve " + file.string() + " --library /nonexistent/libqev.so");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/nonexistent/libqev.so"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(CliComponents, ListsTheBundledTableInOrder) {
  const qevtest::CliRun r = run_qev("components --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json list = r.json();
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list[0]["id"], "METHANE");
  EXPECT_EQ(list[0]["number"], 1);
  EXPECT_EQ(list[11]["id"], "WATER");
  EXPECT_NEAR(list[11]["tc"].get<double>(), 647.3, 1e-9);
  const qevtest::CliRun text = run_qev("components");
  EXPECT_NE(text.out.find("AMMONIA"), std::string::npos);
}

}  // namespace
