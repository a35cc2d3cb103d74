// The command's files: the component table is found beside the installed
// tree unless QEV_DATA_DIR names another folder, and every command reports a
// table it cannot read as such (exit status 3), never as an unknown
// component of the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_runner.h"

namespace {

using qevtest::run_qev;
using qevtest::write_file;

const std::string kCase = QEV_SOURCE_DIR "/examples/demo.json";
const std::string kQuery = QEV_SOURCE_DIR "/examples/queries/nitrogen-methane.json";

// A folder holding a components.csv whose data line is cut short.
std::string malformed_table_dir() {
  const auto dir = qevtest::scratch_dir() / "malformed";
  std::filesystem::create_directories(dir);
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string header;
  std::getline(in, header);
  std::ofstream(dir / "components.csv") << header << "\nMETHANE,methane,74-82-8,16.04\n";
  return dir.string();
}

TEST(CliDataFiles, EveryCommandReportsATableItCannotRead) {
  struct Table {
    const char* what;
    std::string dir;
    const char* reason;  // in the message
  };
  const Table tables[] = {
      {"missing folder", "/nonexistent/qev/data", "cannot open /nonexistent/qev/data/components.csv"},
      {"malformed line", malformed_table_dir(), "components.csv:2: malformed line"},
  };
  const std::string commands[] = {"solve " + kCase, "props " + kQuery, "components", "demo"};
  for (const Table& t : tables)
    for (const std::string& c : commands) {
      SCOPED_TRACE(std::string(t.what) + ": qev " + c);
      const qevtest::CliRun r = run_qev(c, "QEV_DATA_DIR=" + t.dir);
      EXPECT_EQ(r.status, 3);
      EXPECT_NE(r.err.find("qev: the component data cannot be read: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(t.reason), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("unknown component"), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(CliDataFiles, TheTableBesideTheCommandServesWithoutTheVariable) {
  // The build tree has the installed layout: share/qev/data beside bin/.
  const qevtest::CliRun r = run_qev("components --json", "-u QEV_DATA_DIR");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(r.json().size(), 22u);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(CliDataFiles, TheVariableOverridesTheTableBesideTheCommand) {
  const auto dir = qevtest::scratch_dir() / "own";
  std::filesystem::create_directories(dir);
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string header, methane;
  std::getline(in, header);
  std::getline(in, methane);
  std::ofstream(dir / "components.csv") << header << "\n" << methane << "\n";
  const qevtest::CliRun r = run_qev("components --json", "QEV_DATA_DIR=" + dir.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.json().size(), 1u) << r.out;
}

}  // namespace
