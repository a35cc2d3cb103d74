// General flash: layout, dimensioning, sparsity, names and variable types,
// on the reference host's property-model library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/plib.h"
#include "support/general_flash_block.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::GflBlock;

class GeneralFlashLayout : public qevtest::RefHostTest {};

// QEV_GFLPNT's 38 outputs and the final counter.
struct Positions {
  // Elements 0 to 8 hold the nine argument positions, 9 to 28 the twenty internal ones (9 is b, 14
  // is P, 15 is P + 1) and 29 to 37 the nine water-phase positions. The tests index by these
  // numbers, so a change in the output order of QEV_GFLPNT must be followed here.
  int64_t out[38];
  // Passed in as the last position already used and advanced by the routine, so afterwards it
  // holds the last local of the block.
  int64_t counter;
};

// Positive entries of idx are host positions and negative ones are locals that DIM has handed out;
// c0 is the last position used before the block. With extra = 1 the library gets one more
// variable.
Positions pnt(int64_t n, const int64_t idx[9], int64_t c0, int64_t extra = 0) {
  Positions p{};
  const int64_t flag = 1, water = 0;
  p.counter = c0;
  int64_t* o = p.out;
  // The first of the nine indices goes in last, after idx[8], although its position comes back
  // first, in o[0].
  QEV_GFLPNT(&n, &flag, &water, &extra, &idx[1], &idx[2], &idx[3], &idx[4], &idx[5],
             &idx[6], &idx[7], &idx[8], &idx[0], &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
             &o[6], &o[7], &o[8], &o[9], &o[10], &o[11], &o[12], &o[13], &o[14], &o[15],
             &o[16], &o[17], &o[18], &o[19], &o[20], &o[21], &o[22], &o[23], &o[24],
             &o[25], &o[26], &o[27], &o[28], &o[29], &o[30], &o[31], &o[32], &o[33],
             &o[34], &o[35], &o[36], &o[37], &p.counter);
  return p;
}

