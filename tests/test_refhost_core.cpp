// The reference host's core: arenas, name utilities, diagnostics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qev/host_services.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::RefHostTest;

// Exercises the host services that generated code would lean on: arena allocation, name handling,
// diagnostics and molecular weights. Arguments go in by pointer, and the effects are read back
// through the refhost accessors or the shared buffers. Most tests take their state from the
// fixture, while the one that provokes arena errors resets the host itself. Allocations return
// one-based positions, which have to be handed back to the free routine of the same kind.
TEST_F(RefHostTest, ArenasHandOutDisjointBlocksAndAccountForThem) {
  const int64_t n = 10, c = 13;
  const int64_t r = HOST_ALLOC_REAL(&n);
  const int64_t i = HOST_ALLOC_INT(&n);
  const int64_t ch = HOST_ALLOC_CHAR(&c);
  EXPECT_GE(r, refhost::arena_base());
  EXPECT_GE(i, r + n);                       // integer words after the reals
  EXPECT_EQ((ch - 1) % 8, 0);                // characters start on a word
  // Turns a one-based character position into a one-based word position so that it compares with
  // i; character 9, for example, lies in word 2.
  EXPECT_GE((ch - 1) / 8 + 1, i + n);        // and after the integers
  EXPECT_EQ(refhost::arena_stats().live_real, 1);
  EXPECT_EQ(refhost::arena_stats().live_int, 1);
  EXPECT_EQ(refhost::arena_stats().live_char, 1);
  HOST_FREE_INT(&i);                          // out of order is fine
  HOST_FREE_CHAR(&ch);
  HOST_FREE_REAL(&r);
  EXPECT_EQ(HOST_ALLOC_REAL(&n), r);          // the region shrank back
  HOST_FREE_REAL(&r);
}

// Does without the fixture and resets before and after, so the errors provoked here do not carry
// over into other tests.
TEST(RefHostArena, DoubleAndForeignFreesAreCaught) {
  refhost::reset();
  const int64_t n = 4;
  const int64_t r = HOST_ALLOC_REAL(&n);
  HOST_FREE_REAL(&r);
  HOST_FREE_REAL(&r);  // twice
  EXPECT_EQ(refhost::arena_stats().errors, 1);
  const int64_t i = HOST_ALLOC_INT(&n);
  HOST_FREE_REAL(&i);  // the wrong kind
  EXPECT_EQ(refhost::arena_stats().errors, 2);
  HOST_FREE_INT(&i);
  EXPECT_EQ(refhost::arena_stats().live_int, 0);
  refhost::reset();
}

// Only the first 10 characters are squeezed: five remain and five blanks fill the gap, while the
// "Z " beyond the length stays put.
TEST_F(RefHostTest, SqueezeRemovesEveryBlankInTheGivenLength) {
  char text[12];
  std::memcpy(text, " B 1 .X  YZ ", 12);
  const int64_t len = 10;
  HOST_SQUEEZE_NAME(&len, text, sizeof text);
  EXPECT_EQ(std::string(text, 12), "B1.XY     Z ");
}

// Each word carries four characters, so eleven fill three words with one blank of padding, and the
// fourth word keeps its 7.
TEST_F(RefHostTest, NameToWordsPacksAtMostNwWords) {
  int64_t rec[4] = {7, 7, 7, 7};
  const int64_t nw = 3;
  HOST_NAME_TO_WORDS("BLK.B1_TFLS", rec, &nw, 11);
  EXPECT_EQ(qevtest::record_text(rec, 3), "BLK.B1_TFLS ");
  EXPECT_EQ(rec[3], 7);
  const int64_t one = 1;
  int64_t target[6] = {0, 0, 0, 0, 0, 0};
  // Positions are one-based, so the word lands in target[1].
  const int64_t to = 2, from = 1;
  HOST_COPY_NAME(&to, &from, target, rec, &one);
  EXPECT_EQ(qevtest::record_text(&target[1], 1), "BLK.");
}

TEST_F(RefHostTest, DiagnosticsRecordChecksAndCaptureMessages) {
  // The characters sit in the low bytes with the first one lowest, and blanks fill the upper half.
  const int64_t id[2] = {0x2020202045564551, 0x2020202053455250};  // "QEVE", "PRES"
  const int64_t a[7] = {2, 1, 3, 4, 0, 0, 2};
  EXPECT_EQ(HOST_DIAG_CHECK(id, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6]), 1);
  refhost::set_diag_answer(0);
  EXPECT_EQ(HOST_DIAG_CHECK(id, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6]), 0);
  ASSERT_EQ(refhost::diag_checks().size(), 2u);
  EXPECT_EQ(refhost::diag_checks()[0].id, "QEVEPRES");
  EXPECT_EQ(refhost::diag_checks()[0].args[3], 4);
  std::memset(HOST_DIAG_BUFFER, ' ', HOST_DIAG_BUFFER_SIZE);
  std::memcpy(HOST_DIAG_BUFFER, "      LINE ONE", 14);
  // Lines are 80 characters apart in the buffer. It is blanked first because the captured lines
  // lose their trailing blanks.
  std::memcpy(HOST_DIAG_BUFFER + 80, "TWO", 3);
  const int64_t two = 2;
  HOST_DIAG_PRINT(&two);
  ASSERT_EQ(refhost::diag_messages().size(), 1u);
  EXPECT_EQ(refhost::diag_messages()[0][0], "      LINE ONE");
  EXPECT_EQ(refhost::diag_messages()[0][1], "TWO");
  HOST_DIAG_ENTER();
  EXPECT_EQ(refhost::diag_depth(), 1);
  HOST_DIAG_EXIT();
}

TEST_F(RefHostTest, AverageMolecularWeightReadsTheParameterStore) {
  refhost::set_molecular_weight(4, 10.0);
  refhost::set_molecular_weight(9, 30.0);
  const int64_t nc = 2, comps[2] = {4, 9};
  const double x[2] = {0.25, 0.75};
  // The mole-fraction weighted mean: 0.25 * 10 + 0.75 * 30 = 25.
  EXPECT_DOUBLE_EQ(HOST_AVG_MOLWT(&nc, comps, x), 25.0);
  // Component numbers are one-based, hence the - 1 after adding the offset.
  EXPECT_EQ(HOST_PARAM_STORE[HOST_PARAM_OFFSETS[305] + 9 - 1], 30.0);
}

}  // namespace
