#include "newton.h"

#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace qevfs {
namespace {

using Clock = std::chrono::steady_clock;
using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// Full steps the watchdog takes before it asks for a decrease.
constexpr int kWatchdog = 4;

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
std::vector<double> evaluate(Flowsheet& fs) {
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

void project(const Flowsheet& fs, const Unknowns& u, std::vector<double>& x) {
  for (int64_t p : u.columns) x[p - 1] = std::clamp(x[p - 1], fs.sys.lower[p - 1], fs.sys.upper[p - 1]);
}

}  // namespace

SolverClock& solver_clock() {
  static SolverClock c;
  return c;
}

SolveResult solve(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options) {
  SolveResult out;
  const Unknowns u = setup(fs);
  out.unknowns = static_cast<int64_t>(u.columns.size());
  out.equations = static_cast<int64_t>(u.rows.size());
  std::vector<double> r = evaluate(fs);
  Norms n = norms(u, r);
  if (u.columns.size() != u.rows.size()) {
    out.message = "the system is not square: " + std::to_string(u.columns.size()) +
                  " unknowns, " + std::to_string(u.rows.size()) + " equations";
    out.residual_norm = n.max;
    return out;
  }
  const int size = static_cast<int>(u.columns.size());
  Eigen::SparseLU<SparseMatrix, Eigen::COLAMDOrdering<int>> lu;
  bool analysed = false;
  SparseMatrix jac(size, size);
  std::vector<Eigen::Triplet<double>> triplets;
  triplets.reserve(static_cast<size_t>(fs.sys.nnz));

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
    if (!back) {
      // Scaled Jacobian of the unknowns on the kept rows (entries with the
      // same row and column add up).
      fs.jacobian_pass();
      const std::vector<double> v = fs.scaled_jacobian();
      triplets.clear();
      std::vector<int64_t> non_finite;  // non-zero positions
      for (int64_t z = 1; z <= fs.sys.nnz; ++z) {
        const int i = u.row_of[fs.sys.rows[z - 1]], j = u.col_of[fs.sys.cols[z - 1]];
        if (i < 0 || j < 0) continue;
        if (!std::isfinite(v[z - 1])) non_finite.push_back(z);
        triplets.emplace_back(i, j, v[z - 1]);
      }
      Eigen::VectorXd dxs;
      std::string fault;
      if (!non_finite.empty()) {
        fault = non_finite_message(fs, v, non_finite, k);
      } else {
        jac.setFromTriplets(triplets.begin(), triplets.end());
        jac.makeCompressed();
        Eigen::VectorXd rhs(size);
        for (int i = 0; i < size; ++i) rhs[i] = -r[u.rows[i] - 1];
        const auto t0 = Clock::now();
        if (!analysed) {
          lu.analyzePattern(jac);
          analysed = true;
        }
        lu.factorize(jac);
        out.jacobian_nonzeros = static_cast<int64_t>(jac.nonZeros());
        if (lu.info() == Eigen::Success) out.factor_nonzeros = static_cast<int64_t>(lu.nnzL() + lu.nnzU());
        if (lu.info() == Eigen::Success) dxs = lu.solve(rhs);
        solver_clock().seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (lu.info() != Eigen::Success || !dxs.allFinite())
          fault = "the Jacobian is singular at iteration " + std::to_string(k);
      }
      if (!fault.empty() && !relaxed) {
        out.message = fault;
        return out;
      }
      back = !fault.empty();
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
    if (!back && options.line_search && options.watchdog && wait == 0) {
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
    for (; halving < 40; ++halving) {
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
      return out;
    }
    out.iterations = k + 1;
  }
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
