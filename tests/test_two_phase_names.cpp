// Names and variable types of the two-phase flash block's locals and
// equations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refhost/control.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;

// Blocks built here start their counters at variable 200 and equation 50, so the first records
// written are 201 and 51. Both name buffers are prefilled with kFill, and a word that still holds
// it afterwards was not written.
class TwoPhaseNames : public qevtest::RefHostTest {
 protected:
  static constexpr int64_t kFill = 0x1111111111111111;
  // The nine indices go in before dim() runs, and in must not hold more than idx has room for. The
  // buffers take 240 and 80 records of nw words, which leaves space to look past the last record.
  TwoPhaseBlock block(int64_t nc, std::vector<int64_t> in, int64_t nw = 7) {
    TwoPhaseBlock b(nc, 200, 50);
    std::copy(in.begin(), in.end(), b.idx);
    b.dim();
    b.nw = nw;
    b.ids = qevtest::identifier_words({"WATER", "METHANOL"});
    b.var_names.assign(static_cast<size_t>(nw * 240), kFill);
    b.eq_names.assign(static_cast<size_t>(nw * 80), kFill);
    return b;
  }
  // r counts from 1, so record 201 with nw = 7 starts at word 200 * 7 = 1400.
  static std::string var(const TwoPhaseBlock& b, int64_t r) {
    return qevtest::record_name(b.var_names.data() + (r - 1) * b.nw, b.nw);
  }
  static std::string eqn(const TwoPhaseBlock& b, int64_t r) {
    return qevtest::record_name(b.eq_names.data() + (r - 1) * b.nw, b.nw);
  }
};

// An index of 0 makes the argument a local of the block, which gets the next free position; a
// non-zero index is the host's own position and is left alone.
const std::vector<int64_t> kAllLocal(9, 0);

TEST_F(TwoPhaseNames, VariableAndEquationRecordsOfTheWholeBlock) {
  TwoPhaseBlock b = block(2, kAllLocal);
  b.call(1);
  // The nine arguments come first, then the five groups that are local in every case: PHI, KVAL,
  // RPDF, UBND and LBND. Component groups hold NC records, so there are 10 + 4 NC = 18 names for
  // NC = 2.
  const std::vector<std::string> vars = {
      "BLK.B1_TFLS", "BLK.B1_VFRC", "BLK.B1_DUTY", "BLK.B1_WATER_FVAP",
      "BLK.B1_METHANOL_FVAP", "BLK.B1_WATER_FLIQ", "BLK.B1_METHANOL_FLIQ", "BLK.B1_FVAP",
      "BLK.B1_FLIQ", "BLK.B1_ENFLOV", "BLK.B1_ENFLOL", "BLK.B1_PHI", "BLK.B1_WATER_KVAL",
      "BLK.B1_METHANOL_KVAL", "BLK.B1_WATER_RPDF", "BLK.B1_METHANOL_RPDF", "BLK.B1_UBND",
      "BLK.B1_LBND"};
  for (size_t k = 0; k < vars.size(); ++k) EXPECT_EQ(var(b, 201 + k), vars[k]);
  EXPECT_EQ(b.var_names[static_cast<size_t>(218 * 7)], kFill);
  EXPECT_EQ(b.lv, 218);
  // KVALRES and RPDFRES each run through all components, but VPHSEQL and LPHSEQL alternate for
  // each component. The count is 4 NC + 9 = 17.
  const std::vector<std::string> eqs = {
      "BLKEQN.B1_KVALRES_WATER", "BLKEQN.B1_KVALRES_METHANOL", "BLKEQN.B1_RPDFRES_WATER",
      "BLKEQN.B1_RPDFRES_METHANOL", "BLKEQN.B1_VPHSEQL_WATER", "BLKEQN.B1_LPHSEQL_WATER",
      "BLKEQN.B1_VPHSEQL_METHANOL", "BLKEQN.B1_LPHSEQL_METHANOL", "BLKEQN.B1_PHSMBAL",
      "BLKEQN.B1_TOTMBAL", "BLKEQN.B1_PHIFRES", "BLKEQN.B1_COMPRES", "BLKEQN.B1_UPRES",
      "BLKEQN.B1_LORES", "BLKEQN.B1_VAPENFL", "BLKEQN.B1_LIQENFL", "BLKEQN.B1_ENERBAL"};
  for (size_t k = 0; k < eqs.size(); ++k) EXPECT_EQ(eqn(b, 51 + k), eqs[k]);
  // The last word of record 50 and the first of record 68 frame the 17 records written.
  EXPECT_EQ(b.eq_names[static_cast<size_t>(50 * 7 - 1)], kFill);
  EXPECT_EQ(b.eq_names[static_cast<size_t>(67 * 7)], kFill);
  EXPECT_EQ(b.eq, 67);
}

