// The exact critical point of a Peng-Robinson mixture by the criteria of
// Heidemann and Khalil, in the formulation of Michelsen: at fixed T and
// total volume V of the feed (one kmol), the matrix
// Q_ij = sqrt(z_i z_j) d ln f_i / d n_j has a zero smallest eigenvalue, and
// the cubic form of the reduced Helmholtz energy along its eigenvector
// vanishes.
#include <cmath>

#include "peng_robinson.h"

namespace refhost::thermo {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kD1 = 1.0 + kSqrt2, kD2 = 1.0 - kSqrt2;

// The mixture of the present components at one temperature.
struct Fluid {
  int64_t n = 0;
  const int64_t* comps = nullptr;
  double t = 0;
  double b_i[kMaxComponents] = {};
  double a_ij[kMaxComponents][kMaxComponents] = {};
};

void fluid_at(double t, const int64_t* comps, const double* z, int64_t n, Fluid* f) {
  detail::PRMixture m;
  detail::pr_mixture(t, 1.0, z, n, comps, false, &m);
  f->n = n;
  f->comps = comps;
  f->t = t;
  for (int64_t i = 0; i < n; ++i) {
    f->b_i[i] = m.b_i[i];
    for (int64_t j = 0; j < n; ++j) f->a_ij[i][j] = m.one_minus_k(i, j) * m.s[i] * m.s[j];
  }
}

// d ln f_i / d n_j at fixed T and V for the mole numbers nv (Michelsen and
// Mollerup's form of the reduced residual Helmholtz energy
// F = -N ln(1 - B/V) - D/(T) f(V, B), f = ln((V + d1 B)/(V + d2 B)) / (R B (d1 - d2))).
// False when V does not exceed B or a mole number is not positive.
bool dlnf_dn(const Fluid& fl, const double* nv, double v, double (*q)[kMaxComponents]) {
  const int64_t n = fl.n;
  const double R = kGasConstant, t = fl.t;
  double N = 0, B = 0, D = 0, Di[kMaxComponents];
  for (int64_t i = 0; i < n; ++i) {
    if (!(nv[i] > 0)) return false;
    N += nv[i];
    B += nv[i] * fl.b_i[i];
    double s = 0;
    for (int64_t j = 0; j < n; ++j) s += nv[j] * fl.a_ij[i][j];
    Di[i] = 2.0 * s;
  }
  for (int64_t i = 0; i < n; ++i) D += 0.5 * nv[i] * Di[i];
  if (!(v > B)) return false;
  const double u1 = v + kD1 * B, u2 = v + kD2 * B, u = u1 * u2;
  const double f = std::log(u1 / u2) / (R * B * (kD1 - kD2));
  const double fv = -1.0 / (R * u);
  const double fvv = (2.0 * v + (kD1 + kD2) * B) / (R * u * u);
  const double fb = -(f + v * fv) / B;
  const double fvb = -(2.0 * fv + v * fvv) / B;
  const double fbb = -(2.0 * fb + v * fvb) / B;
  const double gb = -1.0 / (v - B), gbb = -1.0 / ((v - B) * (v - B));
  const double F_nB = -gb, F_BD = -fb / t, F_BB = -N * gbb - D / t * fbb, F_D = -f / t;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) {
      const double bi = fl.b_i[i], bj = fl.b_i[j];
      q[i][j] = F_nB * (bi + bj) + F_BD * (bi * Di[j] + bj * Di[i]) + F_BB * bi * bj +
                F_D * 2.0 * fl.a_ij[i][j] + (i == j ? 1.0 / nv[i] : 0.0);
    }
  return true;
}

double pressure(const Fluid& fl, const double* z, double v) {
  double B = 0, D = 0;
  for (int64_t i = 0; i < fl.n; ++i) {
    B += z[i] * fl.b_i[i];
    for (int64_t j = 0; j < fl.n; ++j) D += z[i] * z[j] * fl.a_ij[i][j];
  }
  return kGasConstant * fl.t / (v - B) - D / ((v + kD1 * B) * (v + kD2 * B));
}

