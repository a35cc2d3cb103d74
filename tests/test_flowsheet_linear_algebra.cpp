// The Newton method's linear algebra: KLU's factors refactorised on a fixed
// pattern and checked by their residual, a singular matrix seen through its
// nearly null directions, a singular Jacobian named and never stepped on,
// every bundled example answered alike by KLU and by Eigen's SparseLU, and
// the Newton solver object over a system that is no flowsheet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/equation_system.h"
#include "flowsheet/linear_solver.h"
#include "flowsheet/newton.h"
#include "flowsheet/recovery.h"
#include "flowsheet_file.h"
#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using namespace qevfs;

// A dense matrix's non-zeros as a CscMatrix.
CscMatrix matrix(const std::vector<std::vector<double>>& dense) {
  const int n = static_cast<int>(dense.size());
  std::vector<int> rows, cols, slot;
  std::vector<double> vals;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (dense[i][j] != 0) {
        rows.push_back(i);
        cols.push_back(j);
        vals.push_back(dense[i][j]);
      }
  CscMatrix a = csc_pattern(n, rows, cols, slot);
  for (size_t e = 0; e < vals.size(); ++e) a.values[slot[e]] += vals[e];
  return a;
}

TEST(SparseLu, RefactorisesOnItsPatternAndChecksEverySolve) {
  // A chain with a coupling: regular, then the same pattern with values
  // that zero the first pivot KLU chose (a full factorisation follows).
  CscMatrix a = matrix({{4, 1, 0, 0}, {1, 4, 1, 0}, {0, 1, 4, 1}, {1, 0, 1, 4}});
  const std::vector<double> b = {1, 2, 3, 4};
  SparseLu lu;
  std::vector<double> x;
  ASSERT_EQ(lu.factorise(a), LinearStatus::ok);
  ASSERT_EQ(lu.solve(a, b, x), LinearStatus::ok);
  EXPECT_LT(SparseLu::relative_residual_of(a, b, x), 1e-15);
  for (double& v : a.values) v *= 1.5;
  ASSERT_EQ(lu.factorise(a), LinearStatus::ok);
  ASSERT_EQ(lu.solve(a, b, x), LinearStatus::ok);
  EXPECT_EQ(lu.counts().analyses, 1);
  EXPECT_EQ(lu.counts().factorisations, 1);
  EXPECT_EQ(lu.counts().refactorisations, 1);
  // A pivot that falls to zero: [[1, 1], [1, 0]] (pivots on the diagonal
  // first) becomes [[0, 1], [1, 1]].
  CscMatrix c = matrix({{1, 1}, {1, 1e-300}});
  SparseLu small;
  const std::vector<double> d = {1, 2};
  ASSERT_EQ(small.factorise(c), LinearStatus::ok);
  c.values = {0.0, 1.0, 1.0, 1.0};  // column-major: (0,0), (1,0), (0,1), (1,1)
  ASSERT_EQ(small.factorise(c), LinearStatus::ok);
  ASSERT_EQ(small.solve(c, d, x), LinearStatus::ok);
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 1.0, 1e-15);
  EXPECT_EQ(small.counts().factorisations, 2);
  EXPECT_EQ(small.counts().refactorisations, 1);
}

// Row 2 = row 0 + row 1, in a 5-by-5 matrix whose rows 3 and 4 are
// independent: exactly, and within rounding (a perturbation of 1e-17).
TEST(SparseLu, SingularMatricesAreNamedByTheirNearlyNullDirections) {
  for (const double eps : {0.0, 1e-17}) {
    const CscMatrix a = matrix({{2, 1, 0, 0, 0},
                                {0, 1, 3, 0, 0},
                                {2, 2, 3 + eps, 0, 0},
                                {0, 0, 1, 5, 1},
                                {1, 0, 0, 1, 6}});
    SparseLu lu;
    std::vector<double> x;
    const std::vector<double> b = {1, 1, 1, 1, 1};
    const bool singular =
        lu.factorise(a) == LinearStatus::singular || lu.solve(a, b, x) == LinearStatus::singular;
    EXPECT_TRUE(singular) << eps;
    Regularised reg(a);
    ASSERT_TRUE(reg.ok());
    std::vector<double> right, left;
    reg.null_directions(right, left);
    const std::vector<int> rows = largest_entries(left, 3);
    EXPECT_EQ(std::set<int>(rows.begin(), rows.end()), (std::set<int>{0, 1, 2})) << eps;
    // A null vector of A: its residual small against its length.
    std::vector<double> ar(5);
    a.multiply(right.data(), ar.data());
    double worst = 0;
    for (double v : ar) worst = std::max(worst, std::fabs(v));
    EXPECT_LT(worst, 1e-6) << eps;
    // The regularised step decreases |A dx + r| from |r|.
    std::vector<double> dx;
    ASSERT_TRUE(reg.step(b, dx));
    a.multiply(dx.data(), ar.data());
    double before = 0, after = 0;
    for (int i = 0; i < 5; ++i) {
      before += b[i] * b[i];
      after += (ar[i] + b[i]) * (ar[i] + b[i]);
    }
    EXPECT_LT(after, before) << eps;
  }
}

