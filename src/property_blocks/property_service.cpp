#include "property_blocks/property_service.h"

namespace qev::props {

Evaluation evaluate(Service service, Cell cell, const Site& site, double t,
                    double p, const double* x) noexcept {
  const bool derivative = cell == Cell::t_derivative;
  const int64_t request = derivative ? 2 : 1;
  int64_t error = 0;
  switch (service) {
    case Service::enthalpy: {
      double h = 0.0, dhdt = 0.0;
      host::enthalpy(site.phase, &t, &p, x, &site.nc, site.comps, &site.method,
                     &site.diag, &request, &h, &dhdt, &error);
      return {derivative ? dhdt : h, error};
    }
    case Service::volume: {
      double v = 0.0, dvdt = 0.0;
      host::volume(site.phase, &t, &p, x, &site.nc, site.comps, &site.method,
                   &site.diag, &request, &v, &dvdt, &error);
      return {derivative ? dvdt : v, error};
    }
    case Service::mix_entropy:
    default: {
      // Only the third kind (molar entropy) is asked for; its value comes
      // back in cell 3, its temperature derivative in cell 8.
      const int64_t flags[5] = {0, 0, request, 0, 0};
      double r[10] = {};
      host::mix_thermo(site.phase, &t, &p, x, &site.nc, site.comps,
                       &site.method, &site.diag, flags, r, &error);
      return {derivative ? r[7] : r[2], error};
    }
  }
}

}  // namespace qev::props
