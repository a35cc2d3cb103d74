// General flash block: the layout every operation addresses variables
// through, and the walks over the block's own local variables and own
// Jacobian entries that sparsity, Jacobian, scaling and bounds share.
//
// The block's variables: the nine index arguments (dispatcher arguments 17 to
// 25; 20 and 21 are component groups), then the internal locals from b on:
// product volumetric flow, molar flow, molar enthalpy, molar volume and the n
// product mole fractions, then from P + 1 the 4n + 10 variables the
// property-model library owns (vapour phase, then liquid phase).
#pragma once

#include <cstdint>

#include "protocol/array1.h"
#include "protocol/protocol.h"

namespace qev::gfl {

// The values of the nine index arguments 17..25, in argument order.
struct Indices {
  int64_t v[kFlashIndexCount];
};

inline Indices indices(const int64_t* a17, const int64_t* a18, const int64_t* a19,
                       const int64_t* a20, const int64_t* a21, const int64_t* a22,
                       const int64_t* a23, const int64_t* a24, const int64_t* a25) noexcept {
  return Indices{{*a17, *a18, *a19, *a20, *a21, *a22, *a23, *a24, *a25}};
}

// Positions of one block. Index arguments are addressed by magnitude whether
// host or local.
struct Layout {
  int64_t n = 0;
  int64_t arg[kFlashIndexCount] = {};    // |arg17| .. |arg25|
  bool local[kFlashIndexCount] = {};     // index zero or negative
  int64_t b = 0;                         // product volumetric flow
  int64_t f = 0, hp = 0, vp = 0, z = 0;  // b+1 .. b+4 (z: first fraction)
  int64_t p = 0;                         // P, the last product mole fraction
  // Vapour phase of the library: temperature, pressure, molar enthalpy,
  // molar volume, first y, scalar, first group element.
  int64_t vt = 0, vpr = 0, vh = 0, vv = 0, y = 0, vs = 0, vg = 0;
  // Liquid phase, the same.
  int64_t lt = 0, lpr = 0, lh = 0, lv = 0, x = 0, ls = 0, lg = 0;
  int64_t end = 0;  // P + 4n + 10: the local-variable counter after the block

