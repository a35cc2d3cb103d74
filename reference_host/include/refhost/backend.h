// The property backend of the reference host: the HOST_ property services,
// the host flash and the extended flash all forward to the backend in force.
// Two backends exist: the scripted one (tests choose every answer and see
// every call) and the thermodynamic one (real property models). Switching
// needs no change to the library, which only sees the HOST_ services.
#pragma once

#include <cstdint>

#include "qev/host_services.h"

namespace refhost {

enum class Phase { liquid, vapour };

class PropertyBackend {
 public:
  virtual ~PropertyBackend() = default;

  // HOST_LIQ_ENTHALPY / HOST_VAP_ENTHALPY. request 1: *h; 2: also *dhdt.
  virtual void enthalpy(Phase ph, double t, double p, const double* x,
                        int64_t nc, const int64_t* comps, int64_t method,
                        int64_t request, double* h, double* dhdt,
                        int64_t* ierr) = 0;
  // HOST_LIQ_VOLUME / HOST_VAP_VOLUME. request 1: *v; 2: also *dvdt.
  virtual void volume(Phase ph, double t, double p, const double* x,
                      int64_t nc, const int64_t* comps, int64_t method,
                      int64_t request, double* v, double* dvdt,
                      int64_t* ierr) = 0;
  // HOST_*_MIX_THERMO: five request flags, ten result cells r[0..9].
  virtual void mix_thermo(Phase ph, double t, double p, const double* x,
                          int64_t nc, const int64_t* comps, int64_t method,
                          const int64_t* req, double* const* r,
                          int64_t* ierr) = 0;
  // HOST_*_THERMO for one component (host number comp).
  virtual void pure_thermo(Phase ph, double t, double p, int64_t comp,
                           int64_t method, const int64_t* req,
                           double* const* r, int64_t* ierr) = 0;
  // HOST_KVALUES. request 1: NC K-values into k; 2: NC dK/dT into second.
  virtual void kvalues(double t, double p, const double* x, const double* y,
                       int64_t nc, const int64_t* comps, int64_t method,
                       int64_t request, double* k, double* second,
                       int64_t* ierr) = 0;

  // HOST_FLASH on the scratch stream `stream` (layout in refhost/stream.h);
  // results go through refhost::publish_flash_result. Default: nothing.
  virtual void flash(double* stream, int64_t method, int64_t code,
                     double perturbation, double* spec1, double* spec2,
                     double* spec3, double* result2);
  // HOST_FLASH_EXT with the cells the general flash relies on. Default:
  // nothing.
  virtual void flash_ext(int64_t n, const int64_t* comps, const double* z,
                         double* x, double* y, double* t, double* p,
                         double* vf, double* hp, double* hlf, double* hvf,
                         const int64_t* option_record, int64_t code,
                         int64_t* water_option);
  // HOST_WATER_INDEX. Default: 0 (no water).
  virtual int64_t water_index(const int64_t* comps, int64_t n);
};

// The backend in force (the scripted one unless another was set).
PropertyBackend& backend();
// Puts b in force; nullptr restores the built-in scripted backend.
void set_backend(PropertyBackend* b);

}  // namespace refhost
