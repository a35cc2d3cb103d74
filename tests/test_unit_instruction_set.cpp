// The two-phase Jacobian's baseline and AVX2 versions: the same bits on the
// same inputs (the values written and every composition the host is handed),
// and the version chosen when the library is loaded.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/instruction_set.h"
#include "support/smooth_host.h"

namespace {

using qev::instruction_set::Version;
using qevtest::Side;
using qevtest::smooth_state;

// Everything a version produces for one block: the Jacobian's values and
// the host's inputs of every call, as bits.
std::vector<uint64_t> jacobian_bits(qevtest::TwoPhaseBlock b, refhost::ScriptedBackend& host) {
  host.calls.clear();
  b.call(5);
  std::vector<uint64_t> bits;
  for (double v : b.values) bits.push_back(std::bit_cast<uint64_t>(v));
  for (const refhost::ServiceCall& c : host.calls) {
    bits.push_back(std::hash<std::string>{}(c.service));
    for (double v : {c.t, c.p}) bits.push_back(std::bit_cast<uint64_t>(v));
    for (const std::vector<double>* vec : {&c.x, &c.y}) {
      for (double v : *vec) bits.push_back(std::bit_cast<uint64_t>(v));
    }
  }
  return bits;
}

class InstructionSet : public qevtest::RefHostTest {
 protected:
  void TearDown() override {
    qev::instruction_set::select(loaded_);
    RefHostTest::TearDown();
  }
  const Version loaded_ = qev::instruction_set::active();
};

// Sizes around the vector widths (2 and 4 members, unrolled twice) and the
// benchmark's; both sides where a phase has no flow (the enthalpy rows from
// the pure components), and two step sizes.
TEST_F(InstructionSet, BothVersionsGiveTheSameBits) {
  if (!qev::instruction_set::available(Version::avx2)) {
    GTEST_SKIP() << "this processor has no AVX2: only the baseline version runs";
  }
  host().reply = &qevtest::SmoothModel::answer;
  for (int64_t nc : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 20, 31, 44}) {
    for (Side side : {Side::two_phase, Side::all_liquid, Side::all_vapour}) {
      for (double pert : {1e-3, 1.0}) {
        qevtest::TwoPhaseBlock b = smooth_state(nc, side);
        b.pert = pert;
        b.call(2);
        ASSERT_TRUE(qev::instruction_set::select(Version::baseline));
        const std::vector<uint64_t> baseline = jacobian_bits(b, host());
        ASSERT_TRUE(qev::instruction_set::select(Version::avx2));
        const std::vector<uint64_t> avx2 = jacobian_bits(b, host());
        ASSERT_EQ(baseline.size(), avx2.size());
        size_t first = 0;
        while (first < avx2.size() && avx2[first] == baseline[first]) ++first;
        EXPECT_EQ(first, avx2.size())
            << "NC " << nc << ", side " << static_cast<int>(side) << ", perturbation " << pert
            << ": the versions differ first at item " << first << " of " << avx2.size();
      }
    }
  }
}

// AVX2 where the processor has it, the baseline where it has not (as on an
// emulated processor without it) or where the environment asks for it.
TEST_F(InstructionSet, LoadTimeChoiceFollowsTheProcessorAndTheEnvironment) {
  __builtin_cpu_init();
  const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
  const char* forced = std::getenv("QEV_INSTRUCTION_SET");
  const bool baseline_forced = forced != nullptr && std::strcmp(forced, "baseline") == 0;
  EXPECT_EQ(loaded_, has_avx2 && !baseline_forced ? Version::avx2 : Version::baseline);
  EXPECT_EQ(qev::instruction_set::available(Version::avx2), has_avx2);
  EXPECT_EQ(qev::instruction_set::select(Version::avx2), has_avx2);
  EXPECT_TRUE(qev::instruction_set::select(Version::baseline));
  EXPECT_EQ(qev::instruction_set::active(), Version::baseline);
}

}  // namespace
