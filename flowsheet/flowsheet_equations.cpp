/*
 * Evaluates the equation system by a pass over the blocks followed by a scaled copy of what the
 * pass left, both at the system's current values.
 */
#include "flowsheet_equations.h"

namespace qevfs {

std::vector<double> FlowsheetEquations::residuals(bool settle) {
  // Settling rewrites some variables, so it must run before the residual pass.
  if (settle) fs_.settle_incipient_properties();
  fs_.residual_pass();
  return fs_.scaled_residuals();
}

std::vector<double> FlowsheetEquations::jacobian() {
  fs_.jacobian_pass();
  return fs_.scaled_jacobian();
}

std::vector<ComplementarityPair> FlowsheetEquations::complementarity_pairs() const {
  std::vector<ComplementarityPair> out;
  for (const auto& b : fs_.blocks)
    if (const auto* f = dynamic_cast<const FlashBlockBase*>(b.get()))
      for (const ComplementarityPair& c : f->complementarity_pairs()) out.push_back(c);
  for (const auto& u : fs_.units)
    for (const ComplementarityPair& c : u->complementarity_pairs()) out.push_back(c);
  return out;
}

}  // namespace qevfs
