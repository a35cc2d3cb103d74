#include "continuation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "flowsheet/host.h"
#include "report.h"
#include "verify.h"

namespace qevcli {

const char* phase_state_name(PhaseState s) {
  switch (s) {
    case PhaseState::liquid: return "liquid";
    case PhaseState::two_phase: return "two-phase";
    case PhaseState::vapour: return "vapour";
    case PhaseState::unknown: break;
  }
  return "unknown";
}

PhaseState phase_of(Flowsheet& fs) {
  const Results r = collect(fs);
  if (r.relaxed) {
    // The general block's relaxed vapour fraction leaves 0..1 in one phase.
    if (r.vf_relaxed < 0) return PhaseState::liquid;
    if (r.vf_relaxed > 1) return PhaseState::vapour;
    return PhaseState::two_phase;
  }
  // The two-phase block: a complementarity slack becomes active (positive)
  // when the vapour fraction sits on its bound.
  if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(fs.flash)) {
    const int64_t nc = fs.ctx.nc;
    const double u = fs.sys.value(two->phi() + 2 * nc + 1), w = fs.sys.value(two->phi() + 2 * nc + 2);
    if (r.vf_relaxed <= 0 && w > 0) return PhaseState::liquid;
    if (r.vf_relaxed >= 1 && u > 0) return PhaseState::vapour;
  }
  return PhaseState::two_phase;
}

namespace {

// The shape of the equation system a case gives: the flash block, its
// specification code and, on the two-phase block, a bubble or dew point.
std::string shape_key(const Case& c) {
  std::string k = std::string(block_name(c.flash.block)) + "/" + std::to_string(c.flash.code());
  if (c.flash.block == FlashBlock::two_phase && c.flash.vf) {
    if (*c.flash.vf == 0.0) k += "/bubble";
    if (*c.flash.vf == 1.0) k += "/dew";
  }
  return k;
}

}  // namespace

// Newton from a warm start in two stages. The property relations on the
// flash products (the products' molar enthalpies among them) sit downstream
// of the flash block in the single-flash flowsheet, but on a phase without
// flow their composition is the incipient phase's, which their composition
// columns (the phase's flows) do not see: from a start away from the answer
// their rows would mislead the whole step. So the flash and everything
// upstream are solved first with those rows set aside, each property
// variable is then settled on its relation (exact: the relation is linear in
// its own variable), and the whole system is solved last, which from there
// takes no more than an iteration and confirms the answer.
SolveResult solve_in_stages(Flowsheet& fs, double tolerance, int max_iterations) {
  std::vector<PropertyBlock*> relations;
  for (const auto& b : fs.blocks)
    if (auto* p = dynamic_cast<PropertyBlock*>(b.get()); p && !fs.is_fixed(p->variable())) relations.push_back(p);
  for (PropertyBlock* b : relations) {
    fs.set_fixed(b->variable(), true);
    fs.set_dropped(b->last.eq, true);
  }
  SolveResult first = solve(fs, tolerance, max_iterations);
  for (PropertyBlock* b : relations) {
    fs.set_fixed(b->variable(), false);
    fs.set_dropped(b->last.eq, false);
  }
  if (!first.converged) return first;
  for (PropertyBlock* b : relations) fs.settle(*b);
  SolveResult whole = solve(fs, tolerance, max_iterations);
  whole.iterations += first.iterations;
  return whole;
}

Continuation::Continuation(ModelLibrary& lib, std::vector<int64_t> comps) : lib_(lib), comps_(std::move(comps)) {}

Flowsheet& Continuation::flowsheet_for(const Case& c, bool* built) {
  const std::string key = shape_key(c);
  auto it = shapes_.find(key);
  *built = it == shapes_.end();
  if (*built) {
    auto fs = std::make_unique<Flowsheet>(c, lib_, comps_);
    fs->build();
    it = shapes_.emplace(key, std::move(fs)).first;
  }
  return *it->second;
}

