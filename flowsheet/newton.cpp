#include "newton.h"

#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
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
  for (int64_t e : u.rows) {
    const std::string name = fs.sys.eq_name(e);
    if (ends_with(name, "_UPRES")) wanted[e] = 1;
    else if (ends_with(name, "_LORES")) wanted[e] = 2;
  }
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
  auto evaluate = [&](Flowsheet& f) {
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
        if (i < 0 || j < 0 || replaced[fs.sys.rows[z - 1]]) continue;
        if (!std::isfinite(v[z - 1])) non_finite.push_back(z);
        triplets.emplace_back(i, j, v[z - 1]);
      }
      const size_t plain = triplets.size();
      Eigen::VectorXd dxs;
      std::string fault;
      if (!non_finite.empty()) {
        fault = non_finite_message(fs, v, non_finite, k);
      } else {
        const std::vector<double>& x = fs.sys.x;
        for (size_t m = 0; m < pairs.size(); ++m)
          hold_slack[m] = pairs[m].slack_of(x) <= pairs[m].distance_of(x);
        // Solve, switch the pairs whose other member the step carries below
        // zero, solve again (a few rounds; a switch changes a row's values).
        for (int round = 0;; ++round) {
          triplets.resize(plain);
          Eigen::VectorXd rhs(size);
          piece_residuals(x, r);
          for (int i = 0; i < size; ++i) rhs[i] = -r[u.rows[i] - 1];
          for (size_t m = 0; m < pairs.size(); ++m) {
            const Complementarity& c = pairs[m];
            const int i = u.row_of[c.row];
            triplets.emplace_back(i, u.col_of[c.slack], hold_slack[m] ? 1.0 : 0.0);
            triplets.emplace_back(i, u.col_of[c.vf], hold_slack[m] ? 0.0 : (c.upper ? -1.0 : 1.0) / c.vf_factor);
          }
          jac.setFromTriplets(triplets.begin(), triplets.end());
          jac.makeCompressed();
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
          if (lu.info() != Eigen::Success || !dxs.allFinite()) {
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
        }
        piece_residuals(x, r);
        n = norms(u, r);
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

// The active set carries stages through phase boundaries, but it also lets
// a flash's phase vanish on the way where the product form holds it (a drum
// whose vapour disappears under a purity specification on that vapour, an
// answer with a singular Jacobian), and the watchdog's full steps switch
// many pairs at once far from the answer. A solve that does not come to an
// end is run again from the same start: with the active set and careful
// steps only (when the watchdog was on), then with the blocks' own rows, so
// that no case the product form solves is lost; last with the property
// relations of phases without flow settled.
SolveResult solve_with_fallbacks(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options) {
  const std::vector<double> start = fs.sys.x;
  bool had_pairs = false;
  SolveResult result = solve_once(fs, tolerance, max_iterations, options, &had_pairs);
  if (result.converged) return result;
  if (options.active_set && had_pairs) {
    if (options.watchdog && options.line_search) {
      fs.sys.x = start;
      NewtonOptions careful = options;
      careful.watchdog = careful.widen_step_bounds = false;
      SolveResult second = solve_once(fs, tolerance, max_iterations, careful, &had_pairs);
      if (second.converged) return second;
    }
    fs.sys.x = start;
    NewtonOptions product = options;
    product.active_set = false;
    result = solve_once(fs, tolerance, max_iterations, product, &had_pairs);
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
                                    int max_iterations, const NewtonOptions& options) {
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
      twin_result = solve_with_fallbacks(twin, tolerance, max_iterations, options);
      if (!twin_result.converged) continue;
      copy_host_values(twin, fs, false);
      start_blocks_from_host_values(fs);
    }
    if (twin_result.converged) {
      SolveResult own = solve_with_fallbacks(fs, tolerance, max_iterations, options);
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

// The Newton method and its recoveries (newton.h).
SolveResult solve_unpolished(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options) {
  const std::vector<double> start = fs.sys.x;
  SolveResult result = solve_with_fallbacks(fs, tolerance, max_iterations, options);
  if (result.converged || !options.active_set || fs.single) return result;
  const std::vector<double> failed = fs.sys.x;
  // A pass of the flash blocks over the start: each block flashes the feed
  // its neighbours' start values give it. After a column's initialisation
  // a block's own initialisation moves its products, so its neighbours'
  // feeds no longer match their blocks (a stage's neighbour that it starts
  // all vapour, say, while the neighbour started two-phase).
  fs.sys.x = start;
  start_blocks_from_host_values(fs);
  SolveResult passed = solve_with_fallbacks(fs, tolerance, max_iterations, options);
  if (passed.converged) return passed;
  fs.sys.x = failed;
  bool general = false;
  for (const auto& b : fs.blocks) general |= dynamic_cast<const GeneralFlash*>(b.get()) != nullptr;
  if (!general) return result;
  SolveResult again = solve_through_two_phase(fs, start, tolerance, max_iterations, options);
  return again.converged ? again : result;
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

SolveResult solve(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options) {
  SolveResult result = solve_unpolished(fs, tolerance, max_iterations, options);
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