// Smallest eigenvalue and its unit eigenvector of the symmetric matrix a
// (cyclic Jacobi rotations; a is overwritten).
double smallest_eigen(double (*a)[kMaxComponents], int64_t n, double* vec) {
  static double w[kMaxComponents][kMaxComponents];
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) w[i][j] = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0, diag = 0;
    for (int64_t i = 0; i < n; ++i) {
      diag += a[i][i] * a[i][i];
      for (int64_t j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
    }
    if (off <= 1e-30 * diag) break;
    for (int64_t p = 0; p < n; ++p)
      for (int64_t r = p + 1; r < n; ++r) {
        if (a[p][r] == 0.0) continue;
        const double theta = (a[r][r] - a[p][p]) / (2.0 * a[p][r]);
        const double tt = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(tt * tt + 1.0), s = tt * c;
        for (int64_t k = 0; k < n; ++k) {
          const double akp = a[k][p], akr = a[k][r];
          a[k][p] = c * akp - s * akr;
          a[k][r] = s * akp + c * akr;
        }
        for (int64_t k = 0; k < n; ++k) {
          const double apk = a[p][k], ark = a[r][k];
          a[p][k] = c * apk - s * ark;
          a[r][k] = s * apk + c * ark;
        }
        for (int64_t k = 0; k < n; ++k) {
          const double wkp = w[k][p], wkr = w[k][r];
          w[k][p] = c * wkp - s * wkr;
          w[k][r] = s * wkp + c * wkr;
        }
      }
  }
  int64_t m = 0;
  for (int64_t i = 1; i < n; ++i)
    if (a[i][i] < a[m][m]) m = i;
  for (int64_t k = 0; k < n; ++k) vec[k] = w[k][m];
  return a[m][m];
}

// The smallest eigenvalue of Q at (T, V) of the feed, with the direction
// dn_i = sqrt(z_i) u_i of its eigenvector u.
bool eigen_at(const Fluid& fl, const double* z, double v, double* lambda, double* dn) {
  static double q[kMaxComponents][kMaxComponents];
  if (!dlnf_dn(fl, z, v, q)) return false;
  const int64_t n = fl.n;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) q[i][j] *= std::sqrt(z[i] * z[j]);
  double u[kMaxComponents];
  *lambda = smallest_eigen(q, n, u);
  for (int64_t i = 0; i < n; ++i) dn[i] = std::sqrt(z[i]) * u[i];
  return std::isfinite(*lambda);
}

// The cubic form sum_ijk dn_i dn_j dn_k d3F/dn_i dn_j dn_k (with the ideal
// part), as the derivative along s of dn^T (d ln f / d n)(z + s dn) dn.
bool cubic_form(const Fluid& fl, const double* z, double v, const double* dn, double* c) {
  static double q[kMaxComponents][kMaxComponents];
  const int64_t n = fl.n;
  double eps = 1e-4, zs[kMaxComponents];
  for (int64_t i = 0; i < n; ++i)
    if (std::fabs(dn[i]) * eps > 0.5 * z[i]) eps = 0.5 * z[i] / std::fabs(dn[i]);
  double side[2];
  for (int k = 0; k < 2; ++k) {
    const double s = k == 0 ? eps : -eps;
    for (int64_t i = 0; i < n; ++i) zs[i] = z[i] + s * dn[i];
    if (!dlnf_dn(fl, zs, v, q)) return false;
    double sum = 0;
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < n; ++j) sum += dn[i] * q[i][j] * dn[j];
    side[k] = sum;
  }
  *c = (side[0] - side[1]) / (2.0 * eps);
  return std::isfinite(*c);
}

