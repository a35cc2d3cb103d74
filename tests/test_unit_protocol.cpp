// The protocol helpers: the 12-wide number field, name records, local
// numbering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/names.h"
#include "protocol/number_field.h"
#include "protocol/protocol.h"
#include "support/refhost_fixture.h"

namespace {

// The explicit length keeps trailing blanks in the result and means the buffer needs no
// terminating zero.
std::string field(double v) {
  char out[12];
  qev::number_field(v, out);
  return std::string(out, 12);
}

// Four trailing blanks stand where an exponent would go. The form is chosen after rounding to five
// digits: 99999.4 gives 99999., while 99999.6 rounds up to 100000 and takes the exponent form. A
// three-digit exponent drops the E.
TEST(NumberField, EditsLikeG12_5) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {300.0, "  300.00    "},    {1.0e6, " 0.10000E+07"},  {101325.0, " 0.10132E+06"},
      {0.0, "  0.0000    "},     {-40.0, " -40.000    "},  {0.5, " 0.50000    "},
      {12345.0, "  12345.    "},  {99999.4, "  99999.    "}, {99999.6, " 0.10000E+06"},
      {0.01, " 0.10000E-01"},    {-2.5e-7, "-0.25000E-06"}, {1.0e123, " 0.10000+124"},
      {-1.5e-200, "-0.15000-199"}, {1.0, "  1.0000    "},  {0.099999, " 0.99999E-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(field(c.value), c.text) << c.value;
}

TEST(NumberField, NeverOverflowsTheField) {
  for (double v : {1e300, -1e300, 5e-324, -1.234567e15, 98765.4321, -0.1}) {
    const std::string s = field(v);
    EXPECT_EQ(s.size(), 12u);
    // A Fortran-style field shows overflow as asterisks.
    EXPECT_EQ(s.find('*'), std::string::npos) << s;
  }
}

TEST(NameRecords, StoreWritesWholeWordsAndLeavesTheRest) {
  int64_t rec[4];
  const int64_t sentinel = 0x7777777777777777;
  for (auto& w : rec) w = sentinel;
  qev::store_name("ABCDEF", 6, rec, 4);
  EXPECT_EQ(qevtest::record_text(rec, 2), "ABCDEF  ");
  EXPECT_EQ(rec[2], sentinel);
  char bytes[8];
  std::memcpy(bytes, &rec[1], 8);
  EXPECT_EQ(std::string(bytes, 8), "EF      ");
  // Eight characters would need two words but one is allowed, so rec[1] keeps the EF of the first
  // call.
  qev::store_name("ABCDEFGH", 8, rec, 1);  // cut after NW words
  EXPECT_EQ(rec[1], qev::text_word("EF  "));
  qev::store_name("ZZZZ", 4, rec, 0);  // NW = 0 writes nothing
  EXPECT_EQ(qevtest::record_text(rec, 1), "ABCD");
}

TEST(LocalNumbering, DimHandsOutPositionsInArgumentOrder) {
  // The two-phase flash example: all nine local, counter 10, NC = 3.
  int64_t v[9] = {0, -5, 0, 0, 0, 0, 0, 0, 0};
  int64_t* idx[9];
  for (int k = 0; k < 9; ++k) idx[k] = &v[k];
  // The entries at k = 3 and 4 are NC long: 10 + 7 + 2 * 3 = 23. The -5 counts as unassigned and
  // becomes -12.
  const int64_t l = qev::assign_locals(idx, 3, 10);
  const int64_t expected[9] = {-11, -12, -13, -14, -17, -20, -21, -22, -23};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], expected[k]);
  EXPECT_EQ(l, 23);
  EXPECT_EQ(qev::own_local_count(idx, 3), 13);
  // Losing one vector of three leaves 13 - 3 = 10.
  v[3] = 5;  // a host group takes no positions
  EXPECT_EQ(qev::own_local_count(idx, 3), 10);
}

TEST(Modes, UnsignedTest) {
  EXPECT_TRUE(qev::mode_is_within(0, 4));
  EXPECT_TRUE(qev::mode_is_within(4, 4));
  EXPECT_FALSE(qev::mode_is_within(5, 4));
  // Read as unsigned, -1 is a huge number, so one comparison rejects it too.
  EXPECT_FALSE(qev::mode_is_within(-1, 4));
}

}  // namespace