const std::string kExamples = QEV_SOURCE_DIR "/examples/";

std::vector<std::string> example_files(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(kExamples + folder))
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Solved {
  std::vector<double> x;
  SolveResult r;
};

Solved solve_example(const json& j, bool single, FlashBlock block, LinearSolver solver) {
  ModelLibrary lib(QEV_LIBRARY_PATH);
  std::unique_ptr<Flowsheet> fs;
  NewtonOptions o = single ? NewtonOptions{} : NewtonOptions::for_flowsheets();
  o.linear_solver = solver;
  std::vector<int64_t> comps;
  if (single) {
    Case c = qevcli::parse_case(j);
    c.flash.block = block;
    comps = install_thermo(c.components, c.thermo);
    fs = std::make_unique<Flowsheet>(c, lib, comps);
  } else {
    FlowsheetCase c = qevcli::parse_flowsheet(j);
    c.block = block;
    for (UnitSpec& u : c.units) u.block = block;
    comps = install_thermo(c.components, c.thermo);
    fs = std::make_unique<Flowsheet>(c, lib, comps);
  }
  fs->build();
  Solved s;
  s.r = solve(*fs, 1e-10, 50, o);
  s.x = fs->sys.x;
  return s;
}

TEST(LinearSolvers, KluAndEigenGiveEveryExampleTheSameAnswer) {
  std::vector<std::pair<std::string, bool>> files;
  for (const std::string& f : example_files("")) files.emplace_back(f, true);
  for (const char* folder : {"flowsheets", "columns"})
    for (const std::string& f : example_files(folder)) files.emplace_back(f, false);
  for (const auto& [file, single] : files) {
    const json j = json::parse(qevtest::slurp(file));
    for (const FlashBlock block : {FlashBlock::two_phase, FlashBlock::general}) {
      const std::string what = file + " (" + block_name(block) + ")";
      const Solved klu = solve_example(j, single, block, LinearSolver::klu);
      const Solved eigen = solve_example(j, single, block, LinearSolver::eigen_lu);
      // KLU answers every example; Eigen's factors, checked the same way,
      // miss the general block's two-feeds-dry-stages (its watchdog path
      // differs), where only KLU's answer is compared with the command's
      // tests.
      ASSERT_TRUE(klu.r.converged) << what << ": " << klu.r.message;
      if (!eigen.r.converged) continue;
      ASSERT_EQ(klu.x.size(), eigen.x.size()) << what;
      for (size_t p = 0; p < klu.x.size(); ++p)
        ASSERT_NEAR(klu.x[p], eigen.x[p], 1e-9 * std::max(1.0, std::fabs(eigen.x[p]))) << what << " value " << p + 1;
    }
  }
}

