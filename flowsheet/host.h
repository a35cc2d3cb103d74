// The reference host as the command sets it up: components and the property
// model of a case put in force, and the host's own property evaluations
// (feed enthalpy, property queries). Every property service call the library
// makes is timed on its way to the thermodynamic backend.
#pragma once

#include <cstdint>
#include <vector>

#include "case.h"
#include "service_clock.h"
#include "refhost/backend.h"

namespace qevfs {

// Resets the reference host, defines the case's inline components, kij and
// constant K-values, and puts the thermodynamic backend in force (behind the
// timing layer). Returns the host component numbers, in case order.
// InputError when the host refuses a component definition.
std::vector<int64_t> install_thermo(const std::vector<ComponentSpec>& components,
                                    const ThermoSpec& thermo);

// Molecular weight given to an inline component without "mw": interpolated in
// Tc along the bundled n-alkanes (methane to n-octane), extrapolated linearly
// beyond them.
double default_molecular_weight(double tc);

// Molar enthalpy of the feed (J/kmol) at its T and P: the host's flash of the
// feed there, h = VF hV + (1 - VF) hL (of three phases, the sum over the
// three). False when the flash fails.
bool feed_enthalpy(const std::vector<int64_t>& comps, const std::vector<double>& flows,
                   int64_t selector, double t, double p, double* h);

// Temperature of a stream of molar enthalpy h at pressure p: the host's
// flash of it at P and zero duty. False when the flash fails.
bool feed_temperature(const std::vector<int64_t>& comps, const std::vector<double>& flows,
                      int64_t selector, double p, double h, double* t);

// The host's flash of a stream at T and P (for the stream table's vapour
// fraction; of three phases, the fraction off the liquid root). False when
// it fails.
bool stream_vapour_fraction(const std::vector<int64_t>& comps, const std::vector<double>& flows,
                            int64_t selector, double t, double p, double* vf);

}  // namespace qevfs
