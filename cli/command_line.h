// The command line of every qev command: one parser with a subcommand per
// command, each option described in its help text (`qev COMMAND --help`).
// A fault of the command line is an InputError naming the option.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qevcli {

struct Options {
  std::string command;  // the subcommand chosen
  std::string file, library, spy, block;
  bool json = false, check = false, profile = false;
  double jacobian_tolerance = 1e-2;  // --check-jacobian: largest scaled error accepted
  std::string units = "si";  // solve: the text report's units, si or engineering
  // sweep, envelope
  std::vector<std::string> vary;  // NAME=FROM:TO:STEPS, one or two
  std::string outputs, csv, plot, quality;
  std::string feed;  // envelope of a flowsheet: the feed unit
  // batch, sweep
  int jobs = 1;
  bool jobs_given = false;    // -j on the command line (over MPI the default is one worker a rank)
  double case_timeout = 0;    // seconds a case may take in a batch; 0: no limit
  bool mpi = false;           // --mpi: over the ranks an MPI launcher started
  bool progress = false;      // --progress: the progress line even when standard error is no terminal
};

// The commands, in the order the top-level help lists them.
const std::vector<std::string>& command_names();

// The whole parser; parsing fills `o`. Kept separate from the parse so the
// tests can read every command's option list.
std::unique_ptr<CLI::App> make_parser(Options& o);

// Parses the command line into `o`. Returns false when it printed what was
// asked for instead of a command (help, the version) to `out`. InputError on
// any fault, one line naming the option or the argument.
bool parse_command_line(int argc, const char* const* argv, Options& o, std::ostream& out);

}  // namespace qevcli
