// `qev batch` on one machine and over MPI, the whole command timed (wall
// clock, one run each) on 500 mixed cases: the bundled examples' single
// flashes, flowsheets and columns, named in turn (examples/batches/
// mixed-cases.jsonl in a loop).
//   Local/N: `qev batch -j N`; N = 1 is the base of every speed-up.
//   Mpi/R: `mpirun -np R qev batch` (one worker a rank, the default over
//     MPI), on this machine's shared memory. Counters: speedup over -j 1;
//     dispatch_ms_per_case, the time per case that MPI adds against -j R
//     on the same cases, each with its start-up (the time of an empty
//     batch the same way) taken off.
//   Dispatch/R: the same comparison on 1000 of the cheapest cases there
//     are (examples/constant-k-rachford-rice.json: constant K-values, a
//     few Newton iterations), so that a case's way through the batch (its
//     worker process, and over MPI the messages to and from its rank)
//     weighs the most it can. Counters: local_ms and mpi_ms per case
//     (start-up taken off), dispatch_ms_per_case their difference. (Cases
//     that fail would not do: mpirun takes about two seconds longer to end
//     a job whose rank 0 exits with a status other than 0.)
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kCases = 500, kCheapCases = 1000;

// The cases' folder, removed when the benchmark ends.
struct Folder {
  fs::path dir;
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const fs::path& folder() {
  static const Folder f{[] {
    const fs::path d = fs::temp_directory_path() / ("qev_bench_batch_" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::vector<std::string> names;
    std::ifstream in(QEV_SOURCE_DIR "/examples/batches/mixed-cases.jsonl");
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && l[0] != '#' && l[0] != '{') names.push_back(QEV_SOURCE_DIR "/examples/batches/" + l);
    std::ofstream out(d / "cases.jsonl");
    for (int i = 0; i < kCases; ++i) out << names[static_cast<size_t>(i) % names.size()] << "\n";
    std::ofstream(d / "empty.jsonl") << "";
    std::ofstream cheap(d / "cheap.jsonl");
    for (int i = 0; i < kCheapCases; ++i) cheap << QEV_SOURCE_DIR "/examples/constant-k-rachford-rice.json\n";
    return d;
  }()};
  return f.dir;
}

std::string mpirun(int ranks) {
  return "env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 " QEV_MPIEXEC " -np " + std::to_string(ranks) +
         " --oversubscribe --mca btl self,vader --mca oob_tcp_if_include lo ";
}

// Seconds of one run of the command line.
double seconds(const std::string& command) {
  const auto t0 = std::chrono::steady_clock::now();
  const int status = std::system((command + " > /dev/null 2>&1").c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error("failed: " + command);
  return s;
}

std::string batch(const char* file) { return QEV_BINARY_DIR "/bin/qev batch " + (folder() / file).string(); }

double one_worker = 0;

void Local(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double s = seconds(batch("cases.jsonl") + " -j " + std::to_string(n));
    state.SetIterationTime(s);
    if (n == 1) one_worker = s;
    if (one_worker > 0) state.counters["speedup"] = one_worker / s;
  }
}
BENCHMARK(Local)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Mpi(benchmark::State& state) {
  const int ranks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double s = seconds(mpirun(ranks) + batch("cases.jsonl"));
    state.SetIterationTime(s);
    const double mpi_start = seconds(mpirun(ranks) + batch("empty.jsonl"));
    const double local = seconds(batch("cases.jsonl") + " -j " + std::to_string(ranks));
    const double local_start = seconds(batch("empty.jsonl") + " -j " + std::to_string(ranks));
    if (one_worker > 0) state.counters["speedup"] = one_worker / s;
    state.counters["startup_ms"] = 1e3 * mpi_start;
    state.counters["dispatch_ms_per_case"] = 1e3 * ((s - mpi_start) - (local - local_start)) / kCases;
  }
}
#ifndef QEV_NO_MPIEXEC
BENCHMARK(Mpi)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Dispatch(benchmark::State& state) {
  const int ranks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double s = seconds(mpirun(ranks) + batch("cheap.jsonl"));
    state.SetIterationTime(s);
    const double mpi = s - seconds(mpirun(ranks) + batch("empty.jsonl"));
    const std::string j = " -j " + std::to_string(ranks);
    const double local = seconds(batch("cheap.jsonl") + j) - seconds(batch("empty.jsonl") + j);
    state.counters["mpi_ms"] = 1e3 * mpi / kCheapCases;
    state.counters["local_ms"] = 1e3 * local / kCheapCases;
    state.counters["dispatch_ms_per_case"] = 1e3 * (mpi - local) / kCheapCases;
  }
}
BENCHMARK(Dispatch)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
