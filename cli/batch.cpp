#include "batch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "cluster.h"
#include "progress.h"

namespace qevcli {
namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// std::getline, but a line ends unread beyond kMaxInputBytes (an endless
// file without a newline would fill the memory).
bool read_line(std::istream& in, std::string& line) {
  line.clear();
  for (char c; in.get(c);) {
    if (c == '\n') return true;
    line += c;
    if (line.size() > kMaxInputBytes) return true;
  }
  return !line.empty();
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Text as a JSON string holds it: valid UTF-8 kept, any other byte shown as
// \xNN (a case file's name or a message quoting the input may hold one).
std::string valid_utf8(const std::string& s) {
  std::string out;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = byte(i);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n > 1 && i + n <= s.size()) {
      for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) n = 0;
      // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
      if (n == 2 && c < 0xc2) n = 0;
      if (n == 3 && ((c == 0xe0 && byte(i + 1) < 0xa0) || (c == 0xed && byte(i + 1) >= 0xa0))) n = 0;
      if (n == 4 && ((c == 0xf0 && byte(i + 1) < 0x90) || c > 0xf4 || (c == 0xf4 && byte(i + 1) >= 0x90))) n = 0;
    } else if (n > 1) {
      n = 0;
    }
    if (n == 0) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

struct Job {
  size_t line = 0;        // in the file, from 1
  std::string source;     // the case file named, or "" for a case object on the line
  std::string path;       // the file the worker solves (a case object: written when it starts)
  std::string text;       // a case object on the line
  std::string error;      // a fault of the line itself (nothing to solve)
};

// A scratch folder of the batch, removed when it ends.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "qev-batch-XXXXXX").string();
    if (!::mkdtemp(t.data())) throw InputError("batch: no scratch folder can be made in " + fs::temp_directory_path().string());
    dir = t;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The result line of a finished job: the solve's JSON, or its error.
ojson result_of(const Job& j, int status, const std::string& out, const std::string& err,
                const std::string& batch_file) {
  ojson r;
  r["line"] = j.line;
  r["case"] = j.source.empty() ? ojson() : ojson(valid_utf8(j.source));
  r["status"] = status;
  if (!j.error.empty()) {
    r["error"] = valid_utf8(j.error);
    return r;
  }
  try {
    if (!out.empty()) {
      r["result"] = ojson::parse(out);
      return r;
    }
  } catch (const std::exception&) {
  }
  std::string e = trim(err.substr(0, err.find('\n')));
  if (e.rfind("qev: ", 0) == 0) e = e.substr(5);
  // A case object on the line is named by its line, not by the scratch file.
  if (j.source.empty()) {
    const size_t at = e.find(j.path);
    if (at != std::string::npos) e.replace(at, j.path.size(), batch_file + " line " + std::to_string(j.line));
  }
  if (e.empty()) e = status < 0 ? "the worker ended abnormally" : "no result";
  r["error"] = valid_utf8(e);
  return r;
}

std::string line_of(const ojson& r) { return r.dump(-1, ' ', false, ojson::error_handler_t::replace); }

// The jobs of a batch file: a case object, or the name of a case file
// (relative names are relative to the batch file's folder), one a line;
// blank lines and lines starting with # are skipped.
std::vector<Job> read_jobs(const std::string& file) {
  refuse_directory(file);
  std::ifstream in(file);
  if (!in) throw InputError(file + ": cannot be read");
  const fs::path base = fs::path(file).parent_path();
  std::vector<Job> jobs;
  std::string text;
  for (size_t n = 1; read_line(in, text); ++n) {
    if (text.size() > kMaxInputBytes)
      throw InputError(file + " line " + std::to_string(n) + ": longer than " +
                       std::to_string(kMaxInputBytes >> 20) + " MiB, not a case");
    const std::string t = trim(text);
    if (t.empty() || t[0] == '#') continue;
    Job j;
    j.line = n;
    if (t[0] == '{') {
      j.text = t;
    } else {
      std::string name = t;
      if (t[0] == '"') {
        try {
          name = nlohmann::json::parse(t).get<std::string>();
        } catch (const std::exception&) {
          j.error = file + " line " + std::to_string(n) + ": neither a case object nor a file name";
        }
      }
      j.source = name;
      const fs::path p(name);
      j.path = (p.is_absolute() || base.empty() ? p : base / p).string();
    }
    jobs.push_back(j);
  }
  return jobs;
}

// A finished case: its key (its place in the batch), status and line.
struct Answer {
  size_t key = 0;
  int status = 0;
  std::string line;
};

// Worker processes of one machine: one process per case, so that a case
// that crashes ends its own process only, and a case over the time limit
// is stopped (SIGKILL) without harm to the others. Each worker writes what
// it prints to files of its own; a pipe that the worker alone holds open
// tells the pool, by its end, that the worker has ended.
class Pool {
 public:
  Pool(const Options& o, const std::function<int(const Options&)>& solve_one, const fs::path& scratch)
      : o_(o), solve_one_(solve_one), scratch_(scratch) {}
  ~Pool() {
    for (Worker& w : running_) {
      ::kill(w.pid, SIGKILL);
      ::waitpid(w.pid, nullptr, 0);
      ::close(w.fd);
    }
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  size_t running() const { return running_.size(); }
  // A file of the process that starts the workers that they must not hold.
  void close_in_workers(int fd) { closed_in_workers_ = fd; }

  void start(size_t key, Job job) {
    if (!job.text.empty()) {
      job.path = (scratch_ / (std::to_string(key) + ".json")).string();
      std::ofstream(job.path) << job.text << "\n";
    }
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("batch: no worker process can be started");
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("batch: no worker process can be started");
    if (pid == 0) run_worker(key, job, ends);
    ::close(ends[1]);
    const double limit = o_.case_timeout;
    running_.push_back({pid, ends[0], key, std::move(job),
                        limit > 0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(limit))
                                  : Clock::time_point::max()});
  }

