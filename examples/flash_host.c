/*
 * flash_host.c: a complete host in C that solves a two-phase flash with the
 * reference host's real thermodynamics by Newton's method. It is the worked
 * example of docs/host-guide.md, which explains it step by step.
 *
 * The flowsheet is one two-phase flash block (QEV_2FLSET): a vapour feed of
 * methane, ethane and propane (0.5, 0.3, 0.2 kmol/s at 300 K and 2 MPa) is
 * flashed at 220 K and 2 MPa with the Peng-Robinson model. The host owns the
 * feed flows, the feed molar enthalpy, P, T, the vapour fraction and the
 * duty; the block owns the product flows and its internal variables.
 *
 * Exit status 0 when Newton converged and the answer checks out: the phases
 * are in equilibrium by the host's own K-values, the balances close, and an
 * enthalpy relation (EN) on the vapour product agrees with the flash.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/setup.h"

/* ---- the equation system ------------------------------------------------ */

enum { NC = 3 };
/* Positions of the host's own variables in the value vector. */
enum { FEED1 = 1, HFEED = FEED1 + NC, PRES, TEMP, VFRC, DUTY, NHOST = DUTY };
/* The block's sizes: 4NC + 9 equations and NC(3NC + 21) + 23 non-zeros. */
enum { NEQ = 4 * NC + 9, NNZ = NC * (3 * NC + 21) + 23 };
/* Words per name record (24 characters). */
enum { NW = 6 };
/* Room for every variable position, host and local. */
enum { NMAX = 64 };

static double x[NMAX];                       /* value vector, by position */
static double xscale[NMAX];                  /* variable scales */
static double upper[NMAX], lower[NMAX], stepbound[NMAX];
static int64_t var_names[NW * NMAX];
static double residuals[NEQ], eqscale[NEQ];
static int64_t eq_names[NW * NEQ];
static int64_t rows[NNZ], cols[NNZ];
static double values[NNZ];

/* ---- the block's arguments ------------------------------------------------ */

static int64_t nc = NC, method, stream = 1, comps[NC], nw = NW, ids[2 * NC];
static int64_t feed1 = FEED1, hfeed = HFEED, pres = PRES, diag = 0;
static int64_t flash_int = 50, code = 2; /* the initialising flash: T and P */
static double pert = 1e-3;              /* Jacobian step 0.001 * pert */
static char label[4] = {'F', '1', ' ', ' '};
/* T, VF, Q are the host's; V_1, L_1, V, L, HV, HL (0) become the block's. */
static int64_t index9[9] = {TEMP, VFRC, DUTY, 0, 0, 0, 0, 0, 0};
static double ywork[NC], xwork[NC];
static int64_t nvar; /* last position, after DIM */

/* One call of the dispatcher. Every pass over the flowsheet starts from the
 * same counters: no equations or non-zeros yet, locals after the host's. */
static void flash_block(int64_t mode) {
  int64_t eq = 0, lv = NHOST, nz = 0;
  QEV_2FLSET(&nc, &method, &stream, comps, &nw, label, ids, &feed1, &hfeed, &pres, &diag,
             &pert, &flash_int, &code, &mode, NULL, &index9[0], &index9[1], &index9[2],
             &index9[3], &index9[4], &index9[5], &index9[6], &index9[7], &index9[8], x, xscale,
             &eq, &lv, &nz, ywork, xwork, var_names, eq_names, rows, cols, upper, lower,
             stepbound, eqscale, residuals, values);
  if (mode == 0) nvar = lv;
}

/* Text of a name record, trailing blanks removed. */
static const char *record_text(const int64_t *record, char out[4 * NW + 1]) {
  for (int w = 0; w < NW; ++w) memcpy(out + 4 * w, &record[w], 4);
  int n = 4 * NW;
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
  return out;
}

/* Four characters and four blanks in one word (name records, identifiers). */
static int64_t word_of(const char *four) {
  char bytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && four[i]; ++i) bytes[i] = four[i];
  int64_t w;
  memcpy(&w, bytes, 8);
  return w;
}

/* ---- Newton's method on the scaled system ------------------------------- */

/* The unknowns: every position but the host's fixed ones (feed, hF, P, T). */
static int is_fixed(int64_t p) { return p <= TEMP; }

static int unknown_of[NMAX + 1]; /* position -> column of the matrix, -1 fixed */
static int position_of[NMAX];    /* column -> position */
static int nunknowns;

/* Largest scaled residual |r_e| / eqscale_e. */
static double scaled_norm(void) {
  double m = 0;
  for (int e = 0; e < NEQ; ++e) m = fmax(m, fabs(residuals[e] / eqscale[e]));
  return m;
}

/* Solves a dx = b (n unknowns) by Gaussian elimination with partial
 * pivoting; 0 when the matrix is singular. */
