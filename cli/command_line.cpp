/*
 * Turns the program's arguments into an Options struct through a CLI11 parser with one subcommand
 * per command, and reports faults as InputError. The parser's options are bound to the fields of
 * the caller's Options, so parsing fills them directly, and several commands share a field because
 * one command runs at a time. parse_command_line resets the struct, builds the parser, screens the
 * first word itself and then hands over to CLI11. Afterwards it makes the checks that the parser
 * was deliberately left without: stray words and a missing input file.
 */
#include "command_line.h"

#include <algorithm>
#include <thread>
#include <cmath>
#include <cstdlib>

#include "case_file.h"
#include "cluster.h"

#ifndef QEV_VERSION
// Has to be a string literal, also when the build defines it, because the version flag joins it to
// "qev " by placing the two literals side by side.
#define QEV_VERSION "unknown"
#endif

namespace qevcli {

namespace {

std::string command_list() {
  std::string s;
  for (const std::string& c : command_names()) s += (s.empty() ? "" : ", ") + c;
  return s;
}

const char* const kProgressHelp =
    "draw the progress line on standard error even when that is not a terminal (under mpirun it never is)";

// A CLI11 validator: an empty string accepts the value, any other text is the error. The whole
// word must be a number, so "1e-3" passes and "5s" fails on the letter left over. Writing !(d > 0)
// instead of d <= 0 also refuses NaN, and isfinite refuses "inf" and overflowing values such as
// 1e999.
std::string positive_number(const std::string& v) {
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (end == v.c_str() || *end || !(d > 0) || !std::isfinite(d)) return "expected a positive number";
  return "";
}

// Follows the validator convention too, with an empty result meaning accepted. Omitting the option
// leaves o.block empty, which is distinct from either name.
std::string check_block(const std::string& b) {
  if (b == "two-phase" || b == "general") return "";
  return "unknown block \"" + b + "\" (two-phase, general)";
}

// Options shared by the commands that build and solve a case.
void add_block(CLI::App* c, Options& o) {
  c->add_option("--block", o.block, "flash block to use instead of the case's flash.block: two-phase or general")
      ->type_name("BLOCK")
      ->check(check_block);
}

void add_library(CLI::App* c, Options& o) {
  c->add_option("--library", o.library, "model library to load (default: lib/libqev.so.0 of the tree that holds the command)")
      ->type_name("PATH");
}

// The text output's units; `always` says what stays SI.
void add_units(CLI::App* app, Options& o, const std::string& what, const std::string& always) {
  app->add_option("--units", o.units,
                  what + ": si (default; K, Pa, kmol/s, W) or engineering (\u00b0C, bar, kmol/h, kW); " + always)
      ->type_name("UNITS")
      ->check([](const std::string& u) -> std::string {
        // The match is exact, so "SI" is refused.
        return u == "si" || u == "engineering" ? "" : "unknown units \"" + u + "\" (si, engineering)";
      });
}

}  // namespace

// parse_command_line checks the first word against this list before CLI11 sees it. A subcommand
// added to make_parser but not here would be refused as unknown.
const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = {"solve",    "sweep", "envelope",   "batch",
                                                 "optimise", "props", "components", "demo"};
  return names;
}

