// The reference property-model library's context, sizes, sparsity pattern,
// unit lookup, texts and descriptions, through the exported PLIB_ routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/plib.h"
#include "support/plib_case.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::PlibLayout;

// Calls the exported PLIB_ routines with hand-built arguments and compares what they write back
// with counts, tables and texts worked out in the tests. The sizes test fixes 4n + 13 variables
// and equations and 2n*n + 20n + 40 nonzeros for n components, and the pattern and description
// tests size their buffers from those formulas. Expected columns are named through PlibLayout, so
// the tables do not hard-code positions. The library in force and the open or closed context are
// shared by the routines: the context test clears them with a reset, and the replacement test puts
// the model back at its end.
class PlibStructure : public qevtest::RefHostTest {};

// For n = 3 the formulas give 25 variables, 25 equations and 18 + 60 + 40 = 118 nonzeros. The
// nonzero count grows with n squared because the group rows of both phases, n in each, depend on
// all n fractions.
TEST_F(PlibStructure, SizesFollowTheComponentCountAndLeaveTheFlagsAlone) {
  for (int64_t n : {1, 3, 8, 44}) {
    const int64_t phases[2] = {2, 4}, zero = 0, one = 1, model = 3;
    // Sized for the largest n in the loop. The expected counts depend on n alone, so the component
    // numbers can all stay zero.
    const int64_t comps[44] = {};
    int64_t fh = 1, fv = 1, nvar = 0, neq = 0, nnz = 0;
    PLIB_FLASH_SIZES(&model, phases, &zero, &zero, &zero, &one, &n, comps, &fh,
                     &fv, &nvar, &neq, &nnz);
    EXPECT_EQ(nvar, 4 * n + 13) << n;
    EXPECT_EQ(neq, 4 * n + 13) << n;
    EXPECT_EQ(nnz, 2 * n * n + 20 * n + 40) << n;
    EXPECT_EQ(fh, 1);
    EXPECT_EQ(fv, 1);
    // The name routines pass the rows H and V in place of the flags.
    int64_t rh = 40, rv = 41;
    // Writing a 0 or 1 back through these two arguments would destroy the caller's row numbers, so
    // this call uses values no flag would take.
    PLIB_FLASH_SIZES(&model, phases, &zero, &zero, &zero, &one, &n, comps, &rh,
                     &rv, &nvar, &neq, &nnz);
    EXPECT_EQ(rh, 40);
    EXPECT_EQ(rv, 41);
  }
}

TEST_F(PlibStructure, NextNonzeroAppendsAtTheAdvancedCounter) {
  std::vector<int64_t> rows(4, -9), cols(4, -9);
  // The counter holds the number of entries already present. With 2 in place the new pair goes to
  // zero-based index 2, and the counter then reads 3; the -9 fill shows that the neighbours are
  // untouched.
  int64_t counter = 2;
  const int64_t m1 = -1, m0 = 0, one = 1, row = 17, column = 23;
  PLIB_NEXT_NONZERO(&m1, &m0, &one, &m0, &row, &counter, rows.data(), cols.data(), &column);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(rows, (std::vector<int64_t>{-9, -9, 17, -9}));
  EXPECT_EQ(cols, (std::vector<int64_t>{-9, -9, 23, -9}));
}

