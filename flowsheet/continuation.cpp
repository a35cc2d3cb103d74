#include "flowsheet/continuation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "flowsheet/blocks.h"
#include "flowsheet/host.h"

namespace qevfs {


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

// A flowsheet's: the bubble and dew points of its two-phase units, and the
// values of the specifications that are rows of their own (a mole fraction,
// a total flow), whose coefficients hold the value.
std::string shape_key(const FlowsheetCase& c) {
  std::string k;
  for (const UnitSpec& u : c.units)
    if (u.vf && u.block.value_or(c.block) == FlashBlock::two_phase && (*u.vf == 0.0 || *u.vf == 1.0))
      k += u.name + (*u.vf == 0.0 ? "/bubble;" : "/dew;");
  for (const DesignSpec& d : c.specifications)
    if (!d.fix.stream.empty() && (d.fix.quantity == "mole_fraction" || d.fix.quantity == "total_flow")) {
      char b[40];
      std::snprintf(b, sizeof b, "%.17g;", d.value);
      k += b;
    }
  return k;
}

const SolverSpec& solver_of(const Case& c) { return c.solver; }
const SolverSpec& solver_of(const FlowsheetCase& c) { return c.solver; }

// The feed unit's outlet as it computes it: the molar enthalpy of a feed at
// T and P, or the temperature of a feed given by its enthalpy; the host's
// flash runs only when the feed changed.
void put_feed(Flowsheet& fs, const Stream& out, const std::vector<double>& flows, std::optional<double> t, double p,
              std::optional<double> enthalpy, FeedState& cache) {
  if (cache.flows != flows || cache.t != t || cache.p != p || cache.h_given != enthalpy) {
    cache = {flows, t, p, enthalpy, t.value_or(0.0), enthalpy.value_or(0.0)};
    if (t) feed_enthalpy(fs.ctx.comps, flows, fs.ctx.selector, *t, p, &cache.h);
    else if (p > 0) feed_temperature(fs.ctx.comps, flows, fs.ctx.selector, p, cache.h, &cache.t_value);
  }
  // Only what is fixed: a specification may have freed a feed's flow.
  System& s = fs.sys;
  auto put = [&](int64_t var, double v) {
    if (fs.is_fixed(var)) s.value(var) = v;
  };
  for (int64_t i = 0; i < fs.ctx.nc; ++i) put(out.first + i, flows[static_cast<size_t>(i)]);
  put(out.t, cache.t_value);
  put(out.p, p);
  put(out.h, cache.h);
}

// The values the case fixes, put into a built flowsheet of its shape.
void put_case_values(Flowsheet& fs, const Case& c, std::map<size_t, FeedState>& feeds) {
  // The single-flash flowsheet: the feed unit's stream FEED (component
  // flows, T, P and molar enthalpy, all fixed) and the flash unit's
  // specified quantities.
  System& s = fs.sys;
  const double p = c.feed.p ? *c.feed.p : (c.flash.p ? *c.flash.p : 0.0);
  put_feed(fs, fs.stream("FEED"), c.feed.flows, c.feed.t, p, c.feed.enthalpy, feeds[0]);
  Unit& flash = *fs.flash_unit();
  if (c.flash.t) s.value(flash.quantity("T")) = *c.flash.t;
  if (c.flash.p) s.value(flash.quantity("P")) = *c.flash.p;
  if (c.flash.vf) s.value(flash.quantity("VF")) = *c.flash.vf;
  if (c.flash.duty) s.value(flash.quantity("duty")) = *c.flash.duty;
  if (flash.held_slack) s.value(flash.held_slack) = 0.0;
  fs.single = c;
}

void put_case_values(Flowsheet& fs, const FlowsheetCase& c, std::map<size_t, FeedState>& feeds) {
  System& s = fs.sys;
  auto put = [&](int64_t var, const std::optional<double>& v) {
    if (var > 0 && v && fs.is_fixed(var)) s.value(var) = *v;
  };
  // The units are built in the order of the case's list, one per entry.
  for (size_t k = 0; k < fs.units.size() && k < c.units.size(); ++k) {
    Unit& u = *fs.units[k];
    const UnitSpec& spec = c.units[k];
    if (u.type() == "feed") {
      put_feed(fs, *u.outlets[0], spec.flows, spec.t, spec.p.value_or(0.0), spec.enthalpy, feeds[k]);
      continue;
    }
    if (u.type() == "column") {
      u.take_values(fs, spec);
      continue;
    }
    put(u.quantity("T"), spec.t);
    put(u.quantity("P"), spec.p);
    put(u.quantity("VF"), spec.vf);
    put(u.quantity("duty"), spec.duty);
    put(u.quantity("pressure_drop"), spec.pressure_drop);
    for (size_t f = 0; f < spec.fractions.size(); ++f)
      put(u.quantity("fraction" + std::to_string(f + 1)), spec.fractions[f]);
    if (u.held_slack) s.value(u.held_slack) = 0.0;
  }
  // A specification's value on the variable it fixes (those that are rows
  // of their own carry it in the row: another shape).
  for (const DesignSpec& d : c.specifications) {
    int64_t var = 0;
    const QuantitySpec& q = d.fix;
    if (!q.stream.empty()) {
      const Stream& st = fs.stream(q.stream);
      if (q.quantity == "T") var = st.t;
      else if (q.quantity == "P") var = st.p;
      else if (q.quantity == "flow")
        for (int64_t i = 0; i < fs.ctx.nc; ++i)
          if (fs.component_id(i) == q.component) var = st.first + i;
    } else {
      for (const auto& u : fs.units)
        if (u->name() == q.unit)
          var = u->quantity(q.quantity == "fraction" ? "fraction" + std::to_string(q.outlet) : q.quantity);
    }
    put(var, d.value);
  }
}

std::unique_ptr<Flowsheet> build_flowsheet(const Case& c, ModelLibrary& lib, const std::vector<int64_t>& comps) {
  auto fs = std::make_unique<Flowsheet>(c, lib, comps);
  fs->build();
  return fs;
}

std::unique_ptr<Flowsheet> build_flowsheet(const FlowsheetCase& c, ModelLibrary& lib,
                                           const std::vector<int64_t>& comps) {
  auto fs = std::make_unique<Flowsheet>(c, lib, comps);
  fs->build();
  return fs;
}

// Every K-value 1 in a flash block: the trivial branch, not an answer to
// carry on from.
bool trivial(Flowsheet& fs, const FlashBlockBase& f) {
  if (fs.ctx.nc < 2) return false;
  const std::vector<double> x = f.composition(fs.sys, false), y = f.composition(fs.sys, true);
  double spread = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] > 0) spread = std::max(spread, std::fabs(y[i] / x[i] - 1.0));
  return spread < 1e-6;
}

