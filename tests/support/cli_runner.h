// Runs the built qev command and captures what it prints and its exit
// status (tests of the command).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevtest {

struct CliRun {
  int status = -1;
  std::string out, err;
  nlohmann::json json() const { return nlohmann::json::parse(out); }
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Output of one JSON value a line (qev batch), parsed line by line.
inline std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(nlohmann::json::parse(l));
  return v;
}

// A scratch directory of the test program, emptied at first use and
// removed when the program ends (by the process that made it, not by a
// forked child), so that a test run leaves nothing in TMPDIR.
inline std::filesystem::path scratch_dir() {
  struct Scratch {
    std::filesystem::path dir;
    long owner = 0;
    Scratch() : owner(static_cast<long>(::getpid())) {
      dir = std::filesystem::temp_directory_path() / ("qev_cli_test_" + std::to_string(owner));
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
    }
    ~Scratch() {
      std::error_code ignored;
      if (static_cast<long>(::getpid()) == owner) std::filesystem::remove_all(dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
  };
  static const Scratch scratch;
  return scratch.dir;
}

inline std::filesystem::path write_file(const std::string& name, const std::string& text) {
  const auto p = scratch_dir() / name;
  std::ofstream(p) << text;
  return p;
}

// The case file `path` changed by `change`, written to the scratch
// directory as `name`: the path of the copy.
inline std::string write_variant(const std::string& path, const std::function<void(nlohmann::json&)>& change,
                                 const std::string& name) {
  nlohmann::json c = nlohmann::json::parse(slurp(path));
  change(c);
  return write_file(name, c.dump()).string();
}

// The entries of a JSON list of named objects (streams, units) by name.
inline std::map<std::string, nlohmann::json> by_name(const nlohmann::json& list) {
  std::map<std::string, nlohmann::json> m;
  for (const nlohmann::json& s : list) m[s["name"].get<std::string>()] = s;
  return m;
}

// qev with the arguments given (a shell word list); env: settings for env(1)
// ("NAME=value", "-u NAME"), none when empty.
inline CliRun run_qev(const std::string& args, const std::string& env = "") {
  static int serial = 0;
  const std::string tag = std::to_string(++serial);
  const auto out = scratch_dir() / ("out" + tag), err = scratch_dir() / ("err" + tag);
  const std::string cmd = (env.empty() ? std::string() : "env " + env + " ") +
                          std::string(QEV_BINARY_DIR "/bin/qev ") + args + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system(cmd.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

}  // namespace qevtest
