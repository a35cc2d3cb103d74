#include "newton.h"

#include "linear_solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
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

Unknowns setup(const Flowsheet& fs) {
  Unknowns u;
  u.col_of.assign(static_cast<size_t>(fs.sys.nvar) + 1, -1);
  u.row_of.assign(static_cast<size_t>(fs.sys.neq) + 1, -1);
  for (int64_t p = 1; p <= fs.sys.nvar; ++p)
    if (!fs.is_fixed(p)) {
      u.col_of[p] = static_cast<int>(u.columns.size());
      u.columns.push_back(p);
    }
  for (int64_t e = 1; e <= fs.sys.neq; ++e)
    if (!fs.is_dropped(e)) {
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

// Scaled residuals at the current values.
std::vector<double> evaluate(Flowsheet& fs, bool settle = false) {
  if (settle) fs.settle_incipient_properties();
  fs.residual_pass();
  return fs.scaled_residuals();
}

// "the Jacobian has 2 non-finite entries at iteration 3: EQN / VAR = nan, ..."
std::string non_finite_message(const Flowsheet& fs, const std::vector<double>& v,
                               const std::vector<int64_t>& at, int k) {
  std::string m = "the Jacobian has " + std::to_string(at.size()) + " non-finite entr" +
                  (at.size() == 1 ? "y" : "ies") + " at iteration " + std::to_string(k) + ": ";
  const size_t shown = std::min<size_t>(at.size(), 3);
  for (size_t n = 0; n < shown; ++n) {
    const int64_t z = at[n];
    const double value = v[z - 1];
    m += (n ? ", " : "") + fs.sys.eq_name(fs.sys.rows[z - 1]) + " / " +
         fs.sys.var_name(fs.sys.cols[z - 1]) + " = " + (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
  }
  if (at.size() > shown) m += ", ...";
  return m;
}

// The complementarity rows of the two-phase flash blocks, U·(1 − VF) = 0
// and W·VF = 0, solved as min(a, b) = 0 with a the scaled slack and b the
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

std::vector<Complementarity> complementarity_rows(Flowsheet& fs, const Unknowns& u) {
  std::vector<Complementarity> out;
  std::vector<int64_t> wanted(static_cast<size_t>(fs.sys.neq) + 1, 0);
  auto ends_with = [](const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
  };
  const std::vector<char>& kinds = fs.complementarity_row_kinds();
  for (int64_t e : u.rows) wanted[e] = kinds[static_cast<size_t>(e)];
  std::vector<std::vector<int64_t>> columns(wanted.size());
  for (int64_t z = 1; z <= fs.sys.nnz; ++z) {
    const int64_t e = fs.sys.rows[z - 1], p = fs.sys.cols[z - 1];
    if (wanted[e] && std::find(columns[e].begin(), columns[e].end(), p) == columns[e].end())
      columns[e].push_back(p);
  }
  std::vector<double> factor(fs.sys.x.size(), 1.0);
  fs.scale_values(factor, false);
  for (int64_t e : u.rows) {
    if (!wanted[e] || columns[e].size() != 2) continue;
    const bool upper = wanted[e] == 1;
    Complementarity c;
    c.row = e;
    c.upper = upper;
    for (int64_t p : columns[e]) {
      if (ends_with(fs.sys.var_name(p), upper ? "_UBND" : "_LBND")) c.slack = p;
      else c.vf = p;
    }
    // A held slack (a bubble or dew point) and a given vapour fraction keep
    // the block's own row.
    if (!c.slack || !c.vf || u.col_of[c.slack] < 0 || u.col_of[c.vf] < 0) continue;
    c.slack_factor = factor[c.slack - 1];
    c.vf_factor = factor[c.vf - 1];
    out.push_back(c);
  }
  return out;
}

// "the Jacobian is numerically singular at iteration 3 (condition estimate
// 2.8e+20): nearly dependent equations A, B, C; unknowns X, Y, Z": the
// largest entries of the nearly null left and right directions.
std::string singular_message(const Flowsheet& fs, const Unknowns& u, Regularised& reg, double condition, int k) {
  std::vector<double> right, left;
  reg.null_directions(right, left);
  char cond[32];
  std::snprintf(cond, sizeof cond, "%.2g", condition);
  std::string m = "the Jacobian is numerically singular at iteration " + std::to_string(k) +
                  (std::isfinite(condition) ? std::string(" (condition estimate ") + cond + ")"
                                            : std::string(" (a zero pivot)")) +
                  ": nearly dependent equations ";
  const std::vector<int> rows = largest_entries(left, 3), cols = largest_entries(right, 3);
  for (size_t n = 0; n < rows.size(); ++n) m += (n ? ", " : "") + fs.sys.eq_name(u.rows[rows[n]]);
  m += "; unknowns ";
  for (size_t n = 0; n < cols.size(); ++n) m += (n ? ", " : "") + fs.sys.var_name(u.columns[cols[n]]);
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

LinearStatus low_rank_solve(SparseLu& lu, const CscMatrix& jac, const std::vector<Complementarity>& pairs,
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

void project(const Flowsheet& fs, const Unknowns& u, std::vector<double>& x) {
  for (int64_t p : u.columns) x[p - 1] = std::clamp(x[p - 1], fs.sys.lower[p - 1], fs.sys.upper[p - 1]);
}

}  // namespace

SolverClock& solver_clock() {
  static SolverClock c;
  return c;
}

namespace {

SolveResult solve_once(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options,
                       bool* had_pairs) {
  SolveResult out;
  const Unknowns u = setup(fs);
  out.unknowns = static_cast<int64_t>(u.columns.size());
  out.equations = static_cast<int64_t>(u.rows.size());
  const std::vector<Complementarity> pairs =
      options.active_set ? complementarity_rows(fs, u) : std::vector<Complementarity>{};
  *had_pairs = !pairs.empty();
  std::vector<char> replaced(static_cast<size_t>(fs.sys.neq) + 1, 0);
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
    hold_slack[m] = pairs[m].slack_of(fs.sys.x) <= pairs[m].distance_of(fs.sys.x);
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
        hold_slack[pairs[m].distance_of(fs.sys.x) > pairs[l].distance_of(fs.sys.x) ? m : l] = 1;
  };
  auto evaluate = [&](Flowsheet& f) {
    ++out.residual_passes;
    std::vector<double> res = qevfs::evaluate(f, options.settle_incipient);
    piece_residuals(f.sys.x, res);
    return res;
  };
  std::vector<double> r = evaluate(fs);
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
  for (int64_t z = 1; z <= fs.sys.nnz; ++z) {
    const int i = u.row_of[fs.sys.rows[z - 1]], j = u.col_of[fs.sys.cols[z - 1]];
    if (i < 0 || j < 0 || replaced[fs.sys.rows[z - 1]]) continue;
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
  SparseLu lu(options.linear_solver == LinearSolver::klu ? SparseLu::Kind::klu : SparseLu::Kind::eigen_lu);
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
    fs.sys.x = saved.x;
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

    std::vector<double> dx(fs.sys.x.size(), 0.0);
    double alpha = 1.0;
    std::string fault;
    bool singular = false;     // the Jacobian is numerically singular
    bool regularised = false;  // the step is the regularised one
    if (!back) {
      fs.jacobian_pass();
      ++out.jacobian_passes;
      const std::vector<double> v = fs.scaled_jacobian();
      std::vector<int64_t> non_finite;  // non-zero positions
      std::fill(jac.values.begin(), jac.values.end(), 0.0);
      for (size_t e = 0; e < plain; ++e) {
        const double value = v[entry_nz[e] - 1];
        if (!std::isfinite(value)) non_finite.push_back(entry_nz[e]);
        jac.values[slot[e]] += value;
      }
      std::vector<double> dxs(static_cast<size_t>(size)), rhs(static_cast<size_t>(size));
      if (!non_finite.empty()) {
        fault = non_finite_message(fs, v, non_finite, k);
      } else {
        const std::vector<double>& x = fs.sys.x;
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
            fault = out.singular_jacobian = singular_message(fs, u, reg, lu.has_factors() ? lu.estimate_condition(jac) : INFINITY, k);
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
        const std::vector<double>& x0 = fs.sys.x;
        std::vector<double> xs = x0;
        fs.scale_values(xs, false);
        for (int i = 0; i < size; ++i) xs[u.columns[i] - 1] += dxs[i];
        fs.scale_values(xs, true);
        for (int64_t p : u.columns) {
          dx[p - 1] = xs[p - 1] - x0[p - 1];
          const double bound = widen * fs.sys.step[p - 1];
          if (options.step_bounds && std::fabs(dx[p - 1]) > bound && bound > 0)
            alpha = std::min(alpha, bound / std::fabs(dx[p - 1]));
        }
        if (!relaxed) saved = {fs.sys.x, r, dx, n, alpha, k};
      }
    }

    // A full Newton step of the watchdog (projected on the bounds, but past
    // the step bounds: those hold for the careful steps after it).
    if (!back && !regularised && options.line_search && options.watchdog && wait == 0) {
      const std::vector<double> x0 = fs.sys.x;
      std::vector<double> xt = x0;
      for (int64_t p : u.columns) xt[p - 1] += dx[p - 1];
      project(fs, u, xt);
      fs.sys.x = xt;
      std::vector<double> rt = evaluate(fs);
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
      fs.sys.x = x0;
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
    const std::vector<double> x0 = fs.sys.x;
    const double bounded = alpha;
    bool accepted = false;
    int halving = 0;
    for (; halving < kHalvings; ++halving) {
      std::vector<double> xt = x0;
      for (int64_t p : u.columns) xt[p - 1] += alpha * dx[p - 1];
      project(fs, u, xt);
      fs.sys.x = xt;
      std::vector<double> rt = evaluate(fs);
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
      fs.sys.x = x0;
      r = evaluate(fs);
      n = norms(u, r);
      out.residual_norm = n.max;
      out.message = "the line search found no decrease of the residual at iteration " + std::to_string(k);
      if (regularised) out.message += " (a regularised step: " + out.singular_jacobian + ")";
      return out;
    }
    out.iterations = k + 1;
  }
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
      for (int arg : {20, 21}) {
        // A phase whose flows are all residues has vanished: all of them 0.
        double phase = std::fabs(fs.sys.value(f->position(arg + 2)));
        for (int64_t i = 0; i < nc; ++i) phase += std::fabs(fs.sys.value(f->position(arg) + i));
        const bool vanished = phase <= kIncipientFlow * total;
        for (int64_t i = 0; i < nc; ++i)
          changed |= clear(f->position(arg) + i, vanished || !(fs.sys.value(first_feed + i) > 0), total);
        changed |= clear(f->position(arg + 2), vanished, total);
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
  const std::vector<double> r = evaluate(fs);
  const Norms n = norms(setup(fs), r);
  if (n.finite && n.max < tolerance) {
    result.residual_norm = n.max;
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
