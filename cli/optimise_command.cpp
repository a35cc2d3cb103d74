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
#include "flowsheet/newton.h"
#include "optimisation_case.h"
#include "flowsheet/optimise.h"
#include "report.h"
#include "verify.h"

namespace qevcli {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

std::string g(double v, const char* f = "%.8g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

std::string with_unit(double v, const std::string& unit) { return g(v) + (unit.empty() ? "" : " " + unit); }

std::string objective_unit(const Problem& p) {
  std::string u = p.objective.front().quantity.unit;
  for (const ObjectiveTerm& t : p.objective)
    if (t.quantity.unit != u) return "";
  return u;
}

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
  const std::string top = objective.empty() ? "1" : objective;
  return limit.empty() ? (objective.empty() ? "" : objective) : top + " per " + limit;
}

std::string bound_text(const std::optional<double>& lo, const std::optional<double>& hi) {
  std::string s;
  if (lo) s += ">= " + g(*lo);
  if (lo && hi) s += ", ";
  if (hi) s += "<= " + g(*hi);
  return s;
}

std::optional<double> finite(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

void write_text(std::ostream& out, const std::string& source, Flowsheet& fs, const Problem& p,
                const OptimiseResult& r, const SolveResult& base, const AnswerCheck* check) {
  const std::string ou = objective_unit(p);
  out << "qev optimise: " << block_name(fs.flash->is_general() ? FlashBlock::general : FlashBlock::two_phase)
      << " flash, " << fs.kase.components.size()
      << " components, " << model_name(fs.kase.thermo.model) << "\n";
  out << "  case          " << source << "\n";
  out << "  base case     converged in " << base.iterations << " Newton iterations\n";
  out << "  objective     " << (p.maximise ? "maximise " : "minimise ") << objective_text(p) << "\n";
  out << "  status        " << status_name(r.status) << (r.message.empty() ? "" : ": " + r.message) << "\n";
  out << "  solver        " << r.iterations << " interior-point iterations";
  if (r.complementarity_rows > 0) {
    out << " in " << r.stages << (r.stages == 1 ? " stage" : " stages") << " (" << r.complementarity_rows
        << " complementarity rows relaxed to";
    for (int k = 0; k < r.stages; ++k) out << " " << g(p.settings.relaxation[static_cast<size_t>(k)], "%.0e");
    out << ", then solved exactly)";
  }
  out << "\n";
  if (r.status == OptimiseStatus::optimal || !r.verification.history.empty())
    out << "  verified      " << (r.verified ? "yes" : "no") << ": Newton on the exact equations at the optimal decisions "
        << (r.verification.converged ? "converged in " + std::to_string(r.verification.iterations) + " iterations" :
                                       "did not converge (" + r.verification.message + ")")
        << (r.verification_message.empty() ? "" : "; " + r.verification_message) << "\n";
  out << "\n  objective = " << with_unit(r.objective, ou) << "\n";

  out << "\n  decisions\n";
  for (size_t i = 0; i < p.decisions.size(); ++i) {
    const Decision& d = p.decisions[i];
    const DecisionResult& dr = r.decisions[i];
    out << "    " << d.label << " = " << with_unit(dr.value, d.unit) << "   bounds "
        << bound_text(finite(d.lower), finite(d.upper)) << "   " << activity_name(dr.activity);
    if (dr.activity != Activity::inactive)
      out << ", shadow price " << g(dr.shadow_price) << " " << per(ou, d.unit);
    out << "\n";
  }
  if (!p.limits.empty()) {
    out << "\n  constraints\n";
    for (size_t i = 0; i < p.limits.size(); ++i) {
      const Limit& l = p.limits[i];
      const LimitResult& lr = r.limits[i];
      out << "    " << l.quantity.label << " = " << with_unit(lr.value, l.quantity.unit) << "   "
          << bound_text(l.lower, l.upper) << "   " << (lr.activity == Activity::inactive ? "inactive" : "active ")
          << (lr.activity == Activity::inactive ? "" : std::string("(") + activity_name(lr.activity) + ")");
      if (lr.activity != Activity::inactive)
        out << ", shadow price " << g(lr.shadow_price) << " " << per(ou, l.quantity.unit);
      const double size = std::max({std::fabs(lr.value), l.lower ? std::fabs(*l.lower) : 0.0, l.upper ? std::fabs(*l.upper) : 0.0});
      if (lr.violation > 1e-6 * size) out << "   VIOLATED by " << g(lr.violation);
      out << "\n";
    }
  }
  if (r.status == OptimiseStatus::infeasible) {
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

  const Results s = collect(fs);
  out << "\n  flash at the answer: T = " << g(s.t, "%.6f") << " K   P = " << g(s.p) << " Pa   VF = " << g(s.vf, "%.8f")
      << "   duty = " << g(s.duty) << " W\n";
  out << "    component      feed (kmol/s)      vapour y       liquid x\n";
  for (size_t i = 0; i < fs.kase.components.size(); ++i) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "    %-12s %15.8g %14.8f %14.8f\n", fs.kase.components[i].id.c_str(),
                  fs.sys.x[static_cast<size_t>(fs.flash->ports().feed_first) + i - 1], s.vapour.fractions[i],
                  s.liquid.fractions[i]);
    out << buf;
  }

  if (check) write_check(out, *check);

  out << "\n  iteration  stage      objective   infeasibility\n";
  for (const IterationPoint& h : r.history) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "  %9d  %5d  %13.6e  %14.3e\n", h.iteration, h.stage, h.objective, h.infeasibility);
    out << buf;
  }
}

