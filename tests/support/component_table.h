// The bundled component table as the tests read it apart from the reference
// host: one line of data/components.csv by component identifier.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qevtest {

// The cells of the identifier's line (id, name, cas, mw, tc, pc, omega,
// cp_a0 .. cp_a4, ...); empty, with a test failure, when it is absent.
inline std::vector<std::string> component_row(const std::string& id) {
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) cells.push_back(cell);
    if (!cells.empty() && cells[0] == id) return cells;
  }
  ADD_FAILURE() << id << " not in data/components.csv";
  return {};
}

}  // namespace qevtest