TEST_F(GeneralFlashLayout, DimensioningHandsOutLocalsAndTheLayoutFollows) {
  struct Case {
    const char* what;
    int64_t n;
    int64_t idx[9];      // before DIM (positive: host)
    int64_t after[9];    // after DIM
    int64_t b;           // first internal local
  };
  // Traced for "all local", n = 3, from 200: three scalars take 201 to 203, the two groups of
  // three start at 204 and 207, and four more scalars take 210 to 213, so b is 214. A host group
  // takes no locals: with the vapour flows at host position 4, the liquid flows move down to 204
  // and b to 211. The last case shows that a negative index on entry counts as local too and is
  // replaced.
  const Case cases[] = {
      {"all host", 3, {1, 2, 3, 4, 7, 10, 11, 12, 13}, {1, 2, 3, 4, 7, 10, 11, 12, 13}, 201},
      {"all local", 3, {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {-201, -202, -203, -204, -207, -210, -211, -212, -213}, 214},
      {"vapour flows host, liquid flows local", 3, {0, 0, 0, 4, 0, 0, 0, 0, 0},
       {-201, -202, -203, 4, -204, -207, -208, -209, -210}, 211},
      {"n = 1, all local", 1, {0, -5, 0, 0, 0, 0, 0, 0, 0},
       {-201, -202, -203, -204, -205, -206, -207, -208, -209}, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t idx[9];
    std::copy(c.idx, c.idx + 9, idx);
    std::vector<int64_t> comps(static_cast<size_t>(c.n));
    for (int64_t i = 0; i < c.n; ++i) comps[static_cast<size_t>(i)] = i + 1;
    // Each counter starts at a different nonzero value, so a routine that overwrites a counter
    // instead of adding to it, or mixes two of them up, gives a wrong total.
    int64_t eq = 10, lv = 200, nz = 30, option = 0;
    QEV_GFLDIM(&c.n, comps.data(), &option, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4],
               &idx[5], &idx[6], &idx[7], &idx[8], &eq, &lv, &nz);
    EXPECT_EQ(std::vector<int64_t>(idx, idx + 9), std::vector<int64_t>(c.after, c.after + 9));
    // All internal positions follow from b and P. For "all local" with n = 3, b is 214, P is 220
    // and the last local is 220 + 12 + 10 = 242.
    const int64_t n = c.n, b = c.b, P = b + n + 3;
    EXPECT_EQ(eq, 10 + 7 * n + 20);
    EXPECT_EQ(nz, 30 + 10 * n + 14 + 2 * n * n + 20 * n + 40);
    EXPECT_EQ(lv, P + 4 * n + 10);

    // The layout call gets the indices as DIM left them and the same start, 200. The two routines
    // count independently, so both must agree on which arguments are local.
    const Positions p = pnt(n, idx, 200);
    std::vector<int64_t> expected;
    // Locals are stored negative, and the layout returns them as plain positions; host indices are
    // positive already and pass through unchanged.
    for (int k = 0; k < 9; ++k) expected.push_back(std::abs(c.after[k]));
    const int64_t internal[] = {b,         b + 1,         b + 2,         b + 3,
                                b + 4,     P,             P + 1,         P + 2,
                                P + 3,     P + 4,         P + 5,         P + n + 5,
                                P + n + 6, P + 2 * n + 6, P + 2 * n + 7, P + 2 * n + 8,
                                P + 2 * n + 9, P + 2 * n + 10, P + 3 * n + 10, P + 3 * n + 11};
    expected.insert(expected.end(), std::begin(internal), std::end(internal));
    expected.insert(expected.end(), 9, 1);  // water-phase positions
    EXPECT_EQ(std::vector<int64_t>(p.out, p.out + 38), expected);
    EXPECT_EQ(p.counter, lv) << "every layout call leaves the counter where DIM does";
  }
}

// DIM adds what the library reports, with a row for each flag it leaves
// positive, and sizes the locals from the library's variable count.
class OtherSizes : public refhost::PropertyLibrary {
 public:
  // What the library answers for rows H and V. A positive flag gives the block a row of its own
  // for that quantity; zero or a negative value gives none.
  int64_t flag_h = 1, flag_v = 1;
  std::vector<int64_t> seen;  // flags on entry, counts on entry
  void flash_sizes(const int64_t* model, const int64_t* phases, const int64_t* o1,
                   const int64_t* water, const int64_t* extra, const int64_t* o2,
                   const int64_t* n, const int64_t*, int64_t* fh, int64_t* fv, int64_t* nvar,
                   int64_t* neq, int64_t* nnz) override {
    // The values must be read before the assignments below overwrite the last five, because the
    // test wants to see what the block passed in.
    seen = {*model, phases[0], phases[1], *o1, *water, *extra, *o2, *n, *fh, *fv, *nvar, *neq, *nnz};
    *fh = flag_h, *fv = flag_v;
    *nvar = 7, *neq = 5, *nnz = 11;
  }
};

TEST_F(GeneralFlashLayout, DimensioningAddsTheLibrarysCounts) {
  OtherSizes lib;
  // The library object lives on this test's stack and is called through the stored pointer, so the
  // pointer must be withdrawn before the test ends.
  refhost::set_plib(&lib);
  struct Case {
    int64_t flag_h, flag_v, eq, lv;
  };
  // n = 2, all local from 100: 11 own index locals.
  for (const Case c : {Case{1, 1, 11 + 5 + 2, 100 + 11 + 2 + 7 + 1},
                       Case{0, 1, 11 + 5 + 1, 100 + 11 + 2 + 7 + 1},
                       Case{1, -1, 11 + 5 + 1, 100 + 11 + 2 + 7}}) {
    // Both flags change the equation count, but only the V flag changes the number of locals: with
    // flag_v = 1 the last local is 121, with flag_v = -1 it is 120. The 11 own equations are 3n +
    // 5 for n = 2.
    lib.flag_h = c.flag_h, lib.flag_v = c.flag_v;
    GflBlock blk({4, 5});
    blk.c0 = 100;
    const GflBlock::Counters after = blk.dim();
    EXPECT_EQ(after.eq, c.eq);
    EXPECT_EQ(after.lv, c.lv);
    // The flags add no nonzeros of their own: the total is 34 entries for the block's own rows
    // plus the 11 that the library reports.
    EXPECT_EQ(after.nz, 10 * 2 + 14 + 11);
    // Both flags arrive as 1 and the three counts as 0, on each pass of the loop, so the library
    // may leave a value alone and still give a defined answer.
    EXPECT_EQ(lib.seen, (std::vector<int64_t>{3, 2, 4, 0, 0, 0, 1, 2, 1, 1, 0, 0, 0}));
  }
  refhost::set_plib(nullptr);
}

TEST_F(GeneralFlashLayout, ExtraVariableOptionMovesTheLibraryPositionsUpByOne) {
  // All nine are host positions for n = 2, so b is 101 and P is 106. The extra variable goes
  // between the block's own internals and the library's, which moves P to 107 and the counter from
  // 124 to 125.
  const int64_t idx[9] = {1, 2, 3, 4, 6, 8, 9, 10, 11};
  const Positions plain = pnt(2, idx, 100), extra = pnt(2, idx, 100, 1);
  EXPECT_EQ(extra.out[14], plain.out[14] + 1);  // P
  EXPECT_EQ(extra.out[15], plain.out[15] + 1);  // P + 1
  EXPECT_EQ(extra.counter, plain.counter + 1);
  EXPECT_EQ(extra.out[9], plain.out[9]);        // b stays
}

// Records the markers of every PLIB_NEXT_NONZERO call.
class MarkerRecorder : public refhost::PropertyLibrary {
 public:
  struct Entry {
    int64_t m1, m2, row, col;
  };
  // One entry for each call, in call order. The block's own rows are written through this routine
  // first, so entry k belongs to nonzero k counted from the start of the block.
  std::vector<Entry> entries;
  void next_nonzero(const int64_t* m1, const int64_t* m2, const int64_t* one,
                    const int64_t* zero, const int64_t* row, int64_t* counter,
                    int64_t* rows, int64_t* cols, const int64_t* column) override {
    entries.push_back({*m1, *m2, *row, *column});
    // The call must still reach the base class, which writes the row and column and moves the
    // counter; without it the pattern under test would stay empty.
    PropertyLibrary::next_nonzero(m1, m2, one, zero, row, counter, rows, cols, column);
  }
};

TEST_F(GeneralFlashLayout, SparsityOfTheOwnRowsWithMarkersThenTheLibraryPattern) {
  // n = 1, all nine local from c0 = 60; host: feed flow 1, hF 2, P 3.
  GflBlock blk({1});
  // Nonzero starts for rows and entries: the first own row becomes 6 and the first entry lands at
  // element 7 of the arrays.
  blk.e0 = 5;
  blk.z0 = 7;
  // DIM must run first, since the pattern is built from the indices it assigns.
  blk.dim();
  MarkerRecorder rec;
  refhost::set_plib(&rec);
  const GflBlock::Pattern p = blk.spr();
  // Done before the ASSERT below, which can leave the test early while the recorder is still
  // installed.
  refhost::set_plib(nullptr);

  // Locals: T 61, VF 62, Q 63, FV 64, FL 65, V 66, L 67, EV 68, EL 69; b = 70.
  const int64_t b = 70, F = 71, hP = 72, vP = 73, z = 74, P = 74;
  // For n = 1, P is 74 and coincides with the single z, because P is the last position before the
  // library's variables. That gives y = 79, x = 86, hV = 77 and hL = 84.
  const int64_t y = P + 5, x = P + 2 + 10, hV = P + 3, hL = P + 2 + 8;
  struct Own {
    int64_t row, col, m1, m2;
  };
  // The order within a row matters, since the Jacobian writes its values in the same sequence. In
  // this table m2 is -1 where the derivative is a constant 1 or -1, and m1 is -1 only in the
  // molar-rate row, where each derivative is constant.
  const Own own[] = {
      {6, b, 0, -1},   {6, F, 0, 0},    {6, vP, 0, 0},                     // volume rate
      {7, F, -1, -1},  {7, 1, -1, -1},                                     // molar rate
      {8, 1, 0, -1},   {8, z, 0, 0},    {8, F, 0, 0},                      // composition
      {9, 64, 0, -1},  {9, y, 0, 0},    {9, 66, 0, 0},                     // vapour flow
      {10, 65, 0, -1}, {10, x, 0, 0},   {10, 67, 0, 0},                    // liquid flow
      {11, F, 0, 0},   {11, 2, 0, 0},   {11, hP, 0, 0},  {11, 63, 0, -1},  // enthalpy
      {12, 68, 0, -1}, {12, 66, 0, 0},  {12, hV, 0, 0},                    // vapour enth.
      {13, 69, 0, -1}, {13, 67, 0, 0},  {13, hL, 0, 0},                    // liquid enth.
  };
  // A fatal check, because the loop indexes the recorded entries without looking at their number
  // again.
  ASSERT_GE(rec.entries.size(), std::size(own));
  for (size_t k = 0; k < std::size(own); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p.rows[blk.z0 + k], own[k].row);
    EXPECT_EQ(p.cols[blk.z0 + k], own[k].col);
    EXPECT_EQ(rec.entries[k].m1, own[k].m1);
    EXPECT_EQ(rec.entries[k].m2, own[k].m2);
  }
  EXPECT_EQ(p.after.nz, blk.z0 + blk.nonzeros());
  EXPECT_EQ(p.after.eq, blk.e0 + blk.equations());
  EXPECT_EQ(p.after.lv, blk.last_local());
  // Rows H (14) and V (15) come first from the library, four entries each,
  // then its own rows from 16 on, in non-decreasing order.
  const size_t lib = static_cast<size_t>(blk.z0) + std::size(own);
  // The eight own rows are 6 to 13, which puts H at 14 and V at 15. Their 4 + 4 entries start at
  // element 7 + 24 = 31.
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(p.rows[lib + k], 14);
  for (size_t k = 4; k < 8; ++k) EXPECT_EQ(p.rows[lib + k], 15);
  EXPECT_EQ(p.rows[lib], 14);
  EXPECT_EQ(p.cols[lib], hP) << "row H starts with the product molar enthalpy";
  for (size_t k = lib + 8; k < static_cast<size_t>(p.after.nz); ++k) {
    EXPECT_GE(p.rows[k], 16);
    EXPECT_LE(p.rows[k], blk.e0 + blk.equations());
  }
}