// The pattern row by row, written from the model's table of rows and
// columns, for n = 2 (symbols resolved through the layout).
TEST_F(PlibStructure, PatternFollowsTheDocumentedRowsInOrder) {
  const PlibLayout l{2};
  // Five entries count as already written, so output must begin at index 5 and end at index 92.
  // Only H is passed to the pattern routine; V has to be the row right after it.
  const int64_t H = 70, V = 71, nz0 = 5;
  const int64_t nnz = 2 * 4 + 40 + 40;
  std::vector<int64_t> rows(nz0 + nnz + 3, -9), cols(nz0 + nnz + 3, -9);
  int64_t eq = 0, nz = nz0;
  qevtest::plib_pattern(l, H, &eq, &nz, rows.data(), cols.data());
  EXPECT_EQ(nz, nz0 + nnz);
  // The equation counter ends as the last row number used, not as a count: 71 + 21 = 92.
  EXPECT_EQ(eq, V + 4 * 2 + 13);
  EXPECT_EQ(rows[nz0 - 1], -9);
  EXPECT_EQ(rows[nz0 + nnz], -9) << "written past the counted entries";

  const int64_t y1 = l.y(), y2 = l.y() + 1, x1 = l.x(), x2 = l.x() + 1;
  // The comparison below is sequential, so the order within a row matters as much as the order of
  // the rows. The 23 rows are H, V and the 21 model equations, and their lengths add up to the 88
  // entries of nnz.
  const std::vector<std::vector<int64_t>> expected = {
      {l.hP, l.VF, l.hV(), l.hL()},                     // H
      {l.vP, l.VF, l.vV(), l.vL()},                     // V
      {l.V, l.VF, l.F, l.L},                            // vapour 1
      {l.tV(), l.T},                                    // vapour 2
      {l.pV(), l.P},                                    // vapour 3
      {l.tV(), l.pV(), y1, y2, l.hV()},                 // vapour 4
      {l.tV(), l.pV(), y1, y2, l.vV()},                 // vapour 5
      {l.z, l.VF, y1, x1},                              // balance 1
      {l.z + 1, l.VF, y2, x2},                          // balance 2
      {l.sV(), y1, y2, l.VF},                           // vapour sum
      {l.tV(), l.pV(), y1, y2, l.gV()},                 // vapour group 1
      {l.tV(), l.pV(), y1, y2, l.gV() + 1},             // vapour group 2
      {l.F, l.V, l.L},                                  // liquid 1
      {l.tL(), l.T},                                    // liquid 2
      {l.pL(), l.P},                                    // liquid 3
      {l.tL(), l.pL(), x1, x2, l.hL()},                 // liquid 4
      {l.tL(), l.pL(), x1, x2, l.vL()},                 // liquid 5
      {y1, l.gV(), x1, l.gL()},                         // equilibrium 1
      {y2, l.gV() + 1, x2, l.gL() + 1},                 // equilibrium 2
      {l.sV(), x1, x2, l.VF},                           // liquid sum
      {l.tL(), l.pL(), x1, x2, l.gL()},                 // liquid group 1
      {l.tL(), l.pL(), x1, x2, l.gL() + 1},             // liquid group 2
      {l.sL()},                                         // closing
  };
  int64_t k = nz0;
  for (size_t r = 0; r < expected.size(); ++r) {
    // The first table row is H and the second is V itself; later ones count up from there, so
    // index 22, the closing row, is 71 + 21 = 92.
    const int64_t row = r == 0 ? H : V + static_cast<int64_t>(r) - 1;
    for (int64_t column : expected[r]) {
      // Stops the test before an overlong table could read past the counted entries.
      ASSERT_LT(k, nz0 + nnz);
      EXPECT_EQ(rows[k], row) << "entry " << k - nz0 + 1;
      EXPECT_EQ(cols[k], column) << "entry " << k - nz0 + 1 << " of row " << row;
      ++k;
    }
  }
  // Catches a table that is shorter than the pattern, which the loop alone would let through.
  EXPECT_EQ(k, nz0 + nnz);
}

