// The command line of qev: each command's help text describes exactly the
// options its parser accepts, the version is the project's, and a fault of
// the command line is one line naming the option, exit status 2.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "command_line.h"
#include "support/cli_runner.h"

namespace {

using qevtest::run_qev;

// Every long or short option name on the help text's option lines.
std::set<std::string> names_in_help(const std::string& help) {
  std::set<std::string> names;
  std::istringstream in(help);
  // A help line counts only if it starts with exactly two spaces and then a dash, so
  // deeper-indented text is passed over. The match ends at the first character that is not a dash,
  // a word character or a comma: "  -j,--jobs N" gives "-j,--jobs", which the replacement below
  // splits into "-j" and "--jobs".
  const std::regex option_line(R"(^  (-[-\w,]+))");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_search(line, m, option_line)) continue;
    std::istringstream words(std::regex_replace(m[1].str(), std::regex(","), " "));
    for (std::string w; words >> w;) names.insert(w);
  }
  return names;
}

TEST(CliParser, EveryCommandsHelpDescribesEveryOptionItsParserAccepts) {
  qevcli::Options o;
  auto app = qevcli::make_parser(o);
  // With a filter, CLI11 returns the subcommands that were declared; without one it returns those
  // found by a parse, and nothing has been parsed here.
  const auto commands = app->get_subcommands([](const CLI::App*) { return true; });
  ASSERT_EQ(commands.size(), qevcli::command_names().size());
  for (const CLI::App* c : commands) {
    const std::string name = c->get_name();
    const qevtest::CliRun r = run_qev(name + " --help");
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "") << name;
    std::set<std::string> parser_names;
    for (const CLI::Option* opt : c->get_options()) {
      // A positional has no dash, so names_in_help would not collect it; it is looked for in the
      // text here and kept out of the set compared below.
      if (opt->get_positional()) {
        EXPECT_NE(r.out.find(opt->get_name(true)), std::string::npos) << name << ": positional not shown";
        continue;
      }
      // CLI11 keeps names without their dashes, which are put back to match the help's spelling.
      for (const std::string& l : opt->get_lnames()) parser_names.insert("--" + l);
      for (const std::string& s : opt->get_snames()) parser_names.insert("-" + s);
      // Described: a text of its own, on the option's help line.
      EXPECT_GT(opt->get_description().size(), 10u) << name << " " << opt->get_name();
      const std::string line_start = "  " + opt->get_name(false, true);
      const size_t at = r.out.find(line_start);
      // Must stop the test here, since substr throws when given npos as its start.
      ASSERT_NE(at, std::string::npos) << name << ": " << opt->get_name() << " not in the help";
      const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
      // The whole description has to stand on the option's first line; one wrapped onto a second
      // line fails.
      EXPECT_NE(line.find(opt->get_description()), std::string::npos) << name << ": " << line;
    }
    // Equality of the sets works both ways: an option missing from the help fails, and so does one
    // the help shows but the parser lacks.
    EXPECT_EQ(names_in_help(r.out), parser_names) << name << " --help:\n" << r.out;
  }
  // The overview lists every command.
  const qevtest::CliRun top = run_qev("--help");
  ASSERT_EQ(top.status, 0);
  for (const std::string& c : qevcli::command_names()) EXPECT_NE(top.out.find("  " + c + " "), std::string::npos) << c;
  EXPECT_EQ(run_qev("help").out, top.out);
}

TEST(CliParser, VersionIsTheProjectVersion) {
  const qevtest::CliRun r = run_qev("--version");
  EXPECT_EQ(r.status, 0);
  // and says whether the batches and sweeps run over MPI.
#ifdef QEV_WITH_MPI
  EXPECT_EQ(r.out.rfind("qev " QEV_PROJECT_VERSION " with MPI (Open MPI ", 0), 0u) << r.out;
#else
  EXPECT_EQ(r.out, "qev " QEV_PROJECT_VERSION " without MPI\n");
#endif
}

TEST(CliParser, CommandLineFaultsAreOneLineNamingTheOptionWithStatusTwo) {
  const auto file = qevtest::write_file("parser.json", "{}");
  const std::string f = file.string();
  // Options belong to commands: --block and --spy, which solve accepts, are unknown to components
  // and demo.
  struct Fault {
    std::string args, named;
  } faults[] = {
      {"", "no command given"},
      {"frobnicate", "unknown command \"frobnicate\""},
      {"--frobnicate", "--frobnicate"},
      {"solve", "no input file"},
      {"props", "no input file"},
      {"solve " + f + " --colour", "--colour: unknown option"},
      {"components --block general", "--block: unknown option"},
      {"solve " + f + " " + f, "one input file only"},
      {"solve " + f + " --block", "--block"},
      {"solve " + f + " --block three-phase", "--block: unknown block \"three-phase\""},
      {"solve " + f + " --library", "--library"},
      {"demo --spy x.svg", "--spy: unknown option"},
  };
  for (const Fault& c : faults) {
    const qevtest::CliRun r = run_qev(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    // The first newline must be the last character. Empty output would pass here, as both sides
    // become npos, but fails the prefix check that follows.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args << ": not one line: " << r.err;
    EXPECT_EQ(r.err.rfind("qev: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST(CliParser, OptionsReachTheCommand) {
  qevcli::Options o;
  std::ostringstream out;
  const char* argv[] = {"qev", "solve", "--block", "general", "case.json", "--json", "--profile",
                        "--spy", "s.svg", "--library", "lib.so", "--check-jacobian"};
  // The count must match argv's 12 entries; with 11, --check-jacobian would go unread and o.check
  // would not be set by it. The file name stands between options, so its place among them must not
  // matter.
  ASSERT_TRUE(qevcli::parse_command_line(12, argv, o, out));
  EXPECT_EQ(o.command, "solve");
  EXPECT_EQ(o.file, "case.json");
  EXPECT_EQ(o.block, "general");
  EXPECT_EQ(o.spy, "s.svg");
  EXPECT_EQ(o.library, "lib.so");
  EXPECT_TRUE(o.json && o.profile && o.check);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
