// The component splitter through the qev command: each component's outlet
// flows exactly its given share of the inlet's, both outlets at the given T
// and P with the molar enthalpy the host's own flash gives a feed of that
// composition there, the heat it takes in closing the energy balance; and
// the faults of its input, refused by field.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::by_name;
using qevtest::run_qev;

const std::string kCase = QEV_SOURCE_DIR "/examples/flowsheets/component-split.json";


std::string variant(const std::function<void(json&)>& change, const std::string& tag) {
  return qevtest::write_variant(kCase, change, "component-split-" + tag + ".json");
}

// Two feeds of the outlets' expected flows at the splitter's T and P stand
// beside it: their enthalpies come from the host's flash of each feed, not
// from the splitter's flash blocks.
TEST(CliComponentSplitter, SharesExactOutletsAtTheGivenStateOnBothBlocks) {
  const json base = json::parse(qevtest::slurp(kCase));
  const std::vector<double> feed = base["units"][0]["flows"], share = base["units"][1]["fractions"];
  const double t = base["units"][1]["T"], p = base["units"][1]["P"];
  std::vector<double> top, bottom;
  for (size_t i = 0; i < feed.size(); ++i) {
    top.push_back(share[i] * feed[i]);
    bottom.push_back(feed[i] - share[i] * feed[i]);
  }
  const std::string path = variant(
      [&](json& c) {
        c["units"].push_back({{"name", "REF1"}, {"type", "feed"}, {"outlet", "R1"}, {"flows", top}, {"T", t}, {"P", p}});
        c["units"].push_back({{"name", "REF2"}, {"type", "feed"}, {"outlet", "R2"}, {"flows", bottom}, {"T", t}, {"P", p}});
      },
      "reference");
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    const json j = r.json();
    ASSERT_TRUE(j["converged"].get<bool>()) << block;
    EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-10) << block;
    const auto s = by_name(j["streams"]);
    const json& in = s.at("F");
    double enthalpy_in = in["flow"].get<double>() * in["enthalpy"].get<double>(), enthalpy_out = 0;
    for (const auto& [name, ref] : {std::pair{"TOP", "R1"}, std::pair{"BOT", "R2"}}) {
      const json& o = s.at(name);
      const std::vector<double>& want = std::string(name) == "TOP" ? top : bottom;
      for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(o["flows"][i].get<double>(), want[i], 1e-15) << block << " " << name << " " << i;
      EXPECT_DOUBLE_EQ(o["T"].get<double>(), t) << block << " " << name;
      EXPECT_DOUBLE_EQ(o["P"].get<double>(), p) << block << " " << name;
      const double h = o["enthalpy"].get<double>(), h_ref = s.at(ref)["enthalpy"].get<double>();
      EXPECT_NEAR(h, h_ref, 1e-7 * (std::fabs(h_ref) + 1e6)) << block << " " << name;
      enthalpy_out += o["flow"].get<double>() * h;
    }
    const auto u = by_name(j["units"]);
    const json& sep = u.at("SEP");
    const double duty = sep["duty1"].get<double>() + sep["duty2"].get<double>();
    EXPECT_NEAR(duty, enthalpy_out - enthalpy_in, 1e-9 * std::fabs(enthalpy_in)) << block;
    EXPECT_LT(duty, 0.0) << block << ": cooled from 280 K to 250 K";
  }
}

TEST(CliComponentSplitter, FaultsAreOneLineNamingTheFieldWithStatusTwo) {
  struct Fault {
    const char* tag;
    std::function<void(json&)> change;
    const char* message;
  };
  const Fault faults[] = {
      {"above-one", [](json& c) { c["units"][1]["fractions"][2] = 1.5; }, "units[1].fractions[2]: must lie between 0 and 1"},
      {"below-zero", [](json& c) { c["units"][1]["fractions"][0] = -0.1; }, "units[1].fractions[0]: must lie between 0 and 1"},
      {"count", [](json& c) { c["units"][1]["fractions"] = {0.5, 0.5}; }, "units[1].fractions: expected 4 fractions"},
      {"no-T", [](json& c) { c["units"][1].erase("T"); }, "units[1].T: missing"},
      {"no-P", [](json& c) { c["units"][1].erase("P"); }, "units[1].P: missing"},
      {"three-outlets", [](json& c) { c["units"][1]["outlets"].push_back("X"); }, "units[1].outlets: expected two outlets"},
  };
  for (const Fault& f : faults) {
    const qevtest::CliRun r = run_qev("solve " + variant(f.change, f.tag));
    EXPECT_EQ(r.status, 2) << f.tag << ": " << r.err;
    EXPECT_EQ(r.out, "") << f.tag;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << f.tag << ": not one line: " << r.err;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << f.tag << ": " << r.err;
  }
}

}  // namespace
