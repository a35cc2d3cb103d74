/*
 * Runs one optimisation from case file to report: the case is parsed, its flowsheet built and
 * converged as given, the problem resolved against it and optimised, and the answer checked as a
 * physical equilibrium. run_optimise fixes that order, since each step works on what the one
 * before left in the shared Flowsheet, and the reports read the answer from that same object. The
 * helpers above it turn a Problem, its OptimiseResult and the Checks into text, one JSON object or
 * a convergence plot. Problem and result lists are matched by index, so decision i and limit i
 * must stand at the same place in both.
 */
#include "optimise_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "case_file.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/recovery.h"
#include "flowsheet/optimise.h"
#include "flowsheet/text_format.h"
#include "flowsheet_report.h"
#include "optimisation_case.h"
#include "plot.h"
#include "report.h"
#include "verify.h"

namespace qevcli {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

// The format must take exactly one double. The default keeps eight significant digits, and output
// longer than 63 characters is cut rather than overrunning the buffer.
std::string g(double v, const char* f = "%.8g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// A quantity without a unit gets no trailing space.
std::string with_unit(double v, const std::string& unit) { return g(v) + (unit.empty() ? "" : " " + unit); }

// Takes the first term's unit and gives it up for an empty string as soon as another term differs,
// because a sum of mixed units has none to print. The objective must have at least one term, or
// front() is undefined.
std::string objective_unit(const Problem& p) {
  std::string u = p.objective.front().quantity.unit;
  for (const ObjectiveTerm& t : p.objective)
    if (t.quantity.unit != u) return "";
  return u;
}

// Joins the terms with plus signs and leaves out a weight of exactly 1. Weights 1 and -2.5 on
// labels A and B give "A + -2.5 * B", so a negative weight keeps its sign after the plus.
std::string objective_text(const Problem& p) {
  std::string s;
  for (const ObjectiveTerm& t : p.objective) {
    if (!s.empty()) s += " + ";
    if (t.weight != 1.0) s += g(t.weight) + " * ";
    s += t.quantity.label;
  }
  return s;
}

// Units of a shadow price: objective units per unit of the limit.
std::string per(const std::string& objective, const std::string& limit) {
  // An objective in W and a limit in K give "W per K". Without an objective unit the top becomes
  // "1", giving "1 per K"; without a limit unit the objective's unit stands alone, even when that
  // is empty.
  const std::string top = objective.empty() ? "1" : objective;
  return limit.empty() ? (objective.empty() ? "" : objective) : top + " per " + limit;
}

// Bounds of 300 and 400 give ">= 300, <= 400". One bound prints alone, and none at all gives an
// empty string.
std::string bound_text(const std::optional<double>& lo, const std::optional<double>& hi) {
  std::string s;
  if (lo) s += ">= " + g(*lo);
  if (lo && hi) s += ", ";
  if (hi) s += "<= " + g(*hi);
  return s;
}

// Decisions hold their bounds as plain doubles, infinite when absent, while limits hold optionals.
// This brings the first form to the second so that bound_text serves both.
std::optional<double> finite(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

// The physical check of the answer: the single flash's equilibrium on real
// roots, or every flash-type unit's of a flowsheet.
struct Checks {
  // Set only once the verification solve has converged. Until then valid stays false, so an answer
  // that was not checked counts as not valid.
  bool done = false, valid = false;
  // Filled only for the single flash. A flowsheet reports through problems alone, which the single
  // flash also uses for its one reason of failure.
  AnswerCheck single;                 // the single-flash case
  std::vector<std::string> problems;  // what fails, one line each
};

// The convergence history: the objective and the largest scaled violation
// of the constraints per interior-point iteration, the stages marked.
qevplot::Figure history_figure(const Problem& p, const OptimiseResult& r) {
  // Both panels are added before references to them are taken, because growing the container
  // afterwards could move its elements and leave the references dangling.
  qevplot::Figure f;
  f.title = "qev optimise: convergence history";
  f.add_panel({"iteration", ""}, {"objective", objective_unit(p)}, objective_text(p));
  f.add_panel({"iteration", ""}, {"infeasibility (largest scaled violation)", "", true});
  qevplot::Panel& obj = f.panels[0];
  qevplot::Panel& inf = f.panels[1];
  qevplot::Series so{p.maximise ? "maximised" : "minimised", {}, {}}, si{"infeasibility", {}, {}};
  // Markers show the single iterations of a short run; from 80 points on they are left off and
  // only the line is drawn.
  so.markers = si.markers = r.history.size() < 80;
  int stage = -1;
  for (const IterationPoint& h : r.history) {
    so.x.push_back(h.iteration);
    so.y.push_back(h.objective);
    si.x.push_back(h.iteration);
    // A zero cannot be placed on a logarithmic scale. NAN keeps the point out of the axis range
    // and breaks the line there, while the x entry keeps both arrays the same length.
    si.y.push_back(h.infeasibility > 0 ? h.infeasibility : NAN);
    // Starting from -1 lets the first iteration open its own stage, and after that a mark falls
    // where the stage number changes. Without complementarity rows no marks are drawn.
    if (h.stage != stage && r.complementarity_rows > 0) {
      stage = h.stage;
      const std::string name = "stage " + std::to_string(h.stage);
      obj.marks.push_back({name, static_cast<double>(h.iteration)});
      inf.marks.push_back({name, static_cast<double>(h.iteration)});
    }
  }
  obj.series.push_back(so);
  inf.series.push_back(si);
  // The point sits at the last recorded iteration but takes its height from the final objective.
  // It depends on the status, so run_optimise must settle that before it draws the figure.
  if (!r.history.empty() && r.status == OptimiseStatus::optimal)
    obj.points.push_back({"optimum " + g(r.objective, "%.6g"), static_cast<double>(r.history.back().iteration), r.objective});
  return f;
}

// The column widths here follow the heading line, so a change to one needs the same change to the
// other.
void write_history(std::ostream& out, const OptimiseResult& r) {
  out << "\n  iteration  stage      objective   infeasibility\n";
  for (const IterationPoint& h : r.history) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "  %9d  %5d  %13.6e  %14.3e\n", h.iteration, h.stage, h.objective, h.infeasibility);
    out << buf;
  }
}

// The flowsheet at the answer: its streams and its units' quantities.
void write_streams(std::ostream& out, Flowsheet& fs) {
  // Reads the stream and unit values out of the flowsheet's present state. write_text calls this
  // only after the verification solve has converged, so that the state is a solution.
  const FlowsheetResults fr = collect_flowsheet(fs);
  const size_t nc = fs.kase.components.size();
  out << "\n  streams at the answer  T (K)        P (Pa)       VF          flow (kmol/s)\n";
  for (const StreamResult& s : fr.streams) {
    out << qevfs::format_text("    %-18s %12.6f %13.6e %11s %14.6e\n", s.name.c_str(), s.t, s.p,
                              std::isfinite(s.vf) ? g(s.vf, "%.8f").c_str() : "n/a", s.total);
  }
  out << "\n    mole fractions    ";
  for (size_t i = 0; i < nc; ++i) out << qevfs::format_text(" %-12s", fs.kase.components[i].id.c_str());
  out << "\n";
  for (const StreamResult& s : fr.streams) {
    out << qevfs::format_text("    %-18s", s.name.c_str());
    // A stream may come without fractions. The filler is 13 characters wide, the same as a space
    // and a 12-wide number, so the columns stay in line.
    for (size_t i = 0; i < nc; ++i) out << (s.fractions.empty() ? std::string("          n/a") : g(s.fractions[i], " %12.8f"));
    out << "\n";
  }
  out << "\n  units at the answer\n";
  for (const UnitResult& u : fr.units) {
    out << qevfs::format_text("    %-12s %-10s", u.name.c_str(), u.type.c_str());
    for (const auto& [name, v] : u.quantities) out << "  " << name << " = " << (std::isfinite(v) ? g(v) : "n/a");
    out << "\n";
  }
}

void write_text(std::ostream& out, const std::string& source, Flowsheet& fs, const Problem& p,
                const OptimiseResult& r, const SolveResult& base, const Checks& checks) {
  // Shadow prices are given in this unit per unit of the bound, and may have none if the objective
  // mixes units.
  const std::string ou = objective_unit(p);
  const bool optimal = r.status == OptimiseStatus::optimal;
  if (fs.single)
    out << "qev optimise: " << block_name(fs.flash->is_general() ? FlashBlock::general : FlashBlock::two_phase)
        << " flash, ";
  else
    out << "qev optimise: flowsheet of " << fs.units.size() << " units and " << fs.streams.size() << " streams, ";
  out << fs.kase.components.size() << " components, " << model_name(fs.kase.thermo.model) << "\n";
  out << "  case          " << source << "\n";
  out << "  base case     converged in " << base.iterations << " Newton iterations\n";
  out << "  objective     " << (p.maximise ? "maximise " : "minimise ") << objective_text(p) << "\n";
  out << "  status        " << status_name(r.status) << (r.message.empty() ? "" : ": " + r.message) << "\n";
  out << "  solver        " << r.iterations << " interior-point iterations";
  // The stage and relaxation details apply only when the problem has complementarity rows, so
  // other problems print just the iteration count.
  if (r.complementarity_rows > 0) {
    out << " in " << r.stages << (r.stages == 1 ? " stage" : " stages") << " (" << r.complementarity_rows
        << " complementarity rows relaxed to";
    for (int k = 0; k < r.stages; ++k) out << " " << g(p.settings.relaxation[static_cast<size_t>(k)], "%.0e");
    out << ", then solved exactly)";
  }
  if (r.restarts > 0) out << ", started again from " << r.restarts << (r.restarts == 1 ? " other point" : " other points");
  out << "\n";
  // Printed for an optimum, and also for other outcomes whenever the verification solve left a
  // history. An answer turned down by the physical check therefore still shows how Newton fared,
  // followed by the reason.
  if (r.status == OptimiseStatus::optimal || !r.verification.history.empty())
    out << "  verified      " << (r.verified ? "yes" : "no") << ": Newton on the exact equations at the "
        << (optimal ? "optimal decisions " : "decisions the solver ended with ")
        << (r.verification.converged ? "converged in " + std::to_string(r.verification.iterations) + " iterations" :
                                       "did not converge (" + r.verification.message + ")")
        << (r.verification_message.empty() ? "" : "; " + r.verification_message) << "\n";
  out << "\n  objective = " << (std::isfinite(r.objective) ? with_unit(r.objective, ou) : std::string("n/a")) << "\n";

  out << "\n  decisions\n";
  // Decision i of the problem is answered by result i, so both lists must keep the same order and
  // length.
  for (size_t i = 0; i < p.decisions.size(); ++i) {
    const Decision& d = p.decisions[i];
    const DecisionResult& dr = r.decisions[i];
    out << "    " << d.label << " = " << with_unit(dr.value, d.unit) << "   bounds "
        << bound_text(finite(d.lower), finite(d.upper)) << "   " << activity_name(dr.activity);
    // A shadow price is a multiplier at the optimum, so it is shown only for an optimal result and
    // a bound that is active.
    if (dr.activity != Activity::inactive && optimal)
      out << ", shadow price " << g(dr.shadow_price) << " " << per(ou, d.unit);
    out << "\n";
  }
  if (!p.limits.empty()) {
    out << "\n  constraints\n";
    for (size_t i = 0; i < p.limits.size(); ++i) {
      const Limit& l = p.limits[i];
      const LimitResult& lr = r.limits[i];
      // The tolerance scales with the largest of the value and its bounds. At a size of 300 the
      // threshold is 0.0003: a violation of 0.0002 passes, one of 0.001 is reported. If value and
      // bounds are all zero, the threshold is zero and any positive violation counts.
      const double size = std::max({std::fabs(lr.value), l.lower ? std::fabs(*l.lower) : 0.0, l.upper ? std::fabs(*l.upper) : 0.0});
      const bool violated = lr.violation > 1e-6 * size;
      // The wording has three cases: inactive, missed when an active limit exceeds the tolerance,
      // and active otherwise. The violation text further down depends on the tolerance alone, not
      // on the activity.
      out << "    " << l.quantity.label << " = " << with_unit(lr.value, l.quantity.unit) << "   "
          << bound_text(l.lower, l.upper) << "   "
          << (lr.activity == Activity::inactive ? "inactive" : violated ? "missed " : "active ")
          << (lr.activity == Activity::inactive ? "" : std::string("(") + activity_name(lr.activity) + ")");
      if (lr.activity != Activity::inactive && optimal)
        out << ", shadow price " << g(lr.shadow_price) << " " << per(ou, l.quantity.unit);
      if (violated) out << "   VIOLATED by " << g(lr.violation);
      out << "\n";
    }
  }
  if (r.status == OptimiseStatus::infeasible) {
    // A negative index means that no limit was singled out, so it must be tested before it is used
    // as a subscript.
    if (r.most_violated >= 0)
      out << "\n  most violated: " << p.limits[static_cast<size_t>(r.most_violated)].quantity.label << " (by "
          << g(r.limits[static_cast<size_t>(r.most_violated)].violation) << ")\n";
    out << "  largest flowsheet residual: " << r.worst_equation << " (scaled " << g(r.worst_residual, "%.3e") << ")\n";
  }
  if (!r.model_bounds_active.empty()) {
    out << "  on the model's own bounds:";
    for (const std::string& n : r.model_bounds_active) out << " " << n;
    out << "\n";
  }

  // A flowsheet ends its report in this branch and returns, because the code after it reads
  // fs.flash and the single-flash check. Streams need a converged verification, but the history is
  // printed in either case.
  if (!fs.single) {
    if (r.verification.converged) write_streams(out, fs);
    if (checks.done) {
      out << "\n  verification on real roots: "
          << (checks.valid ? "every flash a valid equilibrium" : std::to_string(checks.problems.size()) + " failed")
          << "\n";
      for (const std::string& m : checks.problems) out << "    " << m << "\n";
    }
    write_history(out, r);
    return;
  }
  // Collected whether or not the verification solve converged, so after a failed run these figures
  // describe the state in which the flash was left.
  const Results s = collect(fs);
  out << "\n  flash at the answer: T = " << g(s.t, "%.6f") << " K   P = " << g(s.p) << " Pa   VF = " << g(s.vf, "%.8f")
      << "   duty = " << g(s.duty) << " W\n";
  out << "    component      feed (kmol/s)      vapour y       liquid x\n";
  for (size_t i = 0; i < fs.kase.components.size(); ++i) {
    // The port numbers count from 1 and sys.x from 0, hence the -1. With feed_first at 5,
    // component 0 is read from x[4] and component 1 from x[5].
    out << qevfs::format_text("    %-12s %15.8g %14.8f %14.8f\n", fs.kase.components[i].id.c_str(),
                              fs.sys.x[static_cast<size_t>(fs.flash->ports().feed_first) + i - 1],
                              s.vapour.fractions[i], s.liquid.fractions[i]);
  }

  if (checks.done) write_check(out, checks.single);
  write_history(out, r);
}

// Builds the same account as write_text for programs to read. ordered_json keeps the keys in the
// order they are inserted, so moving a statement changes the output's layout.
ordered_json to_json(Flowsheet& fs, const Problem& p, const OptimiseResult& r, const Checks& checks) {
  ordered_json j;
  j["format"] = "qev-optimise";
  j["format_version"] = 1;
  j["status"] = status_name(r.status);
  j["optimal"] = r.status == OptimiseStatus::optimal;
  if (!r.message.empty()) j["message"] = r.message;
  j["sense"] = p.maximise ? "maximise" : "minimise";
  // JSON has no number for NaN or infinity. The field is then left out and the reason given under
  // omitted, in the same way as for streams and units below.
  if (std::isfinite(r.objective)) j["objective"] = r.objective;
  else j["omitted"] = {{"objective", "not a finite number where the solver stopped"}};
  j["objective_unit"] = objective_unit(p);
  j["iterations"] = r.iterations;
  j["stages"] = r.stages;
  j["restarts"] = r.restarts;
  j["complementarity_rows"] = r.complementarity_rows;
  // Lists one value for each stage that was run, never more than the settings hold, and is empty
  // when there was nothing to relax.
  j["relaxation"] = r.complementarity_rows == 0
                        ? std::vector<double>()
                        : std::vector<double>(p.settings.relaxation.begin(),
                                              p.settings.relaxation.begin() +
                                                  std::min<size_t>(p.settings.relaxation.size(), static_cast<size_t>(r.stages)));
  j["verified"] = r.verified;
  j["verification"] = {{"converged", r.verification.converged},
                       {"iterations", r.verification.iterations},
                       {"residual_norm", r.verification.residual_norm}};
  if (!r.verification_message.empty()) j["verification"]["message"] = r.verification_message;
  ordered_json ds = ordered_json::array();
  for (size_t i = 0; i < p.decisions.size(); ++i) {
    const Decision& d = p.decisions[i];
    const DecisionResult& dr = r.decisions[i];
    ordered_json e = {{"name", d.label}, {"value", dr.value}, {"unit", d.unit}};
    // An infinite bound means no bound and is written as null.
    e["lower"] = std::isfinite(d.lower) ? ordered_json(d.lower) : ordered_json(nullptr);
    e["upper"] = std::isfinite(d.upper) ? ordered_json(d.upper) : ordered_json(nullptr);
    e["activity"] = activity_name(dr.activity);
    // Null unless the result is optimal. Unlike the text report, an inactive bound of an optimal
    // result still gets its value here.
    e["shadow_price"] = r.status == OptimiseStatus::optimal ? ordered_json(dr.shadow_price) : ordered_json(nullptr);
    ds.push_back(e);
  }
  j["decisions"] = ds;
  ordered_json ls = ordered_json::array();
  for (size_t i = 0; i < p.limits.size(); ++i) {
    const Limit& l = p.limits[i];
    const LimitResult& lr = r.limits[i];
    ordered_json e = {{"name", l.quantity.label}, {"value", lr.value}, {"unit", l.quantity.unit}};
    e["lower"] = l.lower ? ordered_json(*l.lower) : ordered_json(nullptr);
    e["upper"] = l.upper ? ordered_json(*l.upper) : ordered_json(nullptr);
    e["activity"] = activity_name(lr.activity);
    e["shadow_price"] = r.status == OptimiseStatus::optimal ? ordered_json(lr.shadow_price) : ordered_json(nullptr);
    e["shadow_price_unit"] = per(objective_unit(p), l.quantity.unit);
    // The value as the solver gave it. The relative tolerance of the text report is not applied,
    // so a tiny violation shows here that the text passes over.
    e["violation"] = lr.violation;
    ls.push_back(e);
  }
  j["constraints"] = ls;
  if (r.most_violated >= 0) j["most_violated"] = p.limits[static_cast<size_t>(r.most_violated)].quantity.label;
  j["largest_residual"] = {{"equation", r.worst_equation}, {"scaled", r.worst_residual}};
  j["model_bounds_active"] = r.model_bounds_active;
  // The flash object is written for a single flash even without convergence, whereas streams and
  // units appear only after a converged verification. Readers must allow for either being absent.
  if (fs.single) {
    const Results s = collect(fs);
    j["flash"] = {{"T", s.t}, {"P", s.p}, {"VF", s.vf}, {"duty", s.duty}, {"x", s.liquid.fractions},
                  {"y", s.vapour.fractions}, {"vapour_flows", s.vapour.flows}, {"liquid_flows", s.liquid.flows}};
    if (checks.done) j["equilibrium"] = check_json(checks.single);
  } else if (r.verification.converged) {
    const FlowsheetResults fr = collect_flowsheet(fs);
    ordered_json ss = ordered_json::array(), us = ordered_json::array();
    for (const StreamResult& s : fr.streams) {
      ordered_json e = {{"name", s.name}, {"T", s.t}, {"P", s.p}};
      if (std::isfinite(s.vf)) e["VF"] = s.vf;
      e["flow"] = s.total;
      e["flows"] = s.flows;
      if (!s.fractions.empty()) e["mole_fractions"] = s.fractions;
      for (const auto& [field, why] : s.omitted) e["omitted"][field] = why;
      ss.push_back(e);
    }
    for (const UnitResult& u : fr.units) {
      ordered_json e = {{"name", u.name}, {"type", u.type}};
      // Quantities become keys beside name and type in one object, so a unit must not have a
      // quantity with either of those names. A value that is not finite becomes null and keeps its
      // key.
      for (const auto& [name, v] : u.quantities) e[name] = std::isfinite(v) ? ordered_json(v) : ordered_json();
      for (const auto& [name, why] : u.omitted) e["omitted"][name] = why;
      us.push_back(e);
    }
    j["streams"] = ss;
    j["units"] = us;
  }
  // Absent when no check was made, which tells that case apart from a check that failed.
  if (checks.done) j["physical_check"] = {{"valid", checks.valid}, {"problems", checks.problems}};
  ordered_json hist = ordered_json::array();
  for (const IterationPoint& h : r.history)
    hist.push_back({{"iteration", h.iteration}, {"stage", h.stage}, {"objective", h.objective},
                    {"infeasibility", h.infeasibility}});
  j["history"] = hist;
  return j;
}

}  // namespace

