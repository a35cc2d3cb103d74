// The phase envelope by continuation in (ln K, ln T, ln P): one curve from
// the starting side through the critical point to the other side, its
// critical point, cricondentherm and cricondenbar (thermo.h describes the
// equations and the step control).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "refhost/thermo.h"
#include "thermo_internal.h"

namespace refhost::thermo {
namespace {

constexpr double kFirstStep = 0.05, kStepMin = 1e-5;
constexpr double kMaxLnTStep = 0.1, kMaxLnPStep = 0.15, kMaxLnKStep = 4.0;
constexpr double kAcross = 0.012;    // |ln K| of the leading component below which a step crosses
constexpr double kTrivial = 1e-6;   // every |ln K| below: the trivial solution x = y
constexpr double kTMin = 10.0, kTMax = 5000.0, kPMax = 1e9;  // the models' range
constexpr int kNewtonMax = 30;

// The feed's present components and what one solve needs.
struct Problem {
  int64_t m = 0;  // present components
  int64_t comps[kMaxComponents];
  double z[kMaxComponents];
  int64_t where[kMaxComponents];  // position among the n given
  int64_t selector = 0;
  Model model = Model::ideal;
  double beta = 0;
  bool flipped = false;  // past the critical point: x the vapour, y the liquid
  double v_prev[2] = {0, 0};  // molar volumes of x and y at the last point (0: none)
  // Shared by the copies for the far side.
  struct Counters {
    int iterations = 0, evaluations = 0;
    double v[2] = {0, 0};  // the molar volumes of the last evaluation
  };
  Counters* count = nullptr;
};

// X = (ln K_0 .. ln K_{m-1}, ln T, ln P); N = m + 2.
struct State {
  std::vector<double> x;     // X
  std::vector<double> dxds;  // dX/dS for the specified variable (its entry 1)
  int spec = 0;
  int iterations = 0;
  bool flipped = false;  // solved with the phases' kinds swapped
  double v[2] = {0, 0};  // molar volumes of x and y
};

std::string fmt(const char* f, double a, double b) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// Peng-Robinson: each phase on the real root of lower Gibbs energy of its
// composition, or on the root of its kind (at the first point, or) where that one's molar volume is
// nearer the phase's at the last point of the curve (a root followed
// through a change of the stable one, and through the critical point where
// the kinds swap); the other models: x the liquid, y the vapour.
bool evaluate(const Problem& pb, int which, double t, double p, const double* c, PhaseEvaluation*& e,
              PhaseEvaluation*& other) {
  Phase kind = which == 0 ? Phase::liquid : Phase::vapour;
  if (pb.flipped) kind = kind == Phase::liquid ? Phase::vapour : Phase::liquid;
  ++pb.count->evaluations;
  if (pb.model != Model::peng_robinson) return evaluate_phase(kind, t, p, c, pb.m, pb.comps, pb.selector, e);
  const double before = pb.v_prev[which];
  // The first point (at low pressure): the root of the phase's kind, which
  // keeps the phases apart where they are alike (a nearly pure fluid).
  if (!(before > 0)) return evaluate_phase(kind, t, p, c, pb.m, pb.comps, pb.selector, e);
  const bool ok = detail::evaluate_phase_stable(t, p, c, pb.m, pb.comps, e);
  double sum = 0;
  for (int64_t i = 0; i < pb.m; ++i) sum += c[i];
  ++pb.count->evaluations;
  if (!evaluate_phase(kind, t, p, c, pb.m, pb.comps, pb.selector, other)) return ok;
  if (std::fabs(other->v / sum - before) < std::fabs(e->v / sum - before)) std::swap(e, other);
  return true;
}

// Residuals F (N - 1 equations without the specification) and the full
// N x N Jacobian with the specification's row for variable spec.
bool residuals(const Problem& pb, const std::vector<double>& X, int spec, double* F, std::vector<double>& J) {
  const int64_t m = pb.m, N = m + 2;
  const double t = std::exp(X[m]), p = std::exp(X[m + 1]);
  double x[kMaxComponents], y[kMaxComponents], dx[kMaxComponents], dy[kMaxComponents];
  for (int64_t i = 0; i < m; ++i) {
    const double k = std::exp(X[i]);
    const double d = 1.0 - pb.beta + pb.beta * k;
    x[i] = pb.z[i] / d;
    y[i] = k * x[i];
    dx[i] = -x[i] * pb.beta * k / d;     // d x_i / d ln K_i
    dy[i] = y[i] * (1.0 - pb.beta) / d;  // d y_i / d ln K_i
  }
  // Room for three evaluations: each phase's chosen one and a spare.
  std::unique_ptr<PhaseEvaluation[]> room(new PhaseEvaluation[3]);
  PhaseEvaluation *ex = &room[0], *ey = &room[1], *spare = &room[2];
  if (!evaluate(pb, 0, t, p, x, ex, spare) || !evaluate(pb, 1, t, p, y, ey, spare)) return false;
  double sx = 0, sy = 0;
  for (int64_t i = 0; i < m; ++i) {
    sx += x[i];
    sy += y[i];
  }
  pb.count->v[0] = ex->v / sx;
  pb.count->v[1] = ey->v / sy;
  std::fill(J.begin(), J.end(), 0.0);
  double sum = 0;
  for (int64_t i = 0; i < m; ++i) {
    if (!(ex->phi[i] > 0) || !(ey->phi[i] > 0)) return false;
    F[i] = X[i] + std::log(ey->phi[i]) - std::log(ex->phi[i]);
    double* row = &J[static_cast<size_t>(i * N)];
    for (int64_t j = 0; j < m; ++j)
      row[j] = (i == j ? 1.0 : 0.0) + ey->dphi_dc[i][j] / ey->phi[i] * dy[j] - ex->dphi_dc[i][j] / ex->phi[i] * dx[j];
    row[m] = t * (ey->dphi_dt[i] / ey->phi[i] - ex->dphi_dt[i] / ex->phi[i]);
    row[m + 1] = p * (ey->dphi_dp[i] / ey->phi[i] - ex->dphi_dp[i] / ex->phi[i]);
    sum += y[i] - x[i];
    J[static_cast<size_t>(m * N + i)] = dy[i] - dx[i];
  }
  F[m] = sum;
  J[static_cast<size_t>((m + 1) * N + spec)] = 1.0;
  for (int64_t i = 0; i <= m; ++i)
    if (!std::isfinite(F[i])) return false;
  return true;
}

// Newton's method from start with X[spec] held at its value; on success
// the state holds the point and its sensitivities dX/dS.
bool solve_point(const Problem& pb, std::vector<double> X, int spec, State* out) {
  const int64_t m = pb.m, N = m + 2;
  std::vector<double> J(static_cast<size_t>(N * N));
  double F[kMaxComponents + 2];
  for (int it = 1; it <= kNewtonMax; ++it) {
    if (!residuals(pb, X, spec, F, J)) return false;
    F[m + 1] = 0.0;
    double fmax = 0;
    for (int64_t i = 0; i <= m; ++i) fmax = std::max(fmax, std::fabs(F[i]));
    for (int64_t i = 0; i < N; ++i) F[i] = -F[i];
    if (!detail::solve_dense(J.data(), N, F, N)) return false;
    // Steps limited in ln T and ln P (a start far from the curve).
    double scale = 1.0;
    for (int64_t i = m; i < N; ++i)
      if (std::fabs(F[i]) > 0.2) scale = std::min(scale, 0.2 / std::fabs(F[i]));
    for (int64_t i = 0; i < m; ++i)
      if (std::fabs(F[i]) > 2.0) scale = std::min(scale, 2.0 / std::fabs(F[i]));
    double dmax = 0;
    for (int64_t i = 0; i < N; ++i) {
      X[i] += scale * F[i];
      dmax = std::max(dmax, std::fabs(F[i]));
    }
    ++pb.count->iterations;
    const double t = std::exp(X[m]), p = std::exp(X[m + 1]);
    if (!(t > 1.0 && t < 2.0 * kTMax && p > 1.0 && p < 10.0 * kPMax)) return false;
    if (scale == 1.0 && fmax < 1e-9 && (dmax < 1e-9 || fmax < 1e-13)) {
      double kmax = 0;
      for (int64_t i = 0; i < m; ++i) kmax = std::max(kmax, std::fabs(X[i]));
      if (kmax < kTrivial) return false;  // the trivial solution, not the curve
      // Sensitivities at the converged point.
      if (!residuals(pb, X, spec, F, J)) return false;
      std::vector<double> d(static_cast<size_t>(N), 0.0);
      d[static_cast<size_t>(N - 1)] = 1.0;
      if (!detail::solve_dense(J.data(), N, d.data(), N)) return false;
      out->x = std::move(X);
      out->dxds = std::move(d);
      out->spec = spec;
      out->iterations = it;
      out->flipped = pb.flipped;
      out->v[0] = pb.count->v[0];
      out->v[1] = pb.count->v[1];
      return true;
    }
  }
  return false;
}

// The unit tangent of a state, oriented along the direction given (its
// dot product with the previous tangent positive).
std::vector<double> unit_tangent(const State& s, const std::vector<double>& previous) {
  double norm = 0, dot = 0;
  for (size_t i = 0; i < s.dxds.size(); ++i) {
    norm += s.dxds[i] * s.dxds[i];
    if (!previous.empty()) dot += s.dxds[i] * previous[i];
  }
  norm = std::sqrt(norm);
  const double sign = dot < 0 ? -1.0 : 1.0;
  std::vector<double> u(s.dxds.size());
  for (size_t i = 0; i < u.size(); ++i) u[i] = sign * s.dxds[i] / norm;
  return u;
}

// The first point at P: Wilson's K-values and the temperature where they
// satisfy the phase-fraction equation, then Newton's method at fixed P.
bool first_point(const Problem& pb, double p, State* out) {
  const int64_t m = pb.m;
  auto g = [&](double t) {
    double s = 0;
    for (int64_t i = 0; i < m; ++i) {
      const Component& c = *component(pb.comps[i]);
      const double k = c.pc / p * std::exp(5.373 * (1.0 + c.omega) * (1.0 - c.tc / t));
      s += pb.z[i] * (k - 1.0) / (1.0 - pb.beta + pb.beta * k);
    }
    return s;
  };
  double lo = 20.0, hi = 3000.0;
  if (!(g(lo) < 0 && g(hi) > 0)) return false;
  for (int i = 0; i < 100; ++i) {
    const double mid = std::sqrt(lo * hi);
    (g(mid) > 0 ? hi : lo) = mid;
  }
  const double t = std::sqrt(lo * hi);
  std::vector<double> X(static_cast<size_t>(m + 2));
  for (int64_t i = 0; i < m; ++i) {
    const Component& c = *component(pb.comps[i]);
    X[static_cast<size_t>(i)] = std::log(c.pc / p) + 5.373 * (1.0 + c.omega) * (1.0 - c.tc / t);
  }
  X[static_cast<size_t>(m)] = std::log(t);
  X[static_cast<size_t>(m + 1)] = std::log(p);
  return solve_point(pb, X, static_cast<int>(m + 1), out);
}

int leading(const std::vector<double>& X, int64_t m) {
  int k = 0;
  for (int64_t i = 1; i < m; ++i)
    if (std::fabs(X[static_cast<size_t>(i)]) > std::fabs(X[static_cast<size_t>(k)])) k = static_cast<int>(i);
  return k;
}

// One branch from a first point: the states in order, whether (and
// between which two) it crossed the critical point, and why it stopped.
struct Branch {
  std::vector<State> states;
  std::vector<std::vector<double>> tangents;
  size_t crossed_after = 0;  // states[crossed_after] and the next lie either side
  bool crossed = false;
  bool complete = false;     // back down to p_start past the critical point
  std::string end;
};

Branch trace_branch(const Problem& pb, const State& first, const EnvelopeOptions& o) {
  const int64_t m = pb.m, N = m + 2;
  Branch b;
  b.states.push_back(first);
  // Along rising pressure first.
  std::vector<double> up(static_cast<size_t>(N), 0.0);
  up[static_cast<size_t>(m + 1)] = 1.0;
  b.tangents.push_back(unit_tangent(first, up));
  double h = kFirstStep;
  const double lnp_end = std::log(o.p_start);
  // Only the equation of state's phases meet at a critical point; the
  // composition-free models' K-values pass 1 without the phases merging.
  const bool critical_model = pb.model == Model::peng_robinson;
  int failed_across = 0;
  while (true) {
    if (static_cast<int>(b.states.size()) >= o.max_points) {
      b.end = "stopped after the most points a trace takes";
      return b;
    }
    const State& s = b.states.back();
    const std::vector<double>& u = b.tangents.back();
    // The specified variable: the largest entry of the unit tangent.
    int spec = 0;
    for (int64_t i = 1; i < N; ++i)
      if (std::fabs(u[static_cast<size_t>(i)]) > std::fabs(u[static_cast<size_t>(spec)])) spec = static_cast<int>(i);
    double step = std::min(h, o.step_max);
    step = std::min(step, kMaxLnTStep / std::max(std::fabs(u[static_cast<size_t>(m)]), 1e-12));
    step = std::min(step, kMaxLnPStep / std::max(std::fabs(u[static_cast<size_t>(m + 1)]), 1e-12));
    for (int64_t i = 0; i < m; ++i)
      step = std::min(step, kMaxLnKStep / std::max(std::fabs(u[static_cast<size_t>(i)]), 1e-12));
    // Towards the critical point: the leading ln K at most halves in a
    // step until it is small; then one step across, to minus its value.
    bool across = false;
    if (!b.crossed && critical_model) {
      const int lead = leading(s.x, m);
      const double kl = s.x[static_cast<size_t>(lead)], dk = u[static_cast<size_t>(lead)];
      if (kl * dk < 0) {
        if (std::fabs(kl) < kAcross) {
          spec = lead;
          step = -2.0 * kl / dk;
          across = true;
        } else {
          step = std::min(step, 0.5 * std::fabs(kl) / std::fabs(dk));
        }
      }
    }
    std::vector<double> X = s.x;
    for (int64_t i = 0; i < N; ++i) X[static_cast<size_t>(i)] += step * u[static_cast<size_t>(i)];
    if (across) X[static_cast<size_t>(spec)] = -s.x[static_cast<size_t>(spec)];
    State next;
    Problem q = pb;
    q.flipped = (b.crossed || across);
    q.v_prev[0] = s.v[0];
    q.v_prev[1] = s.v[1];
    bool ok = solve_point(q, X, spec, &next);
    if (ok) {
      // A point behind the last one, or one whose ln K moved much more than
      // the step foretold (another branch of the equations), is a failure.
      double ahead = 0, off = 0;
      for (int64_t i = 0; i < N; ++i) {
        const double d = next.x[static_cast<size_t>(i)] - s.x[static_cast<size_t>(i)];
        ahead += d * u[static_cast<size_t>(i)];
        off = std::max(off, std::fabs(next.x[static_cast<size_t>(i)] - X[static_cast<size_t>(i)]));
      }
      ok = ahead > 0 && off < 0.5 * step + 0.05;
    }
    if (ok && !b.crossed && critical_model) {
      const int lead = leading(s.x, m);
      // The critical point is crossed only by the crossing step (with the
      // phases' kinds swapped); any other sign change jumped branches.
      if ((s.x[static_cast<size_t>(lead)] * next.x[static_cast<size_t>(lead)] < 0) != across) ok = false;
    }
    if (!ok && across && ++failed_across >= 4) {
      b.end = fmt("no convergence across the critical point from T = %.4f K, P = %.6g Pa", std::exp(s.x[static_cast<size_t>(m)]),
                  std::exp(s.x[static_cast<size_t>(m + 1)]));
      return b;
    }
    if (!ok) {
      if (step <= kStepMin) {
        b.end = fmt("no convergence ahead of T = %.4f K, P = %.6g Pa at the smallest step", std::exp(s.x[static_cast<size_t>(m)]),
                    std::exp(s.x[static_cast<size_t>(m + 1)]));
        return b;
      }
      h = std::max(step * 0.5, kStepMin);
      continue;
    }
    const int lead = leading(s.x, m);
    const bool crossing = critical_model && !b.crossed && s.x[static_cast<size_t>(lead)] * next.x[static_cast<size_t>(lead)] < 0;
    b.tangents.push_back(unit_tangent(next, u));
    b.states.push_back(std::move(next));
    const State& n2 = b.states.back();
    if (crossing) {
      b.crossed = true;
      b.crossed_after = b.states.size() - 2;
      if (!o.through_critical) {
        b.end = "the critical point";
        return b;
      }
    }
    h = n2.iterations <= 3 ? 1.5 * step : n2.iterations > 6 ? 0.7 * step : step;
    const double t = std::exp(n2.x[static_cast<size_t>(m)]), p = std::exp(n2.x[static_cast<size_t>(m + 1)]);
    if (t > kTMax || p > kPMax || t < kTMin) {
      b.end = fmt("left the range of the property model at T = %.4g K, P = %.6g Pa", t, p);
      return b;
    }
    if (n2.x[static_cast<size_t>(m + 1)] < lnp_end) {
      if (b.crossed) {
        b.complete = true;
        b.end = "back at the starting pressure";
      } else {
        b.end = fmt("turned back below the starting pressure at T = %.4f K, P = %.6g Pa before the critical point", t, p);
      }
      return b;
    }
  }
}

// The feature where component c of dX/dS (oriented by the branch)
// vanishes between states a and b: the Illinois method on it, with the
// specified variable of b's step as the unknown.
bool stationary(const Problem& problem, const State& a, const State& b, int c, State* out) {
  Problem pb = problem;
  pb.flipped = b.flipped;
  pb.v_prev[0] = a.v[0];
  pb.v_prev[1] = a.v[1];
  const int spec = b.spec;
  const size_t sc = static_cast<size_t>(spec);
  auto value = [&](const State& s) { return s.dxds[static_cast<size_t>(c)] / s.dxds[sc]; };
  // d X_c / d X_spec at each end, from the states' own sensitivities.
  double s0 = a.x[sc], s1 = b.x[sc];
  if (!(std::fabs(s1 - s0) > 0)) return false;
  double g0 = value(a), g1 = value(b);
  if (!(g0 * g1 < 0)) return false;
  State best = std::fabs(g0) < std::fabs(g1) ? a : b;
  int side = 0;
  for (int it = 0; it < 40; ++it) {
    const double s = s1 - g1 * (s1 - s0) / (g1 - g0);
    const double w = (s - a.x[sc]) / (b.x[sc] - a.x[sc]);
    std::vector<double> X(a.x.size());
    for (size_t i = 0; i < X.size(); ++i) X[i] = a.x[i] + w * (b.x[i] - a.x[i]);
    X[sc] = s;
    State trial;
    if (!solve_point(pb, X, spec, &trial)) return false;
    const double g = value(trial);
    best = trial;
    if (std::fabs(s - s1) < 1e-13 * (1 + std::fabs(s)) || g == 0) break;
    if (g * g1 < 0) {
      s0 = s1;
      g0 = g1;
      side = 0;
    } else if (++side >= 2) {
      g0 *= 0.5;  // Illinois: the end kept twice counts for half
    }
    s1 = s;
    g1 = g;
    if (std::fabs(s1 - s0) < 1e-14 * (1 + std::fabs(s1))) break;
  }
  *out = best;
  return true;
}

// flip: a point past the critical point of the main trace, where y is the
// liquid: its ln K (vapour over liquid) are minus the variables'.
EnvelopePoint to_point(const Problem& pb, const State& s, const std::vector<double>& u, int64_t n, bool flip) {
  const int64_t m = pb.m;
  EnvelopePoint e;
  e.t = std::exp(s.x[static_cast<size_t>(m)]);
  e.p = std::exp(s.x[static_cast<size_t>(m + 1)]);
  e.ln_k.assign(static_cast<size_t>(n), 0.0);
  for (int64_t i = 0; i < m; ++i) e.ln_k[static_cast<size_t>(pb.where[i])] = flip ? -s.x[static_cast<size_t>(i)] : s.x[static_cast<size_t>(i)];
  e.specified = s.spec == m ? 'T' : s.spec == m + 1 ? 'P' : 'K';
  e.specified_component = s.spec < m ? pb.where[s.spec] : -1;
  e.dlnt_ds = u[static_cast<size_t>(m)];
  e.dlnp_ds = u[static_cast<size_t>(m + 1)];
  e.iterations = s.iterations;
  return e;
}

// Whether the phases of a point are stable (Peng-Robinson; the other
// models' saturation points are by construction).
bool point_stable(const Problem& pb, const State& s, int* tests) {
  if (pb.model != Model::peng_robinson) return true;
  const int64_t m = pb.m;
  const double t = std::exp(s.x[static_cast<size_t>(m)]), p = std::exp(s.x[static_cast<size_t>(m + 1)]);
  double x[kMaxComponents], y[kMaxComponents];
  for (int64_t i = 0; i < m; ++i) {
    const double k = std::exp(s.x[static_cast<size_t>(i)]);
    x[i] = pb.z[i] / (1.0 - pb.beta + pb.beta * k);
    y[i] = k * x[i];
  }
  ++*tests;
  if (!is_stable(t, p, pb.beta == 0.0 ? pb.z : x, m, pb.comps, pb.selector, nullptr)) return false;
  if (pb.beta == 0.0) return true;
  ++*tests;
  return is_stable(t, p, y, m, pb.comps, pb.selector, nullptr);
}

// A pure fluid: its vapour-pressure curve, the flash engine's saturation
// temperatures (each on the cubic's two real roots) at pressures from
// p_start (at most 0.3 Pc) in steps of 0.1 in ln P up to 0.97 Pc, then at
// 0.97, 0.99, 0.997, 0.999 and 0.9999 Pc, ending at Tc, Pc (the equation of
// state's critical point, the end of every saturation correlation), which
// is also the cricondentherm and cricondenbar; both sides are this curve.
void pure_envelope(const Problem& pb, int64_t n, const EnvelopeOptions& o, Envelope* out) {
  const Component& k = *component(pb.comps[0]);
  std::vector<double> pressures;
  const double p0 = std::min(o.p_start, 0.3 * k.pc);
  for (double lp = std::log(p0); lp < std::log(0.97 * k.pc); lp += 0.1) pressures.push_back(std::exp(lp));
  for (double f : {0.97, 0.99, 0.997, 0.999, 0.9999}) pressures.push_back(f * k.pc);
  const double one = 1.0;
  EnvelopeSide& side = out->near_side;
  for (double p : pressures) {
    FlashRequest req;
    req.spec = FlashSpec::p_vf;
    req.p = p;
    req.vf = o.vf;
    FlashResult r;
    if (!flash(&pb.comps[0], &one, 1, pb.selector, req, &r)) {
      side.end = fmt("no saturation point at %.6g Pa%.0s", p, 0.0);
      break;
    }
    pb.count->iterations += r.iterations;
    EnvelopePoint e;
    e.t = r.t;
    e.p = r.p;
    e.iterations = r.iterations;
    e.ln_k.assign(static_cast<size_t>(n), 0.0);
    side.points.push_back(std::move(e));
  }
  const bool whole = side.end.empty();
  if (whole) {
    EnvelopePoint crit;
    crit.t = k.tc;
    crit.p = k.pc;
    crit.ln_k.assign(static_cast<size_t>(n), 0.0);
    side.points.push_back(std::move(crit));
    side.end = "the critical point (a pure fluid: its Tc and Pc)";
    side.reaches_critical = true;
    for (EnvelopeFeature* f : {&out->critical, &out->cricondenbar, &out->cricondentherm}) {
      f->found = true;
      f->t = k.tc;
      f->p = k.pc;
    }
  } else {
    for (EnvelopeFeature* f : {&out->critical, &out->cricondenbar, &out->cricondentherm}) {
      f->found = false;
      f->why = side.end;
    }
    out->why = side.end;
  }
  out->far_side = side;
  out->complete = whole;
  out->points_solved = static_cast<int>(pressures.size());
}

}  // namespace

bool trace_envelope(const int64_t* comps, const double* z_in, int64_t n, int64_t selector, const EnvelopeOptions& o,
                    Envelope* out) {
  *out = Envelope{};
  out->vf = o.vf;
  Problem pb;
  Problem::Counters counters;
  pb.count = &counters;
  if (n < 1 || n > kMaxComponents || !(o.vf >= 0 && o.vf < 1) || !(o.p_start > 0)) return false;
  if (!model_from_selector(selector, &pb.model)) return false;
  pb.selector = selector;
  pb.beta = o.vf;
  double total = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (!(z_in[i] >= 0) || !std::isfinite(z_in[i]) || component(comps[i]) == nullptr) return false;
    if (z_in[i] > 0) {
      pb.comps[pb.m] = comps[i];
      pb.z[pb.m] = z_in[i];
      pb.where[pb.m++] = i;
      total += z_in[i];
    }
  }
  if (pb.m == 0 || !(total > 0)) return false;
  for (int64_t i = 0; i < pb.m; ++i) pb.z[i] /= total;
  const int64_t m = pb.m;
  auto not_found = [](EnvelopeFeature* f, const std::string& why) {
    f->found = false;
    f->why = why;
  };
  if (pb.model == Model::constant_k) {
    const std::string why = "the constant-K model's K-values depend on neither T nor P: no envelope";
    out->why = out->near_side.end = out->far_side.end = why;
    for (EnvelopeFeature* f : {&out->critical, &out->cricondenbar, &out->cricondentherm}) not_found(f, why);
    return true;
  }
  if (m == 1) {
    pure_envelope(pb, n, o, out);
    out->newton_iterations = counters.iterations;
    return true;
  }

