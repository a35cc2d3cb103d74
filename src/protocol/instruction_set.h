// Routines whose element-wise loops over the components are most of their
// work (the two-phase Jacobian and its derivative routines) are compiled
// twice: for the x86-64 baseline and for AVX2. Which version runs is chosen
// once, when the library is loaded: AVX2 where the processor and the
// operating system offer it, unless the environment has
// QEV_INSTRUCTION_SET=baseline. Until the choice is made (a call from
// another library's start-up code) the baseline version runs.
//
// Both versions give the same bits: their arithmetic is additions,
// subtractions, multiplications and divisions, each rounded as written (the
// library is built with -ffp-contract=off, so nothing is fused into one
// rounding), and they call the same C library and host functions.
//
// A routine is written once, as a body marked QEV_INLINED (every lambda in
// it too, or it stays a baseline function), and entered through
// `instruction_set::active_version<body>()(args...)`. Building with
// QEV_BASELINE_ONLY (or with a compiler or target without the attribute)
// leaves the baseline version alone.
#pragma once

#include <type_traits>

#if defined(__GNUC__)
#define QEV_INLINED __attribute__((always_inline))
#else
#define QEV_INLINED
#endif

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang_analyzer__) && \
    !defined(QEV_BASELINE_ONLY)
#define QEV_HAS_AVX2_VERSION 1
#define QEV_AVX2_TARGET __attribute__((target("avx2")))
#else
#define QEV_HAS_AVX2_VERSION 0
#define QEV_AVX2_TARGET
#endif

namespace qev::instruction_set {

enum class Version { baseline, avx2 };

namespace detail {
extern bool use_avx2;  // set when the library is loaded; false before
}

// The version the routines run.
inline Version active() noexcept { return detail::use_avx2 ? Version::avx2 : Version::baseline; }
// Whether this build has the version and this processor can run it.
bool available(Version v) noexcept;
// Runs v from now on if it is available (the tests compare the two on the
// same inputs); says whether it does. Not to be called while a routine runs.
bool select(Version v) noexcept;

// The two versions of a body with parameters Ps, each a function of its own
// with the body inlined into it.
template <typename Signature>
struct Versions;
template <typename... Ps>
struct Versions<void(Ps...) noexcept> {
  template <void (&body)(Ps...) noexcept>
  QEV_AVX2_TARGET static void avx2(Ps... ps) noexcept {
    body(ps...);
  }
  template <void (&body)(Ps...) noexcept>
  static void baseline(Ps... ps) noexcept {
    body(ps...);
  }
  // The active one.
  template <void (&body)(Ps...) noexcept>
  static auto active() noexcept {
    using Function = void (*)(Ps...) noexcept;
#if QEV_HAS_AVX2_VERSION
    static constexpr Function table[2] = {baseline<body>, avx2<body>};
#else
    static constexpr Function table[2] = {baseline<body>, baseline<body>};
#endif
    return table[detail::use_avx2];
  }
};

// The active version of body: a function with body's parameters. A routine
// that only forwards its arguments to it compiles to a load and a jump.
template <auto& body>
inline auto active_version() noexcept {
  using Of = Versions<std::remove_reference_t<decltype(body)>>;
  return Of::template active<body>();
}

}  // namespace qev::instruction_set