  // Waits up to `wait` seconds (below zero: until a worker ends) for
  // workers to end or pass the time limit; the cases they answered. `also`:
  // one more file to wait on, its events set on return.
  std::vector<Answer> collect(double wait, pollfd* also = nullptr) {
    std::vector<Answer> answers;
    Clock::time_point until = wait < 0 ? Clock::time_point::max()
                                       : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::duration<double>(wait));
    for (const Worker& w : running_) until = std::min(until, w.deadline);
    std::vector<pollfd> fds;
    for (const Worker& w : running_) fds.push_back({w.fd, POLLIN, 0});
    if (also) fds.push_back({also->fd, also->events, 0});
    timespec left{}, *timeout = nullptr;
    if (until != Clock::time_point::max()) {
      const auto ns = std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count());
      left = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      timeout = &left;
    }
    if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0) {
      for (pollfd& f : fds) f.revents = 0;  // interrupted: look again next time
    }
    if (also) also->revents = fds.back().revents;
    const Clock::time_point now = Clock::now();
    std::vector<Worker> still;
    for (size_t i = 0; i < running_.size(); ++i) {
      Worker& w = running_[i];
      const bool ended = i < fds.size() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR));
      if (!ended && now < w.deadline) {
        still.push_back(std::move(w));
        continue;
      }
      if (!ended) ::kill(w.pid, SIGKILL);
      int raw = 0;
      ::waitpid(w.pid, &raw, 0);
      ::close(w.fd);
      answers.push_back(answer(w, ended ? (WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) : -1, !ended));
    }
    running_ = std::move(still);
    return answers;
  }

 private:
  struct Worker {
    pid_t pid;
    int fd;  // read end of the worker's pipe
    size_t key;
    Job job;
    Clock::time_point deadline;
  };

  fs::path out_path(size_t key) const { return scratch_ / (std::to_string(key) + ".out"); }
  fs::path err_path(size_t key) const { return scratch_ / (std::to_string(key) + ".err"); }

  [[noreturn]] void run_worker(size_t key, const Job& job, const int ends[2]) {
    ::close(ends[0]);
    for (const Worker& w : running_) ::close(w.fd);
    if (closed_in_workers_ >= 0) ::close(closed_in_workers_);
    // A crash ends the worker as the system ends it, whatever handlers the
    // process that started it had set (MPI's print a report of their own).
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(s, SIG_DFL);
    const int out = ::open(out_path(key).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path(key).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(3);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    Options one;
    one.command = "solve";
    one.file = job.path;
    one.json = true;
    one.block = o_.block;
    one.library = o_.library;
    const int status = solve_one_(one);
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }

  Answer answer(const Worker& w, int status, bool timed_out) {
    ojson r;
    if (timed_out) {
      r = result_of(w.job, status, "", "", o_.file);
      char b[64];
      std::snprintf(b, sizeof b, "%g", o_.case_timeout);
      r["error"] = std::string("stopped at the case time limit (--case-timeout ") + b + " s)";
    } else {
      r = result_of(w.job, status, slurp(out_path(w.key)), slurp(err_path(w.key)), o_.file);
    }
    std::error_code ec;
    fs::remove(out_path(w.key), ec);
    fs::remove(err_path(w.key), ec);
    if (!w.job.text.empty()) fs::remove(w.job.path, ec);
    return {w.key, status, line_of(r)};
  }

  const Options& o_;
  const std::function<int(const Options&)>& solve_one_;
  fs::path scratch_;
  std::vector<Worker> running_;
  int closed_in_workers_ = -1;
};

