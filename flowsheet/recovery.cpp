#include "recovery.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "flowsheet_equations.h"

namespace qevfs {
namespace {

// Scaled residuals at the current values.
std::vector<double> evaluate(Flowsheet& fs) {
  fs.residual_pass();
  return fs.scaled_residuals();
}

// The largest scaled residual over the kept equations (infinite when one
// is not finite).
double largest_residual(const Flowsheet& fs, const std::vector<double>& r) {
  double m = 0;
  for (int64_t e = 1; e <= fs.sys.neq; ++e) {
    if (fs.is_dropped(e)) continue;
    const double v = r[e - 1];
    if (!std::isfinite(v)) return INFINITY;
    m = std::max(m, std::fabs(v));
  }
  return m;
}

// One run of the Newton method on the flowsheet as it stands.
SolveResult solve_once(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options,
                       bool* had_pairs) {
  FlowsheetEquations equations(fs);
  NewtonSolver solver(equations);
  solver.set_options(options);
  solver.set_tolerance(tolerance);
  solver.set_max_iterations(max_iterations);
  SolveResult r = solver.solve();
  *had_pairs = solver.had_complementarity();
  return r;
}

// Every attempt of one solve, and the work they did together.
struct Tally {
  std::vector<Attempt> attempts;
  SolveResult total;
  // The first answer of a flowsheet that solved its equations but did not
  // verify (a stream without flow under a purity specification, a stage
  // off its equilibrium): the solve goes on to its next attempt, and
  // reports this one (the command names its problem) only when no attempt
  // reaches a verified answer.
  const Flowsheet* unverified_of = nullptr;
  std::vector<double> unverified_x;
  SolveResult unverified;
  // The work counters of `from` added to (else written into) `to`.
  static void work(const SolveResult& from, SolveResult& to, bool add) {
    for (int SolveResult::*c : {&SolveResult::iterations, &SolveResult::factorisations,
                                &SolveResult::refactorisations, &SolveResult::linear_solves,
                                &SolveResult::residual_passes, &SolveResult::jacobian_passes,
                                &SolveResult::regularised_steps})
      to.*c = (add ? to.*c : 0) + from.*c;
    if (!add || !from.singular_jacobian.empty()) to.singular_jacobian = from.singular_jacobian;
  }
  void add(const SolveResult& r, const std::string& method) {
    attempts.push_back({method, r.iterations, r.converged, r.message});
    work(r, total, true);
  }
  // `r` (the attempt the solve reports) with the totals.
  SolveResult with_totals(SolveResult r) const {
    r.attempts = attempts;
    work(total, r, false);
    return r;
  }
};

// A converged attempt on a flowsheet whose answer does not verify counts
// as failed (see Tally).
void check_answer(Flowsheet& fs, SolveResult& r, Tally& tally, const NewtonOptions& options) {
  if (!r.converged || fs.single || !options.verify) return;
  const std::vector<std::string> problems = fs.verify();
  if (problems.empty()) return;
  r.converged = false;
  r.message = "the equations are solved, but " + problems.front();
  if (!tally.unverified_of) {
    tally.unverified_of = &fs;
    tally.unverified_x = fs.sys.x;
    tally.unverified = r;
    tally.unverified.converged = true;
    tally.unverified.message.clear();
  }
}

std::string method_of(const NewtonOptions& o) {
  if (!o.active_set) return "product form";
  return o.watchdog && o.line_search ? "watchdog" : "careful steps";
}

// The active set carries stages through phase boundaries, but it also lets
// a flash's phase vanish on the way where the product form holds it (a drum
// whose vapour disappears under a purity specification on that vapour, an
// answer with a singular Jacobian), and the watchdog's full steps switch
// many pairs at once far from the answer. A solve that does not come to an
// end is run again from the same start: with the active set and careful
// steps only (when the watchdog was on), then with the blocks' own rows, so
// that no case the product form solves is lost; last with the property
// relations of phases without flow settled.
SolveResult solve_with_fallbacks(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options,
                                 Tally& tally, const std::string& stage) {
  const std::vector<double> start = fs.sys.x;
  bool had_pairs = false;
  SolveResult result = solve_once(fs, tolerance, max_iterations, options, &had_pairs);
  check_answer(fs, result, tally, options);
  tally.add(result, stage + method_of(options));
  if (result.converged || !options.retries) return result;
  if (options.active_set && had_pairs) {
    if (options.watchdog && options.line_search) {
      fs.sys.x = start;
      NewtonOptions careful = options;
      careful.watchdog = careful.widen_step_bounds = false;
      SolveResult second = solve_once(fs, tolerance, max_iterations, careful, &had_pairs);
      check_answer(fs, second, tally, options);
      tally.add(second, stage + method_of(careful));
      if (second.converged) return second;
    }
    fs.sys.x = start;
    NewtonOptions product = options;
    product.active_set = false;
    result = solve_once(fs, tolerance, max_iterations, product, &had_pairs);
    check_answer(fs, result, tally, options);
    tally.add(result, stage + method_of(product));
    if (result.converged) return result;
  }
  // Last, a phase without flow at the start or where the solve stopped (a
  // bubble or dew point started from the other side, a component without
  // feed) whose property relations stall the line search: settled.
  const std::vector<double> failed = fs.sys.x;
  bool incipient = !fs.incipient_properties().empty();
  fs.sys.x = start;
  incipient = incipient || !fs.incipient_properties().empty();
  if (!options.settle_incipient && incipient) {
    NewtonOptions settled = options;
    settled.settle_incipient = true;
    SolveResult again = solve_once(fs, tolerance, max_iterations, settled, &had_pairs);
    check_answer(fs, again, tally, options);
    tally.add(again, stage + method_of(settled) + ", phases without flow settled");
    if (again.converged) return again;
  }
  fs.sys.x = failed;
  return result;
}

// Host variables of `from` set in `to` by name: values (with `fixed_only`
// only those `from` fixes), and with `fixing` whether fixed.
void copy_host_values(const Flowsheet& from, Flowsheet& to, bool fixing, bool fixed_only = false) {
  std::map<std::string, int64_t> at;
  for (int64_t p = 1; p <= from.nhost; ++p) at[from.sys.var_name(p)] = p;
  for (int64_t p = 1; p <= to.nhost; ++p) {
    const auto it = at.find(to.sys.var_name(p));
    if (it == at.end()) continue;
    if (!fixed_only || from.is_fixed(it->second)) to.sys.x[p - 1] = from.sys.x[it->second - 1];
    if (fixing) to.set_fixed(p, from.is_fixed(it->second));
  }
}

// Every flash block started from the host values (its mode 3 on its feed
// at its specification), every property relation settled.
void start_blocks_from_host_values(Flowsheet& fs) {
  for (auto& b : fs.blocks)
    if (auto* f = dynamic_cast<FlashBlockBase*>(b.get())) fs.initialise_flash(*f, false);
  for (auto& b : fs.blocks)
    if (auto* p = dynamic_cast<PropertyBlock*>(b.get())) fs.settle(*p);
}

// A flowsheet on the general block whose solve failed, taken again through
// the two-phase block: the same flowsheet built on the two-phase block,
// started from the failed start's host values (else from its own
// initialisation) and solved with its active set; its answer's host values
// then start the general blocks (each flashes its feed at its
// specification), and the general block's own Newton method solves its
// own equations from there. The general block's relaxed vapour fraction
// stalls where a stage's crosses 0 or 1 (the property-model library's
// terms change form there) while the two-phase block's active set crosses
// in a step; at the answer the two blocks agree, so the general block
// starts next to its own answer.
SolveResult solve_through_two_phase(Flowsheet& fs, const std::vector<double>& start, double tolerance,
                                    int max_iterations, const NewtonOptions& options, Tally& tally) {
  FlowsheetCase twin_case = fs.kase;
  twin_case.block = FlashBlock::two_phase;
  for (UnitSpec& u : twin_case.units) u.block = FlashBlock::two_phase;
  const std::vector<double> failed = fs.sys.x;
  fs.sys.x = start;
  try {
    SolveResult twin_result;
    for (int attempt = 0; attempt < 2 && !twin_result.converged; ++attempt) {
      Flowsheet twin(twin_case, *fs.ctx.lib, fs.ctx.comps);
      twin.build();
      // First from the start's values, then from the twin's own
      // initialisation (only the fixed values taken over).
      copy_host_values(fs, twin, true, attempt == 1);
      start_blocks_from_host_values(twin);
      twin_result = solve_with_fallbacks(twin, tolerance, max_iterations, options, tally,
                                         attempt == 0 ? "on the two-phase block from the start: "
                                                      : "on the two-phase block from its initialisation: ");
      if (!twin_result.converged) continue;
      copy_host_values(twin, fs, false);
      start_blocks_from_host_values(fs);
    }
    if (twin_result.converged) {
      SolveResult own =
          solve_with_fallbacks(fs, tolerance, max_iterations, options, tally, "from the two-phase block's answer: ");
      if (own.converged) {
        own.message = "";
        own.through_two_phase = true;
        return own;
      }
    }
  } catch (const std::exception&) {
    // The flowsheet cannot be built on the two-phase block: nothing to try.
  }
  fs.sys.x = failed;
  return {};
}

// What a solve that reached no verified answer reports: its first answer
// that solved the equations, if any (its values put back), else `failed`.
SolveResult last_word(Flowsheet& fs, const SolveResult& failed, const Tally& tally) {
  if (failed.converged || tally.unverified_of != &fs) return failed;
  fs.sys.x = tally.unverified_x;
  return tally.unverified;
}

// The Newton method and its recoveries (newton.h).
SolveResult solve_unpolished(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options) {
  const std::vector<double> start = fs.sys.x;
  Tally tally;
  SolveResult result = solve_with_fallbacks(fs, tolerance, max_iterations, options, tally, "");
  if (result.converged || !options.active_set || !options.retries || fs.single)
    return tally.with_totals(last_word(fs, result, tally));
  const std::vector<double> failed = fs.sys.x;
  // A pass of the flash blocks over the start: each block flashes the feed
  // its neighbours' start values give it. After a column's initialisation
  // a block's own initialisation moves its products, so its neighbours'
  // feeds no longer match their blocks (a stage's neighbour that it starts
  // all vapour, say, while the neighbour started two-phase).
  fs.sys.x = start;
  start_blocks_from_host_values(fs);
  SolveResult passed =
      solve_with_fallbacks(fs, tolerance, max_iterations, options, tally, "after a pass of the flash blocks: ");
  if (passed.converged) return tally.with_totals(passed);
  // A column started from its stages' energy balances, started again with
  // constant molar overflow (a vapour feed at little reflux can leave the
  // energy-balance profile the further from the answer).
  if (fs.energy_balance_starts > 0 && !fs.constant_molar_overflow) {
    const std::vector<std::string> notes = fs.notes;
    fs.constant_molar_overflow = true;
    fs.build();
    fs.notes = notes;
    SolveResult cmo = solve_with_fallbacks(fs, tolerance, max_iterations, options, tally,
                                           "from constant molar overflow: ");
    if (cmo.converged) return tally.with_totals(cmo);
  }
  fs.sys.x = failed;
  bool general = false;
  for (const auto& b : fs.blocks) general |= dynamic_cast<const GeneralFlash*>(b.get()) != nullptr;
  if (!general) return tally.with_totals(last_word(fs, result, tally));
  SolveResult again = solve_through_two_phase(fs, start, tolerance, max_iterations, options, tally);
  return tally.with_totals(again.converged ? again : last_word(fs, result, tally));
}

// A converged answer's product flows that are round-off residues, not
// amounts: a component without feed to its block (its flows are
// VF K R F = 0 exactly, the LU solve leaves 1e-21), a vanished phase's
// flows of either sign (the general block's V y with V = -1e-18), each
// below kIncipientFlow of the block's feed, set to exactly 0, in passes
// until a column's stages agree (a stage's product is its neighbour's
// feed), and a vanished phase's flows all of them. Kept when the answer
// still holds to the tolerance.
void clear_flow_residues(Flowsheet& fs, double tolerance, SolveResult& result) {
  const std::vector<double> before = fs.sys.x;
  const int64_t nc = fs.ctx.nc;
  // A residue below kIncipientFlow of the feed: negative, or any when
  // `none_there` (a component without feed, a vanished phase).
  auto clear = [&](int64_t p, bool none_there, double total) {
    double& v = fs.sys.value(p);
    if (fs.is_fixed(p) || v == 0 || !(std::fabs(v) <= kIncipientFlow * total)) return false;
    if (!(v < 0) && !none_there) return false;
    v = 0;
    return true;
  };
  const double feed = fs.feed_total();
  std::vector<double> fed(static_cast<size_t>(nc), 0.0);
  for (const auto& u : fs.units)
    if (u->type() == "feed")
      for (int64_t i = 0; i < nc; ++i) fed[static_cast<size_t>(i)] += fs.sys.value(u->outlets[0]->first + i);
  for (int pass = 0; pass < 200; ++pass) {
    bool changed = false;
    for (const auto& b : fs.blocks) {
      auto* f = dynamic_cast<FlashBlockBase*>(b.get());
      if (!f) continue;
      const int64_t first_feed = f->ports().feed_first;
      double total = 0;
      for (int64_t i = 0; i < nc; ++i) total += std::fabs(fs.sys.value(first_feed + i));
      for (const auto& [flows, phase_total] : {std::pair{flash_arg::vapour_flows, flash_arg::vapour_total},
                                                {flash_arg::liquid_flows, flash_arg::liquid_total}}) {
        // A phase whose flows are all residues has vanished: all of them 0.
        double phase = std::fabs(fs.sys.value(f->position(phase_total)));
        for (int64_t i = 0; i < nc; ++i) phase += std::fabs(fs.sys.value(f->position(flows) + i));
        const bool vanished = phase <= kIncipientFlow * total;
        for (int64_t i = 0; i < nc; ++i)
          changed |= clear(f->position(flows) + i, vanished || !(fs.sys.value(first_feed + i) > 0), total);
        changed |= clear(f->position(phase_total), vanished, total);
      }
      // The general block's phase mole fractions of a component without
      // feed to the block: residues of the same kind (below kIncipientFlow,
      // the fraction of a flow of that size), set to 0.
      if (auto* g = dynamic_cast<GeneralFlash*>(f))
        for (const int64_t first : {g->x1(), g->layout().y1()})
          for (int64_t i = 0; i < nc; ++i)
            if (!(fs.sys.value(first_feed + i) > 0)) changed |= clear(first + i, true, 1.0);
    }
    // Every stream's component flows (a column's products, a splitter's
    // outlets) and every flash block's feed: a residue below kIncipientFlow
    // of the flowsheet's feed, negative or of a component no feed unit
    // brings.
    for (const auto& b : fs.blocks)
      if (auto* f = dynamic_cast<FlashBlockBase*>(b.get()))
        for (int64_t i = 0; i < nc; ++i)
          changed |= clear(f->ports().feed_first + i, !(fed[static_cast<size_t>(i)] > 0), feed);
    for (const Stream& st : fs.streams)
      for (int64_t i = 0; i < nc; ++i) changed |= clear(st.first + i, !(fed[static_cast<size_t>(i)] > 0), feed);
    if (!changed) break;
  }
  if (fs.sys.x == before) return;
  const double largest = largest_residual(fs, evaluate(fs));
  if (largest < tolerance) {
    result.residual_norm = largest;
    return;
  }
  fs.sys.x = before;
  evaluate(fs);
}

}  // namespace

// The units' specifications that no row holds (Unit::adjust_outer): after
// each converged solve every such unit sets its fixed variable from the
// answer and the Newton method runs again from there, until none moves.
// The work of every run is added up; the history is the last run's.
constexpr int kOuterIterations = 30;

SolveResult solve(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options) {
  SolveResult result = solve_unpolished(fs, tolerance, max_iterations, options);
  for (int outer = 0; result.converged; ++outer) {
    double moved = 0;
    const Unit* mover = nullptr;
    for (const auto& u : fs.units) {
      const double m = u->adjust_outer(fs, outer == 0);
      if (!(m <= moved)) moved = m, mover = u.get();
      if (std::isnan(m)) break;
    }
    if (!mover) break;
    if (std::isnan(moved) || outer == kOuterIterations) {
      result.converged = false;
      result.message = "unit \"" + mover->name() + "\": " +
                       (std::isnan(moved) ? std::string("no duty gives its minimum approach on the answer's inlets")
                                          : "its minimum approach did not settle in " +
                                                std::to_string(kOuterIterations) + " solves");
      break;
    }
    SolveResult again = solve_unpolished(fs, tolerance, max_iterations, options);
    for (Attempt& a : again.attempts) a.method = "outer solve " + std::to_string(outer + 2) + ": " + a.method;
    again.iterations += result.iterations;
    again.factorisations += result.factorisations;
    again.refactorisations += result.refactorisations;
    again.linear_solves += result.linear_solves;
    again.residual_passes += result.residual_passes;
    again.jacobian_passes += result.jacobian_passes;
    again.regularised_steps += result.regularised_steps;
    again.attempts.insert(again.attempts.begin(), result.attempts.begin(), result.attempts.end());
    result = std::move(again);
  }
  if (result.converged) clear_flow_residues(fs, tolerance, result);
  return result;
}

SolveResult solve_flowsheet_checked(Flowsheet& fs) {
  SolveResult sr = solve(fs, fs.kase.solver.tolerance, fs.kase.solver.max_iterations, NewtonOptions::for_flowsheets());
  if (!sr.converged)
    for (const std::string& n : fs.unfed_two_phase_units()) fs.notes.push_back(n);
  if (sr.converged) {
    const std::vector<std::string> problems = fs.verify();
    if (!problems.empty()) {
      sr.converged = false;
      sr.message = "the equations are solved, but " + problems.front() +
                   (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "");
      fs.notes.insert(fs.notes.end(), problems.begin(), problems.end());
    }
  }
  return sr;
}

FreshFlash solve_flash_fresh(const Case& c, ModelLibrary& lib, const std::vector<int64_t>& comps,
                             std::unique_ptr<Flowsheet> fs) {
  using refhost::thermo::RootRule;
  refhost::thermo::set_root_rule(RootRule::standard);
  if (!fs) {
    fs = std::make_unique<Flowsheet>(c, lib, comps);
    fs->build();
  }
  FreshFlash f{std::move(fs), {}, {}};
  f.sr = solve(*f.fs, c.solver.tolerance, c.solver.max_iterations);
  f.check = check_answer(*f.fs);
  if (!(f.sr.converged && f.check.valid) && c.thermo.model == refhost::thermo::Model::peng_robinson) {
    const std::string first = f.sr.converged ? f.check.v.reason : f.sr.message;
    std::vector<RootRule> rules = {RootRule::by_density, RootRule::stable_real};
    if (host_tp_flash(*f.fs).liquid_liquid) rules.insert(rules.begin(), RootRule::liquids);
    for (RootRule rule : rules) {
      refhost::thermo::set_root_rule(rule);
      auto again = std::make_unique<Flowsheet>(c, lib, comps);
      again->build();
      SolveResult sr2 = solve(*again, c.solver.tolerance, c.solver.max_iterations);
      const AnswerCheck check2 = check_answer(*again);
      if (sr2.converged && check2.valid) {
        again->notes.push_back(std::string("solved again from the host flash's answer with ") +
                               (rule == RootRule::stable_real ? "every phase on its stable real root"
                                : rule == RootRule::liquids   ? "both phases on the liquid root (two liquids)"
                                                              : "a single root labelled by its density") +
                               " (the first solve: " + first + ")");
        f = {std::move(again), std::move(sr2), check2};
        return f;
      }
    }
    refhost::thermo::set_root_rule(RootRule::standard);
  }
  return f;
}

std::vector<ResidualEntry> worst_residuals(Flowsheet& fs, size_t count) {
  const std::vector<double> r = evaluate(fs);
  std::vector<double> physical = r;
  fs.unscale_residuals(physical);
  std::vector<ResidualEntry> all;
  for (int64_t e = 1; e <= fs.sys.neq; ++e)
    if (!fs.is_dropped(e)) all.push_back({e, r[e - 1], physical[e - 1]});
  std::stable_sort(all.begin(), all.end(), [](const ResidualEntry& a, const ResidualEntry& b) {
    const double x = std::isfinite(a.scaled) ? std::fabs(a.scaled) : INFINITY;
    const double y = std::isfinite(b.scaled) ? std::fabs(b.scaled) : INFINITY;
    return x > y;
  });
  if (all.size() > count) all.resize(count);
  return all;
}

std::vector<int64_t> variables_on_bounds(const Flowsheet& fs) {
  std::vector<int64_t> out;
  for (int64_t p = 1; p <= fs.sys.nvar; ++p) {
    if (fs.is_fixed(p)) continue;
    const double x = fs.sys.x[p - 1], lo = fs.sys.lower[p - 1], hi = fs.sys.upper[p - 1];
    if (x <= lo || x >= hi) out.push_back(p);
  }
  return out;
}

}  // namespace qevfs
