// The dynamic symbol table of libqev.so is exactly the routine table: every
// defined global text symbol is a QEV_ routine of the table, and every routine
// of the table is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> routine_table() {
  std::ifstream in(QEV_SOURCE_DIR "/src/exports/routine_table.txt");
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines with # in the first column are skipped; any other line may hold
    // several names separated by whitespace.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string w;
    while (words >> w) names.insert(w);
  }
  return names;
}

std::set<std::string> exported_text_symbols() {
  std::set<std::string> names;
  const std::string cmd = "nm -D --defined-only '" QEV_LIBRARY_PATH "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  // A pipe that cannot be opened gives an empty set, which the caller's ASSERT_FALSE turns into a
  // failure.
  if (!pipe) return names;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) {
    std::istringstream line(buf);
    std::string addr, type, name;
    if (!(line >> addr >> type >> name)) continue;
    // nm marks global code T, weak definitions W and indirect functions i; data symbols such as D
    // or B are left out of the comparison.
    if (type == "T" || type == "W" || type == "i") names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(Exports, DynamicSymbolsAreExactlyTheRoutineTable) {
  const std::set<std::string> table = routine_table();
  const std::set<std::string> exported = exported_text_symbols();
  // Counts distinct names, since the set merges repeats. A table file that cannot be opened gives
  // 0 and stops here, and adding or removing a routine means changing this number too.
  ASSERT_EQ(table.size(), 80u);
  ASSERT_FALSE(exported.empty()) << "nm found no symbols in " QEV_LIBRARY_PATH;
  for (const std::string& s : exported) {
    EXPECT_TRUE(table.count(s)) << s << " is exported but not in the routine table";
  }
  for (const std::string& s : table) {
    EXPECT_TRUE(exported.count(s)) << s << " is in the routine table but not exported";
  }
}

TEST(Exports, LibraryNeedsNoRuntimeButTheStandardOnes) {
  const std::string cmd = "readelf -d '" QEV_LIBRARY_PATH "' | grep NEEDED";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) {
    const std::string line(buf);
    // The dot in "libm." and "libc." ends the name, so libm.so.6 matches but libmvec.so.1 or
    // libcrypt.so.1 does not. The sanitizer runtimes are accepted for instrumented builds.
    const bool standard = line.find("libstdc++") != std::string::npos ||
                          line.find("libm.") != std::string::npos ||
                          line.find("libgcc_s") != std::string::npos ||
                          line.find("libc.") != std::string::npos ||
                          line.find("libasan") != std::string::npos ||
                          line.find("libubsan") != std::string::npos;
    EXPECT_TRUE(standard) << "unexpected dependency: " << line;
  }
  pclose(pipe);
}

}  // namespace