  // The main trace from p_start on the starting side.
  State first;
  Branch main;
  if (first_point(pb, o.p_start, &first)) {
    main = trace_branch(pb, first, o);
  } else {
    main.end = fmt("no saturation point at the starting pressure %.6g Pa%.0s", o.p_start, 0.0);
  }
  // Where it stopped short, the far side from p_start.
  Branch far;
  bool have_far = false;
  const bool main_done = main.crossed && (main.complete || !o.through_critical);
  Problem other = pb;
  other.beta = 1.0 - pb.beta;
  if (!main_done && o.through_critical) {
    State f2;
    if (first_point(other, o.p_start, &f2)) {
      EnvelopeOptions o2 = o;
      o2.through_critical = false;
      far = trace_branch(other, f2, o2);
      have_far = true;
    } else {
      far.end = fmt("no saturation point on this side at the starting pressure %.6g Pa%.0s", o.p_start, 0.0);
    }
  }

  // Points of the sides and their stability.
  auto add = [&](const Problem& prob, const Branch& br, size_t from, size_t to, EnvelopeSide* side, bool reverse, bool flip) {
    std::vector<EnvelopePoint> pts;
    for (size_t k = from; k < to; ++k) {
      EnvelopePoint e = to_point(prob, br.states[k], br.tangents[k], n, flip);
      e.stable = !o.check_stability || point_stable(prob, br.states[k], &out->stability_tests);
      pts.push_back(std::move(e));
    }
    if (reverse) std::reverse(pts.begin(), pts.end());
    side->points = std::move(pts);
  };
  const size_t split = main.crossed ? main.crossed_after + 1 : main.states.size();
  add(pb, main, 0, split, &out->near_side, false, false);
  out->near_side.reaches_critical = main.crossed;
  out->near_side.end = main.crossed ? "the critical point" : main.end;
  if (main.crossed && o.through_critical) {
    add(pb, main, split, main.states.size(), &out->far_side, true, true);
    out->far_side.reaches_critical = true;
    out->far_side.end = main.complete ? "the critical point" : main.end;
  } else if (have_far) {
    add(other, far, 0, far.crossed ? far.crossed_after + 1 : far.states.size(), &out->far_side, false, false);
    out->far_side.reaches_critical = far.crossed;
    out->far_side.end = far.crossed ? "the critical point" : far.end;
  } else if (o.through_critical) {
    out->far_side.end = far.end;
  }