// A label's blanks are moved to its end in the caller's own array, and an all-blank label drops
// out of the names together with its underscore.
TEST_F(TwoPhaseNames, LabelsBlankAndWithInnerBlanks) {
  struct Case {
    const char label[5];
    const char* squeezed;  // the caller's label afterwards
    const char* t_name;
    const char* k_equation;
  } cases[] = {{"    ", "    ", "BLK.TFLS", "BLKEQN.KVALRES_WATER"},
               {"A B ", "AB  ", "BLK.AB_TFLS", "BLKEQN.AB_KVALRES_WATER"},
               // the longest name: exactly the 28-character buffer
               {"FLSH", "FLSH", "BLK.FLSH_TFLS", "BLKEQN.FLSH_KVALRES_METHANOL"}};
  for (const Case& c : cases) {
    TwoPhaseBlock b = block(2, kAllLocal);
    std::copy(c.label, c.label + 4, b.label);
    b.call(1);
    EXPECT_EQ(std::string(b.label, 4), c.squeezed);
    EXPECT_EQ(var(b, 201), c.t_name);
    EXPECT_EQ(eqn(b, std::string(c.k_equation).find("METHANOL") == std::string::npos ? 51 : 52),
              c.k_equation);
  }
}

// With nw = 3 a record holds 12 characters: the 11 of BLK.B1_TFLS are padded with one blank, and a
// longer equation name is cut off after the twelfth.
TEST_F(TwoPhaseNames, ShortRecordsAndPartialLocals) {
  TwoPhaseBlock b = block(2, kAllLocal, 3);
  b.call(1);
  EXPECT_EQ(qevtest::record_text(b.var_names.data() + 200 * 3, 3), "BLK.B1_TFLS ");
  EXPECT_EQ(qevtest::record_text(b.eq_names.data() + 50 * 3, 3), "BLKEQN.B1_KV");

  // NC = 1, arguments 17, 19, 21, 23, 25 local.
  TwoPhaseBlock p = block(1, {0, 5, 0, 6, 0, 7, 0, 8, 0});
  p.call(1);
  const std::vector<std::string> vars = {"BLK.B1_TFLS", "BLK.B1_DUTY", "BLK.B1_WATER_FLIQ",
                                         "BLK.B1_FLIQ", "BLK.B1_ENFLOL", "BLK.B1_PHI",
                                         "BLK.B1_WATER_KVAL", "BLK.B1_WATER_RPDF",
                                         "BLK.B1_UBND", "BLK.B1_LBND"};
  // Locals are numbered without gaps: VF at host position 5 takes no number, so DUTY follows TFLS
  // at 202.
  for (size_t k = 0; k < vars.size(); ++k) EXPECT_EQ(var(p, 201 + k), vars[k]);
  EXPECT_EQ(p.lv, 210);
  for (int64_t host_pos : {5, 6, 7, 8}) EXPECT_EQ(p.var_names[static_cast<size_t>((host_pos - 1) * 7)], kFill);

  // NW = 0 writes nothing; the counters still move.
  TwoPhaseBlock none = block(2, kAllLocal, 0);
  none.var_names.assign(8, kFill), none.eq_names.assign(8, kFill);
  none.call(1);
  EXPECT_EQ(none.var_names, std::vector<int64_t>(8, kFill));
  EXPECT_EQ(none.lv, 218);
  EXPECT_EQ(none.eq, 67);
}

