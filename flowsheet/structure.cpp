/*
 * Decides from the sparsity pattern alone whether each unknown can be paired with an equation of
 * its own, and throws a text naming the suspects when it cannot. analyse_structure drives it:
 * graph_of reduces the flowsheet to a two-sided graph, match pairs its rows and columns, analyse
 * walks out from the unpaired ones, and structure_message words the outcome. Inside, rows and
 * columns are zero-based indexes into Graph; the Structure handed out carries the flowsheet's
 * one-based numbers.
 */
#include "structure.h"

#include <algorithm>
#include <deque>

#include "flowsheet.h"

namespace qevfs {
namespace {

struct Graph {
  std::vector<int64_t> rows, cols;       // equation numbers, variable positions
  std::vector<std::vector<int>> row_adj, col_adj;
};

Graph graph_of(const Flowsheet& fs) {
  const System& s = fs.sys;
  Graph g;
  // The maps have one extra slot because numbering starts at 1; -1 marks a fixed variable or a
  // dropped equation, whose entries are left out of the graph below.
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
    // Entries outside the valid numbers are skipped, including the zeros System::allocate fills
    // in.
    if (e < 1 || e > s.neq || p < 1 || p > s.nvar) continue;
    const int i = row_of[e], j = col_of[p];
    if (i < 0 || j < 0) continue;
    g.row_adj[i].push_back(j);
  }
  for (size_t i = 0; i < g.row_adj.size(); ++i) {
    // Several entries may name the same equation and variable. Removing repeats before filling
    // col_adj gives both sides each edge once, with neighbours ascending.
    auto& a = g.row_adj[i];
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    for (int j : a) g.col_adj[j].push_back(static_cast<int>(i));
  }
  return g;
}

// Maximum matching by augmenting paths (an iterative depth-first search per
// unmatched row, after a greedy start).
void match(const Graph& g, std::vector<int>& row_match, std::vector<int>& col_match) {
  const size_t nr = g.rows.size(), nc = g.cols.size();
  row_match.assign(nr, -1);
  col_match.assign(nc, -1);
  for (size_t i = 0; i < nr; ++i)
    for (int j : g.row_adj[i])
      if (col_match[j] < 0) {
        row_match[i] = j;
        col_match[j] = static_cast<int>(i);
        break;
      }
  // Columns are stamped with the root row of the search that visited them, so nothing is cleared
  // between searches and each search tries a column once.
  std::vector<int> seen(nc, -1);
  std::vector<std::pair<int, size_t>> stack;  // row, next edge
  // During a search via stays one shorter than stack: via[k] is the column that led from stack row
  // k to row k + 1.
  std::vector<int> via;                        // column taken from each stack row
  for (size_t r0 = 0; r0 < nr; ++r0) {
    if (row_match[r0] >= 0) continue;
    stack.assign(1, {static_cast<int>(r0), 0});
    via.clear();
    bool found = false;
    while (!stack.empty() && !found) {
      auto& [r, next] = stack.back();
      if (next >= g.row_adj[r].size()) {
        stack.pop_back();
        if (!via.empty()) via.pop_back();
        continue;
      }
      // next is advanced before the push below, which can reallocate the stack and invalidate both
      // references.
      const int c = g.row_adj[r][next++];
      if (seen[c] == static_cast<int>(r0)) continue;
      seen[c] = static_cast<int>(r0);
      if (col_match[c] < 0) {
        // Flip the path: every stack row takes the column it went through.
        via.push_back(c);
        // The free column just pushed makes via as long as stack. Say row 0 holds column 0 and
        // root row 1 reaches only column 0: finding column 1 free from row 0 gives row 1 column 0
        // and row 0 column 1, one more pair with none lost.
        for (size_t k = 0; k < stack.size(); ++k) {
          const int row = stack[k].first, col = via[k];
          row_match[row] = col;
          col_match[col] = row;
        }
        found = true;
      } else {
        via.push_back(c);
        stack.push_back({col_match[c], 0});
      }
    }
  }
}

// Shows at most six names, so the order analyse leaves matters: eight items give six names and
// "and 2 more".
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
  std::vector<int> rm, cm;
  match(g, rm, cm);
  Structure s;
  s.unknowns = static_cast<int64_t>(g.cols.size());
  s.equations = static_cast<int64_t>(g.rows.size());
  s.matched = static_cast<int64_t>(std::count_if(rm.begin(), rm.end(), [](int j) { return j >= 0; }));