// The physical check of an answer, and the phase of each flash.
void judge(Flowsheet& fs, const Case&, PointAnswer& a) {
  if (collect(fs).trivial) {
    a.solve.converged = false;
    a.solve.message = "trivial solution (every K-value 1)";
    return;
  }
  a.check = check_answer(fs);
}

void judge(Flowsheet& fs, const FlowsheetCase&, PointAnswer& a) {
  for (const auto& u : fs.units)
    if (u->flash && trivial(fs, *u->flash)) {
      a.solve.converged = false;
      a.solve.message = u->name() + ": trivial solution (every K-value 1)";
      return;
    }
  a.check = check_flowsheet_answer(fs);
  if (!a.check.valid) return;
  // What the equations alone cannot show, as `qev solve` checks it: every
  // unit's balances, no negative flow, composition specifications on
  // streams with flow, every column stage an equilibrium. The Newton
  // method has checked it already when its last attempt converged (an
  // answer it reports without that check is its first unverified one).
  const bool verified = !a.solve.attempts.empty() && a.solve.attempts.back().converged;
  const std::vector<std::string> problems = verified ? std::vector<std::string>{} : fs.verify();
  if (!problems.empty()) {
    a.solve.converged = false;
    a.solve.message = "the equations are solved, but " + problems.front() +
                      (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "");
  }
}

// Which phases of a three-phase unit carry flow.
PhaseState three_phase_state(Flowsheet& fs, const Unit& u) {
  auto present = [&](const char* q) { return fs.sys.value(u.quantity(q)) > kIncipientFlow; };
  const bool v = present("VF"), l1 = present("liquid1_fraction"), l2 = present("liquid2_fraction");
  if (v && l1 && l2) return PhaseState::three_phase;
  if (v && l1) return PhaseState::vapour_liquid1;
  if (v && l2) return PhaseState::vapour_liquid2;
  if (l1 && l2) return PhaseState::liquid1_liquid2;
  if (l1) return PhaseState::liquid1;
  if (l2) return PhaseState::liquid2;
  return PhaseState::vapour;
}

