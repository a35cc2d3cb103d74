// The command over MPI: `qev batch --mpi` and `qev sweep --mpi` (or either
// started by a cluster's launcher, mpirun or srun). A thin layer over the
// MPI library, so batch.cpp and sweep.cpp read without it: a session (MPI
// initialised once, finalised when it ends), the rank and the number of
// ranks, and byte messages sent without blocking and received when there.
//
// MPI is an optional part of the build; without it the commands run on one
// machine as always and --mpi is refused with a message that says so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "command_line.h"

namespace qevcli::cluster {

// "with MPI (Open MPI 4.1.4)" or "without MPI", as `qev --version` says it.
std::string build_note();
bool built_in();

// Ranks the cluster's launcher started, read from its environment
// (OMPI_COMM_WORLD_SIZE, PMI_SIZE, PMIX_SIZE, SLURM_STEP_NUM_TASKS): 0
// outside a launcher.
int launched_ranks();

// Whether a batch or sweep with these options runs over MPI: --mpi, or
// more than one rank started by a launcher. InputError for --mpi in a qev
// built without MPI, or for a launcher's ranks that MPI does not join.
bool wanted(const Options& o);

class Session {
 public:
  Session();  // MPI_Init (once per process); InputError when it fails
  ~Session();  // every message sent delivered, then MPI_Finalize
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int rank() const { return rank_; }
  int size() const { return size_; }

  // Sends `bytes` to rank `to` with `tag`, without waiting for it to be
  // received (the bytes are kept until it is).
  void send(int to, int tag, std::string bytes);
  // A message from any rank, when one has arrived: true and its sender, tag
  // and bytes; false at once otherwise.
  bool receive(int& from, int& tag, std::string& bytes);
  // Completes what was sent and has been received meanwhile.
  void progress();

 private:
  struct Pending;
  int rank_ = 0, size_ = 1;
  std::deque<std::unique_ptr<Pending>> pending_;
};

// What `work` returns; a fault in it, which would leave the other ranks
// waiting, is one line on standard error and the end of every rank
// (MPI_Abort, exit status 3).
int or_abort(const std::function<int()>& work);

// A message's bytes: whole numbers and strings, each string its length
// then its bytes (any bytes: a case's text need not be valid UTF-8).
struct Writer {
  std::string bytes;
  Writer& number(uint64_t v);
  Writer& text(const std::string& s);
};
struct Reader {
  const std::string& bytes;
  size_t at = 0;
  uint64_t number();
  std::string text();  // std::runtime_error past the end
};

// Short waits of a loop that polls its messages and its worker processes:
// the first few immediate, then growing to `longest` seconds while nothing
// happens (no core is kept busy by a rank that waits).
class Backoff {
 public:
  explicit Backoff(double longest = 1e-3) : longest_(longest) {}
  // Seconds to wait now; `busy` after something happened (back to zero).
  double next(bool busy);

 private:
  double longest_, wait_ = 0;
};

}  // namespace qevcli::cluster
