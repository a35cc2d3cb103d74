// One evaluation of a phase property through the host's services, as the
// property relations (EN, SM, VM, CP, ENC, SMC) make it: the service of the
// phase, the request that asks for the wanted cell, and the cell read back.
#pragma once

#include <cstdint>

#include "host/services.h"

namespace qev::props {

// The host service family a relation evaluates.
enum class Service {
  enthalpy,     // HOST_LIQ_ENTHALPY / HOST_VAP_ENTHALPY
  mix_entropy,  // HOST_LIQ_MIX_THERMO / HOST_VAP_MIX_THERMO, third kind
  volume,       // HOST_LIQ_VOLUME / HOST_VAP_VOLUME
};

// Which result is read: the property itself (request 1, flag 1) or its
// temperature derivative (request 2, flag 2).
enum class Cell { value, t_derivative };

// The block arguments every evaluation hands on unchanged.
struct Site {
  int64_t nc;
  const int64_t* comps;
  int64_t method;
  int64_t diag;
  host::Phase phase;
};

struct Evaluation {
  double value;   // the cell read back, whatever the error flag says
  int64_t error;  // the service's error flag
};

// One bracketed call of the phase's service at (t, p, x). The result cells
// are static: a failed call that writes nothing leaves the previous value.
Evaluation evaluate(Service service, Cell cell, const Site& site, double t, double p,
                    const double* x) noexcept;

// Quotient of a forward difference; a zero step gives 0.0, not a division.
constexpr double difference_quotient(double change, double step) noexcept {
  return step != 0.0 ? change / step : 0.0;
}

}  // namespace qev::props
