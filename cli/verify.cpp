/*
 * Settles what a solved flash is reported as and writes the physical check out as text and JSON.
 * The judgement changes the SolveResult in place: checks come first and can withdraw convergence,
 * then a note is added to an answer that survived, or a better message is looked for where none
 * did. The two writers only read a finished AnswerCheck. The last function works on the input
 * side, rewriting a single-flash case as a small flowsheet that can hold three phases.
 */
#include "verify.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "flowsheet/continuation.h"
#include "report.h"

namespace qevcli {

nlohmann::ordered_json three_phase_json(const refhost::thermo::FlashResult& r, size_t nc) {
  nlohmann::ordered_json j;
  j["verified"] = r.three_phase_split;
  j["trial"] = std::vector<double>(r.trial, r.trial + nc);
  j["trial_distance"] = r.trial_distance;
  // Built as an empty array, so that an unverified split gives "phases": [] rather than null.
  nlohmann::ordered_json phases = nlohmann::ordered_json::array();
  if (r.three_phase_split) {
    const std::vector<std::string> names = three_phase_names(r);
    for (int k = 0; k < 3; ++k)
      phases.push_back({{"name", names[static_cast<size_t>(k)]},
                        {"fraction", r.phase_fraction[k]},
                        {"composition", std::vector<double>(r.phase_composition[k], r.phase_composition[k] + nc)}});
  }
  j["phases"] = phases;
  return j;
}

refhost::thermo::FlashResult judge_flash_answer(Flowsheet& fs, SolveResult& sr, const AnswerCheck& check) {
  // The comma keeps both assignments under the one condition: the solver's message is replaced
  // only when its convergence is withdrawn.
  if (sr.converged && !check.valid) sr.converged = false, sr.message = check.v.reason;
  verify_answer(fs, sr);
  if (sr.converged)
    if (const std::string n = dense_vapour_note(collect(fs)); !n.empty()) fs.notes.push_back(n);
  refhost::thermo::FlashResult three;
  three.three_phases = false;
  // Reached by a solve that failed and by one the checks above turned down. A missing saturation
  // point takes precedence; the host's flash runs only when there is none to report.
  if (!sr.converged && fs.single->thermo.model == refhost::thermo::Model::peng_robinson) {
    const std::string none = missing_saturation_point(fs);
    if (!none.empty()) sr.message = none;
    // A state whose stable answer has three phases: no two-phase answer
    // is one, and the message says so (with the three phases where the
    // host's flash finds and checks them).
    if (none.empty()) {
      three = host_flash_as_given(fs);
      if (const std::string m = three_phase_message(fs, three); !m.empty()) sr.message = m;
    }
  }
  return three;
}

void write_check(std::ostream& out, const AnswerCheck& c) {
  char line[256];
  out << "\n  verification on real roots: " << (c.valid ? "a valid equilibrium" : c.v.reason) << "\n";
  // Without a check having run there are no distances or residuals to print, so the verdict line
  // stands alone.
  if (!c.v.checked) return;
  // The fugacity residual compares two phases, so a single-phase answer has one only at a
  // saturation point.
  if (c.v.phases == 2 || c.saturation) {
    std::snprintf(line, sizeof line, "    largest fugacity residual     %.3e (max |ln fL - ln fV|%s)\n",
                  c.v.max_fugacity_residual, c.saturation ? ", with the incipient phase" : "");
    out << line;
  }
  std::snprintf(line, sizeof line, "    smallest tangent-plane distance %.3e (%s; %s)\n",
                c.v.min_tangent_plane_distance, c.v.phases == 2 ? "of either phase" : "of the feed",
                c.v.stable ? "stable" : "unstable");
  out << line;
}

nlohmann::ordered_json check_json(const AnswerCheck& c) {
  nlohmann::ordered_json j;
  j["valid"] = c.valid;
  j["checked"] = c.v.checked;
  j["equilibrium"] = c.v.equilibrium;
  j["stable"] = c.v.stable;
  j["phases"] = c.v.phases;
  j["max_fugacity_residual"] = c.v.max_fugacity_residual;
  j["min_tangent_plane_distance"] = c.v.min_tangent_plane_distance;
  j["reason"] = c.v.reason;
  if (!c.unit.empty()) j["unit"] = c.unit;
  return j;
}

nlohmann::json three_phase_case(const Case& c, const nlohmann::json& j) {
  const std::optional<double> p = c.feed.p ? c.feed.p : c.flash.p;
  // A vapour fraction of 0.4 or an unset one passes, 1 does not. The empty braces give a null JSON
  // value, which the caller has to test for.
  if ((c.flash.vf && *c.flash.vf >= 1) || !p) return {};
  nlohmann::json feed = {{"name", "FEED"}, {"type", "feed"}, {"outlet", "FEED"}, {"flows", c.feed.flows}, {"P", *p}};
  // A feed without a temperature must carry an enthalpy, which is read here without a test.
  if (c.feed.t) feed["T"] = *c.feed.t;
  else feed["enthalpy"] = *c.feed.enthalpy;
  nlohmann::json unit = {{"name", "FLASH"},  {"type", "three-phase"}, {"inlet", "FEED"},
                         {"vapour", "VAPOUR"}, {"liquid1", "LIQUID1"},  {"liquid2", "LIQUID2"}};
  if (c.flash.t) unit["T"] = *c.flash.t;
  if (c.flash.p) unit["P"] = *c.flash.p;
  if (c.flash.vf) unit["VF"] = *c.flash.vf;
  if (c.flash.duty) unit["duty"] = *c.flash.duty;
  // at() throws when j lacks components or thermo, so j must be the full case that c was read
  // from.
  return {{"components", j.at("components")},
          {"thermo", j.at("thermo")},
          {"solver",
           {{"tolerance", c.solver.tolerance},
            {"max_iterations", c.solver.max_iterations},
            {"perturbation", c.solver.perturbation}}},
          {"units", {feed, unit}}};
}

}  // namespace qevcli
