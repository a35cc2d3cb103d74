#include "protocol/instruction_set.h"

#include <cstdlib>
#include <cstring>

namespace qev::instruction_set {

namespace {

bool processor_has_avx2() noexcept {
#if QEV_HAS_AVX2_VERSION
  // The processor's own report (CPUID), and the operating system's saving
  // of the vector registers (XGETBV): both are part of the feature test.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

bool baseline_requested() noexcept {
  const char* v = std::getenv("QEV_INSTRUCTION_SET");
  return v != nullptr && std::strcmp(v, "baseline") == 0;
}

}  // namespace

namespace detail {
// Zero (baseline) until this initialiser runs when the library is loaded.
bool use_avx2 = !baseline_requested() && processor_has_avx2();
}  // namespace detail

bool available(Version v) noexcept { return v == Version::baseline || processor_has_avx2(); }

bool select(Version v) noexcept {
  if (!available(v)) return false;
  detail::use_avx2 = v == Version::avx2;
  return true;
}

}  // namespace qev::instruction_set
