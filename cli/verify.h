// The physical check of a solved flash: the answer is called converged only
// when it is an equilibrium on the equation of state's real roots and
// stable (refhost::thermo::verify_equilibrium).
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "flowsheet/flowsheet.h"
#include "refhost/thermo.h"

namespace qevcli {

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
AnswerCheck check_answer(qevfs::Flowsheet& fs);
// The same for every flash block of a flowsheet (each on its own feed);
// the first that fails is named in the reason.
AnswerCheck check_flowsheet_answer(qevfs::Flowsheet& fs);

// For a bubble or dew point on the equation of state: "no bubble point at
// P = ... Pa" (or dew, or at T = ... K) when the host's flash engine finds
// none, else "".
std::string missing_saturation_point(const qevfs::Flowsheet& fs);

// The host flash engine's temperature-pressure flash of the case's feed at
// the case's T and P, or where the case gives no pair of them, at the
// answer's: whether the stable state is two liquids (liquid_liquid) or has
// three phases (three_phases).
refhost::thermo::FlashResult host_tp_flash(qevfs::Flowsheet& fs);
// The host flash engine's flash of the case's feed as the case gives it
// where that is a duty with P or T (three phases there are those of the
// state meeting the duty), else host_tp_flash.
refhost::thermo::FlashResult host_flash_as_given(qevfs::Flowsheet& fs);

// "the stable state has three phases: ..." (one line, with what the
// tangent-plane trial found) when the host's flash r says so, else "".
// With the three-phase split when the engine found and checked one (the
// phases' names, fractions and compositions).
std::string three_phase_message(const qevfs::Flowsheet& fs, const refhost::thermo::FlashResult& r);
// The same for the JSON: verified (a checked three-phase split), trial,
// trial_distance, phases (name, fraction, composition; empty unless verified).
nlohmann::ordered_json three_phase_json(const refhost::thermo::FlashResult& r, size_t nc);

void write_check(std::ostream& out, const AnswerCheck& c);
nlohmann::ordered_json check_json(const AnswerCheck& c);

}  // namespace qevcli