// The parser keeps references to the fields of `o`, so `o` must outlive it and must not be reset
// between building and parsing. Building it also writes to `o`: the default worker count is set on
// the way.
std::unique_ptr<CLI::App> make_parser(Options& o) {
  auto app = std::make_unique<CLI::App>("qev: equation-oriented flash and property blocks, solved as one system",
                                        "qev");
  app->set_version_flag("--version", "qev " QEV_VERSION " " + cluster::build_note());
  // Bound to no variable: it is declared so that the help lists it. parse_command_line recognises
  // the word itself before the parse.
  app->add_flag("--python-path")->description("print the folder that holds the qev Python package (for PYTHONPATH)");
  // Exactly one subcommand is demanded; without one CLI11 throws RequiredError.
  app->require_subcommand(1);
  app->footer("qev COMMAND --help describes the options of a command. Exit status: 0 done (converged), "
              "1 not converged, 2 bad input, 3 the model library cannot be used.");

  CLI::App* solve = app->add_subcommand("solve", "solve a case: feed, flash, products and their properties");
  // Not marked as required, here or in the other commands, so that parse_command_line can report a
  // missing file in its own words.
  solve->add_option("file", o.file, "the case file (see docs/case-format.md)")->type_name("CASE.json");
  solve->add_flag("--json", o.json, "print one JSON object instead of the report");
  add_units(solve, o, "the report's units", "the JSON is always in SI units, which its units_of_measure names");
  add_block(solve, o);
  add_library(solve, o);
  solve->add_flag("--check-jacobian", o.check,
                  "compare every block's Jacobian with central differences at the starting point; no solve; "
                  "exit status 1 when an entry's scaled error exceeds --jacobian-tolerance");
  solve->add_option("--jacobian-tolerance", o.jacobian_tolerance,
                    "largest scaled error --check-jacobian accepts (default 1e-2)")
      ->type_name("TOL")
      ->check(positive_number);
  solve->add_option("--spy", o.spy, "write the Jacobian's sparsity pattern as an SVG picture")
      ->type_name("FILE.svg");
  // The same field serves sweep, envelope and optimise, each with its own kind of picture, so its
  // meaning depends on o.command.
  solve->add_option("--plot", o.plot,
                    "draw every column's temperature and composition profiles against the stage number")
      ->type_name("FILE.svg");
  solve->add_flag("--profile", o.profile,
                  "print where the time went (host services, library, linear algebra, the rest)");

  CLI::App* sweep = app->add_subcommand(
      "sweep", "solve a case over a range of values its specification fixes, each point from the last answer");
  sweep->add_option("file", o.file, "the case file (see docs/case-format.md)")->type_name("CASE.json");
  // expected(1) makes each --vary take a single word; otherwise an option bound to a vector could
  // swallow the case file that follows it. The policy set last is the one in force: TakeAll keeps
  // the values of repeated options, which a grid of two needs.
  sweep->add_option("--vary", o.vary,
                    "the value swept and its range, STEPS intervals from FROM to TO; give it twice for a grid "
                    "(NAME: T, P, VF, duty, feed.T, feed.P, feed.enthalpy, feed.flow, feed.flows.ID)")
      ->type_name("NAME=FROM:TO:STEPS")
      ->take_last()
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The list stays one string here; it is neither split nor checked against known names.
  sweep->add_option("--output", o.outputs,
                    "outputs to show, comma-separated names of the solve's JSON (T,VF,x.METHANE,vapour.enthalpy); "
                    "default T,P,VF,duty")
      ->type_name("LIST");
  sweep->add_option("--csv", o.csv, "also write the table as comma-separated values")->type_name("FILE.csv");
  sweep->add_option("--plot", o.plot, "also draw the outputs against the first swept value, phase changes marked")
      ->type_name("FILE.svg");
  sweep->add_flag("--json", o.json, "print one JSON object instead of the table");
  sweep->add_flag("--mpi", o.mpi,
                  "split the points into a contiguous stretch per rank of an MPI launcher (mpirun, srun); "
                  "on by itself when a launcher started more than one rank");
  sweep->add_flag("--progress", o.progress, kProgressHelp);
  add_units(sweep, o, "the table's units", "the JSON, --csv and --plot are always in SI units");
  add_block(sweep, o);
  add_library(sweep, o);

  CLI::App* envelope = app->add_subcommand(
      "envelope", "trace the P-T phase envelope of the case's feed: bubble and dew curves, critical point");
  envelope->add_option("file", o.file, "the case file; its components, model and feed composition are used")
      ->type_name("CASE.json");
  envelope->add_option("--feed", o.feed, "of a flowsheet: the feed unit whose composition is used (default: the first)")
      ->type_name("UNIT");
  envelope->add_option("--quality", o.quality, "also trace lines of these vapour fractions, comma-separated")
      ->type_name("VF,VF,...");
  envelope->add_option("--csv", o.csv, "also write the curves' points as comma-separated values")
      ->type_name("FILE.csv");
  envelope->add_option("--plot", o.plot, "also draw the envelope, P in MPa against T in K, critical point marked")
      ->type_name("FILE.svg");
  envelope->add_flag("--json", o.json, "print one JSON object instead of the tables");
  add_block(envelope, o);
  add_library(envelope, o);

  CLI::App* batch = app->add_subcommand(
      "batch", "solve many cases, one a line, on worker processes; one JSON result a line in input order");
  batch->add_option("file", o.file, "one case object or case file name a line (names relative to this file)")
      ->type_name("CASES.jsonl");
  // hardware_concurrency may return 0 when the count is unknown, and max turns that into one
  // worker. It stands in make_parser rather than in Options because it depends on the machine.
  o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  batch->add_option("-j,--jobs", o.jobs, "worker processes (default: one per core; over MPI: one per rank)")
      ->type_name("N");
  // The validator refuses 0, so "no limit" is expressed by leaving the option out, which keeps the
  // field's default of 0.
  batch->add_option("--case-timeout", o.case_timeout,
                    "stop a case's worker after S seconds and answer its line with that (default: no limit)")
      ->type_name("S")
      ->check(positive_number);
  batch->add_flag("--mpi", o.mpi,
                  "spread the cases over the ranks of an MPI launcher (mpirun, srun); "
                  "on by itself when a launcher started more than one rank");
  batch->add_flag("--progress", o.progress, kProgressHelp);
  add_block(batch, o);
  add_library(batch, o);

  CLI::App* optimise = app->add_subcommand(
      "optimise", "optimise a case: its flowsheet, an objective, decisions released from its specifications, limits");
  optimise->add_option("file", o.file, "the case file with its optimisation object (see docs/optimisation.md)")
      ->type_name("CASE.json");
  optimise->add_flag("--json", o.json, "print one JSON object instead of the report");
  optimise->add_option("--plot", o.plot, "also draw the convergence history: objective and infeasibility per iteration")
      ->type_name("FILE.svg");
  add_block(optimise, o);
  add_library(optimise, o);

  CLI::App* props = app->add_subcommand("props", "evaluate the reference host's property services at given states");
  props->add_option("file", o.file, "the property query (see docs/case-format.md)")->type_name("QUERY.json");
  props->add_flag("--json", o.json, "print one JSON object instead of the tables");

  CLI::App* comps = app->add_subcommand("components", "list the bundled component table");
  comps->add_flag("--json", o.json, "print a JSON array instead of the table");

  CLI::App* demo = app->add_subcommand("demo", "solve the bundled demonstration case");
  demo->add_flag("--json", o.json, "print one JSON object instead of the report");
  add_block(demo, o);
  add_library(demo, o);
  demo->add_flag("--profile", o.profile,
                 "print where the time went (host services, library, linear algebra, the rest)");

  // Extra words are collected in remaining() instead of raising CLI11's own error, and
  // parse_command_line words the message. The filter is needed because get_subcommands() without
  // one returns just the subcommands parsed, of which there are none yet.
  for (CLI::App* c : app->get_subcommands([](const CLI::App*) { return true; })) c->allow_extras();
  return app;
}

