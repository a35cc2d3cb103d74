// qev sweep: a case solved over a range of one or two of the values its
// specification fixes, each point warm-started from the previous answer,
// phase changes marked and located.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_line.h"

namespace qevcli {

// A value of a case that a sweep may set: a number the case file gives.
struct SweptValue {
  std::string name;                 // as the user wrote it
  std::string unit;
  nlohmann::json::json_pointer at;  // where it sits in the case file
  bool total_flow = false;          // feed.flow: every feed flow scaled
  bool whole = false;               // a whole number (stages): set rounded
  double from = 0, to = 0;
  int steps = 0;                    // intervals; steps + 1 points
  double value(int i) const { return from + (to - from) * i / steps; }
};

// Parses "NAME=FROM:TO:STEPS" against the case file `kase`; InputError
// naming --vary and the field on any fault.
SweptValue parse_vary(const std::string& text, const nlohmann::json& kase);
// Whether a built flowsheet takes a new value of `v` in place (a flash's or
// unit's given quantity, a feed, a split fraction, a specification's value);
// other values of the case file are built again at each point.
bool taken_in_place(const SweptValue& v, const nlohmann::json& kase);
// The case file with `v` set to `value`.
void set_value(nlohmann::json& kase, const SweptValue& v, double value);

// Every number of a solve's JSON by output name ("T", "x.METHANE",
// "vapour.enthalpy", "slacks.U"), in the JSON's order; per-component lists
// are named by component identifier.
std::vector<std::pair<std::string, double>> output_values(const nlohmann::ordered_json& result,
                                                          const std::vector<std::string>& ids);
// The same for a flowsheet's solve: STREAM.T (P, VF, flow, enthalpy),
// STREAM.flows.ID, STREAM.x.ID, UNIT.QUANTITY ("DRUM.duty", "SPLIT.fraction1"),
// UNIT.vapour.MW (property relations), balance.*, iterations, residual_norm.
std::vector<std::pair<std::string, double>> flowsheet_output_values(const nlohmann::ordered_json& result,
                                                                   const std::vector<std::string>& ids);
// Unit of an output name ("K", "Pa", "J/kmol", ...; "" for fractions).
std::string output_unit(const std::string& name);

int run_sweep(const Options& o);

}  // namespace qevcli
