// Direct-call enthalpy (ENC) and entropy (SMC) relations: the equation of EN
// and SM, called by the host without a dispatcher. They normalise the
// absolute composition (dividing unless the sum is exactly 0 or 1) into an
// arena block, differentiate by composition in fraction space with their own
// step rule, take the temperature column from the service's derivative and
// report in lower case. DIM and SPR are those of the phase property blocks.
#pragma once

#include <cstdint>

namespace qev::props {

enum class DirectFamily : int {
  enthalpy,  // ENC
  entropy,   // SMC
};

void direct_res(DirectFamily f, const int64_t* nc, const int64_t* phase, const int64_t* method,
                const int64_t* comps, const double* p, const double* t, const double* y,
                const int64_t* diag, int64_t* eq, int64_t* nz, const double* x,
                double* residuals) noexcept;
void direct_jac(DirectFamily f, const int64_t* nc, const int64_t* phase, const int64_t* method,
                const int64_t* comps, const double* p, const double* t, const int64_t* diag,
                const double* perturbation, const double* p_scale, int64_t* eq, int64_t* nz,
                const double* x, double* values) noexcept;

}  // namespace qev::props
