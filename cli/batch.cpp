#include "batch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "progress.h"

namespace qevcli {
namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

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

struct Job {
  size_t line = 0;        // in the file, from 1
  std::string source;     // the case file named, or "" for a case object on the line
  std::string path;       // the file the worker solves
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
  r["case"] = j.source.empty() ? ojson() : ojson(j.source);
  r["status"] = status;
  if (!j.error.empty()) {
    r["error"] = j.error;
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
  r["error"] = e;
  return r;
}

}  // namespace

int run_batch(const Options& o, const std::function<int(const Options&)>& solve_one) {
  if (o.jobs < 1) throw InputError("-j: at least one worker (got " + std::to_string(o.jobs) + ")");
  refuse_directory(o.file);
  std::ifstream in(o.file);
  if (!in) throw InputError(o.file + ": cannot be read");
  const fs::path base = fs::path(o.file).parent_path();
  Scratch scratch;

  // The jobs: a case object, or the name of a case file (relative names are
  // relative to the batch file's folder), one a line; blank lines and lines
  // starting with # are skipped.
  std::vector<Job> jobs;
  std::string text;
  for (size_t n = 1; read_line(in, text); ++n) {
    if (text.size() > kMaxInputBytes)
      throw InputError(o.file + " line " + std::to_string(n) + ": longer than " +
                       std::to_string(kMaxInputBytes >> 20) + " MiB, not a case");
    const std::string t = trim(text);
    if (t.empty() || t[0] == '#') continue;
    Job j;
    j.line = n;
    if (t[0] == '{') {
      j.path = (scratch.dir / (std::to_string(n) + ".json")).string();
      std::ofstream(j.path) << t << "\n";
    } else {
      std::string name = t;
      if (t[0] == '"') {
        try {
          name = nlohmann::json::parse(t).get<std::string>();
        } catch (const std::exception&) {
          j.error = o.file + " line " + std::to_string(n) + ": neither a case object nor a file name";
        }
      }
      j.source = name;
      const fs::path p(name);
      j.path = (p.is_absolute() || base.empty() ? p : base / p).string();
    }
    jobs.push_back(j);
  }

  // Workers: one process per case, at most o.jobs at a time; each writes
  // what it prints to its own files. Results are printed in input order as
  // soon as every one before them is done.
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<ojson> results(jobs.size());
  std::vector<char> done(jobs.size(), 0);
  std::map<pid_t, size_t> running;
  size_t next = 0, printed = 0, finished = 0, failed = 0;
  int worst = 0;
  Progress progress("batch: cases", jobs.size());
  auto out_path = [&](size_t k) { return scratch.dir / (std::to_string(k) + ".out"); };
  auto err_path = [&](size_t k) { return scratch.dir / (std::to_string(k) + ".err"); };
  auto record = [&](size_t k, int status) {
    results[k] = result_of(jobs[k], status, slurp(out_path(k)), slurp(err_path(k)), o.file);
    done[k] = 1;
    ++finished;
    if (status != 0) ++failed;
    worst = status == 0 ? worst : 1;
    while (printed < jobs.size() && done[printed]) std::cout << results[printed++].dump() << "\n";
    std::cout.flush();
    progress.update(finished, failed);
  };
  while (finished < jobs.size()) {
    while (next < jobs.size() && running.size() < static_cast<size_t>(o.jobs)) {
      const size_t k = next++;
      if (!jobs[k].error.empty()) {
        record(k, 2);
        continue;
      }
      const pid_t pid = ::fork();
      if (pid < 0) throw std::runtime_error("batch: no worker process can be started");
      if (pid == 0) {
        const int out = ::open(out_path(k).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path(k).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(3);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        Options one;
        one.command = "solve";
        one.file = jobs[k].path;
        one.json = true;
        one.block = o.block;
        one.library = o.library;
        const int status = solve_one(one);
        std::cout.flush();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
      }
      running[pid] = k;
    }
    int raw = 0;
    const pid_t pid = ::waitpid(-1, &raw, 0);
    if (pid < 0) throw std::runtime_error("batch: lost track of a worker process");
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const size_t k = it->second;
    running.erase(it);
    record(k, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
  }
  return worst;
}

}  // namespace qevcli