static int solve_dense(int n, double a[NEQ][NEQ], double *b) {
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i)
      if (fabs(a[i][k]) > fabs(a[piv][k])) piv = i;
    if (a[piv][k] == 0.0) return 0;
    if (piv != k) {
      for (int j = 0; j < n; ++j) {
        const double t = a[k][j];
        a[k][j] = a[piv][j];
        a[piv][j] = t;
      }
      const double t = b[k];
      b[k] = b[piv];
      b[piv] = t;
    }
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    for (int j = k + 1; j < n; ++j) b[k] -= a[k][j] * b[j];
    b[k] /= a[k][k];
  }
  return 1;
}

/* Newton iterations until the largest scaled residual is below tol. Each
 * step is cut so that every unknown stays within its bounds. */
static int newton(double tol, int max_iterations) {
  static double a[NEQ][NEQ];
  double dx[NEQ];
  for (int it = 0;; ++it) {
    flash_block(4); /* residuals */
    const double norm = scaled_norm();
    printf("  iteration %d: max |scaled residual| %.3e\n", it, norm);
    if (norm < tol) return 1;
    if (it == max_iterations) return 0;
    flash_block(5); /* Jacobian values, in the order of the sparsity */
    memset(a, 0, sizeof a);
    for (int k = 0; k < NNZ; ++k) {
      const int col = unknown_of[cols[k]];
      if (col < 0) continue; /* a fixed variable */
      /* Scaled: d(r_e / eqscale_e) / d(x_p / xscale_p). Entries with the
       * same row and column add up. */
      a[rows[k] - 1][col] += values[k] * xscale[cols[k] - 1] / eqscale[rows[k] - 1];
    }
    for (int e = 0; e < NEQ; ++e) dx[e] = -residuals[e] / eqscale[e];
    if (!solve_dense(nunknowns, a, dx)) {
      printf("  singular Jacobian\n");
      return 0;
    }
    double alpha = 1.0;
    for (int c = 0; c < nunknowns; ++c) {
      const int p = position_of[c];
      const double d = dx[c] * xscale[p - 1];
      if (d > 0 && x[p - 1] + d > upper[p - 1]) alpha = fmin(alpha, (upper[p - 1] - x[p - 1]) / d);
      if (d < 0 && x[p - 1] + d < lower[p - 1]) alpha = fmin(alpha, (lower[p - 1] - x[p - 1]) / d);
    }
    for (int c = 0; c < nunknowns; ++c) x[position_of[c] - 1] += alpha * dx[c] * xscale[position_of[c] - 1];
  }
}

