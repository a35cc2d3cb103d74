// Scale-factor assignment and scaling transforms of the two-phase flash
// block. XSCL and RSCL write the factors; SCLX/UNSX and SCLR/UNSR recompute
// the same factors from HOST_SCALE_SETTINGS; SCLJ walks the non-zeros in the
// sparsity order.
#include "scaling/two_phase_scaling.h"
#include "protocol/array1.h"

namespace qev::two_phase {
namespace {

// Applies op(value, factor) to every local variable's entry of v.
template <typename Op>
void each_local(const int64_t* nc, const Indices& idx, int64_t* lv, double* v, Op op) noexcept {
  const ScaleSettings s = ScaleSettings::from_host();
  const Layout L = layout(*nc, idx, *lv);
  const Array1 out(v);
  *lv = for_each_local(L, idx, [&](int64_t pos, Var kind, int64_t) {
    op(out(pos), kind, variable_factor(kind, s));
  });
}

// Applies op(residual, factor) to each of the block's rows.
template <typename Op>
void each_row(const int64_t* nc, int64_t* eq, double* r, Op op) noexcept {
  const ScaleSettings s = ScaleSettings::from_host();
  const int64_t n = *nc, e0 = *eq;
  const Array1 out(r);
  for (int64_t k = 1; k <= equations(n); ++k) {
    op(out(e0 + k), row_factor(row_kind(k, n).kind, s));
  }
  *eq = e0 + equations(n);
}

}  // namespace

void xscl(const int64_t* nc, const Indices& idx, int64_t* lv, double* scales) noexcept {
  each_local(nc, idx, lv, scales, [](double& v, Var, Factor f) { v = f.scale(); });
}

void rscl(const int64_t* nc, int64_t* eq, double* eq_scales) noexcept {
  each_row(nc, eq, eq_scales, [](double& v, Factor f) { v = f.scale(); });
}

void sclx(const int64_t* nc, const Indices& idx, int64_t* lv, double* x) noexcept {
  each_local(nc, idx, lv, x, [](double& v, Var kind, Factor f) {
    if (kind != Var::vapour_fraction) v = f.to_scaled(v);
  });
}

void unsx(const int64_t* nc, const Indices& idx, int64_t* lv, double* x) noexcept {
  each_local(nc, idx, lv, x, [](double& v, Var kind, Factor f) {
    if (kind != Var::vapour_fraction) v = f.to_physical(v);
  });
}

void sclr(const int64_t* nc, int64_t* eq, double* residuals) noexcept {
  each_row(nc, eq, residuals, [](double& v, Factor f) { v = f.to_scaled(v); });
}

void unsr(const int64_t* nc, int64_t* eq, double* residuals) noexcept {
  each_row(nc, eq, residuals, [](double& v, Factor f) { v = f.to_physical(v); });
}

void sclj(const int64_t* nc, const int64_t* f1, const int64_t* hf, const int64_t* p,
          const Indices& idx, const double* scales, int64_t* eq, int64_t* lv, int64_t* nz,
          double* values) noexcept {
  const ScaleSettings s = ScaleSettings::from_host();
  const int64_t n = *nc;
  const Layout L = layout(n, idx, *lv);
  const Feed feed{position(*f1), position(*hf), position(*p)};
  const Array1<const double> col_scale(scales);
  const Array1 out(values);
  int64_t k = *nz;
  for_each_nonzero(L, feed, [&](int64_t r, int64_t c) {
    double& v = out(++k);
    const Row kind = row_kind(r, n).kind;
    const double jc = v * col_scale(c);
    v = kind == Row::phi ? jc / col_scale(L.phi) : row_factor(kind, s).to_scaled(jc);
  });
  *eq += equations(n);
  *lv = L.end();
  *nz += nonzeros(n);
}

}  // namespace qev::two_phase
