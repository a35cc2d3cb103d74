// qev batch and qev sweep over MPI, on this machine's loopback: the same
// output as on one machine; a case that crashes its worker or passes its
// time limit is answered on its own line (on one machine too) and the
// others complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A library loaded before all others plants a fault in the workers (in a
// sanitizer build, the sanitizer's runtime is told that it need not come
// first).
const std::string kPlanted = "LD_PRELOAD=" QEV_PLANTED_FAULT;
const std::string kAsan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=";

// qev under mpirun with `ranks` ranks on this machine. OpenMPI refuses to
// run as root unless told, and is kept to the loopback; what it leaves
// allocated at its end is not the command's leak (a sanitizer build checks
// the command's own on one machine).
qevtest::CliRun run_mpi(int ranks, const std::string& args, bool planted = false) {
  const std::string env = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 " + kAsan + "0" +
                          (planted ? " " + kPlanted : "");
  const std::string mpirun = std::string(QEV_MPIRUN) + " -np " + std::to_string(ranks) +
                             " --oversubscribe --bind-to none --mca btl self,vader --mca oob_tcp_if_include lo -x ASAN_OPTIONS" +
                             (planted ? " -x LD_PRELOAD" : "");
  return run_qev(args, env + " " + mpirun);
}

bool have_mpi() { return std::string(QEV_MPIRUN) != ""; }

TEST(CliMpi, BatchOverRanksIsByteIdenticalToOneWorker) {
  if (!have_mpi()) GTEST_SKIP() << "built without MPI";
  const std::string batch = "batch " + kExamples + "batches/mixed-cases.jsonl";
  const qevtest::CliRun one = run_qev(batch + " -j 1");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(qevtest::json_lines(one.out).size(), 30u);
  struct Layout {
    int ranks;
    std::string args;
  } layouts[] = {{4, ""}, {2, " -j 3"}, {1, " --mpi"}, {3, " --progress"}};
  for (const Layout& l : layouts) {
    const qevtest::CliRun r = run_mpi(l.ranks, batch + l.args);
    EXPECT_EQ(r.status, 0) << l.ranks << " ranks" << l.args << ": " << r.err;
    EXPECT_EQ(r.out, one.out) << l.ranks << " ranks" << l.args;
    // Rank 0's progress line counts the cases of every rank.
    if (l.args == " --progress") {
      EXPECT_NE(r.err.find("batch: cases 30/30, 0 failed"), std::string::npos) << r.err;
    }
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
  const std::string planted = kPlanted + " " + kAsan + "1";
  std::vector<std::pair<std::string, qevtest::CliRun>> runs = {{"-j 1", run_qev(batch + " -j 1", planted)},
                                                               {"-j 3", run_qev(batch + " -j 3", planted)}};
  if (have_mpi()) runs.emplace_back("3 ranks", run_mpi(3, batch, true));
  for (const auto& [how, r] : runs) {
    EXPECT_EQ(r.status, 1) << how << ": " << r.err;
    const std::vector<json> got = qevtest::json_lines(r.out);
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

// The sweep split into a stretch per rank equals the sweep on one machine:
// the same points, phases, phase changes and boundaries (eight ranks on a
// grid of 27 points put a seam between most neighbours, and several of the
// boundaries on seams), each output to the solves' tolerance. Only the
// work differs: each stretch starts from its own initialisation.
TEST(CliMpi, SweepOverRanksEqualsTheSweepOnOneMachine) {
  if (!have_mpi()) GTEST_SKIP() << "built without MPI";
  struct Sweep {
    int ranks;
    std::string args;
  } sweeps[] = {
      {8, kExamples + "natural-gas-tp.json --vary T=180:260:8 --vary P=2e6:4e6:2"},
      {3, kExamples + "flowsheets/drum-recycle.json --vary SPLIT.fraction1=0.2:0.8:12 --output DRUM.duty,RECYCLE.flow"},
      {4, kExamples + "columns/benzene-toluene.json --vary C1.reflux_ratio=1.5:3:6 --output D.x.BENZENE"},
  };
  for (const Sweep& w : sweeps) {
    const qevtest::CliRun one = run_qev("sweep " + w.args + " --json");
    const qevtest::CliRun many = run_mpi(w.ranks, "sweep " + w.args + " --json");
    ASSERT_EQ(one.status, 0) << w.args << one.err;
    ASSERT_EQ(many.status, 0) << w.args << many.err;
    const json a = one.json(), b = many.json();
    EXPECT_EQ(a["swept"], b["swept"]);
    EXPECT_EQ(a["outputs"], b["outputs"]);
    ASSERT_EQ(a["points"].size(), b["points"].size()) << w.args;
    for (size_t k = 0; k < a["points"].size(); ++k) {
      const json &p = a["points"][k], &q = b["points"][k];
      for (const char* f : {"index", "values", "converged", "phase", "phase_change"}) EXPECT_EQ(p[f], q[f]) << w.args << " " << k << " " << f;
      for (const auto& [name, v] : p["outputs"].items())
        EXPECT_NEAR(v.get<double>(), q["outputs"][name].get<double>(), 1e-6 * std::max(1.0, std::fabs(v.get<double>())))
            << w.args << " point " << k << " " << name;
    }
    ASSERT_EQ(a["phase_boundaries"].size(), b["phase_boundaries"].size()) << w.args;
    for (size_t k = 0; k < a["phase_boundaries"].size(); ++k) {
      const json &p = a["phase_boundaries"][k], &q = b["phase_boundaries"][k];
      for (const char* f : {"between", "from", "to", "located"}) EXPECT_EQ(p[f], q[f]) << w.args << " " << f;
      for (size_t s = 0; s < p["at"].size(); ++s)
        EXPECT_NEAR(p["at"][s].get<double>(), q["at"][s].get<double>(), 1e-9 * std::fabs(p["at"][s].get<double>()));
    }
    for (const char* f : {"points", "failed", "boundary_solves"}) EXPECT_EQ(a["summary"][f], b["summary"][f]) << f;
  }
}

}  // namespace
