// The Jacobian check of a built flowsheet: every block's JAC against central
// differences of its RES at the current values, each entry's disagreement
// scaled by the column and row factors, and the entries that differ by
// design set apart with their reason. The command prints it (qev solve
// --check-jacobian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flowsheet.h"

namespace qevfs {

struct JacobianEntry {
  std::string block;  // block_key of the block
  int64_t row = 0, col = 0;
  double analytic = 0, difference = 0;
  double error = 0;  // |analytic - difference| scaled (column / row factors)
  // Entries that differ by design, reported apart and not counted as
  // disagreements: the composition columns of the direct-call enthalpy
  // relation (it differentiates by normalised mole fractions, the host
  // hands it the phase's flows), and the flow columns of a property relation
  // on a phase without flow (its composition switches to the incipient
  // phase's there, so a difference across zero is no derivative), and the
  // others below. Null for every other entry.
  const char* by_design = nullptr;
};

// The reasons an entry may differ by design (JacobianEntry::by_design is
// one of these), in the order a report lists them.
extern const char* const kDirectEnthalpy;
extern const char* const kAbsentPhase;
extern const char* const kOnKink;
extern const char* const kTie;
extern const char* const kTrace;

// Every block's JAC against central differences of its RES at the current
// values; entries with the same row and column are added first. Worst first.
std::vector<JacobianEntry> check_jacobian(Flowsheet& fs);

// A block by its title and the unit it belongs to ("vapour enthalpy (EN)
// of DRUM"), so that blocks of one title are told apart.
std::string block_key(const Flowsheet& fs, const Block& b);

}  // namespace qevfs