// The general flash scales each library entry by the standard scale of its
// column's kind over its row's equation scale. The pattern and the row
// scales must give the documented factor sequence segment by segment.
TEST_F(PlibStructure, PatternGivesTheDocumentedScalingSequence) {
  // Distinct primes keep the quotients apart, so a column or row given the wrong kind of scale
  // shows up as a wrong factor.
  const double S1 = 2, S2 = 3, S3 = 5, S5 = 7;
  for (int64_t n : {1, 3, 8}) {
    const PlibLayout l{n};
    const int64_t H = 40, V = 41;
    const int64_t nnz = 2 * n * n + 20 * n + 40;
    std::vector<int64_t> rows(nnz), cols(nnz);
    int64_t eq = 0, nz = 0;
    qevtest::plib_pattern(l, H, &eq, &nz, rows.data(), cols.data());
    ASSERT_EQ(nz, nnz);

    std::map<int64_t, double> col_scale;  // everything else 1
    for (int64_t c : {l.F, l.V, l.L}) col_scale[c] = S1;
    for (int64_t c : {l.T, l.tV(), l.tL()}) col_scale[c] = S2;
    for (int64_t c : {l.hP, l.hV(), l.hL()}) col_scale[c] = S3;
    for (int64_t c : {l.P, l.pV(), l.pL()}) col_scale[c] = S5;
    // Row scales: H; V; vapour 1..5; 2n + 1 rows; n rows; liquid the same;
    // closing.
    std::map<int64_t, double> row_scale;
    row_scale[H] = S3;
    // The vapour block has five leading rows, then n balances, one sum and n group rows, 2n + 6 in
    // all. The liquid block therefore starts at V + 1 + 2n + 6; for n = 3 that is row 54.
    const int64_t vap = V + 1, liq = V + 2 * n + 7;
    for (int64_t first : {vap, liq}) {
      row_scale[first] = S1;
      row_scale[first + 1] = S2;
      row_scale[first + 2] = S5;
      row_scale[first + 3] = S3;
    }
    // Keys that were not listed have scale 1. The lookup uses find because operator[] would insert
    // missing keys and cannot be called on a const map.
    auto scale = [](const std::map<int64_t, double>& m, int64_t k) {
      const auto it = m.find(k);
      return it == m.end() ? 1.0 : it->second;
    };

    std::vector<double> want;
    auto add = [&](int64_t count, double f) { want.insert(want.end(), count, f); };
    // One phase from its enthalpy row to its last group row, n*n + 10n + 8 factors. The run of 6n
    // + 3 ones covers the end of the volume row (n + 1), n rows of four entries (4n) and the sum
    // row (n + 2).
    auto phase_segments = [&] {
      add(1, S2 / S3), add(1, S5 / S3), add(n, 1 / S3), add(1, 1);  // enthalpy
      add(1, S2), add(1, S5), add(6 * n + 3, 1);                     // volume ..
      // One group row for each component: temperature, pressure, then n fractions and the row's
      // own variable.
      for (int64_t i = 0; i < n; ++i) add(1, S2), add(1, S5), add(n + 1, 1);
    };
    // Sixteen factors for H, V and the first three vapour rows. Only two differ from 1: the vapour
    // fraction in H, divided by the enthalpy scale, and the vapour fraction in the first vapour
    // row, divided by the mole scale.
    add(1, 1), add(1, 1 / S3), add(7, 1), add(1, 1 / S1), add(6, 1);  // 1
    phase_segments();                                                 // 2-4
    add(7, 1);                                                        // 5
    phase_segments();                                                 // 6-8
    add(1, 1);                                                        // 9
    // Guards the indexing of want below and checks the segment lengths: 16 + 7 + 1 plus two phases
    // of n*n + 10n + 8 equals nnz. For n = 1 that is 24 + 38 = 62.
    ASSERT_EQ(static_cast<int64_t>(want.size()), nnz);
    // The factor is column scale over row scale. Temperature in an enthalpy row gives 3 / 5, while
    // enthalpy in the same row gives 5 / 5 = 1.
    for (int64_t k = 0; k < nnz; ++k)
      EXPECT_DOUBLE_EQ(scale(col_scale, cols[k]) / scale(row_scale, rows[k]), want[k])
          << "n = " << n << ", entry " << k + 1 << " (row " << rows[k]
          << ", column " << cols[k] << ")";
  }
}

