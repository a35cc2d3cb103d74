// The command on mutated and extreme case files and on special paths: every
// run ends with exit status 0, 1 or 2; a refusal (2) is one line on standard
// error and nothing on standard output; an answer (0, 1) is one JSON object
// with no null or non-finite number, or a report with no "nan" or "inf";
// every converged answer balances its feed. A fixed seed and a few dozen runs
// here; `make fuzz` runs many more (QEV_FUZZ_RUNS, QEV_FUZZ_SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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


std::vector<std::filesystem::path> seeds() {
  std::vector<std::filesystem::path> out;
  for (const char* dir : {QEV_SOURCE_DIR "/examples", QEV_SOURCE_DIR "/examples/queries"})
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".json") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}


// The checks of one run; `what` names the input for a failure.
void check_run(const qevtest::CliRun& r, bool json_out, const std::string& what) {
  ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << what << ": status " << r.status << "\n" << r.err;
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << what << ": " << r.err;
  if (r.status == 2) {
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.rfind("qev: ", 0), 0u) << what << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": not one line: " << r.err;
    return;
  }
  if (!json_out) {
    // Values: no NaN or infinity (the reason a solve stopped may name an
    // entry that is not finite).
    std::string values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("NOT CONVERGED:") == std::string::npos) values += line + "\n";
    for (const char* word : {"nan", "inf", "NaN", "Inf"})
      EXPECT_EQ(values.find(word), std::string::npos) << what << ": \"" << word << "\" in the report\n" << r.out;
    return;
  }
  json j;
  ASSERT_NO_THROW(j = json::parse(r.out)) << what << ": not one JSON object\n" << r.out.substr(0, 400);
  std::string where;
  EXPECT_TRUE(qevtest::finite_everywhere(j, &where)) << what << ": " << where;
  if (j.contains("converged") && j["converged"].get<bool>()) {
    EXPECT_EQ(r.status, 0) << what;
    double feed = 0;
    for (const char* list : {"vapour_flows", "liquid_flows"})
      for (const auto& f : j[list]) feed += f.get<double>();
    EXPECT_NEAR(j["V"].get<double>() + j["L"].get<double>(), feed, 1e-6 * std::max(1.0, feed)) << what;
  }
}

TEST(FuzzCaseFiles, MutatedAndExtremeCasesEndInAnHonestAnswerOrAOneLineRefusal) {
  const size_t runs = env_count("QEV_FUZZ_RUNS", 40);
  Rng rng(env_count("QEV_FUZZ_SEED", 13));
  const std::vector<std::filesystem::path> files = seeds();
  ASSERT_FALSE(files.empty());
  std::vector<std::string> ids = {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NITROGEN", "HYDROGEN", "CO2", "WATER"};
  for (size_t n = 0; n < runs; ++n) {
    const std::filesystem::path& seed = files[qevfuzz::below(rng, files.size())];
    const bool query = seed.parent_path().filename() == "queries";
    std::string text;
    const size_t kind = qevfuzz::below(rng, 4);
    if (kind == 0) text = qevfuzz::mutate_bytes(qevtest::slurp(seed), rng);
    else if (kind == 3 && !query) text = qevfuzz::extreme_case(rng, ids).dump();
    else text = qevfuzz::mutate_values(json::parse(qevtest::slurp(seed)), rng);
    const auto file = qevtest::write_file("fuzz-" + std::to_string(n) + ".json", text);
    const bool json_out = qevfuzz::below(rng, 4) != 0;
    const std::string args = std::string(query ? "props " : "solve ") + file.string() + (json_out ? " --json" : "");
    const qevtest::CliRun r = qevtest::run_qev(args);
    const std::string what = "run " + std::to_string(n) + " (" + seed.filename().string() + ", kind " +
                             std::to_string(kind) + "): qev " + args + "\n" + text.substr(0, 600);
    check_run(r, json_out, what);
    if (HasFatalFailure()) return;
  }
}

TEST(FuzzCaseFiles, SpecialPathsAreRefusedAsInput) {
  const std::string dir = qevtest::scratch_dir().string();
  for (const std::string& path : {dir, std::string("/"), std::string("/dev/null"), std::string("/dev/zero"),
                                  dir + "/does-not-exist.json", std::string("")}) {
    for (const char* command : {"solve ", "props "}) {
      const qevtest::CliRun r = qevtest::run_qev(std::string(command) + "'" + path + "'");
      EXPECT_EQ(r.status, 2) << command << path << ": " << r.err;
      check_run(r, true, command + path);
    }
  }
}

}  // namespace
