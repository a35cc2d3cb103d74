/*
 * Turns a list of matrix entries into compressed columns, factorises that matrix by KLU or Eigen
 * and solves with the factors, judging each single solve by its backward error. The slots from
 * csc_pattern let a caller refill values on a fixed pattern, which is what lets factorise reuse
 * its symbolic analysis and, with KLU, its pivot order. factorise must come before solve, and
 * solve must get the same matrix, since it reuses the norm stored there. Regularised builds on the
 * same SparseLu: it forms the normal equations, factorises them once in its constructor and serves
 * steps and null directions from those factors.
 */
#include "linear_solver.h"

#include <klu.h>

#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace qevfs {

// y is cleared first and then gathers column by column, so x and y must not overlap.
void CscMatrix::multiply(const double* x, double* y) const {
  std::fill(y, y + n, 0.0);
  for (int j = 0; j < n; ++j) {
    const double xj = x[j];
    for (int k = colptr[j]; k < colptr[j + 1]; ++k) y[rowind[k]] += values[k] * xj;
  }
}

// The entries lie by column, so the row sums are gathered in one pass over all of them. A NaN sum
// loses the comparison in std::max and does not show in the result.
double CscMatrix::norm_inf() const {
  std::vector<double> sum(static_cast<size_t>(n), 0.0);
  for (size_t k = 0; k < rowind.size(); ++k) sum[rowind[k]] += std::fabs(values[k]);
  double m = 0;
  for (double s : sum) m = std::max(m, s);
  return m;
}

// With rows {0,1,0} and cols {1,0,1} for n = 2, the result has colptr {0,1,2}, rowind {1,0} and
// slot {1,0,1}: entries 0 and 2 share a slot. Rows within a column keep the order of their first
// entry and are not sorted.
CscMatrix csc_pattern(int n, const std::vector<int>& rows, const std::vector<int>& cols, std::vector<int>& slot) {
  // Entries by column (a counting sort), then merged by row within each
  // column with a marker of the last slot each row took in this column.
  const size_t m = rows.size();
  std::vector<int> start(static_cast<size_t>(n) + 1, 0);
  // Counts are stored one place up, so that the running sum below leaves each column's first
  // position in start[j].
  for (int c : cols) ++start[c + 1];
  for (int j = 0; j < n; ++j) start[j + 1] += start[j];
  // next advances as entries are placed, while start stays put to bound the columns in the merge.
  std::vector<int> order(m), next(start.begin(), start.end() - 1);
  for (size_t e = 0; e < m; ++e) order[next[cols[e]]++] = static_cast<int>(e);
  CscMatrix a;
  a.n = n;
  a.colptr.assign(static_cast<size_t>(n) + 1, 0);
  a.rowind.reserve(m);
  slot.assign(m, -1);
  std::vector<int> seen(static_cast<size_t>(n), -1);
  for (int j = 0; j < n; ++j) {
    a.colptr[j] = static_cast<int>(a.rowind.size());
    for (int k = start[j]; k < start[j + 1]; ++k) {
      const int e = order[k], i = rows[e];
      // A marker below this column's first slot was left by an earlier column, so seen needs no
      // reset between columns.
      if (seen[i] < a.colptr[j]) {
        seen[i] = static_cast<int>(a.rowind.size());
        a.rowind.push_back(i);
      }
      slot[e] = seen[i];
    }
  }
  a.colptr[n] = static_cast<int>(a.rowind.size());
  a.values.assign(a.rowind.size(), 0.0);
  return a;
}

// State of both back ends, of which kind selects one. The KLU handles are owned here and released
// through the same common block that made them.
struct SparseLu::Impl {
  Kind kind;
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  klu_numeric* numeric = nullptr;
  bool refactorised = false;  // the factors come from a refactorisation
  double full_rcond = 0;      // pivot ratio of the last full factorisation
  double norm = 0;            // |A|∞ of the matrix factorised
  using EigenMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
  Eigen::SparseLU<EigenMatrix, Eigen::COLAMDOrdering<int>> eigen;
  bool eigen_analysed = false, eigen_ok = false;