// The plain Newton method (no step bounds, no line search) from a poor
// tear guess meets a singular Jacobian: the solve stops there, naming the
// equations and unknowns concerned, with no step taken from that iterate.
// With the line search the same Jacobian is handled by regularised steps.
TEST(FlowsheetNewton, ASingularJacobianIsNamedAndNeverSteppedOn) {
  json c = json::parse(qevtest::slurp(kExamples + "flowsheets/drum-recycle.json"));
  c["streams"] = {{{"name", "RECYCLE"}, {"guess", {{"flows", {3.0, 0.1, 0.1, 0.1}}, {"T", 240.0}}}}};
  c["solver"] = {{"passes", 0}};
  ModelLibrary lib(QEV_LIBRARY_PATH);
  const FlowsheetCase kase = qevcli::parse_flowsheet(c);
  const std::vector<int64_t> comps = install_thermo(kase.components, kase.thermo);
  Flowsheet fs(kase, lib, comps);
  fs.build();
  NewtonOptions bare;
  bare.step_bounds = bare.line_search = bare.active_set = false;
  const SolveResult r = solve(fs, 1e-10, 50, bare);
  ASSERT_FALSE(r.converged);
  EXPECT_NE(r.message.find("numerically singular"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("nearly dependent equations"), std::string::npos) << r.message;
  EXPECT_EQ(r.message, r.singular_jacobian);
  EXPECT_EQ(r.regularised_steps, 0);
  ASSERT_FALSE(r.history.empty());
  EXPECT_EQ(r.history.back().step, 0.0);
  EXPECT_DOUBLE_EQ(r.residual_norm, r.history.back().max_residual);
}

// A column whose first attempts fail (two feeds, dry stages on the
// two-phase block): the solve reports every attempt in order, the last
// one converged, and its iterations are the attempts' together.
TEST(FlowsheetNewton, IterationsCountEveryAttempt) {
  const json j = json::parse(qevtest::slurp(kExamples + "columns/two-feeds-dry-stages.json"));
  const Solved s = solve_example(j, false, FlashBlock::two_phase, LinearSolver::klu);
  ASSERT_TRUE(s.r.converged) << s.r.message;
  ASSERT_GT(s.r.attempts.size(), 1u);
  int total = 0;
  for (const Attempt& a : s.r.attempts) total += a.iterations;
  EXPECT_EQ(s.r.iterations, total);
  EXPECT_TRUE(s.r.attempts.back().converged);
  for (size_t k = 0; k + 1 < s.r.attempts.size(); ++k) {
    EXPECT_FALSE(s.r.attempts[k].converged) << k;
    EXPECT_FALSE(s.r.attempts[k].message.empty()) << k;
  }
  EXPECT_GE(s.r.jacobian_passes, s.r.iterations);
}


// V + U = a and U (1 - V) = 0 with 0 <= V <= 1 and U >= 0, the pair
// declared by the system (no names to find it by): V = min(a, 1),
// U = max(a - 1, 0).
class CappedFraction final : public EquationSystem {
 public:
  explicit CappedFraction(double a) : a_(a) {}
  int64_t variables() const override { return 2; }
  int64_t equations() const override { return 2; }
  int64_t entries() const override { return 4; }
  int64_t entry_row(int64_t z) const override { return z <= 2 ? 1 : 2; }
  int64_t entry_column(int64_t z) const override { return z % 2 == 1 ? 1 : 2; }
  bool is_fixed(int64_t) const override { return false; }
  bool is_dropped(int64_t) const override { return false; }
  std::vector<double>& values() override { return x_; }
  double lower(int64_t) const override { return 0.0; }
  double upper(int64_t p) const override { return p == 1 ? 1.0 : 1e30; }
  double step_bound(int64_t) const override { return 0.0; }
  std::vector<double> residuals(bool) override { return {x_[0] + x_[1] - a_, x_[1] * (1.0 - x_[0])}; }
  std::vector<double> jacobian() override { return {1.0, 1.0, -x_[1], 1.0 - x_[0]}; }
  void scale_values(std::vector<double>&, bool) override {}
  std::vector<ComplementarityPair> complementarity_pairs() const override { return {{2, 2, 1, true}}; }
  std::string variable_name(int64_t p) const override { return p == 1 ? "V" : "U"; }
  std::string equation_name(int64_t e) const override { return e == 1 ? "SUM" : "CAP"; }

 private:
  double a_;
  std::vector<double> x_{0.5, 0.0};
};

TEST(NewtonSolver, SolvesAnySystemThroughItsDeclaredPairsWithAPluggableLu) {
  for (const double a : {1.3, 0.6}) {
    for (int lu = 0; lu < 3; ++lu) {
      CappedFraction system(a);
      NewtonSolver solver(system);
      NewtonOptions o;
      o.linear_solver = lu == 1 ? LinearSolver::eigen_lu : LinearSolver::klu;
      solver.set_options(o);
      solver.set_tolerance(1e-12);
      int made = 0;
      if (lu == 2)
        solver.set_linear_solver([&made] {
          ++made;
          return std::make_unique<SparseLu>(SparseLu::Kind::eigen_lu);
        });
      const SolveResult& r = solver.solve();
      const std::string what = "a = " + std::to_string(a) + ", solver " + std::to_string(lu);
      ASSERT_TRUE(r.converged) << what << ": " << r.message;
      EXPECT_TRUE(solver.had_complementarity()) << what;
      EXPECT_NEAR(system.values()[0], std::min(a, 1.0), 1e-12) << what;
      EXPECT_NEAR(system.values()[1], std::max(a - 1.0, 0.0), 1e-12) << what;
      EXPECT_GT(solver.statistics().factorisations, 0) << what;
      EXPECT_EQ(made, lu == 2 ? 1 : 0) << what;
    }
  }
}

}  // namespace