int run_optimise(const OptimiseOptions& o) {
  // Puts the file name in front of a message unless it already begins with it, so an error that
  // names the file itself does not carry the name twice.
  auto named = [&](const InputError& e) {
    const std::string m = e.what();
    return InputError(m.rfind(o.file, 0) == 0 ? m : o.file + ": " + m);
  };
  OptimisationCase oc;
  try {
    oc = parse_optimisation_case(read_json_file(o.file));
  } catch (const InputError& e) {
    throw named(e);
  }
  // The command-line choice overrides the case and has to come before the flowsheet is made from
  // it. Any non-empty text other than "general" selects the two-phase block.
  if (!o.block.empty()) oc.set_block(o.block == "general" ? FlashBlock::general : FlashBlock::two_phase);
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(oc.components(), oc.thermo());
  } catch (const InputError& e) {
    throw named(e);
  }
  // Made outside the try blocks, which only add the file name to input errors, so a failure of the
  // library reaches the caller unchanged.
  ModelLibrary lib(o.library.empty() ? ModelLibrary::default_path() : o.library);
  if (oc.single) set_flow_scale(*oc.single);
  else set_flow_scale(oc.sheet);
  std::unique_ptr<Flowsheet> built = oc.flowsheet(lib, comps);
  Flowsheet& fs = *built;
  Problem problem;
  try {
    // Quantities can be resolved only against a built flowsheet, so build() goes first. Input
    // errors from either step are given the file name.
    fs.build();
    problem = resolve_problem(oc.spec, fs);
  } catch (const InputError& e) {
    throw named(e);
  }
  // Leaves the converged base case in fs, the point from which optimise() starts.
  const SolveResult base = solve(fs, oc.solver().tolerance, oc.solver().max_iterations);
  if (!base.converged) {
    const std::string why = "the base case does not converge (" + base.message + "); nothing to optimise from";
    // With JSON asked for, the failure is still one object on standard output, with a status of
    // its own and a base_case entry; otherwise a line goes to standard error. No plot is written
    // on this path.
    if (o.json) {
      ordered_json j;
      j["format"] = "qev-optimise";
      j["format_version"] = 1;
      j["status"] = "base case failed";
      j["optimal"] = false;
      j["message"] = why;
      j["base_case"] = {{"converged", false}, {"iterations", base.iterations}, {"message", base.message}};
      std::cout << j.dump(2) << "\n";
    } else {
      std::fprintf(stderr, "qev: %s: %s\n", o.file.c_str(), why.c_str());
    }
    return 1;
  }
  // Not const, as the physical check below may withdraw the optimum.
  OptimiseResult r = optimise(fs, problem);
  // An optimum is claimed only for a physically valid equilibrium at every
  // flash (real roots, phases in equilibrium, stable).
  Checks checks;
  // Without convergence the flowsheet does not hold a solution, and an equilibrium check of it
  // would mean nothing.
  checks.done = r.verification.converged;
  if (checks.done) {
    if (fs.single) {
      checks.single = check_answer(fs);
      checks.valid = checks.single.valid;
      if (!checks.valid) checks.problems.push_back(checks.single.v.reason);
    } else {
      // An empty list of problems is what makes a flowsheet valid.
      checks.problems = fs.verify();
      checks.valid = checks.problems.empty();
    }
  }
  // Must run before the plot, the report and the exit status, which all read r.status. Withdrawing
  // the optimum here also drops the shadow prices and the plotted optimum. If no check was made,
  // valid is still false and the reason reads "not checked".
  if (r.status == OptimiseStatus::optimal && !checks.valid) {
    r.status = OptimiseStatus::failed;
    r.verified = false;
    r.verification_message = "not a valid equilibrium: " + (checks.problems.empty() ? std::string("not checked")
                                                                                      : checks.problems.front());
    r.message = "the answer is " + r.verification_message;
  }
  // Written before the report, so a path that cannot be written ends the command before anything
  // goes to standard output.
  if (!o.plot.empty() && !qevplot::write_svg_file(o.plot, history_figure(problem, r)))
    throw InputError("--plot " + o.plot + ": cannot be written");
  if (o.json) std::cout << to_json(fs, problem, r, checks).dump(2) << "\n";
  else write_text(std::cout, o.file, fs, problem, r, base, checks);
  return r.status == OptimiseStatus::optimal ? 0 : 1;
}

}  // namespace qevcli