  explicit Impl(Kind k) : kind(k) { klu_defaults(&common); }
  ~Impl() {
    if (numeric) klu_free_numeric(&numeric, &common);
    if (symbolic) klu_free_symbolic(&symbolic, &common);
  }
  // KLU's interface takes non-const pointers even for arrays it only reads, so the casts spare a
  // copy of the matrix.
  static int* ptr(const std::vector<int>& v) { return const_cast<int*>(v.data()); }
  static double* ptr(const std::vector<double>& v) { return const_cast<double*>(v.data()); }
  // Frees the old factors before making new ones, so a failure does not leave the previous
  // matrix's factors behind. The pivot ratio kept here is the yardstick for later
  // refactorisations.
  bool full(const CscMatrix& a) {
    if (numeric) klu_free_numeric(&numeric, &common);
    numeric = klu_factor(ptr(a.colptr), ptr(a.rowind), ptr(a.values), symbolic, &common);
    refactorised = false;
    if (!numeric || common.status != KLU_OK) return false;
    klu_rcond(symbolic, numeric, &common);
    full_rcond = common.rcond;
    return true;
  }
  void klu_solve_in_place(double* b, int count) { klu_solve(symbolic, numeric, symbolic->n, count, b, &common); }
};

SparseLu::SparseLu(Kind kind) : impl_(std::make_unique<Impl>(kind)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
SparseLu::~SparseLu() = default;

std::unique_ptr<SparseLinearSolver> make_sparse_lu(SparseLu::Kind kind) { return std::make_unique<SparseLu>(kind); }

bool SparseLu::has_factors() const { return impl_->kind == Kind::klu ? impl_->numeric != nullptr : impl_->eigen_ok; }

LinearStatus SparseLu::factorise(const CscMatrix& a) {
  Impl& m = *impl_;
  m.norm = a.norm_inf();
  relative_residual_ = 0;
  condition_ = INFINITY;  // until factors exist
  // The values themselves are tested because norm_inf can hide a NaN.
  for (double v : a.values)
    if (!std::isfinite(v)) return LinearStatus::singular;
  if (m.kind == Kind::eigen_lu) {
    const Eigen::Map<const Impl::EigenMatrix> map(a.n, a.n, a.nonzeros(), a.colptr.data(), a.rowind.data(),
                                                  a.values.data());
    const Impl::EigenMatrix jac = map;
    if (!m.eigen_analysed) {
      m.eigen.analyzePattern(jac);
      m.eigen_analysed = true;
      ++counts_.analyses;
    }
    m.eigen.factorize(jac);
    ++counts_.factorisations;
    m.eigen_ok = m.eigen.info() == Eigen::Success;
    condition_ = m.eigen_ok ? 1.0 : INFINITY;  // not estimated
    if (m.eigen_ok) factor_nonzeros_ = static_cast<int64_t>(m.eigen.nnzL() + m.eigen.nnzU());
    return m.eigen_ok ? LinearStatus::ok : LinearStatus::singular;
  }
  if (!m.symbolic) {
    m.symbolic = klu_analyze(a.n, Impl::ptr(a.colptr), Impl::ptr(a.rowind), &m.common);
    ++counts_.analyses;
    if (!m.symbolic) return LinearStatus::singular;
  }
  bool have = false;
  if (m.numeric) {
    // The same pivot order on the new values; its pivots are checked
    // against the last full factorisation's (a pivot that has fallen by
    // three orders against the largest is a poor one now).
    ++counts_.refactorisations;
    if (klu_refactor(Impl::ptr(a.colptr), Impl::ptr(a.rowind), Impl::ptr(a.values), m.symbolic, m.numeric,
                     &m.common) &&
        m.common.status == KLU_OK) {
      klu_rcond(m.symbolic, m.numeric, &m.common);
      // Against a full factorisation with pivot ratio 1e-2, a refactorisation is kept down to
      // 1e-5; below that the pivots are chosen afresh.
      have = std::isfinite(m.common.rcond) && m.common.rcond >= 1e-3 * m.full_rcond;
      // Tells solve that a failed check may be due to the inherited pivot order and is worth one
      // full factorisation.
      m.refactorised = true;
    }
  }
  // Reached on the first call, after a failed refactorisation and after one with poor pivots.
  if (!have) {
    ++counts_.factorisations;
    if (!m.full(a)) return LinearStatus::singular;
  }
  // nzoff counts the entries outside the diagonal blocks of KLU's block triangular form, which L
  // and U do not hold.
  factor_nonzeros_ = m.numeric->lnz + m.numeric->unz + m.numeric->nzoff;
  // A badly scaled matrix can have a small pivot ratio and still solve to
  // its residual check, which decides.
  const double rcond = m.common.rcond;
  condition_ = rcond > 0 ? 1.0 / rcond : INFINITY;
  return LinearStatus::ok;
}

double SparseLu::estimate_condition(const CscMatrix& a) {
  Impl& m = *impl_;
  // With Eigen, or without KLU factors, the answer is the value factorise left in condition_.
  if (m.kind != Kind::klu || !m.numeric) return condition_;
  klu_condest(Impl::ptr(a.colptr), Impl::ptr(a.values), m.symbolic, m.numeric, &m.common);
  return m.common.condest;
}

double SparseLu::relative_residual_of(const CscMatrix& a, const std::vector<double>& b, const std::vector<double>& x) {
  const size_t n = b.size();
  std::vector<double> ax(n);
  a.multiply(x.data(), ax.data());
  double rn = 0, xn = 0, bn = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return INFINITY;
    rn = std::max(rn, std::fabs(b[i] - ax[i]));
    xn = std::max(xn, std::fabs(x[i]));
    bn = std::max(bn, std::fabs(b[i]));
  }
  // A zero scale means that b is zero and A x is too, so the residual counts as 0 rather than 0/0.
  const double scale = a.norm_inf() * xn + bn;
  return scale > 0 ? rn / scale : 0.0;
}

