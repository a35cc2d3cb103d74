// qev batch: one JSON result a line in input order, each the same as
// `qev solve --json` of that case; a bad line or case is reported in its
// own line and the others still run; one worker or four give the same
// output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;
using qevtest::write_file;

const std::string kExamples = QEV_SOURCE_DIR "/examples/";
const std::string kThreePhase = QEV_SOURCE_DIR "/tests/data/liquids/water-hexane-methane-375K-2MPa.json";

TEST(CliBatch, ResultsInInputOrderFailuresInTheirLinesSameForOneAndFourWorkers) {
  const json subcooled = json::parse(qevtest::slurp(kExamples + "light-ends-subcooled.json"));
  json unsolvable = json::parse(qevtest::slurp(kExamples + "natural-gas-adiabatic.json"));
  unsolvable["solver"] = {{"max_iterations", 1}, {"tolerance", 1e-30}};
  json bad = subcooled;
  bad["feed"].erase("flows");
  write_file("batch-demo.json", qevtest::slurp(kExamples + "demo.json"));
  // A byte that is not UTF-8 in a component's name: that case's line says so.
  std::string not_utf8 = qevtest::slurp(kExamples + "natural-gas-tp.json");
  not_utf8.insert(not_utf8.find("METHANE"), "\xff");
  write_file("batch-not-utf8.json", not_utf8);
  struct Line {
    std::string text;
    int status;
    std::string solved;  // the case file `qev solve` gives the same result for ("": none)
    std::string error;   // in the error of a failed line
  };
  const std::vector<Line> lines = {
      {"batch-demo.json", 0, (qevtest::scratch_dir() / "batch-demo.json").string(), ""},
      {"\"" + kExamples + "natural-gas-tp.json\"", 0, kExamples + "natural-gas-tp.json", ""},
      {subcooled.dump(), 0, kExamples + "light-ends-subcooled.json", ""},
      {bad.dump(), 2, "", "line 4: feed.flows: missing"},
      {"", -1, "", ""},  // blank: skipped
      {"no-such-case.json", 2, "", "no-such-case.json: cannot be read"},
      {"{\"components\": [", 2, "", "line 7: not valid JSON"},
      {unsolvable.dump(), 1, "", ""},
      {"# a comment", -1, "", ""},
      {kExamples + "light-gas-superheated.json", 0, kExamples + "light-gas-superheated.json", ""},
      {"batch-not-utf8.json", 2, "", "batch-not-utf8.json: not valid JSON"},
      {subcooled.dump(), 0, kExamples + "light-ends-subcooled.json", ""},
      // A stable state of three phases: the flowsheet of the three-phase unit, as `qev solve` answers.
      {kThreePhase, 0, kThreePhase, ""},
      {"\"unterminated", 2, "", "line 14: neither a case object nor a file name"},  // last: nothing left to wait for
  };
  std::string text;
  for (const Line& l : lines) text += l.text + "\n";
  const auto file = write_file("cases.jsonl", text);

  const qevtest::CliRun one = run_qev("batch " + file.string() + " -j 1");
  const qevtest::CliRun four = run_qev("batch " + file.string() + " -j 4");
  EXPECT_EQ(one.status, 1) << one.err;
  EXPECT_EQ(four.status, 1) << four.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(four.out, one.out);
  const std::vector<json> got = qevtest::json_lines(one.out);
  size_t k = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& l = lines[n];
    if (l.status < 0) continue;
    ASSERT_LT(k, got.size());
    const json& r = got[k++];
    EXPECT_EQ(r["line"], n + 1);
    EXPECT_EQ(r["status"], l.status) << n + 1 << ": " << r.dump();
    if (!l.solved.empty()) {
      const qevtest::CliRun alone = run_qev("solve " + l.solved + " --json");
      EXPECT_EQ(r["result"], alone.json()) << "line " << n + 1;
    }
    if (!l.error.empty()) {
      const std::string e = r["error"].get<std::string>();
      EXPECT_NE(e.find(l.error), std::string::npos) << r.dump();
      EXPECT_EQ(e.find('\n'), std::string::npos) << r.dump();
    }
    if (l.status == 1) {
      EXPECT_FALSE(r["result"]["converged"].get<bool>());
    }
  }
  EXPECT_EQ(k, got.size());
}

TEST(CliBatch, BadCommandLineIsOneLineNamingTheField) {
  const auto file = write_file("one.jsonl", kExamples + "demo.json\n");
  struct Bad {
    std::string args, named;
  } cases[] = {
      {"batch " + file.string() + " -j 0", "-j: at least one worker"},
      {"batch " + file.string() + " -j many", "-j"},
      {"batch " + file.string() + " --case-timeout 0", "--case-timeout"},
      {"batch " + file.string() + " --case-timeout soon", "--case-timeout"},
      {"batch /nonexistent/cases.jsonl", "/nonexistent/cases.jsonl: cannot be read"},
      {"batch", "no input file"},
  };
  for (const Bad& b : cases) {
    const qevtest::CliRun r = run_qev(b.args);
    EXPECT_EQ(r.status, 2) << b.args;
    EXPECT_EQ(r.out, "") << b.args;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << b.args << ": " << r.err;
    EXPECT_NE(r.err.find(b.named), std::string::npos) << b.args << ": " << r.err;
  }
}

}  // namespace
