// The engineer's tools on a built flowsheet, as the command prints them: the
// Jacobian check (flowsheet/jacobian_check.h computes it) and the sparsity
// picture.
#pragma once

#include <ostream>
#include <string>

#include "flowsheet/flowsheet.h"
#include "flowsheet/jacobian_check.h"

namespace qevcli {

using namespace qevfs;

// Writes the check; returns the number of entries (by_design ones aside)
// whose scaled error exceeds `tolerance`.
size_t write_jacobian_check(std::ostream& out, Flowsheet& fs, const std::vector<JacobianEntry>& e,
                            size_t count, double tolerance);

// SVG picture of the sparsity pattern with the blocks' row and column ranges.
void write_spy(std::ostream& out, const Flowsheet& fs);

}  // namespace qevcli
