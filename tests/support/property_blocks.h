// A phase property block (EN, SM, VM, CP) or a direct-call relation (ENC,
// SMC) as its host sees it: the arguments of one block, the host's lists
// around it, and calls of its dispatcher and operations with the right
// argument lists for each family.
#pragma once

#include <cstdint>
#include <vector>

#include "qev/qev.h"

namespace qevtest {

enum class Fam { EN, SM, VM, CP };
enum class Direct { ENC, SMC };

constexpr Fam kAllFamilies[] = {Fam::EN, Fam::SM, Fam::VM, Fam::CP};

inline const char* code_of(Fam f) {
  switch (f) {
    case Fam::EN: return "EN";
    case Fam::SM: return "SM";
    case Fam::VM: return "VM";
    default: return "CP";
  }
}
inline const char* code_of(Direct f) { return f == Direct::ENC ? "ENC" : "SMC"; }

// One block's arguments and the host's lists. Counters start at (4, 77, 10),
// so the block's row is 5 and its non-zeros sit at positions 11 .. 10 + NC + 3.
struct PropertyBlock {
  explicit PropertyBlock(std::vector<double> composition = {0.5, 0.5})
      : x(std::move(composition)) {
    for (size_t i = 0; i < x.size(); ++i) comps.push_back(static_cast<int64_t>(i) + 1);
    reset_lists();
  }

  int64_t nc() const { return static_cast<int64_t>(x.size()); }

  void reset_lists() {
    eq = 4, lv = 77, nz = 10;
    names.assign(8 * 8, 0x1111111111111111);
    rows.assign(80, -9);
    cols.assign(80, -9);
    res.assign(8, 99.0);
    val.assign(80, 99.0);
    work.assign(x.size() + 1, 0.25);
  }

  int64_t phase = 1, method = 7, diag = 4;
  std::vector<int64_t> comps;
  std::vector<double> x;
  double p = 1e5, t = 300.0, y = 5.0;
  int64_t xi = 21, pi = 30, ti = 31, yi = 32;
  double base = 1.0, cx = 1.0, cp = 10.0, ct = 50.0;
  double perturbation = 0.001;  // what a direct JAC call receives
  int64_t nw = 8;

  int64_t eq, lv, nz;
  std::vector<int64_t> names, rows, cols;
  std::vector<double> res, val, work;

