// The two-phase flash block: an open-form Rachford-Rice flash whose K-values,
// reciprocal denominators and Rachford-Rice value are variables, with
// complementarity slacks that let a phase vanish. Operations in the argument
// order of the exported routines (include/qev/qev.h); the nine variable
// indices travel together as Indices.
#pragma once

#include <cstdint>

#include "two_phase_flash/layout.h"

namespace qev::two_phase {

// Mode 0: local indices for the unconnected arguments, counters advanced.
void dim(const int64_t* nc, int64_t* const idx[kFlashIndexCount], int64_t* eq, int64_t* lv,
         int64_t* nz) noexcept;

// Mode 2: the (row, column) pairs of every non-zero.
void spr(const int64_t* nc, const int64_t* f1, const int64_t* hf, const int64_t* p,
         const Indices& idx, int64_t* eq, int64_t* lv, int64_t* nz, int64_t* rows,
         int64_t* cols) noexcept;

// Mode 4: the 4NC + 9 residuals.
void res(const int64_t* nc, const int64_t* method, const int64_t* comps, const int64_t* f1,
         const int64_t* hf, const int64_t* p, const int64_t* diag, const Indices& idx,
         const double* x, int64_t* lv, int64_t* eq, double* ywork, double* xwork,
         double* residuals) noexcept;

// Starting values from the host flash (mode 3, between the scale and bound
// steps).
void ini(const int64_t* nc, const int64_t* method, const int64_t* stream, const int64_t* comps,
         const int64_t* f1, const int64_t* hf, const int64_t* p, const int64_t* diag,
         const double* perturbation, const int64_t* flash_int, const int64_t* code,
         const Indices& idx, int64_t* lv, double* ywork, double* xwork, double* x) noexcept;

// Mode 5: the Jacobian values in the order of spr().
void jac(const int64_t* nc, const int64_t* method, const int64_t* comps, const int64_t* f1,
         const int64_t* hf, const int64_t* p, const int64_t* diag, const double* a,
         const Indices& idx, const double* x, const double* scales, int64_t* eq, int64_t* lv,
         int64_t* nz, double* ywork, double* xwork, double* values) noexcept;

// One enthalpy-flow row: d(S·h)/d(flows), /dP, /dT (NC + 2 entries).
void denfldx(const int64_t* nc, const int64_t* phase, const int64_t* method, const int64_t* comps,
             const int64_t* diag, const double* a, const int64_t* flow1, const int64_t* ppos,
             const int64_t* tpos, const double* x, int64_t* eq, int64_t* nz, const double* fallback,
             double* scratch, double* values, int64_t* first_out, int64_t* p_out,
             int64_t* t_out) noexcept;

// The NC K-value rows: dKcalc/d(F, R, K, P, T) (NC rows of 3NC + 2).
void dkvldx(const int64_t* nc, const int64_t* method, const int64_t* comps, const int64_t* diag,
            const double* a, const int64_t* f1, const int64_t* r1, const int64_t* k1,
            const int64_t* ppos, const int64_t* tpos, const double* x, const double* scales,
            int64_t* eq, int64_t* nz, double* ywork, double* xwork, double* scratch, double* values,
            int64_t* f_out, int64_t* p_out, int64_t* t_out, int64_t* r_out, int64_t* k_out,
            int64_t* length_out) noexcept;

// Mode 1: names of the local variables, then of the equations.
void xnam(const int64_t* nc, const int64_t* nw, char* label, const int64_t* ids, const Indices& idx,
          int64_t* lv, int64_t* names) noexcept;
void rnam(const int64_t* nc, const int64_t* nw, char* label, const int64_t* ids, int64_t* eq,
          int64_t* names) noexcept;

// Physical kind of every local variable, through HOST_SET_VAR_TYPE.
void xpp(const int64_t* nc, const Indices& idx, int64_t* lv, int64_t* types) noexcept;

// The dispatcher's 42 arguments, in order.
struct SetArgs {
  const int64_t* nc;
  const int64_t* method;
  const int64_t* stream;
  const int64_t* comps;
  const int64_t* nw;
  char* label;
  const int64_t* ids;
  const int64_t* f1;
  const int64_t* hf;
  const int64_t* p;
  const int64_t* diag;
  const double* perturbation;
  const int64_t* flash_int;
  const int64_t* code;
  const int64_t* mode;
  int64_t* idx[kFlashIndexCount];
  double* x;
  double* scales;
  int64_t* eq;
  int64_t* lv;
  int64_t* nz;
  double* ywork;
  double* xwork;
  int64_t* var_names;
  int64_t* eq_names;
  int64_t* rows;
  int64_t* cols;
  double* upper;
  double* lower;
  double* step;
  double* eq_scales;
  double* residuals;
  double* values;
};
void set(const SetArgs& a) noexcept;

// The read-only view of the nine indices.
inline Indices view(int64_t* const idx[kFlashIndexCount]) noexcept {
  return Indices{{idx[0], idx[1], idx[2], idx[3], idx[4], idx[5], idx[6], idx[7], idx[8]}};
}

}  // namespace qev::two_phase
