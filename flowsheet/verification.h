// What the equations alone cannot show of a solved flash: the answer read
// back from the flash block (collect), its phase state, and the physical
// check a "converged" rests on: an equilibrium on the equation of state's
// real roots, and stable (refhost::thermo::verify_equilibrium), of the
// single flash or of every flash unit of a flowsheet. The command and the
// API report what these find.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "flowsheet.h"
#include "refhost/thermo.h"

namespace qevfs {

// A single flash's answer read from its flash block.
struct PhaseResult {
  double total = 0;
  std::vector<double> flows, fractions;
  std::map<Family, double> properties;
};

struct Results {
  double t = 0, p = 0, vf = 0, vf_relaxed = 0, duty = 0;
  bool relaxed = false;  // the general flash carries a relaxed VF
  bool trivial = false;  // every K-value 1: the two phases are one
  // The model's K-values; where both phases are present and a component is
  // fed, y / x (the same to the tolerance).
  std::vector<double> k;
  PhaseResult vapour, liquid;
};

Results collect(Flowsheet& fs);

// Where a point lies: one phase or two.
// The states of a three-phase unit after the three of the two-phase blocks:
// which of its vapour, liquid 1 and liquid 2 carry flow.
enum class PhaseState {
  liquid,
  two_phase,
  vapour,
  unknown,
  three_phase,
  vapour_liquid1,
  vapour_liquid2,
  liquid1_liquid2,
  liquid1,
  liquid2
};
const char* phase_state_name(PhaseState s);
// Phase state of the answer in a built flowsheet: of its (first) flash, or
// of one flash block.
PhaseState phase_of(Flowsheet& fs);
PhaseState phase_of(Flowsheet& fs, const FlashBlockBase& flash);

struct AnswerCheck {
  refhost::thermo::Verification v;
  bool valid = false;
  bool saturation = false;  // a bubble or dew point: the incipient phase is checked too
  std::string unit;         // of a flowsheet: the unit whose answer failed the check
  // Why the check failed, with the unit ("DRUM: not stable ...").
  std::string reason() const { return unit.empty() ? std::string(v.reason) : unit + ": " + v.reason; }
};

// Verifies the flowsheet's current answer: the feed, T, P, VF and the two
// phase compositions the flash block holds.
AnswerCheck check_answer(Flowsheet& fs);
// The same for every flash block of a flowsheet (each on its own feed);
// the first that fails is named in the reason.
AnswerCheck check_flowsheet_answer(Flowsheet& fs);

// For a bubble or dew point on the equation of state: "no bubble point at
// P = ... Pa" (or dew, or at T = ... K) when the host's flash engine finds
// none, else "".
std::string missing_saturation_point(const Flowsheet& fs);

// The host flash engine's temperature-pressure flash of the case's feed at
// the case's T and P, or where the case gives no pair of them, at the
// answer's: whether the stable state is two liquids (liquid_liquid) or has
// three phases (three_phases).
refhost::thermo::FlashResult host_tp_flash(Flowsheet& fs);
// The host flash engine's flash of the case's feed as the case gives it
// where that is a duty with P or T (three phases there are those of the
// state meeting the duty), else host_tp_flash.
refhost::thermo::FlashResult host_flash_as_given(Flowsheet& fs);

// "the stable state has three phases: ..." (one line, with what the
// tangent-plane trial found) when the host's flash r says so, else "".
// With the three-phase split when the engine found and checked one (the
// phases' names, fractions and compositions).
std::string three_phase_message(const Flowsheet& fs, const refhost::thermo::FlashResult& r);
// The names of the three phases of a three-phase split, in the engine's
// order of falling molar volume: "vapour" off the liquid root, and the
// liquids "liquid 1" (the less dense) and "liquid 2", as the three-phase
// unit names them.
std::vector<std::string> three_phase_names(const refhost::thermo::FlashResult& r);

}  // namespace qevfs
