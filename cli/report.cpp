/*
 * Turns a finished solve into a text report or a JSON object, and demotes a converged solve to a
 * failure when its answer does not hold up. verify_answer, write_report and to_json each read the
 * flowsheet's current state through collect, so they describe wherever the unknowns stand at that
 * moment. verify_answer edits the SolveResult and must therefore run before a writer for its
 * verdict to show; the writers only read the result and change their wording and sections on its
 * converged flag. Non-finite numbers are caught in one place per format: fmt prints n/a in the
 * text, FiniteJson leaves the value out and lists it.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/thermo.h"

namespace qevcli {
namespace {

// A number as text, or "n/a" (right-aligned in the width the number would
// take) when it is not finite: a report never prints nan or inf.
std::string fmt(const char* f, double v) {
  // Zero is formatted in place of a non-finite value just to learn the column width. With "
  // %13.6e" that text is 14 characters long, so "n/a" gets 11 spaces before it and the column
  // stays aligned; with "%.6g" it is one character and no padding is added.
  char buf[64];
  std::snprintf(buf, sizeof buf, f, std::isfinite(v) ? v : 0.0);
  if (std::isfinite(v)) return buf;
  const size_t width = std::strlen(buf);
  return std::string(width > 3 ? width - 3 : 0, ' ') + "n/a";
}

// Six significant digits without trailing zeros: 101325 prints as it is, 1234567 as 1.23457e+06.
std::string g(double v) { return fmt("%.6g", v); }

// These keys are part of the JSON answer and also of the paths listed under "omitted". The sweep
// flattens the same object into output names such as vapour.enthalpy and looks up their units by
// the last part, so a renamed key must be renamed in output_unit too.
const char* json_key(Family f) {
  switch (f) {
    case Family::mw: return "molecular_weight";
    case Family::en: return "enthalpy";
    case Family::sm: return "entropy";
    case Family::vm: return "molar_volume";
    case Family::cp: return "heat_capacity";
    case Family::enc: return "enthalpy_direct";
    case Family::smc: return "entropy_direct";
  }
  // Reached only by a value that is none of the enumerators above.
  return "?";
}

// Lists only the quantities the case gives, in the fixed order T, P, VF, duty, whatever their
// order in the file. A flash at 300 K and 101325 Pa starts "T = 300 K, P = 101325 Pa" in SI units.
std::string spec_text(const FlashSpec& s, const ReportUnits& u) {
  std::string t;
  auto add = [&](const std::string& piece) { t += (t.empty() ? "" : ", ") + piece; };
  if (s.t) add("T = " + in_unit(u, Dimension::temperature, *s.t));
  if (s.p) add("P = " + in_unit(u, Dimension::pressure, *s.p));
  if (s.vf) add("VF = " + g(*s.vf));
  if (s.duty) add("duty = " + in_unit(u, Dimension::power, *s.duty));
  return t + " (flash specification code " + std::to_string(s.code()) + ")";
}

}  // namespace

// The value is converted before it is rounded to six digits, so the digits shown belong to the
// report's unit and not to the SI value.
std::string in_unit(const ReportUnits& u, Dimension d, double si) { return g(u.in(d, si)) + " " + u.unit(d); }

// Needs both phases present, two distinct fluids and a molar volume for each. The smaller molar
// volume marks the denser phase, in kmol per m3.
std::string dense_vapour_note(const Results& r) {
  // Negating the whole range test also sends a NaN vapour fraction to the empty note.
  if (!(r.vf > 0 && r.vf < 1) || r.trivial) return "";
  const auto vv = r.vapour.properties.find(Family::vm), vl = r.liquid.properties.find(Family::vm);
  if (vv == r.vapour.properties.end() || vl == r.liquid.properties.end()) return "";
  // Written as a negated less-than so that a NaN molar volume gives no note.
  if (!(vv->second < vl->second)) return "";
  return "the vapour product is the denser phase (molar volume " + g(vv->second) + " against " + g(vl->second) +
         " m3/kmol): two dense phases, named by the blocks' phase labels";
}

namespace {
// The products' names: "vapour" and "liquid", or where the host evaluates
// the block's vapour side as a second liquid (the liquids root rule) and
// both are present, "liquid 1" (the less dense) and "liquid 2".
struct PhaseNames {
  const char* vapour = "vapour";
  const char* liquid = "liquid";
  // Set together with the two renamed phases; write_report picks its column headings by it.
  bool liquids = false;
};
// The root rule is read from the host at the time of the call, so it must still be the one the
// solve ran under. With a vapour fraction of exactly 0 or 1 the ordinary names stay, even under
// the liquids rule.
PhaseNames phase_names(const Results& r) {
  if (refhost::thermo::root_rule() == refhost::thermo::RootRule::liquids && r.vf > 0 && r.vf < 1)
    return {"liquid 1", "liquid 2", true};
  return {};
}
}  // namespace

// Writes the case, the iteration history, the answer and the product properties in that order,
// then the residuals and bounds of a failed solve. It works on the single-flash case behind
// fs.single, which must be set.
void write_report(std::ostream& out, Flowsheet& fs, const SolveResult& sr, const std::string& source,
                  const ReportUnits& u) {
  const Case& k = *fs.single;
  const Results r = collect(fs);
  const size_t nc = k.components.size();
  out << "qev: " << block_name(k.flash.block) << " flash, " << nc << " components, "
      << model_name(k.thermo.model) << "\n";
  out << "  case          " << source << "\n";
  out << "  library       " << fs.ctx.lib->path() << "\n";
  out << "  components    ";
  for (size_t i = 0; i < nc; ++i)
    out << (i ? " " : "") << k.components[i].id << (k.components[i].from_table ? "" : " (inline)");
  out << "\n";
  // The total serves twice: as the feed flow in the header and as the divisor that turns each
  // component's flow into the feed fraction z.
  double total = 0;
  for (double f : k.feed.flows) total += f;
  out << "  feed          " << in_unit(u, Dimension::molar_flow, total);
  // A case that gives the feed temperature must give the pressure too, since both are read under
  // this one test.
  if (k.feed.t)
    out << " at T = " << in_unit(u, Dimension::temperature, *k.feed.t)
        << ", P = " << in_unit(u, Dimension::pressure, *k.feed.p);
  // Read from the flowsheet's variable rather than from the case, so it is shown whichever way the
  // feed's state was given.
  out << "; molar enthalpy " << g(fs.sys.value(fs.flash->ports().feed_enthalpy)) << " J/kmol\n";
  out << "  specification " << spec_text(k.flash, u) << "\n";
  out << "  system        " << sr.equations << " equations in " << fs.blocks.size() << " blocks, "
      << sr.unknowns << " unknowns, " << fs.sys.nnz << " non-zeros\n";
  // Variable and equation numbers count from 1, which leaves 0 free to mean that no slack is held.
  if (fs.held_slack)
    out << "  held          " << fs.sys.var_name(fs.held_slack) << " = 0; dropped "
        << fs.sys.eq_name(fs.dropped_row) << "\n";
  for (const std::string& n : fs.notes) out << "  note          " << n << "\n";
  if (!fs.missing_families.empty()) {
    out << "  not attached  ";
    for (const std::string& m : fs.missing_families) out << m << " ";
    out << "(not in this library)\n";
  }

  out << "\n  iteration   max |scaled residual|   ||scaled residual||   step\n";
  // The iteration number is right-aligned in nine characters; the min keeps the unsigned
  // subtraction from wrapping on a longer number. A step that is not above zero is left blank, and
  // a negative back_to means the solver did not go back.
  for (const IterationRecord& h : sr.history)
    out << "  " << std::string(9 - std::min<size_t>(9, std::to_string(h.iteration).size()), ' ') << h.iteration << fmt("   %21.3e", h.max_residual) << fmt("   %19.3e", h.norm)
        << (h.step > 0 ? fmt("   %.4g", h.step) : std::string())
        << (h.back_to >= 0 ? "   (back at iteration " + std::to_string(h.back_to) + ")" : std::string()) << "\n";
  if (sr.converged)
    out << "  converged in " << sr.iterations << (sr.iterations == 1 ? " Newton iteration" : " Newton iterations")
        << " (tolerance " << g(k.solver.tolerance)
        << ")\n";
  else
    out << "  NOT CONVERGED: " << sr.message << "\n";

  // A failed solve shows where it stopped, marked so that it never reads
  // as an answer (the given VF there is the specification, not a split).
  if (!sr.converged)
    out << "\n  where the solve stopped (NOT an answer: these values do not solve the flash's equations)";
  // Temperature and vapour fraction are printed with fixed decimals, more than in_unit would show,
  // so the temperature's unit is appended by hand.
  out << "\n  " << (sr.converged ? "" : "last iterate: ") << "T = " << fmt("%.6f", u.in(Dimension::temperature, r.t))
      << " " << u.temperature << "   P = " << in_unit(u, Dimension::pressure, r.p) << "   VF = " << fmt("%.8f", r.vf);
  if (r.relaxed) out << " (relaxed " << fmt("%.8f", r.vf_relaxed) << ")";
  out << "   duty = " << in_unit(u, Dimension::power, r.duty) << "\n";
  if (r.trivial)
    out << "  WARNING: trivial solution: every K-value is 1 and the phases are the same fluid\n";
  // A phase is called absent only in a converged answer. Its composition is still printed, because
  // it describes the first bubble or drop that would form.
  const bool no_vapour = sr.converged && r.vf <= 0, no_liquid = sr.converged && r.vf >= 1;
  const PhaseNames names = phase_names(r);
  const bool liquids = names.liquids;
  // The SI heading leaves the unit out, while another unit such as kmol/h is written into the
  // heading, because the values below it are converted.
  const std::string flows = std::string(u.flow) == "kmol/s"
                                ? std::string(liquids ? "liquid 1 flow liquid 2 flow" : "vapour flow   liquid flow")
                                : std::string(liquids ? "liquid 1 " : "vapour ") + u.flow +
                                      (liquids ? " liquid 2 " : " liquid ") + u.flow;
  out << "  " << (sr.converged ? "" : "last iterate: ") << names.vapour << " "
      << in_unit(u, Dimension::molar_flow, r.vapour.total) << (no_vapour ? " (absent: y is the incipient vapour)" : "")
      << ", " << names.liquid << " " << in_unit(u, Dimension::molar_flow, r.liquid.total)
      << (no_liquid ? " (absent: x is the incipient liquid)" : "") << "\n\n";
  out << (liquids ? "  component        feed z        y (liquid 1)  x (liquid 2)  K             "
                  : "  component        feed z        y (vapour)    x (liquid)    K             ")
      << flows << "\n";
  for (size_t i = 0; i < nc; ++i) {
    char id[64];
    // The buffer holds the two leading spaces and 61 characters of the identifier; a longer one is
    // cut. An identifier above 12 characters pushes its row to the right.
    std::snprintf(id, sizeof id, "  %-12s", k.components[i].id.c_str());
    out << id;
    // The order of this list must match the heading above: z, y, x, K, then the two product flows.
    // Only the flows depend on the report's units.
    for (double v : {k.feed.flows[i] / total, r.vapour.fractions[i], r.liquid.fractions[i], r.k[i],
                     u.in(Dimension::molar_flow, r.vapour.flows[i]), u.in(Dimension::molar_flow, r.liquid.flows[i])})
      out << fmt(" %13.6e", v);
    out << "\n";
  }
  if (!fs.properties.empty()) {
    out << (liquids ? "\n  product property                  liquid 1        liquid 2        unit\n"
                    : "\n  product property                  vapour          liquid          unit\n");
    // A fixed order of families keeps the table's rows in the same place whatever order the maps
    // hold them in.
    for (Family f : {Family::mw, Family::en, Family::sm, Family::vm, Family::cp, Family::enc, Family::smc}) {
      // A family without a value is skipped. The vapour side decides for both, so the liquid must
      // hold the same families or the at() below throws.
      if (!r.vapour.properties.count(f)) continue;
      int64_t type = 0;
      // The unit comes from the type of the variable that the family's block computes. Variable
      // numbers count from 1 and the type list from 0, hence the subtraction.
      for (PropertyBlock* b : fs.properties)
        if (b->family() == f) type = fs.sys.types[b->variable() - 1];
      char name[128];
      std::snprintf(name, sizeof name, "  %-28s", (std::string(property_noun(f)) + " (" + family_code(f) + ")").c_str());
      out << name << fmt(" %15.7e", r.vapour.properties.at(f)) << fmt(" %15.7e", r.liquid.properties.at(f)) << "   "
          << unit_of_type(type) << "\n";
    }
  }

  // Shown only for a failure: the five largest residuals and the variables resting on a bound tell
  // where the solver got stuck.
  if (!sr.converged) {
    out << "\n  largest scaled residuals:\n        scaled      physical  equation\n";
    for (const ResidualEntry& w : worst_residuals(fs, 5))
      out << "  " << fmt("%12.4e", w.scaled) << fmt("  %12.4e", w.physical) << "  "
          << fs.sys.eq_name(w.equation) << "\n";
    const std::vector<int64_t> on = variables_on_bounds(fs);
    out << "  variables on a bound:" << (on.empty() ? " none" : "") << "\n";
    for (int64_t p : on) {
      const double x = fs.sys.x[p - 1];
      // A listed variable that is not at or below its lower bound is reported as being on its
      // upper one; when the two bounds coincide it is called lower.
      out << "    " << fs.sys.var_name(p) << " = " << g(x) << " "
          << unit_of_type(fs.sys.types[p - 1]) << (x <= fs.sys.lower[p - 1] ? " (lower bound)" : " (upper bound)")
          << "\n";
    }
  }
  const auto& messages = refhost::diag_messages();
  // Only the first message is printed in full, line by line, with the total count before it.
  if (!messages.empty()) {
    out << "\n  the library reported " << messages.size() << " diagnostic message"
        << (messages.size() == 1 ? "" : "s") << "; the first:\n";
    for (const std::string& line : messages.front()) out << "  | " << line << "\n";
  }
}

namespace {

// JSON numbers that are never NaN or infinite: a value that is not finite is
// left out, and "omitted" says which and why.
class FiniteJson {
 public:
  explicit FiniteJson(std::string reason) : reason_(std::move(reason)) {}
  // The key is the name inside obj, while the path is the full place in the document, such as
  // "history[2].norm", because all omissions are collected at the root.
  void put(nlohmann::ordered_json& obj, const std::string& key, double v, const std::string& path) {
    if (std::isfinite(v)) obj[key] = v;
    else omitted_[path] = reason_;
  }
  // A list is kept whole or left out whole: dropping a single entry would shift the later ones
  // away from their components. A NaN in second place of x is recorded as x with "(entry 1)" after
  // the reason.
  void put(nlohmann::ordered_json& obj, const std::string& key, const std::vector<double>& v,
           const std::string& path) {
    for (size_t i = 0; i < v.size(); ++i)
      if (!std::isfinite(v[i])) {
        omitted_[path] = reason_ + " (entry " + std::to_string(i) + ")";
        return;
      }
    obj[key] = v;
  }
  // Has to be called after the last put, since it copies what was collected so far. A document
  // with nothing left out gets no "omitted" key.
  void finish(nlohmann::ordered_json& j) const {
    if (!omitted_.empty()) j["omitted"] = omitted_;
  }

 private:
  std::string reason_;
  // Path to reason, in the order the values were refused.
  nlohmann::ordered_json omitted_ = nlohmann::ordered_json::object();
};

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

}  // namespace

// The checks run in the order finite, trivial, balanced, and the first that fails sets the
// message. A solve that had already failed keeps its own message.
void verify_answer(Flowsheet& fs, SolveResult& sr) {
  if (!sr.converged) return;
  const Results r = collect(fs);
  auto refuse = [&](const std::string& why) {
    sr.converged = false;
    sr.message = "the equations are solved to tolerance, but " + why;
  };
  // Finiteness has to be tested before the balance, because every comparison with NaN is false and
  // a NaN flow would pass the tests below.
  std::vector<double> scalars = {sr.residual_norm, r.t, r.p, r.vf, r.duty, r.vapour.total, r.liquid.total,
                                 fs.sys.value(fs.flash->ports().feed_enthalpy)};
  for (const PhaseResult* ph : {&r.vapour, &r.liquid})
    for (const auto& [f, v] : ph->properties) scalars.push_back(v);
  if (!all_finite(scalars) || !all_finite(r.k) || !all_finite(r.vapour.flows) || !all_finite(r.liquid.flows) ||
      !all_finite(r.vapour.fractions) || !all_finite(r.liquid.fractions)) {
    refuse("the answer holds values that are not finite");
    return;
  }
  // A trivial solution holds any split between its two identical phases:
  // it meets no vapour-fraction specification (no bubble or dew point, no
  // split exists there), and a split strictly inside 0 .. 1 is arbitrary.
  if (r.trivial && (fs.single->flash.vf || (r.vf > 0 && r.vf < 1))) {
    refuse(std::string("the answer is the trivial solution: both phases are the same fluid (every K-value 1, ") +
           "the same molar volume), so " +
           (fs.single->flash.vf ? "no phase boundary or split meets the vapour-fraction specification here"
                                : "its vapour fraction " + g(r.vf) + " is arbitrary"));
    return;
  }
  // Material balance, by component and in total, to what the tolerance on
  // the flow equations allows.
  const double tol = fs.single->solver.tolerance;
  const double s1 = HOST_SCALE_SETTINGS[0];
  double feed = 0;
  for (double f : fs.single->feed.flows) feed += f;
  // The allowance is a relative round-off part plus ten times the tolerance for each component
  // equation and one more. With a feed of 1 kmol/s, a tolerance of 1e-8, a scale of 1 and 3
  // components it is 1e-9 + 4e-7 = 4.01e-7 kmol/s.
  const double slack = 1e-9 * feed + 10.0 * tol * s1 * static_cast<double>(fs.ctx.nc + 1);
  for (size_t i = 0; i < fs.single->feed.flows.size(); ++i) {
    const double f = fs.single->feed.flows[i], v = r.vapour.flows[i], l = r.liquid.flows[i];
    // A slightly negative flow, down to minus the allowance, passes as round-off.
    if (std::fabs(v + l - f) > slack || v < -slack || l < -slack) {
      refuse("component " + fs.single->components[i].id + " is not balanced: feed " + g(f) + ", products " + g(v) +
             " + " + g(l) + " kmol/s");
      return;
    }
  }
  // The totals are results of their own, so they are tested as well as the component flows.
  if (std::fabs(r.vapour.total + r.liquid.total - feed) > slack) {
    refuse("the products (" + g(r.vapour.total) + " + " + g(r.liquid.total) + " kmol/s) do not balance the feed (" +
           g(feed) + " kmol/s)");
    return;
  }
}

// The sweep also calls this on a flowsheet that is built but not yet solved, to learn the names an
// answer has. It must therefore work at the starting values, and a renamed key changes what
// --output accepts.
nlohmann::ordered_json to_json(Flowsheet& fs, const SolveResult& sr) {
  const Results r = collect(fs);
  FiniteJson num(sr.converged ? "not a finite number" : "not a finite number where the solve stopped");
  nlohmann::ordered_json j;
  j["format"] = "qev-solve";
  j["format_version"] = kSolveFormatVersion;
  j["converged"] = sr.converged;
  j["iterations"] = sr.iterations;
  num.put(j, "residual_norm", sr.residual_norm, "residual_norm");
  j["block"] = block_name(fs.single->flash.block);
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  for (int64_t i = 0; i < fs.ctx.nc; ++i) ids.push_back(fs.component_id(i));
  j["components"] = ids;  // the order of every per-component list
  // Units are given by kind of quantity and not by key: V, L and the per-component flows all fall
  // under "flow".
  j["units_of_measure"] = {{"T", "K"},
                           {"P", "Pa"},
                           {"VF", ""},
                           {"duty", "W"},
                           {"flow", "kmol/s"},
                           {"fraction", ""},
                           {"enthalpy", "J/kmol"},
                           {"entropy", "J/(kmol K)"},
                           {"molar_volume", "m3/kmol"},
                           {"heat_capacity", "J/(kmol K)"},
                           {"molecular_weight", "kg/kmol"}};
  num.put(j, "T", r.t, "T");
  num.put(j, "P", r.p, "P");
  num.put(j, "VF", r.vf, "VF");
  if (r.relaxed) num.put(j, "VF_relaxed", r.vf_relaxed, "VF_relaxed");
  num.put(j, "duty", r.duty, "duty");
  num.put(j, "feed_enthalpy", fs.sys.value(fs.flash->ports().feed_enthalpy), "feed_enthalpy");
  num.put(j, "V", r.vapour.total, "V");
  num.put(j, "L", r.liquid.total, "L");
  num.put(j, "x", r.liquid.fractions, "x");
  num.put(j, "y", r.vapour.fractions, "y");
  num.put(j, "K", r.k, "K");
  j["trivial"] = r.trivial;
  const PhaseNames names = phase_names(r);
  j["phase_names"] = {{"vapour", names.vapour}, {"liquid", names.liquid}};
  num.put(j, "vapour_flows", r.vapour.flows, "vapour_flows");
  num.put(j, "liquid_flows", r.liquid.flows, "liquid_flows");
  nlohmann::ordered_json products;
  for (const auto& [name, phase] : {std::pair<const char*, const PhaseResult*>{"vapour", &r.vapour},
                                    {"liquid", &r.liquid}}) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [f, v] : phase->properties)
      num.put(p, json_key(f), v, std::string("products.") + name + "." + json_key(f));
    products[name] = p;
  }
  j["products"] = products;
  // The slack variables exist only in the two-phase block, so the key is missing for other blocks.
  if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(fs.flash)) {
    nlohmann::ordered_json slacks = nlohmann::ordered_json::object();
    num.put(slacks, "PHI", fs.sys.value(two->phi()), "slacks.PHI");
    num.put(slacks, "U", fs.sys.value(two->upper_slack()), "slacks.U");
    num.put(slacks, "W", fs.sys.value(two->lower_slack()), "slacks.W");
    j["slacks"] = slacks;
  }
  nlohmann::ordered_json hist = nlohmann::ordered_json::array();
  for (const IterationRecord& h : sr.history) {
    // hist.size() is the position the entry is about to take, so the path points at the list
    // index, which need not equal the iteration number.
    const std::string at = "history[" + std::to_string(hist.size()) + "].";
    nlohmann::ordered_json e = {{"iteration", h.iteration}};
    num.put(e, "max_residual", h.max_residual, at + "max_residual");
    num.put(e, "norm", h.norm, at + "norm");
    e["step"] = h.step;
    if (h.back_to >= 0) e["back_to"] = h.back_to;
    hist.push_back(e);
  }
  j["history"] = hist;
  // message, largest_residuals and on_bounds are written only for a failure, so a reader should
  // look at "converged" first.
  if (!sr.converged) {
    j["message"] = sr.message;
    nlohmann::ordered_json worst = nlohmann::ordered_json::array();
    for (const ResidualEntry& w : worst_residuals(fs, 5)) {
      const std::string at = "largest_residuals[" + std::to_string(worst.size()) + "].";
      nlohmann::ordered_json e = {{"equation", fs.sys.eq_name(w.equation)}};
      num.put(e, "scaled_residual", w.scaled, at + "scaled_residual");
      num.put(e, "residual", w.physical, at + "residual");
      worst.push_back(e);
    }
    j["largest_residuals"] = worst;
    nlohmann::ordered_json on = nlohmann::ordered_json::array();
    for (int64_t p : variables_on_bounds(fs)) on.push_back(fs.sys.var_name(p));
    j["on_bounds"] = on;
  }
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  for (const auto& m : refhost::diag_messages()) messages.push_back(m);
  j["library_messages"] = messages;
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const std::string& n : fs.notes) notes.push_back(n);
  j["notes"] = notes;
  num.finish(j);
  return j;
}

}  // namespace qevcli