  int64_t t() const noexcept { return arg[0]; }     // product temperature
  int64_t vf() const noexcept { return arg[1]; }    // vapour fraction
  int64_t q() const noexcept { return arg[2]; }     // heat duty
  int64_t fv() const noexcept { return arg[3]; }    // first vapour flow
  int64_t fl() const noexcept { return arg[4]; }    // first liquid flow
  int64_t vtot() const noexcept { return arg[5]; }  // total vapour flow
  int64_t ltot() const noexcept { return arg[6]; }  // total liquid flow
  int64_t ev() const noexcept { return arg[7]; }    // vapour enthalpy flow
  int64_t el() const noexcept { return arg[8]; }    // liquid enthalpy flow
};

// The layout routine: own index locals counted from the indices (zero or
// negative), b = c0 + count + (volume-rate flag > 0), P = b + n + 3 (+1 with
// the extra-variable option).
Layout layout(int64_t n, int64_t volume_flag, int64_t extra_option, const Indices& idx,
              int64_t c0) noexcept;
// The configuration every operation of the block uses: flag 1, no extra
// variable.
inline Layout block_layout(int64_t n, const Indices& idx, int64_t c0) noexcept {
  return layout(n, 1, 0, idx, c0);
}

// Variable type codes of the host.
enum TypeCode : int64_t {
  kEnthalpy = 6,
  kMolarFlow = 11,
  kVolumeFlow = 12,
  kHeatFlow = 13,
  kPressure = 20,
  kTemperature = 22,
  kMolarVolume = 43,
  kFraction = 44,
};

// Type code of each of the nine index arguments.
constexpr TypeCode kArgumentType[kFlashIndexCount] = {kTemperature, kFraction,  kHeatFlow,
                                                      kMolarFlow,   kMolarFlow, kMolarFlow,
                                                      kMolarFlow,   kHeatFlow,  kHeatFlow};

// Calls visit(position, type code) for every local variable of the block in
// layout order: the local index arguments (17 to 25, every member of a
// group), then the 5n + 14 internal locals from b.
template <typename Visit>
void for_each_local(const Layout& L, Visit&& visit) {
  const int64_t n = L.n;
  for (int k = 0; k < kFlashIndexCount; ++k) {
    if (!L.local[k] || L.arg[k] == 0) continue;  // position 0 does not exist
    for (int64_t i = 0; i < argument_size(k, n); ++i) {
      visit(L.arg[k] + i, kArgumentType[k]);
    }
  }
  visit(L.b, kVolumeFlow);
  visit(L.f, kMolarFlow);
  visit(L.hp, kEnthalpy);
  visit(L.vp, kMolarVolume);
  for (int64_t i = 0; i < n; ++i) visit(L.z + i, kFraction);
  for (int phase = 0; phase < 2; ++phase) {
    const int64_t t = phase == 0 ? L.vt : L.lt;
    visit(t, kTemperature);
    visit(t + 1, kPressure);
    visit(t + 2, kEnthalpy);
    visit(t + 3, kMolarVolume);
    // mole fractions, the library scalar and the library group
    for (int64_t i = 0; i < 2 * n + 1; ++i) visit(t + 4 + i, kFraction);
  }
}

// Kinds of scale a column or a row carries (the host's default scales).
enum class Scale { one, s1, s2, s3, s5, s1s3 };

// Standard scale of a variable kind.
constexpr Scale scale_of_type(int64_t code) noexcept {
  switch (code) {
    case kTemperature:
      return Scale::s2;
    case kPressure:
      return Scale::s5;
    case kEnthalpy:
      return Scale::s3;
    case kMolarFlow:
      return Scale::s1;
    case kHeatFlow:
      return Scale::s1s3;
    default:
      return Scale::one;  // fractions, molar volumes, volumetric flow
  }
}

// One own Jacobian entry: its row (1 = volume rate, ...), its column, the
// two markers of the sparsity routine, its value (when values are given) and
// the scales of its column and row.
struct OwnEntry {
  int64_t row;
  int64_t column;
  int64_t marker1, marker2;
  double value;
  Scale column_scale, row_scale;
};

// Own rows (3n + 5 of them, before rows H and V) and own non-zeros.
constexpr int64_t own_rows(int64_t n) noexcept { return 3 * n + 5; }
constexpr int64_t own_nonzeros(int64_t n) noexcept { return 10 * n + 14; }

// Calls visit(entry) for the 10n + 14 own entries in sparsity order.
// feed = first feed flow index (host), hf = feed molar enthalpy index, x =
// the value vector (may be null: values are then 0).
template <typename Visit>
void for_each_own_entry(const Layout& L, int64_t feed, int64_t hf, const double* values,
                        Visit&& visit) {
  const int64_t n = L.n;
  const bool have = values != nullptr;
  auto x = [&](int64_t k) { return have ? values[k - 1] : 0.0; };
  int64_t row = 0;
  auto put = [&](int64_t col, int64_t m1, int64_t m2, double v, Scale cs, Scale rs) {
    visit(OwnEntry{row, col, m1, m2, v, cs, rs});
  };
  using S = Scale;
  // volume rate: VR - vP*F
  ++row;
  put(L.b, 0, -1, 1.0, S::one, S::one);
  put(L.f, 0, 0, -x(L.vp), S::s1, S::one);
  put(L.vp, 0, 0, -x(L.f), S::one, S::one);
  // molar rate: F - sum F_i
  ++row;
  put(L.f, -1, -1, 1.0, S::s1, S::s1);
  for (int64_t i = 0; i < n; ++i) put(feed + i, -1, -1, -1.0, S::s1, S::s1);
  // composition: F_i - z_i*F
  for (int64_t i = 0; i < n; ++i) {
    ++row;
    put(feed + i, 0, -1, 1.0, S::s1, S::s1);
    put(L.z + i, 0, 0, -x(L.f), S::one, S::s1);
    put(L.f, 0, 0, -x(L.z + i), S::s1, S::s1);
  }
  // vapour and liquid component flows: FV_i - y_i*V, FL_i - x_i*L
  for (int phase = 0; phase < 2; ++phase) {
    const int64_t flow = phase == 0 ? L.fv() : L.fl();
    const int64_t frac = phase == 0 ? L.y : L.x;
    const int64_t total = phase == 0 ? L.vtot() : L.ltot();
    for (int64_t i = 0; i < n; ++i) {
      ++row;
      put(flow + i, 0, -1, 1.0, S::s1, S::s1);
      put(frac + i, 0, 0, -x(total), S::one, S::s1);
      put(total, 0, 0, -x(frac + i), S::s1, S::s1);
    }
  }
  // enthalpy balance: (hF - hP)*F + Q
  ++row;
  put(L.f, 0, 0, x(hf) - x(L.hp), S::s1, S::s1s3);
  put(hf, 0, 0, x(L.f), S::s3, S::s1s3);
  put(L.hp, 0, 0, -x(L.f), S::s3, S::s1s3);
  put(L.q(), 0, -1, 1.0, S::s1s3, S::s1s3);
  // vapour and liquid enthalpy flows: EV - V*hV, EL - L*hL
  for (int phase = 0; phase < 2; ++phase) {
    const int64_t e = phase == 0 ? L.ev() : L.el();
    const int64_t total = phase == 0 ? L.vtot() : L.ltot();
    const int64_t h = phase == 0 ? L.vh : L.lh;
    ++row;
    put(e, 0, -1, 1.0, S::s1s3, S::s1s3);
    put(total, 0, 0, -x(h), S::s1, S::s1s3);
    put(h, 0, 0, -x(total), S::s3, S::s1s3);
  }
}

// The nine option values every operation describes the flash with.
struct LibraryOptions {
  int64_t model = 3;
  int64_t phases[2] = {2, 4};
  int64_t option1 = 0;
  int64_t water = 0;
  int64_t extra = 0;
  int64_t option2 = 1;
};

// Counts of the library's flash from PLIB_FLASH_SIZES (the flags are the
// product-enthalpy and product-volume flags, or rows H and V).
struct LibrarySizes {
  int64_t nvar = 0, neq = 0, nnz = 0;
  int64_t flag_h = 1, flag_v = 1;
};
LibrarySizes library_sizes(int64_t n, const int64_t* comps, int64_t flag_h,
                           int64_t flag_v) noexcept;

// Operations of this Part.
// QEV_GFLPNT: out[0..37] are its outputs 14 to 51.
void pnt(const int64_t* n, const int64_t* volume_flag, const int64_t* extra, const Indices& idx,
         int64_t* const out[38], int64_t* counter) noexcept;
void dim(const int64_t* n, const int64_t* comps, int64_t* const idx[9], int64_t* eq, int64_t* lv,
         int64_t* nz) noexcept;
void spr(const int64_t* n, const int64_t* comps, const int64_t* feed, const int64_t* hf,
         const int64_t* pressure, const Indices& idx, int64_t* eq, int64_t* lv, int64_t* nz,
         int64_t* rows, int64_t* cols) noexcept;

}  // namespace qev::gfl
