// The physical check of a solved flash as the command writes it (the check
// itself: flowsheet/verification.h).
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "flowsheet/flowsheet.h"
#include "flowsheet/newton.h"
#include "flowsheet/verification.h"
#include "refhost/thermo.h"

namespace qevcli {

using qevfs::AnswerCheck;
using qevfs::check_answer;
using qevfs::check_flowsheet_answer;
using qevfs::host_tp_flash;
using qevfs::missing_saturation_point;
using qevfs::three_phase_message;

// three_phase_message for the JSON: verified (a checked three-phase split), trial,
// trial_distance, phases (name, fraction, composition; empty unless verified).
nlohmann::ordered_json three_phase_json(const refhost::thermo::FlashResult& r, size_t nc);

// What a single flash's answer is reported as, for the command and the API
// alike: a solve whose answer fails the physical check `check` (or the
// report's own, verify_answer) is no convergence; a converged answer notes
// a vapour product denser than the liquid; a failure on Peng-Robinson says
// where there is no saturation point, or that the stable state has three
// phases. Returns the host flash that found three phases (three_phases
// false otherwise).
refhost::thermo::FlashResult judge_flash_answer(qevfs::Flowsheet& fs, qevfs::SolveResult& sr, const AnswerCheck& check);

// A single-flash case (`j` its JSON) as a flowsheet of its feed and a
// three-phase unit at the flash's specification (a vapour and two liquids,
// the host's own equations); null where the unit cannot take it (a dew
// point, or no pressure for the feed). Where a case names no flash block and
// its stable state has three phases, the command and the API solve this
// flowsheet instead and note it with kThreePhaseUnitNote.
nlohmann::json three_phase_case(const qevfs::Case& c, const nlohmann::json& j);
inline constexpr const char* kThreePhaseUnitNote =
    "the stable state has three phases: solved on the three-phase unit FLASH "
    "(a flash block holds two; the case names none)";

void write_check(std::ostream& out, const AnswerCheck& c);
nlohmann::ordered_json check_json(const AnswerCheck& c);

}  // namespace qevcli
