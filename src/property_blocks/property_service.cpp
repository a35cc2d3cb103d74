#include "property_blocks/property_service.h"

namespace qev::props {
namespace {

// The result cells handed to the services. They live between calls, so a
// service that fails without writing them leaves what its last call put
// there, and the relation goes on with that value.
double enthalpy_cell = 0.0, enthalpy_derivative_cell = 0.0;
double volume_cell = 0.0, volume_derivative_cell = 0.0;
double mixture_cells[10] = {};

}  // namespace

Evaluation evaluate(Service service, Cell cell, const Site& site, double t, double p,
                    const double* x) noexcept {
  const bool derivative = cell == Cell::t_derivative;
  const int64_t request = derivative ? 2 : 1;
  int64_t error = 0;
  switch (service) {
    case Service::enthalpy: {
      host::enthalpy(site.phase, &t, &p, x, &site.nc, site.comps, &site.method, &site.diag,
                     &request, &enthalpy_cell, &enthalpy_derivative_cell, &error);
      return {derivative ? enthalpy_derivative_cell : enthalpy_cell, error};
    }
    case Service::volume: {
      host::volume(site.phase, &t, &p, x, &site.nc, site.comps, &site.method, &site.diag, &request,
                   &volume_cell, &volume_derivative_cell, &error);
      return {derivative ? volume_derivative_cell : volume_cell, error};
    }
    case Service::mix_entropy:
    default: {
      // Only the third kind (molar entropy) is asked for; its value comes
      // back in cell 3, its temperature derivative in cell 8.
      const int64_t flags[5] = {0, 0, request, 0, 0};
      host::mix_thermo(site.phase, &t, &p, x, &site.nc, site.comps, &site.method, &site.diag, flags,
                       mixture_cells, &error);
      return {derivative ? mixture_cells[7] : mixture_cells[2], error};
    }
  }
}

}  // namespace qev::props
