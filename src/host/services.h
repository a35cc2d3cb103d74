// The host services as the library sees them. Every call is bracketed by
// HOST_DIAG_ENTER immediately before and HOST_DIAG_EXIT immediately after;
// callers look at the error flag afterwards and run the diagnostic protocol
// (host/diagnostics.h).
#pragma once

#include <cstdint>

#include "qev/host_services.h"

namespace qev::host {

// Phase flag of the blocks: 2 is liquid, any other value vapour.
enum class Phase { liquid, vapour };
constexpr Phase phase_of(int64_t flag) noexcept {
  return flag == 2 ? Phase::liquid : Phase::vapour;
}

// Calls service(args...) between HOST_DIAG_ENTER and HOST_DIAG_EXIT and
// returns what it returns.
template <typename Service, typename... Args>
inline auto bracketed(Service service, Args... args) noexcept {
  struct Exit {
    ~Exit() { HOST_DIAG_EXIT(); }
  };
  HOST_DIAG_ENTER();
  Exit exit;
  return service(args...);
}

using EnthalpyService = decltype(&HOST_LIQ_ENTHALPY);
using VolumeService = decltype(&HOST_LIQ_VOLUME);
using PureThermoService = decltype(&HOST_LIQ_THERMO);

constexpr EnthalpyService enthalpy_service(Phase ph) noexcept {
  return ph == Phase::liquid ? &HOST_LIQ_ENTHALPY : &HOST_VAP_ENTHALPY;
}
constexpr VolumeService volume_service(Phase ph) noexcept {
  return ph == Phase::liquid ? &HOST_LIQ_VOLUME : &HOST_VAP_VOLUME;
}
constexpr PureThermoService pure_thermo_service(Phase ph) noexcept {
  return ph == Phase::liquid ? &HOST_LIQ_THERMO : &HOST_VAP_THERMO;
}

// Enthalpy service of a phase. request 1: h; request 2: also dh/dT.
inline void enthalpy(Phase ph, const double* t, const double* p, const double* x, const int64_t* nc,
                     const int64_t* comps, const int64_t* method, const int64_t* diag,
                     const int64_t* request, double* h, double* dhdt, int64_t* ierr) noexcept {
  bracketed(enthalpy_service(ph), t, p, x, nc, comps, method, diag, HOST_PROP_FLAGS, request, h,
            dhdt, ierr);
}

// Volume service of a phase. request 1: v; request 2: also dv/dT.
inline void volume(Phase ph, const double* t, const double* p, const double* x, const int64_t* nc,
                   const int64_t* comps, const int64_t* method, const int64_t* diag,
                   const int64_t* request, double* v, double* dvdt, int64_t* ierr) noexcept {
  bracketed(volume_service(ph), t, p, x, nc, comps, method, diag, request, v, dvdt, ierr);
}

// Mixture service of a phase with the five request flags; the ten result
// cells in r[0..9]. The liquid service receives the composition twice.
inline void mix_thermo(Phase ph, const double* t, const double* p, const double* x,
                       const int64_t* nc, const int64_t* comps, const int64_t* method,
                       const int64_t* diag, const int64_t* req, double* r, int64_t* ierr) noexcept {
  if (ph == Phase::liquid) {
    bracketed(&HOST_LIQ_MIX_THERMO, t, p, x, x, nc, comps, method, diag, HOST_PROP_FLAGS, &req[0],
              &req[1], &req[2], &req[3], &req[4], &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
              &r[7], &r[8], &r[9], ierr);
  } else {
    bracketed(&HOST_VAP_MIX_THERMO, t, p, x, nc, comps, method, diag, HOST_PROP_FLAGS, &req[0],
              &req[1], &req[2], &req[3], &req[4], &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
              &r[7], &r[8], &r[9], ierr);
  }
}

// Pure-component service of a phase for host component *comp, request flags
// req[0..4], results r[0..9].
inline void pure_thermo(Phase ph, const double* t, const double* p, const int64_t* comp,
                        const int64_t* method, const int64_t* diag, const int64_t* req, double* r,
                        int64_t* ierr) noexcept {
  static const int64_t one = 1;
  bracketed(pure_thermo_service(ph), t, p, &one, comp, method, diag, HOST_PROP_FLAGS, &req[0],
            &req[1], &req[2], &req[3], &req[4], &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
            &r[7], &r[8], &r[9], ierr);
}

// K-value service.
inline void kvalues(const double* t, const double* p, const double* x, const double* y,
                    const int64_t* nc, const int64_t* comps, const int64_t* method,
                    const int64_t* diag, const int64_t* request, double* k, double* second,
                    int64_t* ierr) noexcept {
  bracketed(&HOST_KVALUES, t, p, x, y, nc, comps, method, diag, request, k, second, ierr);
}

// A block of n reals from the host's arena, given back when the holder goes
// out of scope, so every path of an operation returns it.
class RealBlock {
 public:
  explicit RealBlock(int64_t n) noexcept : pos_(HOST_ALLOC_REAL(&n)) {}
  ~RealBlock() { HOST_FREE_REAL(&pos_); }
  RealBlock(const RealBlock&) = delete;
  RealBlock& operator=(const RealBlock&) = delete;
  int64_t position() const noexcept { return pos_; }
  double* data() const noexcept { return HOST_PARAM_STORE + (pos_ - 1); }

 private:
  int64_t pos_;
};

}  // namespace qev::host
