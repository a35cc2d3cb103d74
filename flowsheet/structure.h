// The structure of a flowsheet's equation system before any number: the
// degrees of freedom, a maximum matching of equations to unknowns and the
// Dulmage-Mendelsohn partition into an over-determined, a well-determined
// and an under-determined part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qevfs {

class Flowsheet;

struct Structure {
  int64_t unknowns = 0, equations = 0, matched = 0;
  // The over-determined part: equations (and the unknowns they share) that
  // a maximum matching cannot all match; the under-determined part: unknowns
  // (and their equations) left unmatched. Equation numbers and variable
  // positions.
  std::vector<int64_t> over_rows, over_cols, under_rows, under_cols;
  bool regular() const { return unknowns == equations && matched == unknowns; }
};

// Over the unknowns (variables not fixed) and kept rows of the sparsity.
Structure analyse(const Flowsheet& fs);

// StructureError, naming the equations and variables concerned, unless the
// system is square and structurally regular.
void analyse_structure(const Flowsheet& fs);

// The text of the error for a structure that is not regular.
std::string structure_message(const Flowsheet& fs, const Structure& s);

}  // namespace qevfs