TEST_F(PlibStructure, PatternHasNoRepeatedEntryAndEveryVariableAColumn) {
  for (int64_t n : {1, 3, 8}) {
    const PlibLayout l{n};
    const int64_t nnz = 2 * n * n + 20 * n + 40;
    std::vector<int64_t> rows(nnz), cols(nnz);
    int64_t eq = 0, nz = 0;
    qevtest::plib_pattern(l, 30, &eq, &nz, rows.data(), cols.data());
    std::set<std::pair<int64_t, int64_t>> seen;
    std::set<int64_t> columns;
    for (int64_t k = 0; k < nnz; ++k) {
      // insert reports false in second when the row and column pair was already there.
      EXPECT_TRUE(seen.insert({rows[k], cols[k]}).second) << "entry " << k + 1;
      columns.insert(cols[k]);
    }
    // position turns the one-based library variable number into its column. A variable missing
    // from the set would appear in no equation at all.
    for (int64_t v = 1; v <= 4 * n + 13; ++v)
      EXPECT_TRUE(columns.count(l.position(v))) << "library variable " << v;
  }
}

// Matching ignores case and trailing blanks but is otherwise exact: "j/kmol kk" must not pass as
// "j/kmol k".
TEST_F(PlibStructure, UnitIndexKnowsTheFiveUnitsAndFlagsOthers) {
  struct Case {
    std::string text;
    int64_t index;  // 0: unknown
  };
  const Case cases[] = {
      {"k", refhost::plib_units::kelvin},
      {"pa", refhost::plib_units::pascal},
      {"j/kmol", refhost::plib_units::joule_per_kmol},
      {"j/kmol k", refhost::plib_units::joule_per_kmol_k},
      {"m3/kmol", refhost::plib_units::cubic_metre_per_kmol},
      {"PA  ", refhost::plib_units::pascal},
      {"kpa", 0},
      {"j/kmol kk", 0},
      {"", 0},
  };
  std::set<int64_t> distinct;
  for (const Case& c : cases) {
    // The -1 shows whether a failed lookup leaves the index alone. The text goes in without
    // relying on a terminator; its length is the last argument, passed by value.
    int64_t index = -1, ierr = 0;
    PLIB_UNIT_INDEX(c.text.data(), &index, &ierr, static_cast<int64_t>(c.text.size()));
    if (c.index) {
      EXPECT_EQ(index, c.index) << c.text;
      EXPECT_EQ(ierr, 0) << c.text;
      distinct.insert(index);
    } else {
      EXPECT_EQ(index, -1) << c.text;
      EXPECT_NE(ierr, 0) << c.text;
    }
  }
  // Six lookups succeed, but "pa" and "PA  " share one index, so five values remain.
  EXPECT_EQ(distinct.size(), 5u);
  // A failure among several lookups stays visible after a later success.
  int64_t index = 0, ierr = 0;
  // The error flag is set on failure and not cleared on success, so a caller may test it once
  // after a series of lookups. It must be zeroed before the series starts.
  PLIB_UNIT_INDEX("bar", &index, &ierr, 3);
  PLIB_UNIT_INDEX("k", &index, &ierr, 1);
  EXPECT_NE(ierr, 0);
  EXPECT_EQ(index, refhost::plib_units::kelvin);
}

// The result length comes before the source length, and both are passed by value. No terminator is
// written, so the results are read back with explicit lengths.
TEST_F(PlibStructure, UpperCopiesInUpperCaseAndPadsWithBlanks) {
  char result[12];
  std::memset(result, '#', sizeof result);
  // Ten of the thirteen characters fit, and the two '#' after them must survive.
  PLIB_UPPER(result, "blkeqn.b1_vap", 10, 13);  // cut at the result length
  EXPECT_EQ(std::string(result, 12), "BLKEQN.B1_##");
  PLIB_UPPER(result, "ab.c", 8, 4);
  EXPECT_EQ(std::string(result, 8), "AB.C    ");
  char same[6] = {'m', 'i', 'x', '_', '1', 'z'};
  // Source and result may be the same buffer.
  PLIB_UPPER(same, same, 6, 6);  // in place
  EXPECT_EQ(std::string(same, 6), "MIX_1Z");
}

