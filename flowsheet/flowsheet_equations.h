// The flowsheet as the Newton method sees it (EquationSystem): its value,
// bound and step-bound vectors, the passes of its blocks in scaled form, and
// the complementarity pairs its flash blocks declare.
#pragma once

#include "equation_system.h"
#include "flowsheet.h"

namespace qevfs {

class FlowsheetEquations final : public EquationSystem {
 public:
  explicit FlowsheetEquations(Flowsheet& fs) : fs_(fs) {}

  int64_t variables() const override { return fs_.sys.nvar; }
  int64_t equations() const override { return fs_.sys.neq; }
  int64_t entries() const override { return fs_.sys.nnz; }
  int64_t entry_row(int64_t z) const override { return fs_.sys.rows[z - 1]; }
  int64_t entry_column(int64_t z) const override { return fs_.sys.cols[z - 1]; }
  bool is_fixed(int64_t p) const override { return fs_.is_fixed(p); }
  bool is_dropped(int64_t e) const override { return fs_.is_dropped(e); }
  std::vector<double>& values() override { return fs_.sys.x; }
  double lower(int64_t p) const override { return fs_.sys.lower[p - 1]; }
  double upper(int64_t p) const override { return fs_.sys.upper[p - 1]; }
  double step_bound(int64_t p) const override { return fs_.sys.step[p - 1]; }
  // Property relations on phases without flow settled first with `settle`.
  std::vector<double> residuals(bool settle) override;
  std::vector<double> jacobian() override;
  void scale_values(std::vector<double>& x, bool inverse) override { fs_.scale_values(x, inverse); }
  std::vector<ComplementarityPair> complementarity_pairs() const override;
  std::string variable_name(int64_t p) const override { return fs_.sys.var_name(p); }
  std::string equation_name(int64_t e) const override { return fs_.sys.eq_name(e); }

 private:
  Flowsheet& fs_;
};

}  // namespace qevfs