ordered_json to_json(Flowsheet& fs, const Problem& p, const OptimiseResult& r, const AnswerCheck* check) {
  ordered_json j;
  j["format"] = "qev-optimise";
  j["format_version"] = 1;
  j["status"] = status_name(r.status);
  j["optimal"] = r.status == OptimiseStatus::optimal;
  if (!r.message.empty()) j["message"] = r.message;
  j["sense"] = p.maximise ? "maximise" : "minimise";
  j["objective"] = r.objective;
  j["objective_unit"] = objective_unit(p);
  j["iterations"] = r.iterations;
  j["stages"] = r.stages;
  j["complementarity_rows"] = r.complementarity_rows;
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
    e["lower"] = std::isfinite(d.lower) ? ordered_json(d.lower) : ordered_json(nullptr);
    e["upper"] = std::isfinite(d.upper) ? ordered_json(d.upper) : ordered_json(nullptr);
    e["activity"] = activity_name(dr.activity);
    e["shadow_price"] = dr.shadow_price;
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
    e["shadow_price"] = lr.shadow_price;
    e["shadow_price_unit"] = per(objective_unit(p), l.quantity.unit);
    e["violation"] = lr.violation;
    ls.push_back(e);
  }
  j["constraints"] = ls;
  if (r.most_violated >= 0) j["most_violated"] = p.limits[static_cast<size_t>(r.most_violated)].quantity.label;
  j["largest_residual"] = {{"equation", r.worst_equation}, {"scaled", r.worst_residual}};
  j["model_bounds_active"] = r.model_bounds_active;
  const Results s = collect(fs);
  j["flash"] = {{"T", s.t}, {"P", s.p}, {"VF", s.vf}, {"duty", s.duty}, {"x", s.liquid.fractions},
                {"y", s.vapour.fractions}, {"vapour_flows", s.vapour.flows}, {"liquid_flows", s.liquid.flows}};
  if (check) j["equilibrium"] = check_json(*check);
  ordered_json hist = ordered_json::array();
  for (const IterationPoint& h : r.history)
    hist.push_back({{"iteration", h.iteration}, {"stage", h.stage}, {"objective", h.objective},
                    {"infeasibility", h.infeasibility}});
  j["history"] = hist;
  return j;
}

}  // namespace

int run_optimise(const OptimiseOptions& o) {
  OptimisationCase oc;
  try {
    oc = parse_optimisation_case(read_json_file(o.file));
  } catch (const InputError& e) {
    const std::string m = e.what();
    throw InputError(m.rfind(o.file, 0) == 0 ? m : o.file + ": " + m);
  }
  if (!o.block.empty()) oc.kase.flash.block = o.block == "general" ? FlashBlock::general : FlashBlock::two_phase;
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(oc.kase.components, oc.kase.thermo);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  ModelLibrary lib(o.library.empty() ? ModelLibrary::default_path() : o.library);
  Flowsheet fs(oc.kase, lib, comps);
  fs.build();
  Problem problem;
  try {
    problem = resolve_problem(oc.spec, fs);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  const SolveResult base = solve(fs, oc.kase.solver.tolerance, oc.kase.solver.max_iterations);
  if (!base.converged) {
    std::fprintf(stderr, "qev: %s: the base case does not converge (%s); nothing to optimise from\n", o.file.c_str(),
                 base.message.c_str());
    return 1;
  }
  OptimiseResult r = optimise(fs, problem);
  // An optimum is claimed only for a physically valid equilibrium at the
  // flash (real roots, phases in equilibrium, stable).
  AnswerCheck check;
  const bool checked = r.verification.converged;
  if (checked) check = check_answer(fs);
  if (r.status == OptimiseStatus::optimal && !check.valid) {
    r.status = OptimiseStatus::failed;
    r.verified = false;
    r.verification_message = std::string("not a valid equilibrium: ") + check.v.reason;
    r.message = "the answer is " + r.verification_message;
  }
  if (o.json) std::cout << to_json(fs, problem, r, checked ? &check : nullptr).dump(2) << "\n";
  else write_text(std::cout, o.file, fs, problem, r, base, checked ? &check : nullptr);
  return r.status == OptimiseStatus::optimal ? 0 : 1;
}

}  // namespace qevcli
