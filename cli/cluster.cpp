/*
 * Sets up an MPI session between the copies of the program and moves byte messages between them;
 * built without MPI, the same functions stand as stubs and opening a session throws. A caller asks
 * wanted() first, then holds one Session, whose sends sit in pending_ until MPI is done with their
 * buffers. Each send() and receive() also clears finished sends, and the destructor waits for the
 * rest. Writer and Reader turn numbers and strings into message bytes and back, so their calls
 * must come in the same order on both sides.
 */
#include "cluster.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "case_file.h"

#ifdef QEV_WITH_MPI
#include <mpi.h>
#endif

namespace qevcli::cluster {

namespace {

// Unset, empty, negative or not wholly a number all count as 0: "8" gives 8, "8x" gives 0. Huge
// values are cut to 2^30 so that the cast to int holds.
int env_count(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return *end || n < 0 ? 0 : static_cast<int>(std::min(n, 1L << 30));
}

}  // namespace

bool built_in() {
#ifdef QEV_WITH_MPI
  return true;
#else
  return false;
#endif
}

std::string build_note() {
#if defined(QEV_WITH_MPI) && defined(OMPI_MAJOR_VERSION)
  return "with MPI (Open MPI " + std::to_string(OMPI_MAJOR_VERSION) + "." + std::to_string(OMPI_MINOR_VERSION) + "." +
         std::to_string(OMPI_RELEASE_VERSION) + ")";
#elif defined(QEV_WITH_MPI)
  return "with MPI";
#else
  return "without MPI";
#endif
}

int launched_ranks() {
  int n = 0;
  for (const char* v : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_SIZE", "SLURM_STEP_NUM_TASKS"})
    n = std::max(n, env_count(v));
  return n;
}

bool wanted(const Options& o) {
  // A single launched rank without --mpi runs as an ordinary command, and is let through before
  // the build is checked.
  const int launched = launched_ranks();
  if (!o.mpi && launched <= 1) return false;
  if (!built_in())
    throw InputError(std::string(o.mpi ? "--mpi" : "started by a cluster's launcher") +
                     ": this qev is built without MPI (install libopenmpi-dev and build again)");
  return true;
}

#ifdef QEV_WITH_MPI

// MPI holds the addresses of both the buffer and the request until the send completes. Each
// Pending is therefore a heap object of its own, which stays put when the deque shifts its
// elements.
struct Session::Pending {
  std::string bytes;
  MPI_Request request = MPI_REQUEST_NULL;
};

Session::Session() {
  int ready = 0;
  MPI_Initialized(&ready);
  if (!ready && MPI_Init(nullptr, nullptr) != MPI_SUCCESS) throw InputError("--mpi: MPI cannot be started");
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
  const int launched = launched_ranks();
  // A launcher that started several copies MPI does not join would have
  // each copy do the whole work.
  if (launched > 1 && size_ != launched) {
    // The destructor does not run for a constructor that throws, so MPI is finalised here.
    MPI_Finalize();
    throw InputError("the launcher started " + std::to_string(launched) + " copies of qev, but MPI joins " +
                     std::to_string(size_) + " (under Slurm: srun --mpi=pmix)");
  }
}

Session::~Session() {
  // The requests of send() wait here and in progress(); the MPI checker
  // follows no request kept in a member.
  // NOLINTNEXTLINE(clang-analyzer-optin.mpi.MPI-Checker)
  for (auto& p : pending_) MPI_Wait(&p->request, MPI_STATUS_IGNORE);
  pending_.clear();
  int done = 0;
  MPI_Finalized(&done);
  if (!done) MPI_Finalize();
}

// The request is waited on in progress() or the destructor (pending_); the
// MPI checker follows no request kept in a member.
// NOLINTBEGIN(clang-analyzer-optin.mpi.MPI-Checker)
void Session::send(int to, int tag, std::string bytes) {
  auto p = std::make_unique<Pending>();
  p->bytes = std::move(bytes);
  MPI_Isend(p->bytes.data(), static_cast<int>(p->bytes.size()), MPI_BYTE, to, tag, MPI_COMM_WORLD, &p->request);
  pending_.push_back(std::move(p));
  progress();
}
// NOLINTEND(clang-analyzer-optin.mpi.MPI-Checker)

void Session::progress() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    int done = 0;
    MPI_Test(&(*it)->request, &done, MPI_STATUS_IGNORE);
    // A finished entry frees its bytes here; erase gives the next one to test.
    it = done ? pending_.erase(it) : it + 1;
  }
}

bool Session::receive(int& from, int& tag, std::string& bytes) {
  progress();
  int there = 0;
  MPI_Status st;
  MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &there, &st);
  if (!there) return false;
  int count = 0;
  MPI_Get_count(&st, MPI_BYTE, &count);
  bytes.resize(static_cast<size_t>(count));
  // Source and tag come from the probe, not the wildcards, so this takes the very message that
  // `bytes` was sized for.
  MPI_Recv(bytes.data(), count, MPI_BYTE, st.MPI_SOURCE, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  from = st.MPI_SOURCE;
  tag = st.MPI_TAG;
  return true;
}

int or_abort(const std::function<int()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    std::fprintf(stderr, "qev: rank %d: %s\n", rank, e.what());
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, 3);
    return 3;
  }
}

#else

int or_abort(const std::function<int()>& work) { return work(); }
struct Session::Pending {};
Session::Session() { throw InputError("--mpi: this qev is built without MPI"); }
Session::~Session() = default;
void Session::send(int, int, std::string) {}
void Session::progress() {}
bool Session::receive(int&, int&, std::string&) { return false; }

#endif

Writer& Writer::number(uint64_t v) {
  // Lowest byte first whatever the machine's order: 258 becomes 2, 1, then six zeros.
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  return *this;
}

Writer& Writer::text(const std::string& s) {
  number(s.size());
  bytes += s;
  return *this;
}

uint64_t Reader::number() {
  // The first test keeps the unsigned subtraction from wrapping.
  if (at > bytes.size() || bytes.size() - at < 8) throw std::runtime_error("a message from another rank is cut short");
  uint64_t v = 0;
  // Without the step through unsigned char, a byte such as 0xff could be sign-extended and set all
  // the higher bits.
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  at += 8;
  return v;
}

std::string Reader::text() {
  const uint64_t n = number();
  // Compared with what is left, because at + n could wrap for a huge length.
  if (n > bytes.size() - at) throw std::runtime_error("a message from another rank is cut short");
  std::string s = bytes.substr(at, n);
  at += n;
  return s;
}

double Backoff::next(bool busy) {
  // Idle calls give 1e-5, 2e-5, 4e-5 and so on; with the default limit the eighth is held at 1e-3.
  if (busy) wait_ = 0;
  else wait_ = wait_ == 0 ? 1e-5 : std::min(longest_, wait_ * 2);
  return wait_;
}

}  // namespace qevcli::cluster