TEST_F(GeneralFlashLayout, SparsityCountsAndColumnsForSeveralSizes) {
  // Zero components is a valid size: the groups are empty, but the scalar rows and the library
  // part remain.
  for (int64_t n : {0, 2, 5}) {
    SCOPED_TRACE(n);
    std::vector<int64_t> comps;
    for (int64_t i = 1; i <= n; ++i) comps.push_back(i);
    GflBlock blk(comps);
    // A positive index keeps the temperature out of the locals, so the positions after it move
    // down by one against the all-local layout.
    blk.arg(17) = n + 3;  // product temperature a host variable
    blk.dim();
    const GflBlock::Pattern p = blk.spr();
    EXPECT_EQ(p.after.nz, blk.nonzeros());
    EXPECT_EQ(p.after.eq, blk.equations());
    for (int64_t k = 0; k < p.after.nz; ++k) {
      // Columns are one-based variable numbers, and none may lie beyond the last local that DIM
      // handed out.
      EXPECT_GE(p.cols[static_cast<size_t>(k)], 1);
      EXPECT_LE(p.cols[static_cast<size_t>(k)], blk.last_local());
    }
  }
}

TEST_F(GeneralFlashLayout, DispatcherDoesNothingForUnknownModes) {
  GflBlock blk({1, 2});
  GflBlock::HostVectors h;
  // The modes in use are 1 to 5; these values lie just above that range and below it.
  for (int64_t mode : {6, -1}) {
    const GflBlock::Counters c = blk.set(mode, h);
    EXPECT_EQ(c.eq, blk.e0);
    EXPECT_EQ(c.lv, blk.c0);
    EXPECT_EQ(c.nz, blk.z0);
    // Still zero, so DIM did not run; the counters are unchanged and the property context below
    // was never opened.
    EXPECT_EQ(blk.idx[0], 0);
  }
  EXPECT_EQ(refhost::plib_context().begins, 0);
}