// The answers of a batch, printed in input order as soon as every one
// before them is in; the progress line counts them.
class Answers {
 public:
  Answers(size_t n, bool always_progress) : lines_(n), done_(n, 0), progress_("batch: cases", n, always_progress) {}
  void record(const Answer& a) {
    lines_[a.key] = a.line;
    done_[a.key] = 1;
    ++finished_;
    if (a.status != 0) ++failed_, worst_ = 1;
    while (printed_ < lines_.size() && done_[printed_]) {
      std::cout << lines_[printed_] << "\n";
      lines_[printed_++].clear();
    }
    std::cout.flush();
    progress_.update(finished_, failed_);
  }
  bool complete() const { return finished_ == lines_.size(); }
  int status() const { return worst_; }

 private:
  std::vector<std::string> lines_;
  std::vector<char> done_;
  size_t printed_ = 0, finished_ = 0, failed_ = 0;
  int worst_ = 0;
  Progress progress_;
};

Answer line_fault(const std::vector<Job>& jobs, size_t k, const std::string& file) {
  return {k, 2, line_of(result_of(jobs[k], 2, "", "", file))};
}

int run_local(const Options& o, const std::function<int(const Options&)>& solve_one) {
  const std::vector<Job> jobs = read_jobs(o.file);
  Scratch scratch;
  Pool pool(o, solve_one, scratch.dir);
  Answers answers(jobs.size(), o.progress);
  for (size_t next = 0; !answers.complete();) {
    while (next < jobs.size() && pool.running() < static_cast<size_t>(o.jobs)) {
      const size_t k = next++;
      if (!jobs[k].error.empty()) answers.record(line_fault(jobs, k, o.file));
      else pool.start(k, jobs[k]);
    }
    if (pool.running() == 0) continue;  // the last lines were faults of their own
    for (const Answer& a : pool.collect(-1)) answers.record(a);
  }
  return answers.status();
}

// Messages of a batch (over MPI and between a rank and its pool server):
// a case (its key, line, name, path and text), an answer (key, status,
// line), and the end.
enum Tag { kCase = 1, kAnswer = 2, kEnd = 3 };

std::string case_message(size_t key, const Job& j) {
  cluster::Writer w;
  w.number(key).number(j.line).text(j.source).text(j.path).text(j.text);
  return w.bytes;
}

Job job_of(const std::string& bytes, size_t& key) {
  cluster::Reader r{bytes};
  key = r.number();
  Job j;
  j.line = r.number();
  j.source = r.text();
  j.path = r.text();
  j.text = r.text();
  return j;
}

std::string answer_message(const Answer& a) {
  cluster::Writer w;
  w.number(a.key).number(static_cast<uint64_t>(static_cast<int64_t>(a.status))).text(a.line);
  return w.bytes;
}

Answer answer_of(const std::string& bytes) {
  cluster::Reader r{bytes};
  Answer a;
  a.key = r.number();
  a.status = static_cast<int>(static_cast<int64_t>(r.number()));
  a.line = r.text();
  return a;
}

// One end of a socket between two processes of a rank: messages as their
// length and bytes, written and read without blocking (what cannot be
// written yet waits in `out`), so neither end can block the other.
struct Channel {
  int fd = -1;
  std::string in, out;