  // Value list entry k of this block (1-based, k = 1 .. NC + 3).
  double value(int64_t k) const { return val[static_cast<size_t>(10 + k - 1)]; }
  double residual() const { return res[4]; }
};

// The dispatcher of family f in mode `mode`.
inline void dispatch(Fam f, PropertyBlock& b, int64_t mode) {
  const int64_t nc = b.nc();
  switch (f) {
#define QEV_TEST_SET(NAME)                                                       \
  NAME(&nc, &b.phase, &b.method, b.comps.data(), b.x.data(), &b.p, &b.t, &b.y,   \
       &b.xi, &b.pi, &b.ti, &b.yi, &b.base, &b.cx, &b.cp, &b.diag, &b.nw, &mode, \
       &b.eq, &b.lv, &b.nz, b.work.data(), nullptr, nullptr, b.names.data(),     \
       b.rows.data(), b.cols.data(), b.res.data(), b.val.data())
    case Fam::EN: QEV_TEST_SET(QEV_ENSET); break;
    case Fam::SM: QEV_TEST_SET(QEV_SMSET); break;
    case Fam::VM: QEV_TEST_SET(QEV_VMSET); break;
#undef QEV_TEST_SET
    case Fam::CP:
      QEV_CPSET(&nc, &b.phase, &b.method, b.comps.data(), b.x.data(), &b.p, &b.t, &b.y,
                &b.xi, &b.pi, &b.ti, &b.yi, &b.base, &b.cx, &b.cp, &b.ct, &b.diag, &b.nw,
                &mode, &b.eq, &b.lv, &b.nz, b.work.data(), nullptr, nullptr,
                b.names.data(), b.rows.data(), b.cols.data(), b.res.data(), b.val.data());
      break;
  }
}

// The operation routines of family f called directly (mode numbering as in
// the dispatcher; JAC receives b.perturbation).
inline void operate(Fam f, PropertyBlock& b, int64_t mode) {
  const int64_t nc = b.nc();
  struct Ops {
    decltype(&QEV_ENDIM) dim;
    decltype(&QEV_ENNAM) nam;
    decltype(&QEV_ENSPR) spr;
    decltype(&QEV_ENRES) res;
    decltype(&QEV_ENJAC) jac;
  };
  static const Ops ops[] = {
      {QEV_ENDIM, QEV_ENNAM, QEV_ENSPR, QEV_ENRES, QEV_ENJAC},
      {QEV_SMDIM, QEV_SMNAM, QEV_SMSPR, QEV_SMRES, QEV_SMJAC},
      {QEV_VMDIM, QEV_VMNAM, QEV_VMSPR, QEV_VMRES, QEV_VMJAC},
      {QEV_CPDIM, QEV_CPNAM, QEV_CPSPR, QEV_CPRES, nullptr},
  };
  const Ops& o = ops[static_cast<int>(f)];
  switch (mode) {
    case 0: o.dim(&nc, &b.eq, &b.lv, &b.nz); break;
    case 1:
      o.nam(&nc, &b.phase, b.comps.data(), &b.nw, &b.eq, &b.lv, &b.nz, nullptr, nullptr,
            b.names.data());
      break;
    case 2:
      o.spr(&nc, &b.xi, &b.pi, &b.ti, &b.yi, &b.eq, &b.lv, &b.nz, b.rows.data(),
            b.cols.data());
      break;
    case 3:
      o.res(&nc, &b.phase, &b.method, b.comps.data(), b.x.data(), &b.p, &b.t, &b.y,
            &b.diag, &b.eq, &b.lv, &b.nz, b.work.data(), b.res.data());
      break;
    case 4:
      if (f == Fam::CP) {
        QEV_CPJAC(&nc, &b.phase, &b.method, b.comps.data(), b.x.data(), &b.p, &b.t, &b.y,
                  &b.diag, &b.perturbation, &b.cx, &b.cp, &b.ct, &b.eq, &b.lv, &b.nz,
                  b.work.data(), b.val.data());
      } else {
        o.jac(&nc, &b.phase, &b.method, b.comps.data(), b.x.data(), &b.p, &b.t, &b.y,
              &b.diag, &b.perturbation, &b.cx, &b.cp, &b.eq, &b.lv, &b.nz,
              b.work.data(), b.val.data());
      }
      break;
  }
}

// The direct-call operations (mode numbering: 0 DIM, 2 SPR, 3 RES, 4 JAC).
// The composition goes where EN takes its work vector; the EN composition
// and scale positions receive poison the routines must not read.
inline void call_direct(Direct f, PropertyBlock& b, int64_t mode) {
  const int64_t nc = b.nc();
  const bool enc = f == Direct::ENC;
  static const double poison[64] = {-1e300};
  switch (mode) {
    case 0: (enc ? QEV_ENCDIM : QEV_SMCDIM)(&nc, &b.eq, &b.lv, &b.nz); break;
    case 2:
      (enc ? QEV_ENCSPR : QEV_SMCSPR)(&nc, &b.xi, &b.pi, &b.ti, &b.yi, &b.eq, &b.lv, &b.nz,
                                      b.rows.data(), b.cols.data());
      break;
    case 3:
      (enc ? QEV_ENCRES : QEV_SMCRES)(&nc, &b.phase, &b.method, b.comps.data(), poison,
                                      &b.p, &b.t, &b.y, &b.diag, &b.eq, &b.lv, &b.nz,
                                      b.x.data(), b.res.data());
      break;
    case 4:
      (enc ? QEV_ENCJAC : QEV_SMCJAC)(&nc, &b.phase, &b.method, b.comps.data(), poison,
                                      &b.p, &b.t, poison, &b.diag, &b.perturbation, poison,
                                      &b.cp, &b.eq, &b.lv, &b.nz, b.x.data(), b.val.data());
      break;
  }
}

// States of the property relations on the reference thermodynamics: light
// gases (components 1-3) as vapour, C5-C7 (6-8) as liquid, on the ideal and
// the Peng-Robinson model.
struct ThermoState {
  const char* what;
  int64_t method;
  int64_t phase;
  std::vector<int64_t> comps;
  double t, p;
};

inline const ThermoState kThermoStates[] = {
    {"ideal vapour", 1, 1, {1, 2, 3}, 300.0, 2e5},
    {"ideal liquid", 1, 2, {6, 7, 8}, 320.0, 2e5},
    {"peng-robinson vapour", 3, 1, {1, 2, 3}, 320.0, 10e5},
    {"peng-robinson liquid", 3, 2, {6, 7, 8}, 320.0, 5e5},
};

}  // namespace qevtest
