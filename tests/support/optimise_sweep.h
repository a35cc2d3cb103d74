// A brute-force search over an optimisation example's decisions: a Newton
// solve of the flowsheet at every point of a grid (each started from its
// neighbour's answer, else from the units' own initialisation there), the
// best feasible point kept. The optimiser's tests and its benchmark share it.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "case_file.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/recovery.h"
#include "flowsheet/optimise.h"
#include "optimisation_case.h"
#include "refhost/control.h"

namespace qevtest {

using namespace qevcli;

inline const std::string kExamples = QEV_SOURCE_DIR "/examples/optimisation/";

inline ModelLibrary& library() {
  static ModelLibrary lib((refhost::arena_base(), QEV_LIBRARY_PATH));
  return lib;
}

// One example on one block: the case and its program, built and its base
// case converged (base_converged says whether it did).
struct Run {
  OptimisationCase oc;
  std::unique_ptr<Flowsheet> fs;
  Problem problem;
  bool base_converged = false;
  std::string base_message;
};

inline std::unique_ptr<Run> load(const std::string& example, FlashBlock block) {
  auto r = std::make_unique<Run>();
  r->oc = parse_optimisation_case(read_json_file(kExamples + example));
  r->oc.set_block(block);
  const std::vector<int64_t> comps = install_thermo(r->oc.components(), r->oc.thermo());
  r->fs = r->oc.flowsheet(library(), comps);
  r->fs->build();
  r->problem = resolve_problem(r->oc.spec, *r->fs);
  const SolveResult base = solve(*r->fs, r->oc.solver().tolerance, r->oc.solver().max_iterations);
  r->base_converged = base.converged;
  r->base_message = base.message;
  return r;
}

inline OptimiseResult optimum(const std::string& example, FlashBlock block, const std::function<void(Problem&)>& edit = {}) {
  auto r = load(example, block);
  if (edit) edit(r->problem);
  return optimise(*r->fs, r->problem);
}

inline bool library_has(const char* routine) { return library().has(routine); }

inline double objective(const Problem& p, const std::vector<double>& x) {
  double f = 0;
  for (const ObjectiveTerm& t : p.objective) f += t.weight * t.quantity.value(x);
  return f;
}

// The best feasible grid point of a brute-force sweep over the decisions.
struct SweepPoint {
  std::vector<double> decisions, limits;
  double objective = NAN;
  bool converged = false;
};

struct Sweep {
  SweepPoint best;
  std::vector<double> step;  // grid spacing per decision (the resolution)
  // Largest change of each limit's quantity from the best point to its grid
  // neighbours: a limit closer than this to its bound is active on the grid.
  std::vector<double> limit_spread;
  bool found = false;
  int points = 0, newton_iterations = 0;  // grid points solved, their Newton iterations
};

// Grid of n points per decision over [lo, hi]; the flowsheet moves along the
// grid in a serpentine, each Newton solve starting from its neighbour's
// answer. Returns the best feasible point and its neighbours' spread.
inline Sweep sweep(Run& r, const std::vector<std::pair<double, double>>& range, int n) {
  Flowsheet& fs = *r.fs;
  const Problem& p = r.problem;
  const size_t nd = p.decisions.size();
  Sweep s;
  for (const auto& [lo, hi] : range) s.step.push_back((hi - lo) / (n - 1));
  std::vector<SweepPoint> grid;
  const size_t total = nd == 1 ? static_cast<size_t>(n) : static_cast<size_t>(n * n);
  grid.resize(total);
  const std::vector<double> start = fs.sys.x;
  auto index = [&](int i, int j) { return static_cast<size_t>(nd == 1 ? i : i * n + j); };
  for (int i = 0; i < n; ++i) {
    for (int jj = 0; jj < (nd == 1 ? 1 : n); ++jj) {
      const int j = (i % 2 == 0) ? jj : n - 1 - jj;
      SweepPoint pt;
      pt.decisions.push_back(range[0].first + i * s.step[0]);
      if (nd == 2) pt.decisions.push_back(range[1].first + j * s.step[1]);
      for (size_t d = 0; d < nd; ++d) fs.sys.x[p.decisions[d].position - 1] = pt.decisions[d];
      SolveResult sr = solve(fs, 1e-10, 50);
      s.newton_iterations += sr.iterations;
      ++s.points;
      Flowsheet* at = &fs;
      std::unique_ptr<Flowsheet> fresh;
      if (!sr.converged) {
        // From the blocks' own initialisation at this point instead, as a
        // simulation of it starts.
        fresh = r.oc.flowsheet(library(), fs.ctx.comps);
        fresh->build();  // declares the variables; the second build starts from them
        for (size_t d = 0; d < nd; ++d) fresh->sys_start(p.decisions[d].position, pt.decisions[d]);
        fresh->build();
        sr = solve(*fresh, 1e-10, 50);
        s.newton_iterations += sr.iterations;
        at = fresh.get();
        fs.sys.x = start;
      }
      pt.converged = sr.converged;
      pt.objective = objective(p, at->sys.x);
      for (const Limit& l : p.limits) pt.limits.push_back(l.quantity.value(at->sys.x));
      grid[index(i, j)] = pt;
    }
  }
  const double sense = p.maximise ? -1.0 : 1.0;
  size_t best = total;
  for (size_t k = 0; k < total; ++k) {
    const SweepPoint& pt = grid[k];
    if (!pt.converged) continue;
    bool feasible = true;
    for (size_t l = 0; l < p.limits.size(); ++l) {
      if (p.limits[l].lower && pt.limits[l] < *p.limits[l].lower) feasible = false;
      if (p.limits[l].upper && pt.limits[l] > *p.limits[l].upper) feasible = false;
    }
    if (feasible && (best == total || sense * pt.objective < sense * grid[best].objective)) best = k;
  }
  if (best == total) return s;
  s.found = true;
  s.best = grid[best];
  s.limit_spread.assign(p.limits.size(), 0.0);
  const int bi = nd == 1 ? static_cast<int>(best) : static_cast<int>(best) / n;
  const int bj = nd == 1 ? 0 : static_cast<int>(best) % n;
  for (int di = -1; di <= 1; ++di)
    for (int dj = (nd == 1 ? 0 : -1); dj <= (nd == 1 ? 0 : 1); ++dj) {
      const int i = bi + di, j = bj + dj;
      if (i < 0 || i >= n || j < 0 || (nd == 2 && j >= n)) continue;
      const SweepPoint& q = grid[index(i, j)];
      if (!q.converged) continue;
      for (size_t l = 0; l < p.limits.size(); ++l)
        s.limit_spread[l] = std::max(s.limit_spread[l], std::fabs(q.limits[l] - s.best.limits[l]));
    }
  return s;
}

// The bundled optimisation examples with the grid the brute-force search
// takes over each (points per decision, coarse and fine): the tests hold
// each optimum against that search, the benchmark times the same search.
struct Example {
  const char* file;
  int coarse, fine;
};
inline const Example kBundledExamples[] = {
    {"least-cooling-for-methane-purity.json", 41, 41},
    {"least-chiller-duty-for-methane-purity.json", 41, 41},
    {"least-heat-for-superheated-vapour.json", 41, 41},
    {"propane-recovery-over-drum-t-and-p.json", 17, 17},
    {"least-reboiler-duty-for-two-purities.json", 17, 17},
};
inline void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

// Sweeps the decisions' bounds on a coarse grid, then a fine grid over the
// coarse cells around the best coarse point.
inline Sweep brute_force(const std::string& example, FlashBlock block, int coarse, int fine) {
  auto r = load(example, block);
  std::vector<std::pair<double, double>> range;
  for (const Decision& d : r->problem.decisions) range.push_back({d.lower, d.upper});
  const Sweep first = sweep(*r, range, coarse);
  if (!first.found) return first;
  for (size_t d = 0; d < range.size(); ++d) {
    const double c = first.best.decisions[d], h = first.step[d];
    range[d] = {std::max(r->problem.decisions[d].lower, c - h), std::min(r->problem.decisions[d].upper, c + h)};
  }
  auto again = load(example, block);
  Sweep second = sweep(*again, range, fine);
  second.points += first.points;
  second.newton_iterations += first.newton_iterations;
  return second;
}

}  // namespace qevtest