// At the reduced density eta = B/V, the temperature where the smallest
// eigenvalue vanishes (Newton's method from *t, kept on success); fl is left
// at that temperature.
bool temperature_at(const int64_t* cs, const double* z, int64_t m, double v, double* t, Fluid* fl,
                    double* dn) {
  double tt = *t, lam = 0, lam2 = 0, dn2[kMaxComponents];
  for (int it = 0; it < 60; ++it) {
    const double h = 1e-6 * tt;
    fluid_at(tt + h, cs, z, m, fl);
    if (!eigen_at(*fl, z, v, &lam2, dn2)) return false;
    fluid_at(tt, cs, z, m, fl);
    if (!eigen_at(*fl, z, v, &lam, dn)) return false;
    if (std::fabs(lam) < 1e-12) {
      *t = tt;
      return true;
    }
    const double slope = (lam2 - lam) / h;
    if (!(slope != 0.0) || !std::isfinite(slope)) return false;
    double step = -lam / slope;
    const double cap = 0.2 * tt;
    if (step > cap) step = cap;
    if (step < -cap) step = -cap;
    tt += step;
    if (!(tt > 1.0)) return false;
  }
  return false;
}

}  // namespace

bool critical_point(const int64_t* comps, const double* z_in, int64_t n, int64_t selector, double t_guess,
                    double p_guess, CriticalPoint* out) {
  *out = CriticalPoint{};
  Model model;
  if (!model_from_selector(selector, &model) || model != Model::peng_robinson || n < 1 || n > kMaxComponents)
    return false;
  // Only the components with feed take part.
  int64_t cs[kMaxComponents];
  double z[kMaxComponents] = {}, total = 0;
  int64_t m = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (!(z_in[i] >= 0) || !std::isfinite(z_in[i]) || component(comps[i]) == nullptr) return false;
    if (z_in[i] > 0) {
      cs[m] = comps[i];
      z[m++] = z_in[i];
      total += z_in[i];
    }
  }
  if (m == 0 || !(total > 0)) return false;
  for (int64_t i = 0; i < m; ++i) z[i] /= total;
  double tc_mix = 0, B = 0;
  for (int64_t i = 0; i < m; ++i) {
    tc_mix += z[i] * component(cs[i])->tc;
    B += z[i] * detail::kOmegaB * kGasConstant * component(cs[i])->tc / component(cs[i])->pc;
  }
  double t = t_guess > 0 && std::isfinite(t_guess) ? t_guess : 1.5 * tc_mix;
  double eta = 0.25;
  if (p_guess > 0 && std::isfinite(p_guess)) {
    // Z near 0.3 at the critical point.
    const double e = B * p_guess / (0.3 * kGasConstant * t);
    if (e > 0.05 && e < 0.6) eta = e;
  }
  Fluid fl;
  double dn[kMaxComponents] = {};
  // The secant method in the reduced density on the cubic form, each step
  // at the temperature of a zero eigenvalue.
  auto cubic_at = [&](double e, double* tt, double* cf) {
    return temperature_at(cs, z, m, B / e, tt, &fl, dn) && cubic_form(fl, z, B / e, dn, cf);
  };
  double e0 = eta, t0 = t, c0 = 0;
  if (!cubic_at(e0, &t0, &c0)) return false;
  double e1 = eta * 1.01, t1 = t0, c1 = 0;
  if (!cubic_at(e1, &t1, &c1)) return false;
  int it = 0;
  bool done = false;
  for (; it < 100; ++it) {
    if (c1 == c0) break;
    double step = -c1 * (e1 - e0) / (c1 - c0);
    const double cap = 0.05;
    if (step > cap) step = cap;
    if (step < -cap) step = -cap;
    double e2 = e1 + step;
    if (e2 <= 0.01) e2 = 0.5 * (e1 + 0.01);
    if (e2 >= 0.95) e2 = 0.5 * (e1 + 0.95);
    double t2 = t1, c2 = 0;
    if (!cubic_at(e2, &t2, &c2)) return false;
    e0 = e1;
    c0 = c1;
    e1 = e2;
    t1 = t2;
    c1 = c2;
    if (std::fabs(e1 - e0) < 1e-12) {
      done = true;
      break;
    }
  }
  if (!done) return false;
  fluid_at(t1, cs, z, m, &fl);
  out->t = t1;
  out->v = B / e1;
  out->p = pressure(fl, z, out->v);
  out->iterations = it + 1;
  return std::isfinite(out->p) && out->p > 0;
}

}  // namespace refhost::thermo
