// The Newton method's sparse linear algebra: a square matrix in compressed
// columns whose pattern is fixed once assembled, and a sparse LU over it
// (SuiteSparse KLU: the ordering analysed once per pattern, the numeric
// factors refactorised on that pattern each time, with a pivot check that
// falls back to a full factorisation). Every solve is checked by its
// residual: a matrix with a zero pivot or whose solve fails the check is
// numerically singular, reported with its nearly null directions, and a
// regularised (Levenberg-Marquardt) step is offered in place of the
// Newton step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qevfs {

// A square n-by-n matrix in compressed columns (0-based).
struct CscMatrix {
  int n = 0;
  std::vector<int> colptr, rowind;
  std::vector<double> values;
  int64_t nonzeros() const { return static_cast<int64_t>(rowind.size()); }
  // y = A x
  void multiply(const double* x, double* y) const;
  // The largest row sum of |A| (the infinity norm).
  double norm_inf() const;
};

// Builds a CscMatrix's pattern from entries (row, column), duplicates
// merged into one slot, and says for every entry which slot it adds into.
// O(entries + n).
CscMatrix csc_pattern(int n, const std::vector<int>& rows, const std::vector<int>& cols, std::vector<int>& slot);

enum class LinearStatus {
  ok,
  singular,  // no factors, or factors of a numerically singular matrix
};

// Counts over a solver's life.
struct LinearCounts {
  int analyses = 0, factorisations = 0, refactorisations = 0, solves = 0;
};

// What the Newton method asks of a sparse LU (SparseLu below is the one
// this engine ships, over KLU or Eigen; another goes in through
// NewtonSolver::set_linear_solver). Every solve checked as SparseLu::solve
// says.
class SparseLinearSolver {
 public:
  virtual ~SparseLinearSolver() = default;
  virtual LinearStatus factorise(const CscMatrix& a) = 0;
  virtual bool has_factors() const = 0;
  virtual LinearStatus solve(const CscMatrix& a, const std::vector<double>& b, std::vector<double>& x) = 0;
  virtual void solve_many(std::vector<double>& b, int count) = 0;
  virtual double estimate_condition(const CscMatrix& a) = 0;
  virtual int64_t factor_nonzeros() const = 0;
  virtual const LinearCounts& counts() const = 0;
};

class SparseLu final : public SparseLinearSolver {
 public:
  enum class Kind { klu, eigen_lu };
  explicit SparseLu(Kind kind = Kind::klu);
  ~SparseLu() override;
  SparseLu(const SparseLu&) = delete;
  SparseLu& operator=(const SparseLu&) = delete;

  // Factors of `a`: the pattern analysed on the first call (a matrix of
  // another pattern must go to another solver), then a numeric
  // refactorisation on the same pivot order, a full factorisation when
  // the refactorisation's pivots have degraded.
  // Singular: a zero pivot (or a value not finite).
  LinearStatus factorise(const CscMatrix& a) override;
  bool has_factors() const override;
  // x = A⁻¹ b with the last factors, checked: the relative residual
  // |b - A x|∞ / (|A|∞ |x|∞ + |b|∞) at most kBackwardError after up to two
  // steps of iterative refinement (with KLU a refactorised matrix that
  // fails is factorised in full and solved again). `a` is the matrix
  // factorised.
  LinearStatus solve(const CscMatrix& a, const std::vector<double>& b, std::vector<double>& x) override;
  // Several right-hand sides at once (columns of n each), unchecked: for
  // low-rank updates whose result the caller checks.
  void solve_many(std::vector<double>& b, int count) override;
  // |b - A x|∞ / (|A|∞ |x|∞ + |b|∞) (infinite where x is not finite).
  static double relative_residual_of(const CscMatrix& a, const std::vector<double>& b, const std::vector<double>& x);
  // The 1-norm condition estimate of the last factors (KLU's, a few
  // solves; for the report of a singular matrix).
  double estimate_condition(const CscMatrix& a) override;

  // Of the last factorisation / solve.
  double relative_residual() const { return relative_residual_; }
  // The inverse of the last factors' pivot ratio min |Uii| / max |Uii|
  // (a crude indicator; infinite without factors).
  double condition() const { return condition_; }
  int64_t factor_nonzeros() const override { return factor_nonzeros_; }
  const LinearCounts& counts() const override { return counts_; }

  static constexpr double kBackwardError = 1e-10;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  double relative_residual_ = 0, condition_ = 1;
  int64_t factor_nonzeros_ = 0;
  LinearCounts counts_;
};

std::unique_ptr<SparseLinearSolver> make_sparse_lu(SparseLu::Kind kind);

// A numerically singular matrix seen through its regularised normal
// equations N = AᵀA + λ²I (one sparse factorisation; for a banded A, N is
// banded too): its Levenberg-Marquardt step N dx = -Aᵀ r, and its nearly
// null directions (a few steps of inverse iteration on N and on
// AAᵀ + λ²I, the latter through λ²(AAᵀ + λ²I)⁻¹ = I - A N⁻¹ Aᵀ), whose
// largest entries name the columns and rows concerned. λ is a small
// multiple of |A|∞. (The augmented system [I, -A; Aᵀ, λ²I] holds the same
// answers, but its pivots of λ² leave the sparse LU to pivot off the
// diagonal: on a 200-stage column its factors filled in for minutes.)
class Regularised {
 public:
  explicit Regularised(const CscMatrix& a);
  bool ok() const { return ok_; }
  // dx for residual r (the Newton step's right-hand side is -r).
  bool step(const std::vector<double>& r, std::vector<double>& dx);
  // Nearly null right (column) and left (row) directions, unit length.
  void null_directions(std::vector<double>& right, std::vector<double>& left);

 private:
  int n_ = 0;
  const CscMatrix& a_;
  CscMatrix at_;  // Aᵀ
  CscMatrix k_;   // N
  SparseLu lu_;
  bool ok_ = false;
  // y = Aᵀ x
  void multiply_transposed(const double* x, double* y) const { at_.multiply(x, y); }
};

// Indices of the `count` largest |v| entries, largest first.
std::vector<int> largest_entries(const std::vector<double>& v, size_t count);

}  // namespace qevfs
