// Jacobian checks of the property relations on real thermodynamics: central
// differences of a block's residual routine by each of its variables, in the
// column order composition, P, T.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "support/property_blocks.h"

namespace qevtest {

// residual(b) runs the block's RES on b (fresh lists) and returns the
// residual. Returns the NC + 2 central differences by x_1 .. x_NC, P and T
// with relative steps.
inline std::vector<double> central_differences(
    const PropertyBlock& at, const std::function<double(PropertyBlock&)>& residual) {
  std::vector<double> d;
  auto around = [&](auto&& move, double h) {
    PropertyBlock up = at, down = at;
    move(up, h);
    move(down, -h);
    up.reset_lists();
    down.reset_lists();
    return (residual(up) - residual(down)) / (2 * h);
  };
  for (size_t m = 0; m < at.x.size(); ++m) {
    d.push_back(around([m](PropertyBlock& b, double h) { b.x[m] += h; }, 1e-6));
  }
  d.push_back(around([](PropertyBlock& b, double h) { b.p += h; }, 1e-6 * at.p));
  d.push_back(around([](PropertyBlock& b, double h) { b.t += h; }, 1e-4 * at.t));
  return d;
}

// Relative agreement of a Jacobian entry with a central difference, with an
// absolute floor for entries that are zero or nearly so.
inline bool agrees(double jac, double central, double rel, double floor) {
  return std::fabs(jac - central) <= rel * std::fabs(central) + floor;
}

}  // namespace qevtest