TEST_F(PlibStructure, IntCodeOfTheStandardOptionSet) {
  EXPECT_EQ(PLIB_INT("std", 3), 1);
  EXPECT_EQ(PLIB_INT("xyz", 3), 0);
}

// The counters are cumulative and overlap: a stray end also counts as an end, and a nested begin
// also counts as a begin. The method follows the first word of the record that was passed.
TEST_F(PlibStructure, ContextRecordsOpeningsClosingsAndCallsOutside) {
  const int64_t one = 1, record[4] = {1, 0, 0, 0};
  EXPECT_FALSE(refhost::plib_context().open);
  PLIB_BEGIN(&one, record);
  refhost::PlibContext c = refhost::plib_context();
  EXPECT_TRUE(c.open);
  EXPECT_EQ(c.method, 1);
  // Made while the context is open, so it adds nothing to calls_outside; the same call after the
  // end does.
  PLIB_INT("std", 3);  // inside
  PLIB_END();
  PLIB_END();           // closed twice
  PLIB_INT("std", 3);  // outside
  const int64_t pr[1] = {3};
  PLIB_BEGIN(&one, pr);
  PLIB_BEGIN(&one, pr);  // opened again while open
  c = refhost::plib_context();
  EXPECT_TRUE(c.open);
  // One opening with the first record and two with the second, the last of them also counted as
  // nested.
  EXPECT_EQ(c.begins, 3);
  EXPECT_EQ(c.ends, 2);
  EXPECT_EQ(c.stray_ends, 1);
  EXPECT_EQ(c.nested_begins, 1);
  EXPECT_EQ(c.calls_outside, 1);
  EXPECT_EQ(c.method, 3);
  refhost::reset();
  c = refhost::plib_context();
  EXPECT_FALSE(c.open);
  EXPECT_EQ(c.begins + c.ends + c.stray_ends + c.nested_begins + c.calls_outside, 0);
}

// A test can put its own library in force; the context is kept either way.
TEST_F(PlibStructure, ReplacementLibraryReceivesTheCalls) {
  // Overrides only two routines and answers with 7s that the model could not give, since 4n + 13
  // is at least 13 for non-negative n.
  struct Scripted : refhost::PropertyLibrary {
    int64_t sizes_calls = 0, ends = 0;
    void flash_sizes(const int64_t*, const int64_t*, const int64_t*,
                     const int64_t*, const int64_t*, const int64_t*,
                     const int64_t*, const int64_t*, int64_t* fh, int64_t*,
                     int64_t* nvar, int64_t* neq, int64_t* nnz) override {
      ++sizes_calls;
      *fh = 0;
      *nvar = *neq = *nnz = 7;
    }
    void end() override { ++ends; }
  } scripted;
  // The pointer refers to a local object, so the model has to be put back before this test
  // returns.
  refhost::set_plib(&scripted);
  const int64_t one = 1, n = 2, comps[2] = {1, 2}, phases[2] = {2, 4}, rec[1] = {3};
  int64_t fh = 1, fv = 1, nvar = 0, neq = 0, nnz = 0;
  PLIB_FLASH_SIZES(&one, phases, &one, &one, &one, &one, &n, comps, &fh, &fv,
                   &nvar, &neq, &nnz);
  EXPECT_EQ(scripted.sizes_calls, 1);
  EXPECT_EQ(fh, 0);
  EXPECT_EQ(nvar, 7);
  PLIB_BEGIN(&one, rec);
  PLIB_END();
  EXPECT_EQ(scripted.ends, 1);
  // The override does not touch the context, so this count is kept outside the replaceable
  // library.
  EXPECT_EQ(refhost::plib_context().ends, 1);
  EXPECT_FALSE(refhost::plib_context().open);
  EXPECT_EQ(&refhost::plib(), &scripted);
  // A null pointer selects the built-in model again, and the sizes call after it returns 21 for n
  // = 2 instead of 7.
  refhost::set_plib(nullptr);
  EXPECT_EQ(&refhost::plib(), &refhost::plib_model());
  PLIB_FLASH_SIZES(&one, phases, &one, &one, &one, &one, &n, comps, &fh, &fv,
                   &nvar, &neq, &nnz);
  EXPECT_EQ(nvar, 4 * 2 + 13);
}