  // Over-determined: what unmatched rows reach by alternating paths (row ->
  // any of its columns -> that column's matched row).
  std::vector<char> row_in(g.rows.size(), 0), col_in(g.cols.size(), 0);
  std::deque<int> q;
  for (size_t i = 0; i < g.rows.size(); ++i)
    if (rm[i] < 0) {
      row_in[i] = 1;
      q.push_back(static_cast<int>(i));
    }
  while (!q.empty()) {
    const int r = q.front();
    q.pop_front();
    for (int c : g.row_adj[r]) {
      if (col_in[c]) continue;
      col_in[c] = 1;
      // With a maximum matching this column has a partner, otherwise the path here could still be
      // augmented. Two equations sharing one unknown thus yield two over_rows and one over_cols.
      const int next = cm[c];
      if (next >= 0 && !row_in[next]) {
        row_in[next] = 1;
        q.push_back(next);
      }
    }
  }
  for (size_t i = 0; i < g.rows.size(); ++i)
    if (row_in[i]) s.over_rows.push_back(g.rows[i]);
  for (size_t j = 0; j < g.cols.size(); ++j)
    if (col_in[j]) s.over_cols.push_back(g.cols[j]);

  // Under-determined: what unmatched columns reach (column -> any of its
  // rows -> that row's matched column).
  std::fill(row_in.begin(), row_in.end(), 0);
  // The flags are reused for the opposite walk; the first result is already copied out and q has
  // run empty.
  std::fill(col_in.begin(), col_in.end(), 0);
  for (size_t j = 0; j < g.cols.size(); ++j)
    if (cm[j] < 0) {
      col_in[j] = 1;
      q.push_back(static_cast<int>(j));
    }
  while (!q.empty()) {
    const int c = q.front();
    q.pop_front();
    for (int r : g.col_adj[c]) {
      if (row_in[r]) continue;
      row_in[r] = 1;
      const int next = rm[r];
      if (next >= 0 && !col_in[next]) {
        col_in[next] = 1;
        q.push_back(next);
      }
    }
  }
  for (size_t j = 0; j < g.cols.size(); ++j)
    if (col_in[j]) s.under_cols.push_back(g.cols[j]);
  for (size_t i = 0; i < g.rows.size(); ++i)
    if (row_in[i]) s.under_rows.push_back(g.rows[i]);
  // Named first: what a specification freed or wrote, then the host's own
  // variables and equations (the user's), then the blocks'.
  auto rank_col = [&](int64_t p) {
    if (std::find(fs.freed.begin(), fs.freed.end(), p) != fs.freed.end()) return 0;
    return p <= fs.nhost ? 1 : 2;
  };
  const Block* spec = fs.specification_block;
  // Block ranges exclude first.eq and include last.eq: 10 and 14 cover equations 11 to 14. The
  // specification block is tested first, so its rows rank 0 even if the list also holds it.
  auto rank_row = [&](int64_t e) {
    if (spec && e > spec->first.eq && e <= spec->last.eq) return 0;
    for (const auto& b : fs.blocks)
      if (e > b->first.eq && e <= b->last.eq) return dynamic_cast<const HostEquations*>(b.get()) ? 1 : 2;
    return 2;
  };
  auto by_col = [&](int64_t a, int64_t b) { return rank_col(a) < rank_col(b); };
  auto by_row = [&](int64_t a, int64_t b) { return rank_row(a) < rank_row(b); };
  // The lists were built in ascending order, and the stable sort keeps that order within a rank.
  std::stable_sort(s.under_cols.begin(), s.under_cols.end(), by_col);
  std::stable_sort(s.over_cols.begin(), s.over_cols.end(), by_col);
  std::stable_sort(s.under_rows.begin(), s.under_rows.end(), by_row);
  std::stable_sort(s.over_rows.begin(), s.over_rows.end(), by_row);
  return s;
}

std::string structure_message(const Flowsheet& fs, const Structure& s) {
  const System& sys = fs.sys;
  std::string m;
  // Equal counts fall to the last branch, which presumes an irregular structure: regular() is not
  // tested here.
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
  // Both parts can be reported together, since a square system may have an equation too many in
  // one place and one too few in another.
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
