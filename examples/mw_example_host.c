/*
 * A minimal host in plain C: it writes the block identifier, the molecular
 * weight offset and the component weights into the host's shared data, then
 * drives one molecular-weight block through every mode of QEV_MWSET and
 * prints what it got. Exit status 0 when every result is the expected one.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "qev/host_services.h"
#include "qev/qev.h"

static int failures = 0;

static void expect(int ok, const char *what) {
  if (!ok) {
    printf("MISMATCH: %s\n", what);
    ++failures;
  }
}

static void word_text(int64_t w, char out[5]) {
  memcpy(out, &w, 4);
  out[4] = '\0';
}

int main(void) {
  /* Block identifier "B1" followed by blanks, as two words. */
  memcpy(&HOST_BLOCK_ID[0], "B1      ", 8);
  memcpy(&HOST_BLOCK_ID[1], "        ", 8);
  /* Molecular weights of host components 1 (water) and 2 (methanol). */
  HOST_PARAM_OFFSETS[306 - 1] = 500;
  HOST_PARAM_STORE[500 + 1 - 1] = 18.01528;
  HOST_PARAM_STORE[500 + 2 - 1] = 32.04186;

  int64_t nc = 2, comps[2] = {1, 2}, x_index = 7, m_index = 12, nw = 8;
  double x[2] = {0.2, 0.3}, m = 25.0, work[2] = {0, 0};
  int64_t names[8 * 4], rows[8], cols[8];
  double residuals[4] = {0}, values[8] = {0};
  int64_t eq, lv, nz, mode;
  for (int i = 0; i < 8 * 4; ++i) names[i] = 0;

  for (mode = 0; mode <= 4; ++mode) {
    eq = 2, lv = 100, nz = 3;
    QEV_MWSET(&nc, comps, x, &m, &x_index, &m_index, &nw, &mode, &eq, &lv, &nz,
              work, NULL, NULL, names, rows, cols, residuals, values);
    printf("mode %lld: counters eq %lld lv %lld nz %lld\n", (long long)mode,
           (long long)eq, (long long)lv, (long long)nz);
    expect(eq == 3 && lv == 100 && nz == 6, "counters after a mode");
  }

  char w[5];
  printf("name of equation 3:");
  for (int j = 0; j < 8; ++j) {
    word_text(names[2 * 8 + j], w);
    printf(" [%s]", w);
  }
  printf("\n");
  word_text(names[2 * 8 + 0], w);
  expect(strcmp(w, "B1.B") == 0, "name word 1");
  word_text(names[2 * 8 + 3], w);
  expect(strcmp(w, "LWT ") == 0, "name word 4");
  word_text(names[2 * 8 + 4], w);
  expect(strcmp(w, "    ") == 0, "name word 5");

  printf("sparsity: (%lld,%lld) (%lld,%lld) (%lld,%lld)\n", (long long)rows[3],
         (long long)cols[3], (long long)rows[4], (long long)cols[4],
         (long long)rows[5], (long long)cols[5]);
  expect(rows[3] == 3 && cols[3] == 7 && cols[4] == 8 && cols[5] == 12, "sparsity");

  const double a = 0.4 * 18.01528 + 0.6 * 32.04186;
  printf("work vector (%.6f, %.6f), residual %.10f\n", work[0], work[1], residuals[2]);
  expect(fabs(work[0] - 0.4) < 1e-15 && fabs(work[1] - 0.6) < 1e-15, "work vector");
  expect(fabs(residuals[2] - (a - 25.0)) < 1e-12, "residual");

  printf("jacobian: %.10f %.10f %.1f\n", values[3], values[4], values[5]);
  expect(fabs(values[3] - (18.01528 - a) / 0.5) < 1e-12, "d/dx1");
  expect(fabs(values[4] - (32.04186 - a) / 0.5) < 1e-12, "d/dx2");
  expect(values[5] == -1.0, "d/dM");

  /* Mode 5 and -1: nothing changes. */
  int64_t bad_modes[2] = {5, -1};
  for (int b = 0; b < 2; ++b) {
    eq = 2, lv = 100, nz = 3;
    residuals[2] = 99.0;
    QEV_MWSET(&nc, comps, x, &m, &x_index, &m_index, &nw, &bad_modes[b], &eq,
              &lv, &nz, work, NULL, NULL, names, rows, cols, residuals, values);
    expect(eq == 2 && lv == 100 && nz == 3 && residuals[2] == 99.0, "ignored mode");
  }

  printf("%s\n", failures == 0 ? "molecular-weight block: every mode as expected"
                               : "molecular-weight block: MISMATCHES");
  return failures == 0 ? 0 : 1;
}