/* ---- the answer, checked ------------------------------------------------- */

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    printf("CHECK FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* 1. The reference host: components from the bundled table, real
   * thermodynamics in force. */
  REFHOST_RESET();
  char message[200];
  if (REFHOST_TABLE_STATUS(message, sizeof message - 1)) {
    message[sizeof message - 1] = '\0';
    printf("component table: %s\n", message);
    return 1;
  }
  const char *names[NC] = {"METHANE", "ETHANE", "PROPANE"};
  for (int i = 0; i < NC; ++i) {
    comps[i] = REFHOST_COMPONENT(names[i], -1);
    ids[2 * i] = word_of(names[i]);                               /* "METH" */
    ids[2 * i + 1] = word_of(strlen(names[i]) > 4 ? names[i] + 4 : ""); /* "ANE " */
  }
  method = REFHOST_MODEL("peng-robinson", -1);
  REFHOST_USE_THERMO();

  /* 2. The host's own variables: feed flows, its molar enthalpy from the
   * host's vapour enthalpy service, the flash conditions. */
  const double z[NC] = {0.5, 0.3, 0.2}, t_feed = 300.0, p_flash = 2.0e6;
  for (int i = 0; i < NC; ++i) x[FEED1 - 1 + i] = z[i];
  int64_t one = 1, ierr = 0;
  double h_feed = 0, dhdt = 0;
  HOST_VAP_ENTHALPY(&t_feed, &p_flash, z, &nc, comps, &method, &diag, HOST_PROP_FLAGS, &one, &h_feed,
                    &dhdt, &ierr);
  expect(ierr == 0, "feed enthalpy");
  x[HFEED - 1] = h_feed;
  x[PRES - 1] = p_flash;
  x[TEMP - 1] = 220.0;
  x[VFRC - 1] = 0.5; /* starting guesses, the initialisation replaces them */
  x[DUTY - 1] = 0.0;
  /* Scales and bounds of the host's variables (the block sets its own). */
  for (int p = 1; p <= NHOST; ++p) {
    xscale[p - 1] = 1.0;
    lower[p - 1] = -1e30;
    upper[p - 1] = 1e30;
  }
  xscale[DUTY - 1] = HOST_SCALE_SETTINGS[2] * HOST_SCALE_SETTINGS[0]; /* S3 S1 */
  lower[VFRC - 1] = 0.0;
  upper[VFRC - 1] = 1.0;

  /* 3. The protocol: dimensions (locals handed out), names, sparsity,
   * initialisation (scales, starting values, bounds). */
  flash_block(0);
  printf("flash block: %d equations, %lld variables (%d of the host's), %d non-zeros\n", NEQ,
         (long long)nvar, NHOST, NNZ);
  flash_block(1);
  flash_block(2);
  flash_block(3);

  nunknowns = 0;
  for (int64_t p = 1; p <= nvar; ++p) {
    unknown_of[p] = is_fixed(p) ? -1 : nunknowns;
    if (!is_fixed(p)) position_of[nunknowns++] = (int)p;
  }
  expect(nunknowns == NEQ, "as many unknowns as equations");

  /* 4. Newton. */
  const int converged = newton(1e-10, 20);
  expect(converged, "Newton converged");

  /* 5. The answer, by name, and checked. */
  char text[4 * NW + 1];
  printf("\n  %-24s %16s\n", "variable", "value");
  for (int64_t p = NHOST + 1; p <= nvar; ++p)
    printf("  %-24s %16.8e\n", record_text(&var_names[(p - 1) * NW], text), x[p - 1]);
  const double vf = x[VFRC - 1];
  printf("\n  T = %.2f K, P = %.0f Pa, VF = %.8f, duty = %.6e W\n", x[TEMP - 1], x[PRES - 1], vf,
         x[DUTY - 1]);

  /* The vapour and liquid component flows are the block's locals V_1.., L_1... */
  const int64_t v1 = -index9[3], l1 = -index9[4];
  double y[NC], xl[NC], sv = 0, sl = 0;
  for (int i = 0; i < NC; ++i) {
    sv += x[v1 - 1 + i];
    sl += x[l1 - 1 + i];
  }
  for (int i = 0; i < NC; ++i) {
    y[i] = x[v1 - 1 + i] / sv;
    xl[i] = x[l1 - 1 + i] / sl;
    expect(fabs(x[v1 - 1 + i] + x[l1 - 1 + i] - z[i]) < 1e-10, "component balance");
  }
  expect(vf > 0.0 && vf < 1.0, "two phases");
  /* Equilibrium by the host's own K-values at the product compositions. */
  double k[NC], cell = 0;
  HOST_KVALUES(&x[TEMP - 1], &x[PRES - 1], xl, y, &nc, comps, &method, &diag, &one, k, &cell, &ierr);
  expect(ierr == 0, "K-values");
  printf("\n  %-10s %14s %14s %14s\n", "component", "y", "x", "K");
  for (int i = 0; i < NC; ++i) {
    printf("  %-10s %14.8f %14.8f %14.8f\n", names[i], y[i], xl[i], k[i]);
    expect(fabs(y[i] - k[i] * xl[i]) < 1e-8, "y = K x");
  }

  /* 6. A property relation on the vapour product: the molar enthalpy
   * relation (EN) at the flash's T, P and vapour composition, through its
   * dispatcher in mode 3 (residual). Its residual is the host's vapour
   * enthalpy minus the value given, here the block's HV / V: zero. The
   * indices are those of the composition (V_1.., normalised by the block),
   * P, T and of the relation's own property variable, which would be one more
   * position of the host's, after the block's. */
  {
    const double hv = x[-index9[7] - 1] / x[-index9[5] - 1];
    int64_t phase = 1, xi = v1, pi = PRES, ti = TEMP, yi = nvar + 1, mode = 3;
    int64_t eq = 0, lv = 0, nz = 0, en_names[NW], en_rows[NC + 3], en_cols[NC + 3];
    double en_work[NC], r[1], jac[NC + 3], base = pert, scale = 1.0;
    QEV_ENSET(&nc, &phase, &method, comps, y, &x[PRES - 1], &x[TEMP - 1], &hv, &xi, &pi, &ti, &yi,
              &base, &scale, &scale, &diag, &nw, &mode, &eq, &lv, &nz, en_work, NULL, NULL, en_names,
              en_rows, en_cols, r, jac);
    printf("\n  vapour molar enthalpy %.8e J/kmol, enthalpy relation residual %.3e\n", hv, r[0]);
    expect(eq == 1 && nz == NC + 3, "counters of the enthalpy relation");
    expect(fabs(r[0]) <= 1e-9 * fabs(hv), "enthalpy relation at the flash's vapour enthalpy");
  }

  if (failures == 0) printf("\ntwo-phase flash: converged, phases in equilibrium\n");
  return failures == 0 ? 0 : 1;
}
