// Layout of a two-phase flash block: where every variable sits, which rows
// the block has and which non-zeros, in which order. Every operation of the
// block computes the layout from its own arguments through layout(); nothing
// is kept between calls.
#pragma once

#include <cstdint>

#include "protocol/protocol.h"

namespace qev::two_phase {

// The nine variable-index arguments (dispatcher arguments 17 to 25), in order.
struct Indices {
  const int64_t* p[kFlashIndexCount];
};
enum Argument : int {
  kTemperature = 0,  // T, "TFLS"
  kVapourFraction,   // VF, "VFRC"
  kDuty,             // Q, "DUTY"
  kVapourFlows,      // V_i, group
  kLiquidFlows,      // L_i, group
  kVapourTotal,      // V
  kLiquidTotal,      // L
  kVapourEnthalpy,   // HV
  kLiquidEnthalpy,   // HL
};

// Every variable of the block by kind: the nine arguments, then the internal
// locals. Scale factors, bounds, types and names are tables by kind.
enum class Var : int {
  temperature,
  vapour_fraction,
  duty,
  vapour_flow,
  liquid_flow,
  vapour_total,
  liquid_total,
  vapour_enthalpy_flow,
  liquid_enthalpy_flow,
  phi,
  kvalue,
  rpdf,
  upper_slack,
  lower_slack,
};

// Positions of the block's variables (1-based, in the value vector).
struct Layout {
  int64_t nc;
  int64_t entry;                           // local-variable counter on entry
  int64_t base;                            // entry + own-local count
  int64_t t, vf, q, v1, l1, v, l, hv, hl;  // |index| of the nine arguments
  int64_t phi, k1, r1, u, w;               // internal locals
  int64_t end() const noexcept { return base + 2 * nc + 3; }
};

Layout layout(int64_t nc, const Indices& idx, int64_t lv) noexcept;

constexpr int64_t equations(int64_t nc) noexcept { return 4 * nc + 9; }
constexpr int64_t nonzeros(int64_t nc) noexcept { return nc * (3 * nc + 21) + 23; }
constexpr int64_t kvalue_row_length(int64_t nc) noexcept { return 3 * nc + 2; }

// Calls f(position, kind, member) for every local variable of the block in
// the block's order: the arguments with a negative index (17 to 25, groups
// member by member), then the internal locals from base + 1 on. member is the
// component number 1..NC for group members, K-values and denominators, 0
// otherwise. Returns the final local-variable counter.
template <typename F>
int64_t for_each_local(const Layout& L, const Indices& idx, F&& f) {
  static constexpr Var kArgumentVar[kFlashIndexCount] = {
      Var::temperature,  Var::vapour_fraction,      Var::duty,
      Var::vapour_flow,  Var::liquid_flow,          Var::vapour_total,
      Var::liquid_total, Var::vapour_enthalpy_flow, Var::liquid_enthalpy_flow};
  for (int k = 0; k < kFlashIndexCount; ++k) {
    const int64_t index = *idx.p[k];
    if (index >= 0) continue;
    if (is_group_argument(k)) {
      for (int64_t i = 1; i <= L.nc; ++i) f(-index + i - 1, kArgumentVar[k], i);
    } else {
      f(-index, kArgumentVar[k], int64_t{0});
    }
  }
  f(L.phi, Var::phi, int64_t{0});
  for (int64_t i = 1; i <= L.nc; ++i) f(L.k1 + i - 1, Var::kvalue, i);
  for (int64_t i = 1; i <= L.nc; ++i) f(L.r1 + i - 1, Var::rpdf, i);
  f(L.u, Var::upper_slack, int64_t{0});
  f(L.w, Var::lower_slack, int64_t{0});
  return L.end();
}

// The block's equations by kind, in row order.
enum class Row : int {
  kvalue,                // KVALRES, one per component
  rpdf,                  // RPDFRES, one per component
  vapour_split,          // VPHSEQL, interleaved with
  liquid_split,          // LPHSEQL
  phase_balance,         // PHSMBAL
  total_balance,         // TOTMBAL
  phi,                   // PHIFRES
  split,                 // COMPRES
  upper,                 // UPRES
  lower,                 // LORES
  vapour_enthalpy_flow,  // VAPENFL
  liquid_enthalpy_flow,  // LIQENFL
  energy,                // ENERBAL
};

// Kind and component (1..NC, 0 for the single rows) of relative row r
// (1 .. 4NC + 9).
struct RowKind {
  Row kind;
  int64_t member;
};
constexpr RowKind row_kind(int64_t r, int64_t nc) noexcept {
  if (r <= nc) return {Row::kvalue, r};
  if (r <= 2 * nc) return {Row::rpdf, r - nc};
  if (r <= 4 * nc) {
    const int64_t j = r - 2 * nc;  // 1 .. 2NC
    return {j % 2 == 1 ? Row::vapour_split : Row::liquid_split, (j + 1) / 2};
  }
  return {static_cast<Row>(static_cast<int>(Row::phase_balance) + (r - 4 * nc - 1)), 0};
}

// Relative row (1 .. 4NC + 9) of each equation: the component rows of
// member i, and the single rows after them. row_kind() is the inverse.
constexpr int64_t kvalue_row(int64_t i) noexcept { return i; }
constexpr int64_t rpdf_row(int64_t i, int64_t nc) noexcept { return nc + i; }
constexpr int64_t vapour_split_row(int64_t i, int64_t nc) noexcept { return 2 * nc + 2 * i - 1; }
constexpr int64_t liquid_split_row(int64_t i, int64_t nc) noexcept { return 2 * nc + 2 * i; }
constexpr int64_t single_row(Row kind, int64_t nc) noexcept {
  return 4 * nc + 1 + (static_cast<int>(kind) - static_cast<int>(Row::phase_balance));
}

static_assert(row_kind(kvalue_row(2), 3).kind == Row::kvalue &&
              row_kind(rpdf_row(2, 3), 3).kind == Row::rpdf &&
              row_kind(vapour_split_row(2, 3), 3).kind == Row::vapour_split &&
              row_kind(liquid_split_row(2, 3), 3).kind == Row::liquid_split &&
              row_kind(liquid_split_row(2, 3), 3).member == 2 &&
              row_kind(single_row(Row::phase_balance, 3), 3).kind == Row::phase_balance &&
              row_kind(single_row(Row::energy, 3), 3).kind == Row::energy &&
              single_row(Row::energy, 3) == equations(3));

// Host positions the sparsity pattern needs besides the layout.
struct Feed {
  int64_t f1, hf, p;
};

// Calls f(relative row, column position) for every non-zero of the block in
// the sparsity order; the Jacobian values follow exactly this order.
template <typename F>
void for_each_nonzero(const Layout& L, const Feed& feed, F&& f) {
  const int64_t n = L.nc;
  auto fi = [&](int64_t i) { return feed.f1 + i - 1; };
  auto ki = [&](int64_t i) { return L.k1 + i - 1; };
  auto ri = [&](int64_t i) { return L.r1 + i - 1; };
  int64_t row = 0;
  for (int64_t i = 1; i <= n; ++i) {  // KVALRES
    ++row;
    for (int64_t j = 1; j <= n; ++j) f(row, fi(j));
    for (int64_t j = 1; j <= n; ++j) f(row, ri(j));
    for (int64_t j = 1; j <= n; ++j) f(row, ki(j));
    f(row, feed.p);
    f(row, L.t);
  }
  for (int64_t i = 1; i <= n; ++i) {  // RPDFRES
    ++row;
    f(row, L.vf), f(row, ki(i)), f(row, ri(i));
  }
  for (int64_t i = 1; i <= n; ++i) {  // VPHSEQL, LPHSEQL
    ++row;
    f(row, fi(i)), f(row, L.v1 + i - 1), f(row, L.vf), f(row, ki(i)), f(row, ri(i));
    ++row;
    f(row, fi(i)), f(row, L.l1 + i - 1), f(row, L.vf), f(row, ri(i));
  }
  ++row;  // PHSMBAL
  f(row, L.v), f(row, L.l), f(row, L.vf);
  ++row;  // TOTMBAL
  for (int64_t j = 1; j <= n; ++j) f(row, fi(j));
  f(row, L.v), f(row, L.l);
  ++row;  // PHIFRES
  f(row, L.phi);
  for (int64_t j = 1; j <= n; ++j) f(row, fi(j)), f(row, ki(j)), f(row, ri(j));
  ++row;  // COMPRES
  f(row, L.phi), f(row, L.u), f(row, L.w);
  ++row;  // UPRES
  f(row, L.vf), f(row, L.u);
  ++row;  // LORES
  f(row, L.vf), f(row, L.w);
  ++row;  // VAPENFL
  for (int64_t j = 1; j <= n; ++j) f(row, L.v1 + j - 1);
  f(row, feed.p), f(row, L.t), f(row, L.hv);
  ++row;  // LIQENFL
  for (int64_t j = 1; j <= n; ++j) f(row, L.l1 + j - 1);
  f(row, feed.p), f(row, L.t), f(row, L.hl);
  ++row;  // ENERBAL
  for (int64_t j = 1; j <= n; ++j) f(row, fi(j));
  f(row, feed.hf), f(row, L.q), f(row, L.hv), f(row, L.hl);
}

// Position (1-based, relative to the block's first non-zero) of the first
// entry of relative row r in the order of for_each_nonzero. The Jacobian's
// value writes follow that order row by row; builds with assertions check
// every row's first value against this (two_phase_flash/jacobian.cpp).
inline int64_t first_entry_of_row(const Layout& L, int64_t r) {
  int64_t k = 0, first = 0;
  for_each_nonzero(L, Feed{1, 1, 1}, [&](int64_t row, int64_t) {
    ++k;
    if (row == r && first == 0) first = k;
  });
  return first;
}

}  // namespace qev::two_phase