  // The critical point: Hermite interpolation of ln T and ln P in the
  // leading ln K across the crossing step.
  const Branch* cb = main.crossed ? &main : have_far && far.crossed ? &far : nullptr;
  if (cb) {
    const State& a = cb->states[cb->crossed_after];
    const State& b = cb->states[cb->crossed_after + 1];
    const int lead = leading(a.x, m);
    const double u0 = a.x[static_cast<size_t>(lead)], u1 = b.x[static_cast<size_t>(lead)], hh = u1 - u0;
    const double s = (0 - u0) / hh;
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    auto at_zero = [&](size_t v) {
      const double d0 = a.dxds[v] / a.dxds[static_cast<size_t>(lead)], d1 = b.dxds[v] / b.dxds[static_cast<size_t>(lead)];
      return h00 * a.x[v] + h10 * hh * d0 + h01 * b.x[v] + h11 * hh * d1;
    };
    out->critical.found = true;
    out->critical.t = std::exp(at_zero(static_cast<size_t>(m)));
    out->critical.p = std::exp(at_zero(static_cast<size_t>(m + 1)));
  } else {
    not_found(&out->critical, pb.model == Model::peng_robinson
                                  ? "the curve stops before the critical point"
                                  : "none in this model (its K-values do not depend on composition)");
  }