// ---- descriptions ----------------------------------------------------------

// The tables and component list the general flash's name routines build.
struct MapCall {
  // Must stay declared before components: members are initialised in declaration order, and n
  // reads the size of comps before the vector is moved from.
  int64_t n;
  std::vector<std::string> components;
  std::string names, units, q6, q5;
  std::vector<char> one_char = std::vector<char>(1, '#');
  std::vector<char> per_var, vars, items, eqs;
  static constexpr char guard = '#';

  // Joins the entries into one blank-padded, fixed-width text with no separators. An entry must
  // not be longer than width, because the unsigned difference would wrap to a huge length. The
  // 12-character component names have the same limit.
  static std::string table(const std::vector<std::string>& entries, size_t width) {
    std::string t;
    for (const std::string& e : entries) t += e + std::string(width - e.size(), ' ');
    return t;
  }
  explicit MapCall(std::vector<std::string> comps)
      : n(static_cast<int64_t>(comps.size())), components(std::move(comps)) {
    for (const std::string& c : components) names += c + std::string(12 - c.size(), ' ');
    names += "  ";
    units = table({"mol", "k", "pa", "j/kmol", "m3/kmol", "", "fug"}, 16);
    q6 = table({"moles", "temperature", "pressure", "enthalpy", "volume", "fug"}, 16);
    q5 = table({"moles", "temperature", "pressure", "enthalpy", "volume"}, 16);
    // The areas hold one field per variable or equation plus two guard characters. For n = 2 the
    // 21 descriptions of 65 characters fill 1365 places, and index 1365 must still hold the guard.
    const size_t nvar = static_cast<size_t>(4 * n + 13);
    per_var.assign(nvar + 2, guard);
    vars.assign(nvar * 65 + 2, guard);
    items.assign(nvar * 30 + 2, guard);
    eqs.assign(nvar * 65 + 2, guard);  // neq = nvar
  }
  void run() {
    // One-based positions of the variable groups, with the liquid block starting at K. For n = 2,
    // K is 12: the vapour fractions start at 7, their sum is 9 and the vapour group starts at 10;
    // the liquid counterparts are 17, 19 and 20.
    const int64_t zero = 0, minus1 = -1, l = 1, K = 2 * n + 8, w = 1;
    const int64_t v[27] = {l,         1,         l + 1,     l + 2, l + 3, l + 4,
                           l + 5,     l + 6,     n + l + 6, n + l + 7,
                           K,         K + 1,     K + 2,     K + 3, K + 4, K + 5,
                           n + K + 5, n + K + 6, w, w, w, w, w, w, w, w, w};
    // The thirteen lengths at the end belong to the character arguments in the order they appear,
    // so a change to a text's width needs the same change there.
    PLIB_FLASH_MAP(&n, &zero, &zero, &zero, &minus1, &zero, names.data(),
                   units.data(), q6.data(), q5.data(), "prod    ", "liq     ",
                   "vap     ", "        ", one_char.data(), per_var.data(),
                   vars.data(), items.data(), eqs.data(), &v[0], &v[1], &v[2],
                   &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                   &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17],
                   &v[18], &v[19], &v[20], &v[21], &v[22], &v[23], &v[24],
                   &v[25], &v[26], 12, 16, 16, 16, 8, 8, 8, 8, 1, 1, 65, 30, 65);
  }
  // Field k is one-based. For an all-blank field find_last_not_of returns npos, and npos + 1 wraps
  // to 0, so the result is an empty string.
  static std::string field(const std::vector<char>& area, int64_t k, size_t width) {
    std::string s(area.data() + (k - 1) * width, width);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string var(int64_t k) const { return field(vars, k, 65); }
  std::string eq(int64_t k) const { return field(eqs, k, 65); }
  std::string unit(int64_t k) const { return field(items, k, 30); }
};

