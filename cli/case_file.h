// Case files and property queries: parsed, checked field by field, and
// turned into plain values. Every fault of the input is an InputError whose
// message names the field ("feed.flows[2]: ...").
#pragma once

#include "flowsheet/case.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevcli {

// The engine's value types (Case, ComponentSpec, InputError, ...) and all
// else of the flowsheet engine, by their plain names.
using namespace qevfs;

struct StateQuery {
  double t = 0, p = 0;
  bool liquid = true;
  std::vector<double> composition;  // of the phase asked for
  std::vector<double> x, y;         // both given: K-values too
};

struct PropsQuery {
  std::vector<ComponentSpec> components;
  ThermoSpec thermo;
  std::vector<StateQuery> states;
};

// Reads and checks a whole file; InputError on any fault.
nlohmann::json read_json_file(const std::string& path);
Case parse_case(const nlohmann::json& j);
PropsQuery parse_props_query(const nlohmann::json& j);

}  // namespace qevcli