void Continuation::put_values(Flowsheet& fs, const Case& c) {
  // The single-flash flowsheet: the feed unit's stream FEED (component
  // flows, T, P and molar enthalpy, all fixed) and the flash unit's
  // specified quantities.
  System& s = fs.sys;
  const Stream& feed = fs.stream("FEED");
  const double p = c.feed.p ? *c.feed.p : (c.flash.p ? *c.flash.p : 0.0);
  if (feed_.flows != c.feed.flows || feed_.t != c.feed.t || feed_.p != p || feed_.h_given != c.feed.enthalpy) {
    feed_ = {c.feed.flows, c.feed.t, p, c.feed.enthalpy, c.feed.t.value_or(0.0), c.feed.enthalpy.value_or(0.0)};
    // As the feed unit computes them: the enthalpy of a feed at T and P, or
    // the temperature of a feed given by its enthalpy.
    if (c.feed.t) feed_enthalpy(comps_, c.feed.flows, fs.ctx.selector, *c.feed.t, p, &feed_.h);
    else if (p > 0) feed_temperature(comps_, c.feed.flows, fs.ctx.selector, p, feed_.h, &feed_.t_value);
  }
  for (int64_t i = 0; i < fs.ctx.nc; ++i) s.value(feed.first + i) = c.feed.flows[static_cast<size_t>(i)];
  s.value(feed.t) = feed_.t_value;
  s.value(feed.p) = p;
  s.value(feed.h) = feed_.h;
  Unit& flash = *fs.flash_unit();
  if (c.flash.t) s.value(flash.quantity("T")) = *c.flash.t;
  if (c.flash.p) s.value(flash.quantity("P")) = *c.flash.p;
  if (c.flash.vf) s.value(flash.quantity("VF")) = *c.flash.vf;
  if (c.flash.duty) s.value(flash.quantity("duty")) = *c.flash.duty;
  if (flash.held_slack) s.value(flash.held_slack) = 0.0;
  // The bounds of free variables follow the answer, by the units' own rule.
  for (Unit* u : fs.order) u->bound(fs);
  fs.single = c;
}

bool Continuation::finish_attempt(Flowsheet& fs, const Case& c, PointAnswer& a) {
  ++solves_;
  ++a.attempts;
  a.iterations += a.solve.iterations;
  bool ok = a.solve.converged;
  a.check = AnswerCheck{};
  if (ok && collect(fs).trivial) {
    // Every K-value 1: the trivial branch, not an answer to carry on from.
    ok = false;
    a.solve.converged = false;
    a.solve.message = "trivial solution (every K-value 1)";
  }
  if (ok) {
    // Called converged only as a physically valid answer, as `qev solve` does.
    a.check = check_answer(fs);
    if (!a.check.valid) {
      ok = false;
      a.solve.converged = false;
      a.solve.message = a.check.v.reason;
    }
  }
  if (std::getenv("QEV_DEBUG"))
    std::fprintf(stderr, "attempt T=%g conv=%d it=%d: %s\n", c.flash.t.value_or(-1), ok, a.solve.iterations,
                 a.solve.message.c_str());
  last_ = &fs;
  if (ok) {
    good_ = &fs;
    good_case_ = c;
    good_x_ = fs.sys.x;
  }
  return ok;
}

bool Continuation::attempt(const Case& c, PointAnswer& a) {
  if (!good_) return fresh_attempt(c, a);
  bool built = false;
  Flowsheet& fs = flowsheet_for(c, &built);
  if (fs.sys.x.size() != good_x_.size()) throw std::logic_error("flowsheet shapes differ in layout");
  fs.sys.x = good_x_;
  put_values(fs, c);
  a.solve = solve_in_stages(fs, c.solver.tolerance, c.solver.max_iterations);
  return finish_attempt(fs, c, a);
}

bool Continuation::fresh_attempt(const Case& c, PointAnswer& a) {
  // A flowsheet of its own, started from the flash block's initialisation
  // and solved as `qev solve` solves it; it takes the shape's place only
  // when it converges (the last good answer may live in the one it replaces).
  auto fs = std::make_unique<Flowsheet>(c, lib_, comps_);
  fs->build();
  a.fresh = true;
  ++fresh_;
  a.solve = qevfs::solve(*fs, c.solver.tolerance, c.solver.max_iterations);
  Flowsheet& f = *fs;
  spare_ = std::move(fs);
  if (!finish_attempt(f, c, a)) return false;
  shapes_[shape_key(c)] = std::move(spare_);
  return true;
}

PointAnswer Continuation::solve(const Case& target, const std::function<Case(double)>& path, bool restart_failed) {
  PointAnswer a;
  bool ok = attempt(target, a);
  if (!ok && good_ && path) {
    double done = 0, step = 0.5;
    while (step >= 1.0 / 64) {
      const double f = std::min(1.0, done + step);
      if (attempt(f >= 1.0 ? target : path(f), a)) {
        done = f;
        if (f >= 1.0) {
          ok = true;
          break;
        }
      } else {
        step *= 0.5;
      }
    }
  }
  if (!ok && good_ && restart_failed) {
    // The last resort, reported as such: the point from its own initialisation.
    ok = fresh_attempt(target, a);
  }
  a.converged = ok;
  a.result = to_json(*last_, a.solve);
  if (a.check.v.checked) a.result["verification"] = check_json(a.check);
  a.phase = ok ? phase_of(*last_) : PhaseState::unknown;
  return a;
}

Continuation::Snapshot Continuation::snapshot() const { return {good_, good_case_, good_x_}; }

void Continuation::restore(const Snapshot& s) {
  good_ = s.fs;
  good_case_ = s.kase;
  good_x_ = s.x;
  if (good_) {
    good_->sys.x = good_x_;
    put_values(*good_, good_case_);
  }
}

}  // namespace qevcli