// ---- variable types ---------------------------------------------------------

std::vector<int64_t> types_by(decltype(&QEV_GFLVAR) routine, GflBlock& blk) {
  // No type code checked here is -7, so this filler shows which elements a routine has written.
  std::vector<int64_t> types(400, -7);
  int64_t lv = blk.c0;
  const int64_t* i = blk.idx;
  // The second pointer is null on purpose: the types depend on the number of components and the
  // indices, not on which components they are.
  routine(&blk.n, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8],
          &lv, types.data());
  EXPECT_EQ(lv, blk.last_local());
  return types;
}

TEST_F(GeneralFlashLayout, VariableTypesOfEveryLocalAndTheTwoRoutinesAgree) {
  // n = 1, all local from 60: the codes by position, straight from the layout.
  GflBlock blk({1});
  blk.dim();
  const std::vector<int64_t> expected_from_61 = {
      22, 44, 13, 11, 11, 11, 11, 13, 13,  // the nine arguments
      12, 11, 6, 43, 44,                   // b .. b+4 (z)
      22, 20, 6, 43, 44, 44, 44,           // vapour: T, P, h, v, y, scalar, group
      22, 20, 6, 43, 44, 44, 44};          // liquid
  const std::vector<int64_t> var = types_by(&QEV_GFLVAR, blk);
  // Position 61 is element 60. The 28 codes are 9 arguments, 5 internals and 7 for each phase; the
  // two checks below look at the neighbours on either side.
  EXPECT_EQ(std::vector<int64_t>(var.begin() + 60, var.begin() + 60 + 28), expected_from_61);
  EXPECT_EQ(var[59], -7);
  EXPECT_EQ(var[60 + 28], -7);
  // Compares all 400 elements, so the second routine must also leave the same ones untouched.
  EXPECT_EQ(types_by(&QEV_GFLXPP, blk), var);
}

