// Numbers and dimensioned quantities of the case files. A quantity is given
// as a number in SI units (K, Pa, kmol/s, W, J/kmol), as a string "25 degC",
// or as an object {"value": 30, "unit": "bar"}; it is read into SI units, and
// the command's limits apply to the converted value.
#pragma once

#include "case_file.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevcli {

// Stands in for a JSON number too large for a double (parse_json_text puts
// it in place of one), so that the reader of its field refuses it by name.
inline constexpr const char* kNonFiniteNumber = "~non-finite number~";

// What a JSON value is, for a message: "a number", "a string", ...
const char* type_name(const nlohmann::json& v);

// The kinds of quantity that carry a unit; each has its SI unit.
enum class Dimension { temperature, pressure, molar_flow, power, molar_enthalpy };

struct UnitOfMeasure {
  const char* name;
  // SI value = (value + zero) * numerator / denominator: exact for whole
  // factors ("-9.67 degF" is 250 K, "3600 kmol/h" 1 kmol/s).
  double zero, numerator, denominator;
};

// The SI unit of a dimension ("K", "Pa", "kmol/s", "W", "J/kmol"), its name
// ("a temperature") and the units it accepts.
const char* si_unit(Dimension d);
const char* dimension_name(Dimension d);
const std::vector<UnitOfMeasure>& units_of(Dimension d);
// The dimension whose SI unit is `si` ("K", ...); false for any other text.
bool dimension_of_si_unit(const std::string& si, Dimension& d);

// A value in `unit` in SI units and back; InputError naming `field` for a
// unit that is unknown or of another dimension (or a gauge pressure).
double to_si(double value, const std::string& unit, Dimension d, const std::string& field);
double from_si(double si, const std::string& unit, Dimension d, const std::string& field);

// A finite number (a number too large for a double is refused, as every
// reader refuses it: "must be finite"); -0 is read as 0.
double read_number(const nlohmann::json& v, const std::string& field);

struct GivenQuantity {
  double si = 0;
  std::string given;  // "5000 degC" when the value carried a unit, else empty
};
GivenQuantity read_quantity(const nlohmann::json& v, const std::string& field, Dimension d);
// A value inside one of the command's limits, in the range's unit: a
// quantity when the range's unit is an SI unit above, else a plain number.
double read_within(const nlohmann::json& v, const std::string& field, const Range& r);
// A quantity of a dimension known only by its SI unit's name ("" or any
// other text: a plain number).
double read_in(const nlohmann::json& v, const std::string& field, const std::string& si);
// A value a quantity field may hold: a number, "value unit" or an object
// {"value": v, "unit": "u"} (whether the unit is one of its field's is the
// reader's check).
bool is_quantity_value(const nlohmann::json& v);

// The SI unit of a quantity a specification, bound or draw names by its
// name ("T": "K", "reboiler_duty": "W", ...); "" for a dimensionless one.
const char* si_unit_of_quantity(const std::string& name);

// The units a text report shows its temperatures, pressures, molar flows
// and duties in: SI by default, `--units engineering` °C, bar, kmol/h, kW.
struct ReportUnits {
  const char* temperature = "K";
  const char* pressure = "Pa";
  const char* flow = "kmol/s";
  const char* duty = "W";
  static ReportUnits engineering() { return {"\xc2\xb0" "C", "bar", "kmol/h", "kW"}; }
  const char* unit(Dimension d) const;
  // A value in SI units in this report's unit of its dimension.
  double in(Dimension d, double si) const;
  // A value in the SI unit named `si` ("K", "Pa", "kmol/s", "W", "W/K") in
  // this report's unit of its dimension, that unit's name in `unit`; any
  // other unit ("J/kmol", "m3/s", "") is shown as it is.
  double in(const std::string& si, double v, std::string& unit) const;
};

// A report's column heading: `text` right-aligned in `width` characters as
// they show on a terminal (a "\xc2\xb0" counts as one).
std::string heading(const std::string& text, size_t width);

}  // namespace qevcli