// Without components the groups per component disappear and the singles close up: 10 variables and
// 9 equations remain, with PHSMBAL as the first row.
TEST_F(TwoPhaseNames, NoComponents) {
  TwoPhaseBlock b = block(0, kAllLocal);
  b.call(1);
  const std::vector<std::string> vars = {"BLK.B1_TFLS", "BLK.B1_VFRC", "BLK.B1_DUTY",
                                         "BLK.B1_FVAP", "BLK.B1_FLIQ", "BLK.B1_ENFLOV",
                                         "BLK.B1_ENFLOL", "BLK.B1_PHI", "BLK.B1_UBND",
                                         "BLK.B1_LBND"};
  for (size_t k = 0; k < vars.size(); ++k) EXPECT_EQ(var(b, 201 + k), vars[k]);
  EXPECT_EQ(eqn(b, 51), "BLKEQN.B1_PHSMBAL");
  EXPECT_EQ(eqn(b, 59), "BLKEQN.B1_ENERBAL");
  EXPECT_EQ(b.eq, 59);
}

TEST_F(TwoPhaseNames, NamEntryDoesBothSteps) {
  TwoPhaseBlock b = block(2, kAllLocal);
  int64_t eq = 50, lv = 200;
  QEV_2FLNAM(&b.nc, nullptr, &b.nw, b.label, b.ids.data(), nullptr, &b.idx[0], &b.idx[1],
             &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], &eq,
             &lv, b.var_names.data(), b.eq_names.data(), 4);
  EXPECT_EQ(var(b, 218), "BLK.B1_LBND");
  EXPECT_EQ(eqn(b, 67), "BLKEQN.B1_ENERBAL");
  EXPECT_EQ(eq, 67);
  EXPECT_EQ(lv, 218);
}

// With every argument at a host position, seven codes remain for NC = 2: PHI, two KVAL, two RPDF,
// UBND and LBND.
TEST_F(TwoPhaseNames, VariableTypesOfTheLocals) {
  struct Case {
    std::vector<int64_t> in;
    std::vector<int64_t> codes;  // positions 201 on
  } cases[] = {
      {kAllLocal, {22, 44, 13, 11, 11, 11, 11, 11, 11, 13, 13, 11, 44, 44, 44, 44, 44, 44}},
      {{5, 0, 6, 0, 7, 0, 8, 0, 9}, {44, 11, 11, 11, 13, 11, 44, 44, 44, 44, 44, 44}},
      {{5, 6, 7, 8, 9, 10, 11, 12, 13}, {11, 44, 44, 44, 44, 44, 44}},
  };
  for (const Case& c : cases) {
    TwoPhaseBlock b = block(2, c.in);
    // The host's counter runs on over the cases, so the difference is compared: one type request
    // for each local and none for a host position.
    const int64_t calls_before = refhost::var_type_calls();
    int64_t lv = 200;
    QEV_2FLXPP(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
               &b.idx[6], &b.idx[7], &b.idx[8], &lv, b.types.data());
    const std::vector<int64_t> got(b.types.begin() + 200,
                                   b.types.begin() + 200 + static_cast<int64_t>(c.codes.size()));
    EXPECT_EQ(got, c.codes);
    EXPECT_EQ(b.types[static_cast<size_t>(200 + c.codes.size())], -1);
    EXPECT_EQ(b.types[4], -1);  // a host position
    EXPECT_EQ(refhost::var_type_calls() - calls_before, static_cast<int64_t>(c.codes.size()));
    EXPECT_EQ(lv, 200 + static_cast<int64_t>(c.codes.size()));
  }
}

}  // namespace