TEST_F(GeneralFlashLayout, VariableTypesWithAllArgumentsHostOnlyTouchTheInternals) {
  GflBlock blk({1, 2, 3});
  const int64_t host[9] = {20, 21, 22, 23, 26, 29, 30, 31, 32};
  // DIM is not called: with nine host indices there is nothing to hand out, and the routine places
  // the internals right after c0, from 61.
  std::copy(host, host + 9, blk.idx);
  const std::vector<int64_t> var = types_by(&QEV_GFLVAR, blk);
  for (int64_t k = 1; k <= 60; ++k) EXPECT_EQ(var[static_cast<size_t>(k - 1)], -7) << k;
  // For n = 3 the internals end at 60 + 15 + 14 = 89. Position 90, checked next, must keep its
  // filler.
  for (int64_t k = 61; k <= 60 + 5 * 3 + 14; ++k) EXPECT_NE(var[static_cast<size_t>(k - 1)], -7) << k;
  EXPECT_EQ(var[60 + 5 * 3 + 14], -7);
  EXPECT_EQ(types_by(&QEV_GFLXPP, blk), var);
}

// ---- names ----------------------------------------------------------------

struct Named {
  // Flat arrays of fixed-length records of nw words. Record k starts at word (k - 1) * nw, with k
  // counted from one.
  std::vector<int64_t> vars, eqs;
  int64_t lv, eq;
};

Named names(GflBlock& blk, const char* label, const std::vector<std::string>& ids) {
  Named r;
  // Filled with dots, so a record that was never written reads as a row of dots instead of
  // garbage.
  r.vars.assign(static_cast<size_t>(400 * blk.nw), 0x2e2e2e2e2e2e2e2e);
  r.eqs.assign(r.vars.size(), 0x2e2e2e2e2e2e2e2e);
  r.lv = blk.c0;
  r.eq = blk.e0;
  const std::vector<int64_t> words = qevtest::identifier_words(ids);
  const int64_t* i = blk.idx;
  // The final 4 is the length of the label, so callers must pass labels of four characters, padded
  // with blanks.
  QEV_GFLNAM(&blk.n, blk.comps.data(), &blk.nw, label, words.data(), nullptr, &i[0], &i[1],
             &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &r.eq, &r.lv, r.vars.data(),
             r.eqs.data(), 4);
  return r;
}

std::string var_name(const Named& r, int64_t k, int64_t nw) {
  return qevtest::record_name(&r.vars[static_cast<size_t>((k - 1) * nw)], nw);
}
std::string eq_name(const Named& r, int64_t e, int64_t nw) {
  return qevtest::record_name(&r.eqs[static_cast<size_t>((e - 1) * nw)], nw);
}

