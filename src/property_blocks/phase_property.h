// Phase property blocks: one equation Y(T, P, x) - Y_var = 0 for the liquid
// (phase flag 2) or the vapour phase (any other flag), NC + 3 non-zeros in
// the column order composition, P, T, Y. The four families share every
// operation; what differs (service, result cell, name pieces, messages,
// identifier words, temperature column) is one row of the family table in
// phase_property.cpp.
#pragma once

#include <cstdint>

namespace qev::props {

enum class Family : int {
  enthalpy,       // EN
  entropy,        // SM
  volume,         // VM
  heat_capacity,  // CP
};

constexpr int64_t nonzeros(int64_t nc) noexcept { return nc + 3; }

// DIM and SPR are the same for every family (and for ENC and SMC).
void dim(const int64_t* nc, int64_t* eq, int64_t* nz) noexcept;
void spr(const int64_t* nc, const int64_t* x_index, const int64_t* p_index, const int64_t* t_index,
         const int64_t* y_index, int64_t* eq, int64_t* nz, int64_t* rows, int64_t* cols) noexcept;

void nam(Family f, const int64_t* nc, const int64_t* phase, const int64_t* nw, int64_t* eq,
         int64_t* nz, int64_t* names) noexcept;
void res(Family f, const int64_t* nc, const int64_t* phase, const int64_t* method,
         const int64_t* comps, const double* x, const double* p, const double* t, const double* y,
         const int64_t* diag, int64_t* eq, int64_t* nz, double* work, double* residuals) noexcept;
// t_scale is read by the heat-capacity family only (the others pass null).
void jac(Family f, const int64_t* nc, const int64_t* phase, const int64_t* method,
         const int64_t* comps, const double* x, const double* p, const double* t,
         const int64_t* diag, const double* perturbation, const double* x_scale,
         const double* p_scale, const double* t_scale, int64_t* eq, int64_t* nz, double* work,
         double* values) noexcept;

// Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC, any other mode
// nothing. Mode 4 first fills the family's own perturbation cell with 0.001
// times the perturbation base and hands the cell to JAC.
void set(Family f, const int64_t* nc, const int64_t* phase, const int64_t* method,
         const int64_t* comps, const double* x, const double* p, const double* t, const double* y,
         const int64_t* x_index, const int64_t* p_index, const int64_t* t_index,
         const int64_t* y_index, const double* perturbation_base, const double* x_scale,
         const double* p_scale, const double* t_scale, const int64_t* diag, const int64_t* nw,
         const int64_t* mode, int64_t* eq, int64_t* nz, double* work, int64_t* names, int64_t* rows,
         int64_t* cols, double* residuals, double* values) noexcept;

}  // namespace qev::props
