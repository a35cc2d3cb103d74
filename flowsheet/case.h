// What the flowsheet engine is given: the components and property model of a
// case, the feed, the flash specification and the solver settings, as plain
// values (the command's case-file reader fills them in). InputError is the
// fault of a given value; its message names the field.
#pragma once

#include "refhost/thermo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qevfs {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ComponentSpec {
  std::string id;
  bool from_table = true;
  int64_t table_number = 0;  // host component number of a bundled one
  double mw = 0, tc = 0, pc = 0, omega = 0;  // mw 0: not given
  std::optional<std::array<double, 5>> cp;  // Cp/R coefficients
};

// The property models, numbered by their property-method selectors.
using refhost::thermo::Model;
using refhost::thermo::model_name;

struct ThermoSpec {
  Model model = Model::peng_robinson;
  std::vector<std::vector<double>> kij;  // empty: all zero
  std::vector<double> k;                 // constant-k only
};

enum class FlashBlock { two_phase, general };
const char* block_name(FlashBlock b);

struct FeedSpec {
  std::vector<double> flows;  // kmol/s
  std::optional<double> t, p, enthalpy;
};

struct FlashSpec {
  FlashBlock block = FlashBlock::two_phase;
  std::optional<double> t, p, vf, duty;
  // The flash specification code handed to the block: 1 P and duty, 2 T and
  // P, 3 P and VF, 4 T and duty, 5 T and VF.
  int64_t code() const;
};

struct SolverSpec {
  double tolerance = 1e-10;
  int max_iterations = 50;
  double perturbation = 1e-3;  // the blocks' perturbation base
};

struct Case {
  std::vector<ComponentSpec> components;
  ThermoSpec thermo;
  FeedSpec feed;
  FlashSpec flash;
  SolverSpec solver;
};

}  // namespace qevfs
