// The physical check of a solved flash as the command writes it (the check
// itself: flowsheet/verification.h).
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "flowsheet/flowsheet.h"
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

void write_check(std::ostream& out, const AnswerCheck& c);
nlohmann::ordered_json check_json(const AnswerCheck& c);

}  // namespace qevcli
