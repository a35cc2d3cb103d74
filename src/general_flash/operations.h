// General flash block: residuals, Jacobian, initialisation, names, variable
// types and the dispatcher. Argument names follow the dispatcher's list.
#pragma once

#include <cstdint>

#include "general_flash/layout.h"

namespace qev::gfl {

// Works the general flash block on caller-owned arrays through pointers and running counters. The
// residual routine and the two variable-type routines place the block's local variables from *n,
// idx and the incoming *lv, then move *lv to the end of that layout. They agree on positions when
// they start from the same three inputs. The residual routine also takes *eq as the last row
// already used.
void res(const int64_t* n, const int64_t* option_record, const int64_t* comps, const int64_t* feed,
         const int64_t* hf, const int64_t* pressure, const int64_t* diag, const Indices& idx,
         double* values, int64_t* lv, int64_t* eq, double* y_out, double* x_out,
         double* residuals) noexcept;

// The counters come as eq, lv, nz here but as lv, eq in res; all are int64_t pointers, so a swap
// would still compile.
void jac(const int64_t* n, const int64_t* option_record, const int64_t* comps, const int64_t* feed,
         const int64_t* hf, const int64_t* pressure, const int64_t* diag, const Indices& idx,
         double* values, int64_t* eq, int64_t* lv, int64_t* nz, double* jacobian) noexcept;

void ini(const int64_t* n, const int64_t* option_record, const int64_t* comps, const int64_t* feed,
         const int64_t* hf, const int64_t* pressure, const int64_t* diag, void* setting1,
         void* setting2, const int64_t* code, const Indices& idx, int64_t* lv, double* y_out,
         double* x_out, double* values) noexcept;

void xnam(const int64_t* n, const int64_t* comps, const int64_t* nw, const char* label,
          const int64_t* ids, const Indices& idx, int64_t* lv, int64_t* var_names) noexcept;
void rnam(const int64_t* n, const int64_t* comps, const int64_t* nw, const char* label,
          const int64_t* ids, int64_t* eq, int64_t* eq_names) noexcept;

// QEV_GFLMVD's arguments 20 to 46: the 27 library variable numbers.
struct LibraryNumbers {
  // v[0] is argument 20 and v[26] is argument 46, so argument k sits at v[k - 20].
  const int64_t* v[27];
};
void mvd(const int64_t* n, const int64_t* option1, const int64_t* water, const int64_t* extra,
         const int64_t* minus1, int64_t* eq, const char* component_names, const char* units,
         const char* quantities6, const char* quantities5, const char* prod, const char* liq,
         const char* vap, const char* water_label, char* one_char, char* per_variable,
         char* var_descriptions, char* items30, char* eq_descriptions,
         const LibraryNumbers& numbers, const int64_t* neq, const int64_t* nvar, int64_t* records,
         int64_t* eq_names, const int64_t* nw, const char* label, const int64_t* mode) noexcept;

// QEV_GFLVAR (direct store) and QEV_GFLXPP (HOST_SET_VAR_TYPE).
void var(const int64_t* n, const Indices& idx, int64_t* lv, int64_t* types) noexcept;
// Visits the same positions in the same order as var. Both move *lv past the block, so running one
// after the other on the same block needs *lv reset in between.
void xpp(const int64_t* n, const Indices& idx, int64_t* lv, int64_t* types) noexcept;

}  // namespace qev::gfl
