// Molecular-weight block: M = average molecular weight of the normalised
// composition. One equation, NC + 1 non-zeros, analytic Jacobian.
#pragma once

#include <cstdint>

namespace qev::mw {

constexpr int64_t nonzeros(int64_t nc) noexcept { return nc + 1; }

void dim(const int64_t* nc, int64_t* eq, int64_t* nz) noexcept;
void nam(const int64_t* nc, const int64_t* nw, int64_t* eq, int64_t* nz, int64_t* names) noexcept;
void spr(const int64_t* nc, const int64_t* x_index, const int64_t* mw_index, int64_t* eq,
         int64_t* nz, int64_t* rows, int64_t* cols) noexcept;
void res(const int64_t* nc, const int64_t* comps, const double* x, const double* m, int64_t* eq,
         int64_t* nz, double* work, double* residuals) noexcept;
void jac(const int64_t* nc, const int64_t* comps, const double* x, int64_t* eq, int64_t* nz,
         double* work, double* values) noexcept;

// Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other mode nothing.
void set(const int64_t* nc, const int64_t* comps, const double* x, const double* m,
         const int64_t* x_index, const int64_t* mw_index, const int64_t* nw, const int64_t* mode,
         int64_t* eq, int64_t* nz, double* work, int64_t* names, int64_t* rows, int64_t* cols,
         double* residuals, double* values) noexcept;

}  // namespace qev::mw