  // The cricondentherm and cricondenbar: the highest stationary T and P
  // along the traced branches.
  const bool whole = main.crossed && main.complete;
  for (int c : {static_cast<int>(m), static_cast<int>(m + 1)}) {
    EnvelopeFeature* f = c == m ? &out->cricondentherm : &out->cricondenbar;
    bool found = false;
    double best = 0;
    State at;
    double highest = 0;  // the highest traced value, to tell a partial curve's
    for (const Branch* br : {&main, have_far ? &far : nullptr}) {
      if (!br) continue;
      const Problem& prob = br == &main ? pb : other;
      for (size_t k = 0; k < br->states.size(); ++k) {
        highest = std::max(highest, br->states[k].x[static_cast<size_t>(c)]);
        if (k == 0) continue;
        const std::vector<double> &u0 = br->tangents[k - 1], &u1 = br->tangents[k];
        if (!(u0[static_cast<size_t>(c)] * u1[static_cast<size_t>(c)] < 0)) continue;
        if (!(u0[static_cast<size_t>(c)] > 0)) continue;  // a maximum: rising, then falling
        State s;
        if (!stationary(prob, br->states[k - 1], br->states[k], c, &s)) continue;
        if (!found || s.x[static_cast<size_t>(c)] > best) {
          found = true;
          best = s.x[static_cast<size_t>(c)];
          at = s;
        }
      }
    }
    if (found && best >= highest - 1e-9) {
      f->found = true;
      f->t = std::exp(at.x[static_cast<size_t>(m)]);
      f->p = std::exp(at.x[static_cast<size_t>(m + 1)]);
    } else if (whole && out->critical.found &&
               (c == m ? out->critical.t : out->critical.p) >= std::exp(highest) * (1 - 1e-12)) {
      f->found = true;
      f->t = out->critical.t;
      f->p = out->critical.p;
    } else {
      not_found(f, whole ? "no turn of the curve found" : "the curve stops before it");
    }
  }
  out->complete = whole && out->critical.found && out->cricondentherm.found && out->cricondenbar.found;
  if (!out->complete) {
    std::string why = !main.crossed ? out->near_side.end : !main.complete ? main.end : "";
    if (!main.crossed && have_far && !far.crossed) why += "; the far side: " + out->far_side.end;
    out->why = why.empty() ? "a turn of the curve not found" : why;
  }
  out->points_solved = static_cast<int>(main.states.size() + far.states.size());
  out->newton_iterations = counters.iterations;
  out->evaluations = counters.evaluations;
  return true;
}

}  // namespace refhost::thermo