// Overwrites b with the solutions. It does not test for factors, so the caller must know they
// exist.
void SparseLu::solve_many(std::vector<double>& b, int count) {
  Impl& m = *impl_;
  counts_.solves += count;
  if (m.kind == Kind::klu) {
    m.klu_solve_in_place(b.data(), count);
    return;
  }
  const int n = static_cast<int>(b.size()) / std::max(count, 1);
  for (int c = 0; c < count; ++c) {
    Eigen::Map<Eigen::VectorXd> col(b.data() + static_cast<size_t>(c) * n, n);
    const Eigen::VectorXd x = m.eigen.solve(col);
    col = x;
  }
}

// x is overwritten even when the result is singular, and it must not be the same vector as b,
// which is read again for every residual.
LinearStatus SparseLu::solve(const CscMatrix& a, const std::vector<double>& b, std::vector<double>& x) {
  Impl& m = *impl_;
  const size_t n = b.size();
  if (!has_factors()) return LinearStatus::singular;
  std::vector<double> r(n), ax(n);
  // Also leaves the residual vector in r, which the refinement below uses as its right-hand side.
  auto backward_error = [&] {
    a.multiply(x.data(), ax.data());
    double rn = 0, xn = 0, bn = 0;
    bool finite = true;
    for (size_t i = 0; i < n; ++i) {
      r[i] = b[i] - ax[i];
      finite &= std::isfinite(x[i]);
      rn = std::max(rn, std::fabs(r[i]));
      xn = std::max(xn, std::fabs(x[i]));
      bn = std::max(bn, std::fabs(b[i]));
    }
    const double scale = m.norm * xn + bn;
    return !finite ? INFINITY : scale > 0 ? rn / scale : 0.0;
  };
  // Runs at most twice: once with the factors at hand and, if those came from a refactorisation,
  // once more after a full one.
  for (int attempt = 0;; ++attempt) {
    x = b;
    solve_many(x, 1);
    relative_residual_ = backward_error();
    for (int refine = 0; refine < 2 && relative_residual_ > kBackwardError && std::isfinite(relative_residual_);
         ++refine) {
      // A copy, because solve_many overwrites its argument with the correction.
      std::vector<double> d = r;
      solve_many(d, 1);
      for (size_t i = 0; i < n; ++i) x[i] += d[i];
      relative_residual_ = backward_error();
    }
    if (relative_residual_ <= kBackwardError) return LinearStatus::ok;
    // Factors of a refactorisation that do not solve: a full
    // factorisation with its own pivots, once.
    if (attempt > 0 || m.kind != Kind::klu || !m.refactorised) return LinearStatus::singular;
    ++counts_.factorisations;
    if (!m.full(a)) return LinearStatus::singular;
    factor_nonzeros_ = m.numeric->lnz + m.numeric->unz + m.numeric->nzoff;
  }
}

