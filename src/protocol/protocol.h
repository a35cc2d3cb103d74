// The entry protocol shared by every family: mode tests, counters and the
// numbering of block-owned (local) variables.
#pragma once

#include <cstdint>

namespace qev {

// Dispatchers test the mode as an unsigned number, so a negative mode is
// "large" and selects nothing.
constexpr bool mode_is_within(int64_t mode, uint64_t highest) noexcept {
  return static_cast<uint64_t>(mode) <= highest;
}

// Equation number and first non-zero position of a one-equation block.
struct SimpleRow {
  int64_t e;   // the block's equation: counter on entry + 1
  int64_t z0;  // non-zero counter on entry; entries are z0 + 1 .. z0 + Z
};

// Advances the counters of a one-equation block with z non-zeros and says
// where its row and non-zeros sit.
inline SimpleRow advance_simple(int64_t* eq, int64_t* nz, int64_t z) noexcept {
  const SimpleRow r{*eq + 1, *nz};
  *eq += 1;
  *nz += z;
  return r;
}

// The larger of a and b as std::fmax has it (a NaN argument gives the
// other one), without the call into the C library std::fmax compiles to.
constexpr double larger(double a, double b) noexcept { return (a >= b || b != b) ? a : b; }
// The same for two magnitudes (neither is -0, where the two could differ in
// the sign of a zero), in the fewer instructions of the processor's own
// maximum: `a > b ? a : b` is that instruction, which gives b when either
// is a NaN, so only a NaN b needs the test.
constexpr double larger_magnitude(double a, double b) noexcept {
  return b != b ? a : (a > b ? a : b);
}

// Position named by a variable index (host or local): its magnitude.
constexpr int64_t position(int64_t index) noexcept { return index < 0 ? -index : index; }

// The nine variable-index arguments of a flash block (dispatcher arguments 17
// to 25). Arguments 20 and 21 (k = 3, 4 here) are component groups of NC
// members; the others are single variables.
constexpr int kFlashIndexCount = 9;
constexpr bool is_group_argument(int k) noexcept { return k == 3 || k == 4; }
constexpr int64_t argument_size(int k, int64_t nc) noexcept {
  return is_group_argument(k) ? nc : 1;
}

// DIM of a flash block: every index <= 0 becomes -(l + 1) and l grows by its
// size. Returns l after the argument locals.
inline int64_t assign_locals(int64_t* const idx[kFlashIndexCount], int64_t nc, int64_t l) noexcept {
  for (int k = 0; k < kFlashIndexCount; ++k) {
    if (*idx[k] <= 0) {
      *idx[k] = -(l + 1);
      l += argument_size(k, nc);
    }
  }
  return l;
}

// Number of local positions the nine arguments take once DIM has run (a
// local index is then negative).
inline int64_t own_local_count(const int64_t* const idx[kFlashIndexCount], int64_t nc) noexcept {
  int64_t n = 0;
  for (int k = 0; k < kFlashIndexCount; ++k) {
    if (*idx[k] < 0) n += argument_size(k, nc);
  }
  return n;
}

}  // namespace qev