void phases_of(Flowsheet& fs, const Case&, PointAnswer& a) {
  a.phase = phase_of(fs);
  a.phases = {{"", a.phase}};
}

void phases_of(Flowsheet& fs, const FlowsheetCase&, PointAnswer& a) {
  a.phases.clear();
  for (const auto& u : fs.units)
    if (u->flash) a.phases.emplace_back(u->name(), phase_of(fs, *u->flash));
    else if (u->type() == "three-phase") a.phases.emplace_back(u->name(), three_phase_state(fs, *u));
  a.phase = a.phases.empty() ? PhaseState::unknown : a.phases.front().second;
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
// A relation whose variable another block's rows read is part of the
// model, not a report on its stream: it stays in the first stage (a
// compressor's entropies, a pump's liquid volume; a heater's outlet
// enthalpy that the next flash takes as its feed's, a flash product's that
// a valve passes on: set aside, they would hold the units downstream on the
// last point's values, and the whole system would solve them again).
SolveResult solve_in_stages(Flowsheet& fs, double tolerance, int max_iterations) {
  std::vector<PropertyBlock*> relations;
  std::map<int64_t, int64_t> own_row;  // a relation's variable: its row
  for (const auto& b : fs.blocks) {
    auto* p = dynamic_cast<PropertyBlock*>(b.get());
    if (p && !fs.is_fixed(p->variable())) {
      relations.push_back(p);
      own_row[p->variable()] = p->last.eq;
    }
  }
  std::set<int64_t> read_elsewhere;
  for (int64_t z = 0; z < fs.sys.nnz; ++z) {
    const auto it = own_row.find(fs.sys.cols[static_cast<size_t>(z)]);
    if (it != own_row.end() && fs.sys.rows[static_cast<size_t>(z)] != it->second) read_elsewhere.insert(it->first);
  }
  relations.erase(std::remove_if(relations.begin(), relations.end(),
                                 [&](PropertyBlock* b) { return read_elsewhere.count(b->variable()) > 0; }),
                  relations.end());
  for (PropertyBlock* b : relations) {
    fs.set_fixed(b->variable(), true);
    fs.set_dropped(b->last.eq, true);
  }
  NewtonOptions partial;
  partial.verify = false;
  SolveResult first = solve(fs, tolerance, max_iterations, partial);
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


template <class C>
BasicContinuation<C>::BasicContinuation(ModelLibrary& lib, std::vector<int64_t> comps)
    : lib_(lib), comps_(std::move(comps)) {}

template <class C>
const typename BasicContinuation<C>::Shape& BasicContinuation<C>::shape_for(const C& c) {
  const std::string key = shape_key(c) + salt;
  auto it = shapes_.find(key);
  if (it != shapes_.end()) return it->second;
  // Shapes that hold a specification's value are many on a sweep of it:
  // keep a few (the last good answer's and the last attempt's stay alive
  // through their own references).
  if (shapes_.size() >= 8)
    for (auto k = shapes_.begin(); k != shapes_.end();)
      k = k->second.fs == good_ ? std::next(k) : shapes_.erase(k);
  std::shared_ptr<Flowsheet> fs = build_flowsheet(c, lib_, comps_);
  std::vector<double> built = fs->sys.x;
  return shapes_.emplace(key, Shape{std::move(fs), std::move(built)}).first->second;
}

template <class C>
void BasicContinuation<C>::put_values(Flowsheet& fs, const C& c) {
  put_case_values(fs, c, feeds_);
  // The bounds of free variables follow the answer, by the units' own rule.
  for (Unit* u : fs.order) u->bound(fs);
}

template <class C>
bool BasicContinuation<C>::finish_attempt(const std::shared_ptr<Flowsheet>& fs, const C& c, PointAnswer& a) {
  ++solves_;
  ++a.attempts;
  a.iterations += a.solve.iterations;
  a.check = AnswerCheck{};
  // Called converged only as a physically valid answer, as `qev solve` does.
  if (a.solve.converged) judge(*fs, c, a);
  if (a.solve.converged && !a.check.valid) {
    a.solve.converged = false;
    a.solve.message = a.check.reason();
  }
  const bool ok = a.solve.converged;
  if (std::getenv("QEV_DEBUG"))
    std::fprintf(stderr, "attempt conv=%d it=%d: %s\n", ok, a.solve.iterations, a.solve.message.c_str());
  last_ = fs;
  if (ok) {
    // The predictor's history: answers of one layout whose places are
    // known (a sub-step or a restart starts it again).
    if (placed_.empty() || (!line_.empty() && line_.back().second.size() != fs->sys.x.size())) line_.clear();
    if (!placed_.empty()) line_.emplace_back(placed_, fs->sys.x);
    if (line_.size() > 3) line_.erase(line_.begin());
    good_ = fs;
    good_case_ = c;
    good_x_ = fs->sys.x;
  }
  return ok;
}

template <class C>
std::vector<double> BasicContinuation<C>::predictor_weights() const {
  if (at.empty() || line_.size() < 2 || line_.back().first.size() != at.size() ||
      line_.back().second != good_x_)
    return {};
  // Places along the line from the last answer towards the target (the
  // target at t = |at - last|); every answer's place on that line.
  const std::vector<double>& last = line_.back().first;
  double len = 0;
  for (size_t i = 0; i < at.size(); ++i) len += (at[i] - last[i]) * (at[i] - last[i]);
  len = std::sqrt(len);
  if (!(len > 0)) return {};
  std::vector<double> t(line_.size());
  for (size_t k = 0; k < line_.size(); ++k) {
    const std::vector<double>& p = line_[k].first;
    if (p.size() != at.size()) return {};
    double along = 0, off = 0;
    for (size_t i = 0; i < at.size(); ++i) along += (p[i] - last[i]) * (at[i] - last[i]) / len;
    for (size_t i = 0; i < at.size(); ++i) {
      const double e = (p[i] - last[i]) - along * (at[i] - last[i]) / len;
      off += e * e;
    }
    if (off > 1e-18 * len * len) return {};
    t[k] = along;
  }
  // Behind the last answer, in order, and the target at most twice the
  // last spacing ahead.
  for (size_t k = 0; k + 1 < t.size(); ++k)
    if (!(t[k] < t[k + 1])) return {};
  if (len > 2 * (t.back() - t[t.size() - 2])) return {};
  // Lagrange's weights at t = len.
  std::vector<double> w(t.size(), 1.0);
  for (size_t k = 0; k < t.size(); ++k)
    for (size_t l = 0; l < t.size(); ++l)
      if (l != k) w[k] *= (len - t[l]) / (t[k] - t[l]);
  return w;
}

template <class C>
bool BasicContinuation<C>::attempt(const C& c, PointAnswer& a, bool predict) {
  if (!good_) return fresh_attempt(c, a);
  const Shape& shape = shape_for(c);
  const std::shared_ptr<Flowsheet> fs = shape.fs;
  // A case of another layout (a column of more stages) has no answer to
  // start from: it starts from its own initialisation.
  if (fs->sys.x.size() != good_x_.size()) return fresh_attempt(c, a);
  // The answer's free variables; the fixed ones as this case gives them
  // (a value built into the flowsheet rather than put in place).
  const std::vector<double> w = predict ? predictor_weights() : std::vector<double>{};
  fs->sys.x = good_x_;
  for (int64_t p = 1; p <= fs->sys.nvar; ++p)
    if (fs->is_fixed(p)) fs->sys.x[static_cast<size_t>(p - 1)] = shape.built[static_cast<size_t>(p - 1)];
  put_values(*fs, c);
  if (!w.empty()) {
    // The free variables extrapolated, kept within their bounds.
    System& sys = fs->sys;
    for (int64_t p = 1; p <= sys.nvar; ++p) {
      const size_t i = static_cast<size_t>(p - 1);
      if (fs->is_fixed(p)) continue;
      double v = 0;
      for (size_t k = 0; k < w.size(); ++k) v += w[k] * line_[k].second[i];
      sys.x[i] = std::min(std::max(v, sys.lower[i]), sys.upper[i]);
    }
  }
  a.solve = solve_in_stages(*fs, solver_of(c).tolerance, solver_of(c).max_iterations);
  if (finish_attempt(fs, c, a)) return true;
  if (w.empty()) return false;
  // The prediction led astray (a phase boundary crossed on the way): from
  // the last answer itself.
  return attempt(c, a, false);
}

template <class C>
bool BasicContinuation<C>::fresh_attempt(const C& c, PointAnswer& a) {
  // A flowsheet of its own, started from the units' initialisation and
  // solved as `qev solve` solves it; it takes the shape's place only when it
  // converges (the last good answer may live in the one it replaces).
  std::shared_ptr<Flowsheet> fs = build_flowsheet(c, lib_, comps_);
  std::vector<double> built = fs->sys.x;
  a.fresh = true;
  ++fresh_;
  a.solve = qevfs::solve(*fs, solver_of(c).tolerance, solver_of(c).max_iterations);
  if (!finish_attempt(fs, c, a)) return false;
  shapes_[shape_key(c) + salt] = Shape{fs, std::move(built)};
  return true;
}

template <class C>
PointAnswer BasicContinuation<C>::solve(const C& target, const std::function<C(double)>& path, bool restart_failed) {
  PointAnswer a;
  // The path's cases may set a salt of their own; the target keeps its.
  const std::string target_salt = salt;
  placed_ = at;
  bool ok = attempt(target, a, true);
  placed_.clear();
  if (!ok && good_ && path) {
    double done = 0, step = 0.5;
    while (step >= 1.0 / 64) {
      const double f = std::min(1.0, done + step);
      bool reached = false;
      if (f >= 1.0) {
        salt = target_salt;
        reached = attempt(target, a);
      } else {
        reached = attempt(path(f), a);
      }
      if (reached) {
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
  salt = target_salt;
  if (!ok && good_ && restart_failed) {
    // The last resort, reported as such: the point from its own initialisation.
    ok = fresh_attempt(target, a);
  }
  a.converged = ok;
  if (ok) phases_of(*last_, target, a);
  else a.phase = PhaseState::unknown;
  return a;
}

template <class C>
typename BasicContinuation<C>::Snapshot BasicContinuation<C>::snapshot() const {
  return {good_, good_case_, good_x_, line_};
}

template <class C>
void BasicContinuation<C>::restore(const Snapshot& s) {
  good_ = s.fs;
  good_case_ = s.kase;
  good_x_ = s.x;
  line_ = s.line;
  if (good_) {
    good_->sys.x = good_x_;
    put_values(*good_, good_case_);
  }
}

template class BasicContinuation<Case>;
template class BasicContinuation<FlowsheetCase>;

template <class C>
PhaseChange locate_phase_change(BasicContinuation<C>& cont, const std::vector<double>& from,
                                const std::vector<double>& to,
                                const std::vector<std::pair<std::string, PhaseState>>& before,
                                const std::function<C(const std::vector<double>&)>& case_at) {
  const auto here = cont.snapshot();
  double lo = 0, hi = 1;  // fractions of the way from `from` to `to`
  auto at_fraction = [&](double f) {
    std::vector<double> v = to;
    for (size_t s = 0; s < v.size(); ++s) v[s] = from[s] + f * (to[s] - from[s]);
    return v;
  };
  PhaseChange change;
  for (int it = 0; it < 12; ++it) {
    const double mid = 0.5 * (lo + hi);
    const C c = case_at(at_fraction(mid));
    cont.at = at_fraction(mid);
    const PointAnswer a = cont.solve(c);
    change.attempts += a.attempts;
    if (!a.converged) {
      change.located = false;
      break;
    }
    (a.phases == before ? lo : hi) = mid;
  }
  cont.restore(here);
  change.at = at_fraction(0.5 * (lo + hi));
  return change;
}

template PhaseChange locate_phase_change(BasicContinuation<Case>&, const std::vector<double>&,
                                         const std::vector<double>&,
                                         const std::vector<std::pair<std::string, PhaseState>>&,
                                         const std::function<Case(const std::vector<double>&)>&);
template PhaseChange locate_phase_change(BasicContinuation<FlowsheetCase>&, const std::vector<double>&,
                                         const std::vector<double>&,
                                         const std::vector<std::pair<std::string, PhaseState>>&,
                                         const std::function<FlowsheetCase(const std::vector<double>&)>&);

}  // namespace qevfs