TEST_F(PlibStructure, MapDescribesEveryVariableInLibraryOrder) {
  // Upper-case names go in and the expected texts are in lower case, so the routine has to convert
  // them.
  MapCall m({"WATER", "METHANOL"});
  m.run();
  const int64_t n = 2;
  const std::map<int64_t, std::string> expected = {
      {1, "prod vap frac"},
      {2, "vap moles"},
      {3, "vap temperature"},
      {4, "vap pressure"},
      {5, "vap enthalpy"},
      {6, "vap volume"},
      {7, "vap mole frac water"},
      {8, "vap mole frac methanol"},
      {n + 7, "vap mole frac sum"},
      {n + 8, "vap fug coef water"},
      {2 * n + 8, "liq moles"},
      {2 * n + 9, "liq temperature"},
      {2 * n + 12, "liq volume"},
      {2 * n + 13, "liq mole frac water"},
      {3 * n + 13, "liq mole frac sum"},
      {4 * n + 13, "liq fug coef methanol"},
  };
  for (const auto& [k, text] : expected) EXPECT_EQ(m.var(k), text) << "variable " << k;
  EXPECT_EQ(m.unit(3), "k");
  EXPECT_EQ(m.unit(2 * n + 10), "pa");
  EXPECT_EQ(m.unit(5), "j/kmol");
  std::set<std::string> distinct;
  // The table above samples only some positions; this pass covers all 21, catching blank fields
  // and two variables described alike.
  for (int64_t k = 1; k <= 4 * n + 13; ++k) {
    EXPECT_FALSE(m.var(k).empty()) << "variable " << k;
    distinct.insert(m.var(k));
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(4 * n + 13));
  EXPECT_EQ(m.vars[(4 * n + 13) * 65], MapCall::guard);
  EXPECT_EQ(m.items[(4 * n + 13) * 30], MapCall::guard);
  EXPECT_EQ(m.per_var[4 * n + 13], MapCall::guard);
}

// Equation k here is row V + k of the pattern, so the H and V rows have no description. With n = 3
// the vapour sum is 9, the liquid block starts at 13 and the closing equation is 25.
TEST_F(PlibStructure, MapDescribesEveryEquationInRowOrder) {
  for (int64_t n : {1, 3}) {
    std::vector<std::string> comps;
    for (int64_t i = 1; i <= n; ++i) comps.push_back("C" + std::to_string(i));
    MapCall m(comps);
    m.run();
    const int64_t neq = 4 * n + 13;
    EXPECT_EQ(m.eq(1), "vap moles");
    EXPECT_EQ(m.eq(2), "vap temperature");
    EXPECT_EQ(m.eq(6), "prod mole frac c1");
    EXPECT_EQ(m.eq(n + 6), "vap mole frac sum");
    EXPECT_EQ(m.eq(n + 7), "vap fug coef c1");
    EXPECT_EQ(m.eq(2 * n + 7), "liq moles");
    EXPECT_EQ(m.eq(2 * n + 12), "vap liq equil c1");
    EXPECT_EQ(m.eq(3 * n + 12), "liq mole frac sum");
    EXPECT_EQ(m.eq(4 * n + 12), "liq fug coef c" + std::to_string(n));
    EXPECT_EQ(m.eq(neq), "vap liq sum closure");
    std::set<std::string> distinct;
    for (int64_t k = 1; k <= neq; ++k) distinct.insert(m.eq(k));
    EXPECT_EQ(distinct.size(), static_cast<size_t>(neq)) << "n = " << n;
    EXPECT_EQ(m.eqs[neq * 65], MapCall::guard);
  }
}

}  // namespace
