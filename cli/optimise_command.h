// qev optimise CASE.json: the case's flowsheet converged as given, then
// optimised over the released specifications; a report or one JSON object.
#pragma once

#include <string>

namespace qevcli {

struct OptimiseOptions {
  std::string file, library, block, plot;
  bool json = false;
};

// Exit status: 0 a verified optimum, 1 none (infeasible, unbounded, the
// iteration limit, a failed solve or verification), 2 bad input, 3 the
// model library cannot be used (thrown as LibraryError).
int run_optimise(const OptimiseOptions& o);

}  // namespace qevcli