// Keeps a reference to a, which must outlive this object and stay unchanged. For A = [1 2; 0 3],
// column 1 of N gathers 2·(1, 2) from row 0 and 3·(0, 3) from row 1, giving (2, 13 + λ²).
Regularised::Regularised(const CscMatrix& a) : n_(a.n), a_(a) {
  const int n = a.n;
  // A norm of 100 gives λ = 1e-4, so 1e-8 is added to N's diagonal.
  const double lambda = 1e-6 * std::max(a.norm_inf(), 1e-300);
  // Aᵀ in CSC (A's rows as columns), by counting.
  at_.n = n;
  at_.colptr.assign(static_cast<size_t>(n) + 1, 0);
  for (int r : a.rowind) ++at_.colptr[static_cast<size_t>(r) + 1];
  for (int i = 0; i < n; ++i) at_.colptr[i + 1] += at_.colptr[i];
  at_.rowind.resize(a.rowind.size());
  at_.values.resize(a.values.size());
  std::vector<int> next(at_.colptr.begin(), at_.colptr.end() - 1);
  for (int j = 0; j < n; ++j)
    for (int k = a.colptr[j]; k < a.colptr[j + 1]; ++k) {
      // Columns are visited in ascending order, so the row indices within each column of Aᵀ come
      // out sorted.
      const int at = next[a.rowind[k]]++;
      at_.rowind[at] = j;
      at_.values[at] = a.values[k];
    }
  // N's column j: the sum over A's rows r in column j of A(r, j) times
  // row r of A (Aᵀ's column r), gathered in a dense accumulator whose
  // touched entries are listed, so the cost is the sum of the squared row
  // lengths (linear in the size for a banded A).
  std::vector<double> acc(static_cast<size_t>(n), 0.0);
  std::vector<int> mark(static_cast<size_t>(n), -1), touched;
  k_.n = n;
  k_.colptr.assign(1, 0);
  for (int j = 0; j < n; ++j) {
    touched.clear();
    auto add = [&](int i, double v) {
      // mark holds the last column that touched row i, so a stale sum is reset on first use and
      // the accumulator is never cleared as a whole.
      if (mark[i] != j) {
        mark[i] = j;
        acc[i] = 0.0;
        touched.push_back(i);
      }
      acc[i] += v;
    };
    // Adding the diagonal first gives N an entry there even where A's column j is empty.
    add(j, lambda * lambda);
    for (int k = a.colptr[j]; k < a.colptr[j + 1]; ++k) {
      const int r = a.rowind[k];
      const double arj = a.values[k];
      for (int q = at_.colptr[r]; q < at_.colptr[r + 1]; ++q) add(at_.rowind[q], arj * at_.values[q]);
    }
    std::sort(touched.begin(), touched.end());
    for (int i : touched) {
      k_.rowind.push_back(i);
      k_.values.push_back(acc[i]);
    }
    k_.colptr.push_back(static_cast<int>(k_.rowind.size()));
  }
  ok_ = lu_.factorise(k_) == LinearStatus::ok;
}

bool Regularised::step(const std::vector<double>& r, std::vector<double>& dx) {
  // N dx = -Aᵀ r.
  std::vector<double> b(static_cast<size_t>(n_));
  multiply_transposed(r.data(), b.data());
  for (double& v : b) v = -v;
  // A solve that misses kBackwardError is still accepted below 1e-6: 1e-8 passes, 1e-5 does not.
  // The negated comparison also refuses a NaN.
  if (lu_.solve(k_, b, dx) != LinearStatus::ok && !(lu_.relative_residual() < 1e-6)) return false;
  return dx.size() == static_cast<size_t>(n_) &&
         std::all_of(dx.begin(), dx.end(), [](double v) { return std::isfinite(v); });
}

// Needs the constructor's factors, so ok() must hold. Each pass multiplies a component of singular
// value σ by 1/(σ² + λ²) on the right and λ²/(σ² + λ²) on the left. On the left, σ = 0 keeps its
// full size while σ = 100λ shrinks to about 1e-4, so the nearly null part soon dominates.
void Regularised::null_directions(std::vector<double>& right, std::vector<double>& left) {
  const size_t n = static_cast<size_t>(n_);
  auto normalise = [](std::vector<double>& v) {
    double s = 0;
    for (double e : v) s += e * e;
    s = std::sqrt(s);
    // A zero or non-finite vector is left as it is rather than divided by its length.
    if (s > 0 && std::isfinite(s))
      for (double& e : v) e /= s;
  };
  // A start with no symmetry a null direction could be orthogonal to.
  right.assign(n, 0.0);
  left.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) right[i] = left[i] = 1.0 + 0.5 * std::sin(1.0 + static_cast<double>(i));
  normalise(right);
  normalise(left);
  std::vector<double> b(n), c(n);
  for (int step = 0; step < 3; ++step) {
    // right = N⁻¹ right.
    lu_.solve_many(right, 1);
    normalise(right);
    // left = λ²(AAᵀ + λ²I)⁻¹ left = left - A N⁻¹ Aᵀ left.
    multiply_transposed(left.data(), b.data());
    lu_.solve_many(b, 1);
    a_.multiply(b.data(), c.data());
    for (size_t i = 0; i < n; ++i) left[i] -= c[i];
    normalise(left);
  }
}

// For v = {1, -5, 3} and count 2 the result is {1, 2}. A count above the size of v is cut to it,
// and the order among equal magnitudes is unspecified.
std::vector<int> largest_entries(const std::vector<double>& v, size_t count) {
  std::vector<int> at(v.size());
  std::iota(at.begin(), at.end(), 0);
  count = std::min(count, at.size());
  std::partial_sort(at.begin(), at.begin() + static_cast<long>(count), at.end(),
                    [&](int a, int b) { return std::fabs(v[a]) > std::fabs(v[b]); });
  at.resize(count);
  return at;
}

}  // namespace qevfs
