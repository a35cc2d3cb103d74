// The model library's context, unit, sizing, sparsity and text routines.
// The model, its rows and the pattern order: docs/property-model-library.md.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "plib_internal.h"
#include "refhost/plib.h"

namespace refhost {

using plib_detail::trimmed;

// The five unit texts (trailing blanks ignored, case ignored). On success the
// index is written and the error flag left as it was, so a caller that clears
// the flag once and looks it up several times sees any failure among them;
// an unknown text sets the flag to 1 and leaves the index alone.
void PropertyLibrary::unit_index(const char* unit, int64_t* index, int64_t* ierr,
                                 int64_t unit_len) {
  struct Known {
    std::string_view text;
    int64_t index;
  };
  static constexpr Known known[] = {
      {"k", plib_units::kelvin},
      {"pa", plib_units::pascal},
      {"j/kmol", plib_units::joule_per_kmol},
      {"j/kmol k", plib_units::joule_per_kmol_k},
      {"m3/kmol", plib_units::cubic_metre_per_kmol},
  };
  const std::string_view text = trimmed(unit, unit_len);
  for (const Known& k : known) {
    if (k.text.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == k.text[i];
    if (same) {
      *index = k.index;
      return;
    }
  }
  *ierr = 1;
}

// One vapour-liquid configuration: the counts depend on n only, and the two
// product-row flags (or rows) are left as given.
void PropertyLibrary::flash_sizes(const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                                  const int64_t*, const int64_t*, const int64_t* n, const int64_t*,
                                  int64_t*, int64_t*, int64_t* nvar, int64_t* neq, int64_t* nnz) {
  const PlibSizes s = plib_sizes(*n);
  *nvar = s.variables;
  *neq = s.equations;
  *nnz = s.nonzeros;
}

void PropertyLibrary::next_nonzero(const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                                   const int64_t* row, int64_t* counter, int64_t* rows,
                                   int64_t* cols, const int64_t* column) {
  *counter += 1;
  rows[*counter - 1] = *row;
  cols[*counter - 1] = *column;
}

namespace {

// Appends the entries of one row.
class RowWriter {
 public:
  RowWriter(int64_t* counter, int64_t* rows, int64_t* cols)
      : counter_(counter), rows_(rows), cols_(cols) {}
  void row(int64_t r) { row_ = r; }
  void operator()(int64_t column) {
    *counter_ += 1;
    rows_[*counter_ - 1] = row_;
    cols_[*counter_ - 1] = column;
  }
  void run(int64_t first, int64_t count) {
    for (int64_t j = 0; j < count; ++j) (*this)(first + j);
  }

 private:
  int64_t* counter_;
  int64_t* rows_;
  int64_t* cols_;
  int64_t row_ = 0;
};

// Column positions of one phase's variables.
struct PhaseColumns {
  int64_t total, t, p, h, v, comp, sum, group;
};

}  // namespace

void PropertyLibrary::flash_pattern(
    const int64_t* n_, const int64_t*, const int64_t*, const int64_t*, const int64_t*,
    const int64_t*, const int64_t*, const int64_t*, const int64_t* row_h, const int64_t* row_v,
    int64_t* eq_counter, int64_t* nz_counter, int64_t* cols, int64_t* rows, const int64_t* pos_f,
    const int64_t* pos_t, const int64_t* pos_p, const int64_t* pos_hp, const int64_t* pos_vp,
    const int64_t* pos_z, const int64_t* pos_vf, const int64_t*, const int64_t* pos_v,
    const int64_t* pos_vt, const int64_t* pos_vpr, const int64_t* pos_vh, const int64_t* pos_vv,
    const int64_t* pos_y, const int64_t* pos_vs, const int64_t* pos_vg, const int64_t* pos_l,
    const int64_t* pos_lt, const int64_t* pos_lpr, const int64_t* pos_lh, const int64_t* pos_lv,
    const int64_t* pos_x, const int64_t* pos_ls, const int64_t* pos_lg, const int64_t*,
    const int64_t*, const int64_t*, const int64_t*, const int64_t*, const int64_t*, const int64_t*,
    const int64_t*, const int64_t*) {
  const int64_t n = *n_;
  const int64_t F = *pos_f, T = *pos_t, P = *pos_p, VF = *pos_vf, z = *pos_z;
  const PhaseColumns vap{*pos_v, *pos_vt, *pos_vpr, *pos_vh, *pos_vv, *pos_y, *pos_vs, *pos_vg};
  const PhaseColumns liq{*pos_l, *pos_lt, *pos_lpr, *pos_lh, *pos_lv, *pos_x, *pos_ls, *pos_lg};
  RowWriter put(nz_counter, rows, cols);

  put.row(*row_h);
  put(*pos_hp), put(VF), put(vap.h), put(liq.h);
  put.row(*row_v);
  put(*pos_vp), put(VF), put(vap.v), put(liq.v);

  int64_t r = *eq_counter;
  // A phase's temperature, pressure, enthalpy and volume rows.
  auto state_rows = [&](const PhaseColumns& ph) {
    put.row(++r), put(ph.t), put(T);
    put.row(++r), put(ph.p), put(P);
    put.row(++r), put(ph.t), put(ph.p), put.run(ph.comp, n), put(ph.h);
    put.row(++r), put(ph.t), put(ph.p), put.run(ph.comp, n), put(ph.v);
  };
  auto fugacity_rows = [&](const PhaseColumns& ph) {
    for (int64_t i = 0; i < n; ++i) {
      put.row(++r), put(ph.t), put(ph.p), put.run(ph.comp, n);
      put(ph.group + i);
    }
  };

  // Vapour section. The split row V - L - (2 beta - 1) F reads the four
  // flows the scaling sequence assumes (V, VF, F, L).
  put.row(++r), put(vap.total), put(VF), put(F), put(liq.total);
  state_rows(vap);
  for (int64_t i = 0; i < n; ++i)
    put.row(++r), put(z + i), put(VF), put(vap.comp + i), put(liq.comp + i);
  put.row(++r), put(vap.sum), put.run(vap.comp, n), put(VF);
  fugacity_rows(vap);

  // Liquid section.
  put.row(++r), put(F), put(vap.total), put(liq.total);
  state_rows(liq);
  for (int64_t i = 0; i < n; ++i) {
    put.row(++r), put(vap.comp + i), put(vap.group + i), put(liq.comp + i);
    put(liq.group + i);
  }
  // The liquid sum row carries the closing condition: it reads the common
  // sum sV, so the closing row holds sL alone.
  put.row(++r), put(vap.sum), put.run(liq.comp, n), put(VF);
  fugacity_rows(liq);

  // Closing row.
  put.row(++r), put(liq.sum);
  *eq_counter = r;
}

// ---- texts ----------------------------------------------------------------

void PropertyLibrary::upper(char* result, const char* text, int64_t result_len, int64_t text_len) {
  const int64_t m = std::min(result_len, text_len);
  for (int64_t i = 0; i < m; ++i)
    result[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  for (int64_t i = std::max<int64_t>(m, 0); i < result_len; ++i) result[i] = ' ';
}

// "std" (the standard option set) is 1; any other text 0.
int64_t PropertyLibrary::int_code(const char* text, int64_t text_len) {
  const std::string_view t = trimmed(text, text_len);
  return (t.size() == 3 && std::tolower(static_cast<unsigned char>(t[0])) == 's' &&
          std::tolower(static_cast<unsigned char>(t[1])) == 't' &&
          std::tolower(static_cast<unsigned char>(t[2])) == 'd')
             ? 1
             : 0;
}

}  // namespace refhost
