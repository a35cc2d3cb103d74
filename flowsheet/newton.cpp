#include "newton.h"

#include "linear_solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace qevfs {
namespace {

using Clock = std::chrono::steady_clock;

// Full steps the watchdog takes before it asks for a decrease.
constexpr int kWatchdog = 4;
// Halvings of the line search before it gives up: a step below 2^-20 (about
// 1e-6) of the bounded Newton step moves the point by less than the
// residual's rounding would show after it, so further halvings only spend
// residual passes before the next attempt.
constexpr int kHalvings = 20;

struct Unknowns {
  std::vector<int64_t> columns;  // variable positions of the unknowns
  std::vector<int64_t> rows;     // equations kept
  std::vector<int> col_of, row_of;  // position / equation -> index, -1 if none
};

Unknowns setup(const EquationSystem& sys) {
  Unknowns u;
  u.col_of.assign(static_cast<size_t>(sys.variables()) + 1, -1);
  u.row_of.assign(static_cast<size_t>(sys.equations()) + 1, -1);
  for (int64_t p = 1; p <= sys.variables(); ++p)
    if (!sys.is_fixed(p)) {
      u.col_of[p] = static_cast<int>(u.columns.size());
      u.columns.push_back(p);
    }
  for (int64_t e = 1; e <= sys.equations(); ++e)
    if (!sys.is_dropped(e)) {
      u.row_of[e] = static_cast<int>(u.rows.size());
      u.rows.push_back(e);
    }
  return u;
}

struct Norms {
  double max = 0, two = 0;
  bool finite = true;
};

Norms norms(const Unknowns& u, const std::vector<double>& r) {
  Norms n;
  for (int64_t e : u.rows) {
    const double v = r[e - 1];
    if (!std::isfinite(v)) n.finite = false;
    n.max = std::max(n.max, std::fabs(v));
    n.two += v * v;
  }
  n.two = std::sqrt(n.two);
  if (!n.finite) n.max = n.two = INFINITY;
  return n;
}

// "the Jacobian has 2 non-finite entries at iteration 3: EQN / VAR = nan, ..."
std::string non_finite_message(const EquationSystem& sys, const std::vector<double>& v,
                               const std::vector<int64_t>& at, int k) {
  std::string m = "the Jacobian has " + std::to_string(at.size()) + " non-finite entr" +
                  (at.size() == 1 ? "y" : "ies") + " at iteration " + std::to_string(k) + ": ";
  const size_t shown = std::min<size_t>(at.size(), 3);
  for (size_t n = 0; n < shown; ++n) {
    const int64_t z = at[n];
    const double value = v[z - 1];
    m += (n ? ", " : "") + sys.equation_name(sys.entry_row(z)) + " / " +
         sys.variable_name(sys.entry_column(z)) + " = " + (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
  }
  if (at.size() > shown) m += ", ...";
  return m;
}

// The complementarity rows the system declares (a flowsheet's: those of its
// two-phase flash blocks, U·(1 − VF) = 0 and W·VF = 0), solved as min(a, b) = 0 with a the scaled slack and b the
// vapour fraction's distance to that slack's bound (both kept >= 0 by the
// bounds): zero exactly where the product is, but never a row without a
// derivative. The product's row vanishes where a slack and its distance are
// both zero, and where one of them is positive its Newton step holds the
// other at zero: a stage near a phase boundary (a small vapour fraction, a
// zero slack) is stepped past the bound, the projection clips it there and
// the line search stalls at the corner. Here each Newton step chooses per
// pair which of the two it holds at zero, by a primal-dual active set: the
// smaller one first, then switched where the step would carry the other
// one below zero, and solved again. So a stage leaves two phases (the
// distance reaching zero while the slack grows) or enters them in one step.
// The blocks' own rows are unchanged; both forms vanish at the same points.
struct Complementarity {
  int64_t row = 0;             // the block's row
  int64_t slack = 0, vf = 0;   // positions
  bool upper = false;          // U with 1 − VF; else W with VF
  double slack_factor = 1, vf_factor = 1;  // scaled value = value · factor
  double slack_of(const std::vector<double>& x) const { return x[slack - 1] * slack_factor; }
  double distance_of(const std::vector<double>& x) const { return upper ? 1.0 - x[vf - 1] : x[vf - 1]; }
};

// The declared pairs whose row is kept and whose slack and vapour fraction
// are both unknowns: a held slack (a bubble or dew point) and a given
// vapour fraction keep the model's own row. In row order.
std::vector<Complementarity> complementarity_rows(EquationSystem& sys, const Unknowns& u) {
  std::vector<ComplementarityPair> declared = sys.complementarity_pairs();
  std::stable_sort(declared.begin(), declared.end(),
                   [](const ComplementarityPair& a, const ComplementarityPair& b) { return a.row < b.row; });
  std::vector<double> factor(static_cast<size_t>(sys.variables()) + 1, 1.0);
  sys.scale_values(factor, false);
  std::vector<Complementarity> out;
  for (const ComplementarityPair& d : declared) {
    if (d.row < 1 || d.row > sys.equations() || u.row_of[d.row] < 0) continue;
    if (!d.slack || !d.vf || u.col_of[d.slack] < 0 || u.col_of[d.vf] < 0) continue;
    Complementarity c;
    c.row = d.row;
    c.slack = d.slack;
    c.vf = d.vf;
    c.upper = d.upper;
    c.slack_factor = factor[c.slack - 1];
    c.vf_factor = factor[c.vf - 1];
    out.push_back(c);
  }
  return out;
}

// "the Jacobian is numerically singular at iteration 3 (condition estimate
// 2.8e+20): nearly dependent equations A, B, C; unknowns X, Y, Z": the
// largest entries of the nearly null left and right directions.
std::string singular_message(const EquationSystem& sys, const Unknowns& u, Regularised& reg, double condition, int k) {
  std::vector<double> right, left;
  reg.null_directions(right, left);
  char cond[32];
  std::snprintf(cond, sizeof cond, "%.2g", condition);
  std::string m = "the Jacobian is numerically singular at iteration " + std::to_string(k) +
                  (std::isfinite(condition) ? std::string(" (condition estimate ") + cond + ")"
                                            : std::string(" (a zero pivot)")) +
                  ": nearly dependent equations ";
  const std::vector<int> rows = largest_entries(left, 3), cols = largest_entries(right, 3);
  for (size_t n = 0; n < rows.size(); ++n) m += (n ? ", " : "") + sys.equation_name(u.rows[rows[n]]);
  m += "; unknowns ";
  for (size_t n = 0; n < cols.size(); ++n) m += (n ? ", " : "") + sys.variable_name(u.columns[cols[n]]);
  return m;
}

// Switched pairs solved with factors of the matrix before the switch
// (Sherman-Morrison-Woodbury): J = J0 + E Dᵀ with E the switched rows' unit
// columns and D their changes (two entries each), so
// J⁻¹ b = z - W (I + Dᵀ W)⁻¹ Dᵀ z with z = J0⁻¹ b and W = J0⁻¹ E.
constexpr size_t kLowRank = 24;

double pair_value(const Complementarity& c, bool hold_slack, bool slack_column) {
  if (slack_column) return hold_slack ? 1.0 : 0.0;
  return hold_slack ? 0.0 : (c.upper ? -1.0 : 1.0) / c.vf_factor;
}

LinearStatus low_rank_solve(SparseLinearSolver& lu, const CscMatrix& jac, const std::vector<Complementarity>& pairs,
                            const Unknowns& u, const std::vector<size_t>& changed, const std::vector<char>& before,
                            const std::vector<char>& now, const std::vector<double>& rhs, std::vector<double>& x) {
  const size_t n = rhs.size(), s = changed.size();
  x = rhs;
  lu.solve_many(x, 1);
  if (s > 0) {
    std::vector<double> w(n * s, 0.0);
    for (size_t c = 0; c < s; ++c) w[c * n + static_cast<size_t>(u.row_of[pairs[changed[c]].row])] = 1.0;
    lu.solve_many(w, static_cast<int>(s));
    // Dᵀ y for the switched row c.
    auto d_dot = [&](size_t c, const double* y) {
      const Complementarity& p = pairs[changed[c]];
      const size_t m = changed[c];
      const double ds = pair_value(p, now[m], true) - pair_value(p, before[m], true);
      const double dv = pair_value(p, now[m], false) - pair_value(p, before[m], false);
      return ds * y[u.col_of[p.slack]] + dv * y[u.col_of[p.vf]];
    };
    // (I + Dᵀ W) t = Dᵀ z by Gaussian elimination with partial pivoting.
    std::vector<double> a(s * s), t(s);
    for (size_t c = 0; c < s; ++c) {
      for (size_t k = 0; k < s; ++k) a[c * s + k] = (c == k ? 1.0 : 0.0) + d_dot(c, &w[k * n]);
      t[c] = d_dot(c, x.data());
    }
    for (size_t k = 0; k < s; ++k) {
      size_t p = k;
      for (size_t i = k + 1; i < s; ++i)
        if (std::fabs(a[i * s + k]) > std::fabs(a[p * s + k])) p = i;
      if (!(std::fabs(a[p * s + k]) > 0)) return LinearStatus::singular;
      if (p != k) {
        for (size_t j = 0; j < s; ++j) std::swap(a[k * s + j], a[p * s + j]);
        std::swap(t[k], t[p]);
      }
      for (size_t i = k + 1; i < s; ++i) {
        const double f = a[i * s + k] / a[k * s + k];
        for (size_t j = k; j < s; ++j) a[i * s + j] -= f * a[k * s + j];
        t[i] -= f * t[k];
      }
    }
    for (size_t k = s; k-- > 0;) {
      for (size_t j = k + 1; j < s; ++j) t[k] -= a[k * s + j] * t[j];
      t[k] /= a[k * s + k];
    }
    for (size_t k = 0; k < s; ++k)
      for (size_t i = 0; i < n; ++i) x[i] -= w[k * n + i] * t[k];
  }
  return SparseLu::relative_residual_of(jac, rhs, x) <= SparseLu::kBackwardError ? LinearStatus::ok
                                                                                : LinearStatus::singular;
}

void project(const EquationSystem& sys, const Unknowns& u, std::vector<double>& x) {
  for (int64_t p : u.columns) x[p - 1] = std::clamp(x[p - 1], sys.lower(p), sys.upper(p));
}

}  // namespace

SolverClock& solver_clock() {
  static SolverClock c;
  return c;
}

NewtonSolver::NewtonSolver(EquationSystem& system) : sys_(system) {}

void NewtonSolver::set_linear_solver(LinearSolverFactory factory) { factory_ = std::move(factory); }

const SolveResult& NewtonSolver::solve() {
  stats_ = run();
  return stats_;
}

SolveResult NewtonSolver::run() {
  EquationSystem& sys = sys_;
  const NewtonOptions& options = options_;
  const double tolerance = tolerance_;
  const int max_iterations = max_iterations_;
  SolveResult out;
  const Unknowns u = setup(sys);
  out.unknowns = static_cast<int64_t>(u.columns.size());
  out.equations = static_cast<int64_t>(u.rows.size());
  const std::vector<Complementarity> pairs =
      options.active_set ? complementarity_rows(sys, u) : std::vector<Complementarity>{};
  had_pairs_ = !pairs.empty();
  std::vector<double>& x_now = sys.values();
  std::vector<char> replaced(static_cast<size_t>(sys.equations()) + 1, 0);
  for (const Complementarity& c : pairs) replaced[c.row] = 1;
  // Per pair: the step holds the slack at zero (else the distance). The
  // residual of a pair's row is the member held: so the line search measures
  // the step by the equations it solves (min(a, b) would grow along a step
  // that switches, while the member held falls with the step).
  std::vector<char> hold_slack(pairs.size(), 1);
  auto piece_residuals = [&](const std::vector<double>& x, std::vector<double>& res) {
    for (size_t m = 0; m < pairs.size(); ++m)
      res[pairs[m].row - 1] = hold_slack[m] ? pairs[m].slack_of(x) : pairs[m].distance_of(x);
  };
  for (size_t m = 0; m < pairs.size(); ++m)
    hold_slack[m] = pairs[m].slack_of(x_now) <= pairs[m].distance_of(x_now);
  // The two pairs of one vapour fraction (1 − VF with U, VF with W) never
  // both hold their distance: the two rows would ask VF = 1 and VF = 0 of
  // the same column (an exactly singular Jacobian). The pair whose distance
  // is the larger holds its slack instead.
  std::vector<std::pair<size_t, size_t>> twins;  // pairs sharing a VF
  for (size_t m = 0; m < pairs.size(); ++m)
    for (size_t l = m + 1; l < pairs.size() && l < m + 3; ++l)
      if (pairs[l].vf == pairs[m].vf) twins.emplace_back(m, l);
  auto one_bound_held = [&] {
    for (const auto& [m, l] : twins)
      if (!hold_slack[m] && !hold_slack[l])
        hold_slack[pairs[m].distance_of(x_now) > pairs[l].distance_of(x_now) ? m : l] = 1;
  };
  auto evaluate = [&] {
    ++out.residual_passes;
    std::vector<double> res = sys.residuals(options.settle_incipient);
    piece_residuals(x_now, res);
    return res;
  };
  std::vector<double> r = evaluate();
  Norms n = norms(u, r);
  if (u.columns.size() != u.rows.size()) {
    out.message = "the system is not square: " + std::to_string(u.columns.size()) +
                  " unknowns, " + std::to_string(u.rows.size()) + " equations";
    out.residual_norm = n.max;
    return out;
  }
  const int size = static_cast<int>(u.columns.size());
  // The Jacobian's pattern over the unknowns and kept rows, fixed for the
  // solve: the blocks' non-zeros (entries with the same row and column add
  // up), each complementarity pair's row by its two members.
  std::vector<int64_t> entry_nz;  // non-zero position of each block entry
  std::vector<int> entry_rows, entry_cols, slot;
  for (int64_t z = 1; z <= sys.entries(); ++z) {
    const int64_t row = sys.entry_row(z);
    const int i = u.row_of[row], j = u.col_of[sys.entry_column(z)];
    if (i < 0 || j < 0 || replaced[row]) continue;
    entry_nz.push_back(z);
    entry_rows.push_back(i);
    entry_cols.push_back(j);
  }
  const size_t plain = entry_nz.size();
  for (const Complementarity& c : pairs) {
    entry_rows.insert(entry_rows.end(), 2, u.row_of[c.row]);
    entry_cols.push_back(u.col_of[c.slack]);
    entry_cols.push_back(u.col_of[c.vf]);
  }
  CscMatrix jac = csc_pattern(size, entry_rows, entry_cols, slot);
  const std::unique_ptr<SparseLinearSolver> own_lu =
      factory_ ? factory_() : make_sparse_lu(options.linear_solver == LinearSolver::klu ? SparseLu::Kind::klu
                                                                                     : SparseLu::Kind::eigen_lu);
  SparseLinearSolver& lu = *own_lu;
  auto set_pair_values = [&](size_t m) {
    jac.values[slot[plain + 2 * m]] = pair_value(pairs[m], hold_slack[m], true);
    jac.values[slot[plain + 2 * m + 1]] = pair_value(pairs[m], hold_slack[m], false);
  };
  auto count_work = [&] {
    out.factorisations = lu.counts().factorisations;
    out.refactorisations = lu.counts().refactorisations;
    out.linear_solves = lu.counts().solves;
  };

  // The watchdog: from the last point of sufficient decrease (saved with its
  // Newton step) up to kWatchdog full Newton steps are taken without asking
  // for a decrease, for a Newton path that climbs on its way to the answer (a
  // freed variable whose effect runs through the whole flowsheet, a recycle
  // far from its tear guess). When the norm has not fallen below the saved
  // point's by then, or a step on the way leads nowhere (residuals or
  // Jacobian not finite, a singular Jacobian), the method goes back to the
  // saved point and takes the careful step from there: shortened to the step
  // bounds and backtracked until the norm decreases.
  struct Saved {
    std::vector<double> x, r, dx;
    Norms n;
    double alpha = 1.0;
    int iteration = 0;
  } saved;
  int relaxed = 0;         // full steps taken since the saved point
  // The step bounds widen by a factor of 4 after each careful step that
  // they shortened and that needed no backtracking, and fall back to the
  // blocks' own after one that did: a step bound set for the start (an
  // enthalpy flow's, absolute) does not hold a long way back for ever.
  double widen = 1.0;
  // After a watch that failed the next waits 1, 2, 4, ... careful steps (a
  // full careful step, neither shortened nor backtracked, ends the wait).
  int wait = 0, pause = 1;

  // Back to the saved point (the best one known).
  auto go_back = [&](int k) {
    x_now = saved.x;
    r = saved.r;
    n = saved.n;
    relaxed = 0;
    out.history.push_back({k, n.max, n.two, 0.0, saved.iteration});
    out.residual_norm = n.max;
  };

  for (int k = 0;; ++k) {
    out.history.push_back({k, n.max, n.two, 0.0});
    out.residual_norm = n.max;
    bool back = false;  // this iteration goes back to the saved point
    if (!n.finite) {
      if (!relaxed) {
        out.message = "the residuals are not finite";
        return out;
      }
      back = true;
    } else if (n.max < tolerance) {
      out.converged = true;
      return out;
    }
    if (k >= max_iterations) {
      if (relaxed) go_back(k);
      out.message = "no convergence in " + std::to_string(max_iterations) +
                    (max_iterations == 1 ? " iteration" : " iterations");
      return out;
    }

    std::vector<double> dx(x_now.size(), 0.0);
    double alpha = 1.0;
    std::string fault;
    bool singular = false;     // the Jacobian is numerically singular
    bool regularised = false;  // the step is the regularised one
    if (!back) {
      ++out.jacobian_passes;
      const std::vector<double> v = sys.jacobian();
      std::vector<int64_t> non_finite;  // non-zero positions
      std::fill(jac.values.begin(), jac.values.end(), 0.0);
      for (size_t e = 0; e < plain; ++e) {
        const double value = v[entry_nz[e] - 1];
        if (!std::isfinite(value)) non_finite.push_back(entry_nz[e]);
        jac.values[slot[e]] += value;
      }
      std::vector<double> dxs(static_cast<size_t>(size)), rhs(static_cast<size_t>(size));
      if (!non_finite.empty()) {
        fault = non_finite_message(sys, v, non_finite, k);
      } else {
        const std::vector<double>& x = x_now;
        for (size_t m = 0; m < pairs.size(); ++m)
          hold_slack[m] = pairs[m].slack_of(x) <= pairs[m].distance_of(x);
        one_bound_held();
        // Solve, switch the pairs whose other member the step carries below
        // zero, solve again (a few rounds; a switch changes a row's values).
        bool factored = false;
        std::vector<char> hold_factored;
        for (int round = 0;; ++round) {
          piece_residuals(x, r);
          for (int i = 0; i < size; ++i) rhs[i] = -r[u.rows[i] - 1];
          for (size_t m = 0; m < pairs.size(); ++m) set_pair_values(m);
          const auto t0 = Clock::now();
          // A round after the first solves with the first round's factors,
          // the switched rows a low-rank update of them (checked like every
          // solve); many switches, or an update that fails its check, are
          // factorised again.
          LinearStatus status = LinearStatus::singular;
          std::vector<size_t> changed;
          if (round > 0 && factored) {
            for (size_t m = 0; m < pairs.size(); ++m)
              if (hold_slack[m] != hold_factored[m]) changed.push_back(m);
            if (changed.size() <= kLowRank)
              status = low_rank_solve(lu, jac, pairs, u, changed, hold_factored, hold_slack, rhs, dxs);
          }
          if (status != LinearStatus::ok) {
            status = lu.factorise(jac);
            if (status == LinearStatus::ok) status = lu.solve(jac, rhs, dxs);
            factored = status == LinearStatus::ok;
            hold_factored = hold_slack;
          }
          out.jacobian_nonzeros = jac.nonzeros();
          out.factor_nonzeros = lu.factor_nonzeros();
          solver_clock().seconds += std::chrono::duration<double>(Clock::now() - t0).count();
          if (status != LinearStatus::ok) {
            singular = true;
            fault = "the Jacobian is singular at iteration " + std::to_string(k);
            break;
          }
          bool switched = false;
          for (size_t m = 0; m < pairs.size() && round < 8; ++m) {
            const Complementarity& c = pairs[m];
            const double da = dxs[u.col_of[c.slack]];
            const double db = (c.upper ? -1.0 : 1.0) * dxs[u.col_of[c.vf]] / c.vf_factor;
            const double a1 = c.slack_of(x) + da, b1 = c.distance_of(x) + db;
            if (hold_slack[m] ? b1 < -1e-12 : a1 < -1e-12) {
              hold_slack[m] = !hold_slack[m];
              switched = true;
            }
          }
          if (!switched) break;
          one_bound_held();
        }
        piece_residuals(x, r);
        n = norms(u, r);
        // A numerically singular Jacobian is never stepped on: at a point
        // of decrease the step is the regularised one (its component along
        // the nearly null directions damped), taken with the line search
        // (without the line search the method ends there, the Jacobian
        // named).
        if (singular && !relaxed) {
          const auto t0 = Clock::now();
          Regularised reg(jac);
          std::vector<double> rr(static_cast<size_t>(size));
          for (int i = 0; i < size; ++i) rr[i] = r[u.rows[i] - 1];
          if (reg.ok()) {
            fault = out.singular_jacobian = singular_message(sys, u, reg, lu.has_factors() ? lu.estimate_condition(jac) : INFINITY, k);
            if (options.line_search && reg.step(rr, dxs)) {
              regularised = true;
              ++out.regularised_steps;
            }
          }
          solver_clock().seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
      }
      count_work();
      if (!fault.empty() && !relaxed && !regularised) {
        out.message = fault;
        return out;
      }
      back = !fault.empty() && !regularised;
      if (!back) {
        // The full step in physical form: scale the values (SCLX and the
        // host's factors), add the scaled step, unscale (UNSX).
        const std::vector<double>& x0 = x_now;
        std::vector<double> xs = x0;
        sys.scale_values(xs, false);
        for (int i = 0; i < size; ++i) xs[u.columns[i] - 1] += dxs[i];
        sys.scale_values(xs, true);
        for (int64_t p : u.columns) {
          dx[p - 1] = xs[p - 1] - x0[p - 1];
          const double bound = widen * sys.step_bound(p);
          if (options.step_bounds && std::fabs(dx[p - 1]) > bound && bound > 0)
            alpha = std::min(alpha, bound / std::fabs(dx[p - 1]));
        }
        if (!relaxed) saved = {x_now, r, dx, n, alpha, k};
      }
    }

    // A full Newton step of the watchdog (projected on the bounds, but past
    // the step bounds: those hold for the careful steps after it).
    if (!back && !regularised && options.line_search && options.watchdog && wait == 0) {
      const std::vector<double> x0 = x_now;
      std::vector<double> xt = x0;
      for (int64_t p : u.columns) xt[p - 1] += dx[p - 1];
      project(sys, u, xt);
      x_now = xt;
      std::vector<double> rt = evaluate();
      const Norms nt = norms(u, rt);
      const bool decrease = nt.finite && nt.two <= (1.0 - 1e-4) * saved.n.two;
      if (decrease || (nt.finite && relaxed + 1 < kWatchdog)) {
        out.history.back().step = 1.0;
        relaxed = decrease ? 0 : relaxed + 1;
        r = std::move(rt);
        n = nt;
        out.iterations = k + 1;
        continue;
      }
      x_now = x0;
      back = true;
    }

    // Backtracking on the scaled residual norm from the step bounds' step,
    // every trial projected on the bounds; from the saved point along its
    // step when the watchdog went back (the full step is known to give no
    // decrease).
    if (back) {
      go_back(k);
      dx = saved.dx;
      alpha = saved.alpha < 1.0 ? saved.alpha : 0.5;
      wait = pause;
      pause = std::min(2 * pause, 16);
    }
    const std::vector<double> x0 = x_now;
    const double bounded = alpha;
    bool accepted = false;
    int halving = 0;
    for (; halving < kHalvings; ++halving) {
      std::vector<double> xt = x0;
      for (int64_t p : u.columns) xt[p - 1] += alpha * dx[p - 1];
      project(sys, u, xt);
      x_now = xt;
      std::vector<double> rt = evaluate();
      const Norms nt = norms(u, rt);
      if (!options.line_search || (nt.finite && nt.two <= (1.0 - 1e-4 * alpha) * n.two)) {
        r = std::move(rt);
        n = nt;
        accepted = true;
        break;
      }
      alpha *= 0.5;
    }
    out.history.back().step = accepted ? alpha : 0.0;
    if (halving > 0) widen = 1.0;
    else if (bounded < 1.0 && options.widen_step_bounds) widen *= 4.0;
    wait = halving == 0 && bounded >= 1.0 ? 0 : std::max(0, wait - 1);
    if (!accepted) {
      x_now = x0;
      r = evaluate();
      n = norms(u, r);
      out.residual_norm = n.max;
      out.message = "the line search found no decrease of the residual at iteration " + std::to_string(k);
      if (regularised) out.message += " (a regularised step: " + out.singular_jacobian + ")";
      return out;
    }
    out.iterations = k + 1;
  }
}

}  // namespace qevfs
