// qev batch and qev sweep over MPI, on this machine's loopback: the same
// output as on one machine; a case that crashes its worker or passes its
// time limit is answered on its own line (on one machine too) and the
// others complete.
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

// qev under mpirun with `ranks` ranks on this machine. OpenMPI refuses to
// run as root unless told, and is kept to the loopback.
qevtest::CliRun run_mpi(int ranks, const std::string& args, const std::string& env = "") {
  const std::string mpirun = std::string(QEV_MPIRUN) + " -np " + std::to_string(ranks) +
                             " --oversubscribe --mca btl self,vader --mca oob_tcp_if_include lo" +
                             (env.empty() ? "" : " -x " + env.substr(0, env.find('=')));
  const std::string all = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1" +
                          (env.empty() ? "" : " " + env);
  return run_qev(args, all + " " + mpirun);
}

bool have_mpi() { return std::string(QEV_MPIRUN) != ""; }

std::vector<json> lines_of(const std::string& out) {
  std::vector<json> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(json::parse(l));
  return v;
}

TEST(CliMpi, BatchOverRanksIsByteIdenticalToOneWorker) {
  if (!have_mpi()) GTEST_SKIP() << "built without MPI";
  const std::string batch = "batch " + kExamples + "batches/mixed-cases.jsonl";
  const qevtest::CliRun one = run_qev(batch + " -j 1");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(lines_of(one.out).size(), 30u);
  struct Layout {
    int ranks;
    std::string args;
  } layouts[] = {{4, ""}, {2, " -j 3"}, {1, " --mpi"}};
  for (const Layout& l : layouts) {
    const qevtest::CliRun r = run_mpi(l.ranks, batch + l.args);
    EXPECT_EQ(r.status, 0) << l.ranks << " ranks" << l.args << ": " << r.err;
    EXPECT_EQ(r.out, one.out) << l.ranks << " ranks" << l.args;
  }
}

// A case whose worker crashes (a segmentation fault planted in opening its
// file) and one that never ends (stopped at --case-timeout), among cases
// that solve, on one machine and over MPI.
TEST(CliMpi, CrashedAndTimedOutCasesAreAnsweredOnTheirLinesAndTheRestComplete) {
  const std::string demo = qevtest::slurp(kExamples + "demo.json");
  write_file("planted-crash.json", demo);
  write_file("planted-hang.json", demo);
  const std::vector<std::string> lines = {kExamples + "demo.json", "planted-crash.json", "planted-hang.json",
                                          kExamples + "natural-gas-tp.json", "planted-crash.json",
                                          kExamples + "columns/benzene-toluene.json"};
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string batch = "batch " + write_file("faults.jsonl", text).string() + " --case-timeout 1";
  const std::string preload = "LD_PRELOAD=" QEV_PLANTED_FAULT;
  std::vector<std::pair<std::string, qevtest::CliRun>> runs = {{"-j 1", run_qev(batch + " -j 1", preload)},
                                                               {"-j 3", run_qev(batch + " -j 3", preload)}};
  if (have_mpi()) runs.emplace_back("3 ranks", run_mpi(3, batch, preload));
  for (const auto& [how, r] : runs) {
    EXPECT_EQ(r.status, 1) << how << ": " << r.err;
    const std::vector<json> got = lines_of(r.out);
    ASSERT_EQ(got.size(), lines.size()) << how << ": " << r.out << r.err;
    for (size_t k = 0; k < lines.size(); ++k) {
      const json& a = got[k];
      EXPECT_EQ(a["line"], k + 1) << how;
      if (lines[k] == "planted-crash.json") {
        EXPECT_EQ(a["status"], -1) << how << ": " << a.dump();
        EXPECT_EQ(a["error"], "the worker ended abnormally") << how;
      } else if (lines[k] == "planted-hang.json") {
        EXPECT_EQ(a["status"], -1) << how << ": " << a.dump();
        EXPECT_EQ(a["error"], "stopped at the case time limit (--case-timeout 1 s)") << how;
      } else {
        EXPECT_EQ(a["status"], 0) << how << ": " << a.dump();
        EXPECT_EQ(a["result"], run_qev("solve " + lines[k] + " --json").json()) << how << " line " << k + 1;
      }
    }
    EXPECT_EQ(runs.front().second.out, r.out) << how;
  }
}

}  // namespace