  void send(const std::string& message) {
    cluster::Writer w;
    w.text(message);
    out += w.bytes;
    flush();
  }
  void flush() {
    while (!out.empty()) {
      const ssize_t n = ::send(fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return;
      out.erase(0, static_cast<size_t>(n));
    }
  }
  // Reads what has arrived; false when the other end has closed.
  bool fill() {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      in.append(buf, static_cast<size_t>(n));
    }
  }
  bool next(std::string& message) {
    if (in.size() < 8) return false;
    cluster::Reader r{in};
    const uint64_t n = r.number();
    if (in.size() - 8 < n) return false;
    message = in.substr(8, n);
    in.erase(0, 8 + n);
    return true;
  }
  short events() const { return static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)); }
};

// The worker processes of a rank, run by a process of their own that the
// rank starts before MPI does: a process that MPI has set up (its shared
// memory, its threads) takes several times as long to fork and to end, so
// the rank's workers are forked by this small one instead. The rank sends
// it cases and reads back answers; it starts up to -j of them at a time,
// holding the rest in order.
class PoolServer {
 public:
  PoolServer(const Options& o, const std::function<int(const Options&)>& solve_one) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("batch: no worker pool can be started");
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("batch: no worker pool can be started");
    if (pid_ == 0) {
      ::close(ends[0]);
      ::_exit(serve(o, solve_one, ends[1]));
    }
    ::close(ends[1]);
    channel_.fd = ends[0];
  }
  ~PoolServer() {
    ::close(channel_.fd);  // the server stops its workers and ends
    ::waitpid(pid_, nullptr, 0);
  }
  PoolServer(const PoolServer&) = delete;
  PoolServer& operator=(const PoolServer&) = delete;

  size_t running() const { return outstanding_; }
  void start(size_t key, const Job& job) {
    channel_.send(case_message(key, job));
    ++outstanding_;
  }
  // Answers that have come back, waiting up to `wait` seconds for one.
  std::vector<Answer> collect(double wait) {
    pollfd f{channel_.fd, channel_.events(), 0};
    const auto ns = static_cast<int64_t>(std::max(0.0, wait) * 1e9);
    const timespec left{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    std::vector<Answer> answers;
    if (::ppoll(&f, 1, &left, nullptr) <= 0) return answers;
    channel_.flush();
    const bool open = channel_.fill();
    for (std::string m; channel_.next(m);) answers.push_back(answer_of(m));
    outstanding_ -= std::min(outstanding_, answers.size());
    if (!open && outstanding_ > 0) throw std::runtime_error("batch: the worker pool of this rank ended");
    return answers;
  }

 private:
  static int serve(const Options& o, const std::function<int(const Options&)>& solve_one, int fd) {
    try {
      Scratch scratch;
      Pool pool(o, solve_one, scratch.dir);
      pool.close_in_workers(fd);
      Channel channel{fd, {}, {}};
      std::deque<std::pair<size_t, Job>> waiting;
      for (bool open = true; open || !channel.out.empty();) {
        for (; !waiting.empty() && pool.running() < static_cast<size_t>(o.jobs); waiting.pop_front())
          pool.start(waiting.front().first, std::move(waiting.front().second));
        pollfd f{fd, channel.events(), 0};
        for (const Answer& a : pool.collect(-1, &f)) channel.send(answer_message(a));
        if (f.revents & POLLOUT) channel.flush();
        if (f.revents & (POLLIN | POLLHUP | POLLERR)) {
          open = channel.fill();
          size_t key = 0;
          for (std::string m; channel.next(m);) {
            Job j = job_of(m, key);
            waiting.emplace_back(key, std::move(j));
          }
        }
        if (!open) break;  // the rank has gone: its workers with it
      }
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qev: batch: %s\n", e.what());
      return 3;
    }
  }

  pid_t pid_ = -1;
  Channel channel_;
  size_t outstanding_ = 0;
};

// Over MPI. Rank 0 reads the batch file and hands the cases out one at a
// time, in input order, to whichever rank has a worker free (its own
// workers included); every rank runs up to -j worker processes, and holds
// one more case ready to start. A rank that finishes a case sends its
// answer line to rank 0, which prints the lines in input order.
int hand_out(const Options& o, PoolServer& pool, cluster::Session& mpi, const std::vector<Job>& jobs);