bool parse_command_line(int argc, const char* const* argv, Options& o, std::ostream& out) {
  // Must come before make_parser, which stores the default worker count in `o`; resetting later
  // would lose it.
  o = Options{};
  auto app = make_parser(o);
  if (argc < 2) throw InputError("no command given (" + command_list() + ")");
  const std::string first = argv[1];
  // Not a subcommand, so it is answered here. Words after it are ignored: "qev help solve" prints
  // the top-level help.
  if (first == "help") {
    out << app->help();
    return false;
  }
  const auto& names = command_names();
  // Accepted just as the sole argument; with anything after it the word falls through to the
  // unknown-option error below. The command name set here is not in command_names(), so the caller
  // has to handle it separately.
  if (first == "--python-path" && argc == 2) {
    o.command = "python-path";
    return true;
  }
  // Options belong after their command: "qev --json solve" ends here with a hint instead of a
  // parser message. Help and version pass through to CLI11. An empty first word goes to the other
  // branch and is reported as an unknown command.
  if (!first.empty() && first[0] == '-') {
    if (first != "-h" && first != "--help" && first != "--version")
      throw InputError(first + ": unknown option (a command comes first: " + command_list() + ")");
  } else if (std::find(names.begin(), names.end(), first) == names.end()) {
    throw InputError("unknown command \"" + first + "\" (" + command_list() + ")");
  }
  // Help, version and RequiredError are all derived from ParseError in CLI11, so their handlers
  // have to precede the general one, or a request for help would be reported as bad input.
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CLI11 passes help() on to a subcommand already parsed, so "qev sweep --help" prints the
    // options of sweep and not the command list.
    out << app->help();
    return false;
  } catch (const CLI::CallForVersion&) {
    out << app->version() << "\n";
    return false;
  } catch (const CLI::RequiredError&) {
    // No option in make_parser is marked required, so this error can come only from the rule of
    // one subcommand.
    throw InputError("no command given (" + command_list() + ")");
  } catch (const CLI::ParseError& e) {
    std::string m = e.what();
    // Keeps the message to one line, as the header promises.
    std::replace(m.begin(), m.end(), '\n', ' ');
    throw InputError(m);
  }
  // The parse succeeded, so the required subcommand is there and at(0) cannot throw.
  o.command = app->get_subcommands().at(0)->get_name();
  // Compares occurrences, not values: "-j 8" on a machine with 8 cores equals the default but
  // still counts as given.
  if (o.command == "batch") o.jobs_given = app->get_subcommands().at(0)->count("--jobs") > 0;
  // Extra words: an option no command knows, or a second input file.
  for (CLI::App* c : app->get_subcommands()) {
    // The first stray word decides the message. In "qev solve a.json b.json" the positional takes
    // a.json and b.json is left over, which gives "one input file only".
    for (const std::string& a : c->remaining()) {
      if (!a.empty() && a[0] == '-') throw InputError(a + ": unknown option of " + c->get_name());
      throw InputError(a + ": one input file only");
    }
  }
  // Lists the commands that read a file; components and demo do without. Coming after the stray
  // words, it lets "qev solve --jsn" complain of the mistyped option first rather than of the
  // missing file.
  if ((o.command == "solve" || o.command == "props" || o.command == "sweep" || o.command == "envelope" ||
       o.command == "batch" || o.command == "optimise") && o.file.empty())
    throw InputError(o.command + ": no input file given");
  return true;
}

}  // namespace qevcli
