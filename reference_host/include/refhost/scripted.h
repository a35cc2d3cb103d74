// The scripted property backend: tests choose what each service answers and
// read back every call with its arguments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "refhost/backend.h"

namespace refhost {

// One recorded service call.
struct ServiceCall {
  std::string service;  // e.g. "HOST_VAP_ENTHALPY"
  double t = 0, p = 0;
  std::vector<double> x;  // composition (liquid one for HOST_KVALUES)
  std::vector<double> y;  // vapour composition (HOST_KVALUES only)
  int64_t nc = 0;
  std::vector<int64_t> comps;  // component index list (not for pure-component calls)
  int64_t method = 0;
  int64_t diag = 0;            // diagnostic level
  bool prop_flags = false;     // HOST_PROP_FLAGS handed over
  std::vector<double> x_again; // HOST_LIQ_MIX_THERMO: its second composition
  int64_t request = 0;               // enthalpy, volume, K-value requests
  std::array<int64_t, 5> flags{};    // mixture and pure-component requests
  int64_t component = 0;             // pure-component calls
};

// What a service answers. enthalpy/volume: value and derivative; mixture and
// pure-component: values[0..9] into the ten result cells; K-values: values
// (request 1) or derivatives (request 2), one per component.
struct Reply {
  double value = 0.0;
  double derivative = 0.0;
  std::vector<double> values;
  std::vector<double> derivatives;
  int64_t error = 0;
  // Enthalpy, volume and mixture services: leave the result cells as they
  // came in (a service that gives up early); the error flag is still set.
  bool keep_cells = false;
};

// What the scripted HOST_FLASH publishes.
struct ScriptedFlash {
  double t = 300.0, p = 1e5, beta = 0.5, duty = 0.0;
  std::vector<int64_t> comps;  // result entries' component numbers
  std::vector<double> k;       // and their K-values
};

// What the scripted HOST_FLASH_EXT writes into its result cells. Empty x or y
// leaves those cells as they came in.
struct ScriptedFlashExt {
  std::vector<double> x, y;
  double t = 300.0, vf = 0.5, hp = 0.0, hlf = 0.0, hvf = 0.0;
};

struct FlashCall {
  int64_t code = 0, method = 0;
  double spec[3] = {0, 0, 0};
  double vf_in = 0.0;  // HOST_FLASH_EXT: the vapour fraction cell on entry
  double t_in = 0.0, p_in = 0.0, hp_in = 0.0;
};

class ScriptedBackend : public PropertyBackend {
 public:
  // Chooses the answer of every property service call. When empty, every
  // call gets `constant` (K-values: constant.values[i], or constant.value past
  // its end), and a call that is not recorded then allocates nothing.
  std::function<Reply(const ServiceCall&)> reply;
  Reply constant;
  // Record calls (turn off for benchmarks and allocation counts).
  bool record = true;
  std::vector<ServiceCall> calls;

  ScriptedFlash flash_result;
  ScriptedFlashExt flash_ext_result;
  std::vector<FlashCall> flash_calls;
  int64_t water = 0;  // what HOST_WATER_INDEX answers

  void clear() {
    calls.clear();
    flash_calls.clear();
  }

  void enthalpy(Phase ph, double t, double p, const double* x, int64_t nc,
                const int64_t* comps, int64_t method, int64_t request,
                double* h, double* dhdt, int64_t* ierr) override;
  void volume(Phase ph, double t, double p, const double* x, int64_t nc,
              const int64_t* comps, int64_t method, int64_t request,
              double* v, double* dvdt, int64_t* ierr) override;
  void mix_thermo(Phase ph, double t, double p, const double* x, int64_t nc,
                  const int64_t* comps, int64_t method, const int64_t* req,
                  double* const* r, int64_t* ierr) override;
  void pure_thermo(Phase ph, double t, double p, int64_t comp, int64_t method,
                   const int64_t* req, double* const* r,
                   int64_t* ierr) override;
  void kvalues(double t, double p, const double* x, const double* y,
               int64_t nc, const int64_t* comps, int64_t method,
               int64_t request, double* k, double* second,
               int64_t* ierr) override;
  void flash(double* stream, int64_t method, int64_t code,
             double perturbation, double* spec1, double* spec2, double* spec3,
             double* result2) override;
  void flash_ext(int64_t n, const int64_t* comps, const double* z, double* x,
                 double* y, double* t, double* p, double* vf, double* hp,
                 double* hlf, double* hvf, const int64_t* option_record,
                 int64_t code, int64_t* water_option) override;
  int64_t water_index(const int64_t* comps, int64_t n) override;

 private:
  Reply answer(ServiceCall&& call);
};

// The built-in scripted backend (the one in force after set_backend(nullptr)).
ScriptedBackend& scripted();

}  // namespace refhost