int run_coordinator(const Options& o, PoolServer& pool, cluster::Session& mpi) {
  // Every other rank is sent the end however this one ends.
  struct EndOthers {
    cluster::Session& mpi;
    ~EndOthers() {
      for (int r = 1; r < mpi.size(); ++r) mpi.send(r, kEnd, "");
    }
  } end_others{mpi};
  const std::vector<Job> jobs = read_jobs(o.file);
  return cluster::or_abort([&] { return hand_out(o, pool, mpi, jobs); });
}

int hand_out(const Options& o, PoolServer& pool, cluster::Session& mpi, const std::vector<Job>& jobs) {
  Answers answers(jobs.size(), o.progress);
  // A rank's free places: a case for each of its workers and, on the other
  // ranks, one case waiting, which starts as soon as a worker ends instead
  // of after the answer's way to rank 0 and the next case's way back.
  std::vector<int> free_slots(static_cast<size_t>(mpi.size()), o.jobs + 1);
  free_slots[0] = o.jobs;
  // Rank 0 looks at its messages often: a rank's next case waits on it.
  cluster::Backoff backoff(2e-4);
  int turn = 0;  // the rank looked at first for a free worker
  for (size_t next = 0; !answers.complete();) {
    bool busy = false;
    while (next < jobs.size()) {
      if (!jobs[next].error.empty()) {
        answers.record(line_fault(jobs, next++, o.file));
        continue;
      }
      int r = -1;
      for (int i = 0; i < mpi.size() && r < 0; ++i)
        if (free_slots[static_cast<size_t>((turn + i) % mpi.size())] > 0) r = (turn + i) % mpi.size();
      if (r < 0) break;
      turn = (r + 1) % mpi.size();
      --free_slots[static_cast<size_t>(r)];
      const size_t k = next++;
      if (r == 0) pool.start(k, jobs[k]);
      else mpi.send(r, kCase, case_message(k, jobs[k]));
      busy = true;
    }
    int from = 0, tag = 0;
    for (std::string bytes; mpi.receive(from, tag, bytes);) {
      if (tag != kAnswer) continue;
      const Answer a = answer_of(bytes);
      if (a.key >= jobs.size()) throw std::runtime_error("batch: an answer from rank " + std::to_string(from) + " to no case");
      answers.record(a);
      ++free_slots[static_cast<size_t>(from)];
      busy = true;
    }
    for (const Answer& a : pool.collect(backoff.next(busy))) {
      answers.record(a);
      ++free_slots[0];
    }
  }
  return answers.status();
}

int run_rank(PoolServer& pool, cluster::Session& mpi) {
  cluster::Backoff backoff;
  for (bool end = false; !(end && pool.running() == 0);) {
    bool busy = false;
    int from = 0, tag = 0;
    for (std::string bytes; mpi.receive(from, tag, bytes);) {
      busy = true;
      if (tag == kEnd) end = true;
      if (tag != kCase) continue;
      size_t key = 0;
      const Job j = job_of(bytes, key);
      pool.start(key, j);
    }
    for (const Answer& a : pool.collect(backoff.next(busy))) mpi.send(0, kAnswer, answer_message(a));
  }
  return 0;
}

}  // namespace

int run_batch(const Options& o, const std::function<int(const Options&)>& solve_one) {
  if (o.jobs < 1) throw InputError("-j: at least one worker (got " + std::to_string(o.jobs) + ")");
  if (!cluster::wanted(o)) return run_local(o, solve_one);
  // Over MPI a rank is what the launcher places on a core: one worker a
  // rank unless -j says more.
  Options each = o;
  if (!o.jobs_given) each.jobs = 1;
  PoolServer pool(each, solve_one);  // before MPI starts
  cluster::Session mpi;
  // A launcher binds each rank to a core or a socket, and the rank's
  // workers run where it may.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < each.jobs)
    std::fprintf(stderr, "qev: batch: rank %d runs %d workers on %d core%s (mpirun --bind-to none, or a wider binding)\n",
                 mpi.rank(), each.jobs, CPU_COUNT(&cpus), CPU_COUNT(&cpus) == 1 ? "" : "s");
  if (mpi.rank() == 0) return run_coordinator(each, pool, mpi);
  return cluster::or_abort([&] { return run_rank(pool, mpi); });
}

}  // namespace qevcli
