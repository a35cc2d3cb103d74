// The engineer's tools on a built flowsheet: the Jacobian check against
// central differences of each block's residuals, and the sparsity picture.
#pragma once

#include <ostream>
#include <string>

#include "flowsheet/flowsheet.h"

namespace qevcli {

using namespace qevfs;

struct JacobianEntry {
  std::string block;
  int64_t row = 0, col = 0;
  double analytic = 0, difference = 0;
  double error = 0;  // |analytic - difference| scaled (column / row factors)
  // Entries that differ by design, reported apart and not counted as
  // disagreements: the composition columns of the direct-call enthalpy
  // relation (it differentiates by normalised mole fractions, the command
  // hands it the phase's flows), and the flow columns of a property relation
  // on a phase without flow (its composition switches to the incipient
  // phase's there, so a difference across zero is no derivative). Null for
  // every other entry.
  const char* by_design = nullptr;
};

// Every block's JAC against central differences of its RES at the current
// values; entries with the same row and column are added first. Worst first.
std::vector<JacobianEntry> check_jacobian(Flowsheet& fs);
// Writes the check; returns the number of entries (by_design ones aside)
// whose scaled error exceeds `tolerance`.
size_t write_jacobian_check(std::ostream& out, Flowsheet& fs, const std::vector<JacobianEntry>& e,
                            size_t count, double tolerance);

// SVG picture of the sparsity pattern with the blocks' row and column ranges.
void write_spy(std::ostream& out, const Flowsheet& fs);

}  // namespace qevcli
