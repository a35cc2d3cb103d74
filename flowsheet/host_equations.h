// Equations the host writes itself (balances, links between a unit's and its
// streams' variables, pressure drops, design specifications), as one block
// among the library's: each row a constant plus a sum of terms c·x_a or
// c·x_a·x_b, the difference of a variable and the smallest of some others,
// or a function of some variables that gives its own gradient.
// Columns may name a block's local variables, which are known only after the
// dimension pass: a reference reads the index where the block keeps it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "blocks.h"

namespace qevfs {

// A variable of the system: position |*index| + offset, or offset alone.
struct VarRef {
  const int64_t* index = nullptr;
  int64_t offset = 0;
  int64_t position() const { return index ? std::llabs(*index) + offset : offset; }
  bool operator==(const VarRef& o) const { return index == o.index && offset == o.offset; }
};
inline VarRef host_var(int64_t p) { return {nullptr, p}; }

struct HostRow {
  std::string name;
  double scale = 1.0;  // equation scale factor (residual divided by it)
  double constant = 0.0;
  struct Term {
    double c = 0;
    VarRef a, b;  // b.position() == 0: linear term
  };
  std::vector<Term> terms;
  // Not empty: the residual is x(out) - min over these of x (terms unused).
  VarRef out;
  std::vector<VarRef> min_of;
  // Set: the residual is fn of the values of these columns, in order (terms
  // unused); fn writes its gradient by them when grad is not null.
  std::vector<VarRef> of;
  std::function<double(const double* x, double* grad)> fn;

  HostRow& add(double c, VarRef a) {
    terms.push_back({c, a, {}});
    return *this;
  }
  HostRow& add(double c, VarRef a, VarRef b) {
    terms.push_back({c, a, b});
    return *this;
  }
};

class HostEquations : public Block {
 public:
  HostEquations(Context& ctx, std::string title) : Block(ctx, std::move(title)) {}
  // Rows are added before the dimension pass.
  void add(HostRow row);
  size_t size() const { return rows_.size(); }
  const HostRow& row(size_t i) const { return rows_[i]; }

  void dim(Counters& c) override;
  void names(Counters& c, System& s) override;
  void sparsity(Counters& c, System& s) override;
  void residuals(Counters& c, System& s) override;
  void jacobian(Counters& c, System& s) override;
  // The row scales go into the system's equation-scale vector.
  void initialise(Counters& c, System& s) override;

 private:
  struct Compiled {
    std::vector<VarRef> cols;           // distinct columns, in order
    std::vector<std::pair<int, int>> at;  // per term: column numbers of a, b (-1: none)
  };
  static std::vector<double> arguments(const HostRow& r, System& s);
  std::vector<HostRow> rows_;
  std::vector<Compiled> compiled_;
};

}  // namespace qevfs
