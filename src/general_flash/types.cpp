// Variable types of the general flash's local variables.
#include "general_flash/operations.h"
#include "qev/host_services.h"

namespace qev::gfl {
namespace {

// Calls put(position, code) for every local of the block, in the order the
// host is told them: the local index arguments, then the internal locals
// kind by kind.
template <typename Put>
void assign_types(const int64_t* n, const Indices& idx, int64_t* lv, Put&& put) {
  const int64_t nc = *n;
  const Layout L = block_layout(nc, idx, *lv);
  *lv = L.end;
  for (int k = 0; k < kFlashIndexCount; ++k) {
    if (!L.local[k] || L.arg[k] == 0) continue;
    for (int64_t i = 0; i < argument_size(k, nc); ++i) put(L.arg[k] + i, kArgumentType[k]);
  }
  put(L.f, kMolarFlow);
  put(L.vt, kTemperature);
  put(L.lt, kTemperature);
  put(L.hp, kEnthalpy);
  put(L.vh, kEnthalpy);
  put(L.lh, kEnthalpy);
  for (int64_t i = 0; i < nc; ++i) {
    put(L.z + i, kFraction);
    put(L.y + i, kFraction);
    put(L.x + i, kFraction);
  }
  for (int64_t i = 0; i < nc; ++i) {
    put(L.vg + i, kFraction);
    put(L.lg + i, kFraction);
  }
  put(L.vs, kFraction);
  put(L.ls, kFraction);
  put(L.vp, kMolarVolume);
  put(L.vv, kMolarVolume);
  put(L.lv, kMolarVolume);
  put(L.b, kVolumeFlow);
  put(L.vpr, kPressure);
  put(L.lpr, kPressure);
}

}  // namespace

void var(const int64_t* n, const Indices& idx, int64_t* lv, int64_t* types) noexcept {
  assign_types(n, idx, lv, [&](int64_t pos, int64_t code) { types[pos - 1] = code; });
}

void xpp(const int64_t* n, const Indices& idx, int64_t* lv, int64_t* types) noexcept {
  assign_types(n, idx, lv,
               [&](int64_t pos, int64_t code) { HOST_SET_VAR_TYPE(&types[pos - 1], &code); });
}

}  // namespace qev::gfl