TEST_F(GeneralFlashLayout, NamesOfOwnAndLibraryVariablesAndEquations) {
  GflBlock blk({12, 1});  // water, methane
  // A record shows four characters per word, so 10 words leave room for 40, enough for the longest
  // name expected here.
  blk.nw = 10;
  blk.dim();
  const Named r = names(blk, "B1  ", {"WATER", "METHANE"});
  const int64_t nw = blk.nw, n = 2;
  // Locals from 61: T, VF, Q, FV (2), FL (2), V, L, EV, EL; b = 72.
  const int64_t b = 72, P = b + n + 3;
  EXPECT_EQ(var_name(r, 61, nw), "BLK.B1_PROD_TEMP");
  EXPECT_EQ(var_name(r, 63, nw), "BLK.B1_HEAT_DUTY");
  EXPECT_EQ(var_name(r, 64, nw), "BLK.B1_VAP_FLOW_WATER");
  EXPECT_EQ(var_name(r, 67, nw), "BLK.B1_LIQ_FLOW_METHANE");
  EXPECT_EQ(var_name(r, 70, nw), "BLK.B1_VAP_ENTHFLOW");
  EXPECT_EQ(var_name(r, 71, nw), "BLK.B1_LIQ_ENTHFLOW");
  EXPECT_EQ(var_name(r, b, nw), "BLK.B1_VOL_RATE");
  EXPECT_EQ(var_name(r, b + 1, nw), "BLK.B1_MOLE_RATE");
  EXPECT_EQ(var_name(r, b + 2, nw), "BLK.B1_PROD_ENTH");
  EXPECT_EQ(var_name(r, b + 3, nw), "BLK.B1_PROD_MVOL");
  EXPECT_EQ(var_name(r, b + 4, nw), "BLK.B1_WATER_MF");
  EXPECT_EQ(var_name(r, b + 5, nw), "BLK.B1_METHANE_MF");
  // Library variables (VF, V, L and everything from P + 1): the library's
  // descriptions after the label, without blanks, in their own case; all
  // different.
  std::vector<int64_t> library = {62, 68, 69};
  // Starts at P + 1 because P itself, 77, is the mole fraction of the second component, checked
  // above.
  for (int64_t k = P + 1; k <= P + 4 * n + 10; ++k) library.push_back(k);
  std::vector<std::string> seen;
  for (int64_t k : library) {
    const std::string s = var_name(r, k, nw);
    SCOPED_TRACE(k);
    EXPECT_EQ(s.rfind("BLK.B1_", 0), 0u) << s;
    // The prefix alone has seven characters, so this asks for a description after it.
    EXPECT_GT(s.size(), 7u);
    EXPECT_EQ(s.find(' '), std::string::npos);
    seen.push_back(s);
  }
  // Sorting brings equal names together, so one pass over neighbours finds a duplicate.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(r.lv, blk.last_local());
  EXPECT_EQ(var_name(r, 60, nw), std::string(static_cast<size_t>(4 * nw), '.'))
      << "nothing before the block";

  // Equations: own rows, then the library's in upper case from V + 1.
  EXPECT_EQ(r.eq, blk.equations());
  const char* own[] = {"BLKEQN.B1_VOLUME_RATE", "BLKEQN.B1_MOLE_RATE",
                       "BLKEQN.B1_COMPOSITION_WATER", "BLKEQN.B1_COMPOSITION_METHANE",
                       "BLKEQN.B1_VAPFLOW_WATER", "BLKEQN.B1_VAPFLOW_METHANE",
                       "BLKEQN.B1_LIQFLOW_WATER", "BLKEQN.B1_LIQFLOW_METHANE",
                       "BLKEQN.B1_ENTHBAL", "BLKEQN.B1_VAPENTHFLOW", "BLKEQN.B1_LIQENTHFLOW",
                       "BLKEQN.B1_PRODUCT_ENTH", "BLKEQN.B1_PRODUCT_MVOL"};
  // The 13 rows are the 3n + 5 = 11 balances for n = 2, followed by rows H and V.
  for (int64_t e = 1; e <= 13; ++e) EXPECT_EQ(eq_name(r, e, nw), own[e - 1]);
  for (int64_t e = 14; e <= blk.equations(); ++e) {
    const std::string s = eq_name(r, e, nw);
    SCOPED_TRACE(s);
    EXPECT_EQ(s.rfind("BLKEQN.B1_", 0), 0u);
    EXPECT_GT(s.size(), 10u);
    EXPECT_TRUE(std::none_of(s.begin(), s.end(), [](char c) { return std::islower(c); }));
  }
}

TEST_F(GeneralFlashLayout, NamesWithBlankLabelShortRecordsAndHostArguments) {
  GflBlock blk({12});
  blk.nw = 2;
  const int64_t host[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::copy(host, host + 9, blk.idx);
  const Named r = names(blk, "B1  ", {"WATER"});
  // All nine host: nothing below b = 61, names cut after 8 characters.
  for (int64_t k = 1; k <= 60; ++k) EXPECT_EQ(var_name(r, k, 2), "........") << k;
  // Position 62 is b + 1, the molar rate. Two words hold eight characters, so the name is cut
  // without an error.
  EXPECT_EQ(var_name(r, 62, 2), "BLK.B1_M");
  EXPECT_EQ(eq_name(r, 2, 2), "BLKEQN.B");
  EXPECT_EQ(r.lv, 60 + 5 + 14);

  blk.nw = 8;
  const Named blank = names(blk, "    ", {"WATER"});
  // A blank label drops out, but the dot before it and the underscore after it stay.
  EXPECT_EQ(var_name(blank, 62, 8), "BLK._MOLE_RATE");
  EXPECT_EQ(eq_name(blank, 1, 8), "BLKEQN._VOLUME_RATE");
}

}  // namespace
