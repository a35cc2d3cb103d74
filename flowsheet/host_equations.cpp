/*
 * Holds host-written equations as one block: add compiles each row into its list of distinct
 * columns, and the passes then walk the rows in the order they were added, moving the shared
 * counters on for the next block. Sparsity and Jacobian agree entry by entry because both follow
 * the compiled lists. A row's kind is tested in the same order throughout: function, then minimum,
 * then terms.
 */
#include "host_equations.h"

#include <algorithm>

namespace qevfs {
namespace {

// References match by index address and offset, not by position, because a block's local positions
// may still be unknown when rows are added.
int column_of(std::vector<VarRef>& cols, const VarRef& r) {
  // The empty b of a linear term gets -1 and no column.
  if (r.position() == 0 && r.index == nullptr) return -1;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == r) return static_cast<int>(i);
  cols.push_back(r);
  return static_cast<int>(cols.size() - 1);
}

}  // namespace

void HostEquations::add(HostRow row) {
  Compiled c;
  if (row.fn) {
    for (const VarRef& r : row.of) column_of(c.cols, r);
  } else if (!row.min_of.empty()) {
    column_of(c.cols, row.out);
    for (const VarRef& r : row.min_of) column_of(c.cols, r);
  } else {
    for (const HostRow::Term& t : row.terms) c.at.emplace_back(column_of(c.cols, t.a), column_of(c.cols, t.b));
  }
  rows_.push_back(std::move(row));
  compiled_.push_back(std::move(c));
}

void HostEquations::dim(Counters& c) {
  c.eq += static_cast<int64_t>(rows_.size());
  for (const Compiled& r : compiled_) c.nz += static_cast<int64_t>(r.cols.size());
}

void HostEquations::names(Counters& c, System& s) {
  for (const HostRow& r : rows_) s.set_eq_name(++c.eq, r.name);
  skip_nonzeros(c);
}

void HostEquations::sparsity(Counters& c, System& s) {
  for (const Compiled& r : compiled_) {
    ++c.eq;
    for (const VarRef& v : r.cols) {
      // The equation counter was already raised, so row numbers start at 1 while nz indexes from
      // 0.
      s.rows[c.nz] = c.eq;
      s.cols[c.nz] = v.position();
      ++c.nz;
    }
  }
}

void HostEquations::initialise(Counters& c, System& s) {
  for (const HostRow& r : rows_) s.rscale[c.eq++] = r.scale;
  skip_nonzeros(c);
}

// The values of a function row's columns.
std::vector<double> HostEquations::arguments(const HostRow& r, System& s) {
  std::vector<double> x;
  x.reserve(r.of.size());
  for (const VarRef& v : r.of) x.push_back(s.value(v.position()));
  return x;
}

void HostEquations::residuals(Counters& c, System& s) {
  for (const HostRow& r : rows_) {
    double f = r.constant;
    if (r.fn) {
      f = r.fn(arguments(r, s).data(), nullptr);
    } else if (!r.min_of.empty()) {
      double low = s.value(r.min_of.front().position());
      for (const VarRef& v : r.min_of) low = std::min(low, s.value(v.position()));
      f = s.value(r.out.position()) - low;
    } else {
      for (const HostRow::Term& t : r.terms) {
        const int64_t b = t.b.position();
        f += t.c * s.value(t.a.position()) * (b ? s.value(b) : 1.0);
      }
    }
    s.residuals[c.eq++] = f;
  }
  skip_nonzeros(c);
}

void HostEquations::jacobian(Counters& c, System& s) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const HostRow& r = rows_[i];
    const Compiled& k = compiled_[i];
    double* v = &s.values[c.nz];
    // Cleared first because terms that share a column add up.
    std::fill(v, v + k.cols.size(), 0.0);
    if (r.fn) {
      // Columns are distinct: a function row names each variable once.
      std::vector<double> grad(r.of.size(), 0.0);
      r.fn(arguments(r, s).data(), grad.data());
      for (size_t j = 0; j < r.of.size(); ++j) v[j] = grad[j];
    } else if (!r.min_of.empty()) {
      v[0] = 1.0;
      // Column 0 is out, so the smallest entry sits at 1 + low, which needs out and min_of to be
      // distinct references. On a tie the first takes the derivative: values 5, 3, 3 give low = 1.
      size_t low = 0;
      for (size_t j = 1; j < r.min_of.size(); ++j)
        if (s.value(r.min_of[j].position()) < s.value(r.min_of[low].position())) low = j;
      v[1 + low] -= 1.0;
    } else {
      for (size_t t = 0; t < r.terms.size(); ++t) {
        const HostRow::Term& term = r.terms[t];
        const auto [a, b] = k.at[t];
        if (b < 0) {
          v[a] += term.c;
        } else {
          // Product rule. For a square, a and b are the same column: c = 2 at x = 3 collects 6 + 6
          // = 12.
          v[a] += term.c * s.value(term.b.position());
          v[b] += term.c * s.value(term.a.position());
        }
      }
    }
    ++c.eq;
    c.nz += static_cast<int64_t>(k.cols.size());
  }
}

}  // namespace qevfs
