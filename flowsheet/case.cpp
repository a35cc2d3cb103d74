/*
 * Names flash blocks and derives specification codes from which values are set.
 */
#include "case.h"

namespace qevfs {

const char* block_name(FlashBlock b) { return b == FlashBlock::general ? "general" : "two-phase"; }

int64_t FlashSpec::code() const {
  // First match wins: T, P and duty together give 1, not 2.
  if (p && duty) return 1;
  if (t && p) return 2;
  if (p && vf) return 3;
  if (t && duty) return 4;
  return 5;  // T and VF
}

}  // namespace qevfs
