/*
 * Checks from the sparsity pattern alone, with no numerical values, whether the kept equations can
 * each be paired with an unknown of their own. The pattern becomes a bipartite graph with compact
 * zero-based indices, a maximum matching splits it into coarse parts, and the results are
 * translated back to one-based equation numbers and variable positions. These lists are then
 * ordered so that the entries a user can act on come first, because the error text shows just the
 * first few names. The entry point throws that text when the system is not regular and otherwise
 * returns silently.
 */
#include "structure.h"

#include <cs.h>

#include <algorithm>
#include <new>

#include "flowsheet.h"

namespace qevfs {
namespace {

// Adjacency lists hold indices into rows and cols, not equation numbers or positions: with rows =
// {2, 5}, graph row 1 is equation 5.
struct Graph {
  std::vector<int64_t> rows, cols;       // equation numbers, variable positions
  std::vector<std::vector<int>> row_adj, col_adj;
};

Graph graph_of(const Flowsheet& fs) {
  const System& s = fs.sys;
  Graph g;
  // Sized one larger because numbering starts at 1; -1 marks a dropped equation or a fixed
  // variable, which has no graph index.
  std::vector<int> col_of(static_cast<size_t>(s.nvar) + 1, -1), row_of(static_cast<size_t>(s.neq) + 1, -1);
  for (int64_t p = 1; p <= s.nvar; ++p)
    if (!fs.is_fixed(p)) {
      col_of[p] = static_cast<int>(g.cols.size());
      g.cols.push_back(p);
    }
  for (int64_t e = 1; e <= s.neq; ++e)
    if (!fs.is_dropped(e)) {
      row_of[e] = static_cast<int>(g.rows.size());
      g.rows.push_back(e);
    }
  g.row_adj.resize(g.rows.size());
  g.col_adj.resize(g.cols.size());
  for (int64_t z = 0; z < s.nnz; ++z) {
    const int64_t e = s.rows[z], p = s.cols[z];
    // Must come before the lookups below, which would read outside the maps for an entry out of
    // range.
    if (e < 1 || e > s.neq || p < 1 || p > s.nvar) continue;
    const int i = row_of[e], j = col_of[p];
    if (i < 0 || j < 0) continue;
    g.row_adj[i].push_back(j);
  }
  for (size_t i = 0; i < g.row_adj.size(); ++i) {
    auto& a = g.row_adj[i];
    std::sort(a.begin(), a.end());
    // Several non-zeros may name the same equation and variable; columns 4, 2, 4 become 2, 4, so
    // each edge counts once.
    a.erase(std::unique(a.begin(), a.end()), a.end());
    // Rows are visited in ascending order, so each column's row list comes out sorted and without
    // duplicates.
    for (int j : a) g.col_adj[j].push_back(static_cast<int>(i));
  }
  return g;
}

// The coarse Dulmage-Mendelsohn decomposition by CXSparse (a maximum
// matching, then the sets unmatched rows and columns reach by alternating
// paths), O(nnz) after the matching.
struct Coarse {
  int matched = 0;
  std::vector<int> over_rows, over_cols, under_rows, under_cols;  // graph indices
};

Coarse coarse_decomposition(const Graph& g) {
  Coarse out;
  const int m = static_cast<int>(g.rows.size()), n = static_cast<int>(g.cols.size());
  // With one side empty nothing can match: each equation is surplus and each unknown is
  // undetermined, so CXSparse is not called.
  if (m == 0 || n == 0) {
    for (int i = 0; i < m; ++i) out.over_rows.push_back(i);
    for (int j = 0; j < n; ++j) out.under_cols.push_back(j);
    return out;
  }
  std::vector<int> colptr(static_cast<size_t>(n) + 1, 0), rowind;
  for (int j = 0; j < n; ++j) {
    rowind.insert(rowind.end(), g.col_adj[j].begin(), g.col_adj[j].end());
    colptr[j + 1] = static_cast<int>(rowind.size());
  }
  cs_di a{};
  a.nzmax = std::max<int>(1, static_cast<int>(rowind.size()));
  a.m = m;
  a.n = n;
  a.p = colptr.data();
  // An empty vector may give a null pointer, so a graph without edges passes a valid one; the
  // column pointers are then all zero and no row index is read.
  a.i = rowind.empty() ? colptr.data() : rowind.data();
  a.x = nullptr;
  // CXSparse takes -1 as the mark of compressed-column form; the null x above makes the matrix
  // pattern-only.
  a.nz = -1;
  // Seed 0 keeps the natural column order in the matching, without random permutation.
  cs_did* d = cs_di_dmperm(&a, 0);
  if (!d) throw std::bad_alloc();
  // Columns: C0 unmatched, C1 matched in the under-determined part, C2
  // square, C3 over-determined; rows: R1, R2, R3 likewise, R0 unmatched.
  for (int k = d->cc[0]; k < d->cc[2]; ++k) out.under_cols.push_back(d->q[k]);
  for (int k = d->cc[3]; k < d->cc[4]; ++k) out.over_cols.push_back(d->q[k]);
  for (int k = d->rr[0]; k < d->rr[1]; ++k) out.under_rows.push_back(d->p[k]);
  for (int k = d->rr[2]; k < d->rr[4]; ++k) out.over_rows.push_back(d->p[k]);
  out.matched = n - (d->cc[1] - d->cc[0]);
  cs_di_dfree(d);
  // The permutation leaves indices in matching order; sorting makes the later stable sorts break
  // ties by equation number or position.
  for (auto* v : {&out.over_rows, &out.over_cols, &out.under_rows, &out.under_cols}) std::sort(v->begin(), v->end());
  return out;
}

// Lists at most six names: eight items give six names and "and 2 more".
std::string names(const std::vector<int64_t>& items, bool rows, const System& s) {
  std::string t;
  const size_t shown = std::min<size_t>(items.size(), 6);
  for (size_t k = 0; k < shown; ++k) t += (k ? ", " : "") + (rows ? s.eq_name(items[k]) : s.var_name(items[k]));
  if (items.size() > shown) t += " and " + std::to_string(items.size() - shown) + " more";
  return t;
}

}  // namespace

Structure analyse(const Flowsheet& fs) {
  const Graph g = graph_of(fs);
  const Coarse dm = coarse_decomposition(g);
  Structure s;
  s.unknowns = static_cast<int64_t>(g.cols.size());
  s.equations = static_cast<int64_t>(g.rows.size());
  s.matched = dm.matched;
  for (int i : dm.over_rows) s.over_rows.push_back(g.rows[i]);
  for (int j : dm.over_cols) s.over_cols.push_back(g.cols[j]);
  for (int j : dm.under_cols) s.under_cols.push_back(g.cols[j]);
  for (int i : dm.under_rows) s.under_rows.push_back(g.rows[i]);
  // Named first: what a specification freed or wrote, then the host's own
  // variables and equations (the user's), then the blocks'.
  std::vector<char> freed(static_cast<size_t>(fs.sys.nvar) + 1, 0);
  for (int64_t p : fs.freed)
    if (p >= 1 && p <= fs.sys.nvar) freed[p] = 1;
  auto rank_col = [&](int64_t p) { return freed[p] ? 0 : p <= fs.nhost ? 1 : 2; };
  // Rows by rank, one pass over the blocks (the first block holding a row
  // decides, the specification block before all).
  std::vector<char> row_rank(static_cast<size_t>(fs.sys.neq) + 1, 3);
  auto mark = [&](const Block& b, char rank) {
    // A block's equations start after first.eq and include last.eq: first 4 and last 7 cover 5, 6
    // and 7.
    for (int64_t e = std::max<int64_t>(b.first.eq + 1, 1); e <= std::min(b.last.eq, fs.sys.neq); ++e)
      if (row_rank[e] == 3) row_rank[e] = rank;
  };
  if (fs.specification_block) mark(*fs.specification_block, 0);
  for (const auto& b : fs.blocks) mark(*b, dynamic_cast<const HostEquations*>(b.get()) ? 1 : 2);
  auto rank_row = [&](int64_t e) { return row_rank[e] == 3 ? 2 : row_rank[e]; };
  auto by_col = [&](int64_t a, int64_t b) { return rank_col(a) < rank_col(b); };
  auto by_row = [&](int64_t a, int64_t b) { return rank_row(a) < rank_row(b); };
  std::stable_sort(s.under_cols.begin(), s.under_cols.end(), by_col);
  std::stable_sort(s.over_cols.begin(), s.over_cols.end(), by_col);
  std::stable_sort(s.under_rows.begin(), s.under_rows.end(), by_row);
  std::stable_sort(s.over_rows.begin(), s.over_rows.end(), by_row);
  return s;
}

// Expects a structure that is not regular, since equal counts are reported as singular without a
// further test. Both parts can appear in one message: a surplus in one place may hide a shortage
// elsewhere.
std::string structure_message(const Flowsheet& fs, const Structure& s) {
  const System& sys = fs.sys;
  std::string m;
  if (s.unknowns > s.equations)
    m = "the flowsheet is under-specified: " + std::to_string(s.unknowns) + " unknowns, " +
        std::to_string(s.equations) + " equations (" + std::to_string(s.unknowns - s.equations) +
        " degrees of freedom)";
  else if (s.unknowns < s.equations)
    m = "the flowsheet is over-specified: " + std::to_string(s.unknowns) + " unknowns, " +
        std::to_string(s.equations) + " equations";
  else
    m = "the flowsheet is structurally singular: " + std::to_string(s.unknowns) +
        " unknowns and equations, at most " + std::to_string(s.matched) + " matched";
  if (!s.under_cols.empty())
    m += "; under-determined: the unknowns " + names(s.under_cols, false, sys) + " have " +
         std::to_string(s.under_rows.size()) + " equations for " + std::to_string(s.under_cols.size()) +
         (s.under_rows.empty() ? "" : " (" + names(s.under_rows, true, sys) + ")");
  if (!s.over_rows.empty())
    m += "; over-determined: the equations " + names(s.over_rows, true, sys) + " have " +
         std::to_string(s.over_cols.size()) + " unknowns for " + std::to_string(s.over_rows.size()) +
         (s.over_cols.empty() ? "" : " (" + names(s.over_cols, false, sys) + ")");
  return m;
}

void analyse_structure(const Flowsheet& fs) {
  const Structure s = analyse(fs);
  if (!s.regular()) throw StructureError(structure_message(fs, s));
}

}  // namespace qevfs
