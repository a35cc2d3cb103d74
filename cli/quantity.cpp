/*
 * Reads numbers with units from JSON into SI values and turns SI values back into the units of a
 * report. Both directions look the unit up with unit_named in the tables of units_of, and a failed
 * lookup throws an InputError that starts with the field's name. read_within and read_in ask
 * dimension_of_si_unit whether a field has convertible units; if not, they take a bare number.
 * ReportUnits goes the other way, through from_si.
 */
#include "quantity.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qevcli {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& field, const std::string& what) { throw InputError(field + ": " + what); }

// Text of the input in a one-line message: control characters and bytes
// beyond ASCII as \xNN (but the degree sign of °C and °F as it is).
std::string shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The degree sign is two bytes in UTF-8, so both are tested and the second is skipped. A 0xc2
    // followed by anything else, or by nothing, is escaped like other bytes beyond ASCII.
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xb0) {
      out += "\xc2\xb0";
      ++i;
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Six significant digits, for messages only: 6894.757 reads 6894.76.
std::string g(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Both unit_named and dimension_of_si_unit search this list, so a dimension left out of it would
// have its fields read as bare numbers.
constexpr Dimension kDimensions[] = {Dimension::temperature, Dimension::pressure, Dimension::molar_flow,
                                     Dimension::power, Dimension::molar_enthalpy};

std::string unit_list(Dimension d) {
  std::string s;
  for (const UnitOfMeasure& u : units_of(d)) s += (s.empty() ? "" : ", ") + std::string(u.name);
  return s;
}

// Names match exactly, case included. The reference stays valid because the tables are static.
// Each path past the first loop ends in fail, which does not return.
const UnitOfMeasure& unit_named(const std::string& unit, Dimension d, const std::string& field) {
  for (const UnitOfMeasure& u : units_of(d))
    if (unit == u.name) return u;
  // Tested ahead of the general search, which would only call these units unknown.
  if (d == Dimension::pressure && (unit == "barg" || unit == "psig" || unit == "kPag"))
    fail(field, "'" + unit + "' is a gauge pressure; pressures are absolute (" + unit_list(d) + ")");
  for (Dimension other : kDimensions)
    for (const UnitOfMeasure& u : units_of(other))
      if (other != d && unit == u.name)
        fail(field, "'" + shown(unit) + "' is a unit of " + dimension_name(other) + ", not of " + dimension_name(d) +
                        " (" + unit_list(d) + ")");
  fail(field, "unknown unit '" + shown(unit) + "' for " + dimension_name(d) + " (" + unit_list(d) + ")");
}

double finite_si(double si, const std::string& field) {
  if (!std::isfinite(si)) fail(field, "must be finite");
  // Negative zero compares equal to 0 and comes out as plain 0.0, so no "-0" reaches a message.
  return si == 0 ? 0.0 : si;
}

}  // namespace

const char* type_name(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
  }
}

// Relies on each table listing its SI unit first.
const char* si_unit(Dimension d) { return units_of(d).front().name; }

const char* dimension_name(Dimension d) {
  switch (d) {
    case Dimension::temperature: return "a temperature";
    case Dimension::pressure: return "a pressure";
    case Dimension::molar_flow: return "a molar flow";
    case Dimension::power: return "a duty";
    case Dimension::molar_enthalpy: return "a molar enthalpy";
  }
  return "";
}

// The SI unit first. Pressures are absolute (psi is psia).
const std::vector<UnitOfMeasure>& units_of(Dimension d) {
  // Entries are name, zero, numerator, denominator, with SI = (value + zero) * numerator /
  // denominator. Keeping 5 and 9 apart avoids storing a rounded 5/9: 212 degF gives (212 + 459.67)
  // * 5 / 9 = 373.15 K. The second entry of every table also serves as the example in
  // read_quantity's message, so a table needs at least two.
  static const std::vector<UnitOfMeasure> temperature = {
      {"K", 0, 1, 1},         {"degC", 273.15, 1, 1},          {"\xc2\xb0" "C", 273.15, 1, 1},
      {"degF", 459.67, 5, 9}, {"\xc2\xb0" "F", 459.67, 5, 9}, {"R", 0, 5, 9}};
  static const std::vector<UnitOfMeasure> pressure = {
      {"Pa", 0, 1, 1},         {"kPa", 0, 1e3, 1},        {"MPa", 0, 1e6, 1},
      {"bar", 0, 1e5, 1},      {"atm", 0, 101325, 1},     {"psi", 0, 6894.757293168361, 1},
      {"psia", 0, 6894.757293168361, 1}};
  static const std::vector<UnitOfMeasure> molar_flow = {
      {"kmol/s", 0, 1, 1}, {"kmol/h", 0, 1, 3600}, {"kmol/min", 0, 1, 60}, {"mol/s", 0, 1, 1000}};
  static const std::vector<UnitOfMeasure> power = {{"W", 0, 1, 1}, {"kW", 0, 1e3, 1}, {"MW", 0, 1e6, 1}, {"J/s", 0, 1, 1}};
  static const std::vector<UnitOfMeasure> molar_enthalpy = {
      {"J/kmol", 0, 1, 1}, {"kJ/kmol", 0, 1e3, 1}, {"J/mol", 0, 1e3, 1}, {"kJ/mol", 0, 1e6, 1}};
  switch (d) {
    case Dimension::temperature: return temperature;
    case Dimension::pressure: return pressure;
    case Dimension::molar_flow: return molar_flow;
    case Dimension::power: return power;
    case Dimension::molar_enthalpy: return molar_enthalpy;
  }
  return temperature;
}

// Only SI names match, so "bar" yields false. d is written on a match alone; callers must test the
// result before using it.
bool dimension_of_si_unit(const std::string& si, Dimension& d) {
  for (Dimension x : kDimensions)
    if (si == si_unit(x)) {
      d = x;
      return true;
    }
  return false;
}

double to_si(double value, const std::string& unit, Dimension d, const std::string& field) {
  const UnitOfMeasure& u = unit_named(unit, d, field);
  return (value + u.zero) * u.numerator / u.denominator;
}

// The inverse of to_si, with the zero taken off last: 373.15 K gives 373.15 * 9 / 5 - 459.67 = 212
// degF.
double from_si(double si, const std::string& unit, Dimension d, const std::string& field) {
  const UnitOfMeasure& u = unit_named(unit, d, field);
  return si * u.denominator / u.numerator - u.zero;
}

double read_number(const json& v, const std::string& field) {
  // A non-finite number can arrive as this marker string. It is tested before the type, or the
  // message would complain of a string.
  if (v.is_string() && v.get<std::string>() == kNonFiniteNumber) fail(field, "must be finite");
  if (!v.is_number()) fail(field, std::string("expected a number, found ") + type_name(v));
  return finite_si(v.get<double>(), field);
}

GivenQuantity read_quantity(const json& v, const std::string& field, Dimension d) {
  const std::string expected = std::string("expected a number in ") + si_unit(d) + " (" + dimension_name(d) +
                               "), a string such as \"10 " + units_of(d)[1].name +
                               "\" or an object {\"value\": 10, \"unit\": \"" + units_of(d)[1].name + "\"}, found ";
  GivenQuantity q;
  // A bare number is already in SI. given stays empty, which tells read_within that there is no
  // original text to quote.
  if (v.is_number() || (v.is_string() && v.get<std::string>() == kNonFiniteNumber)) {
    q.si = read_number(v, field);
    return q;
  }
  double value = 0;
  std::string unit;
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    const char* begin = s.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    char* end = nullptr;
    // strtod stops at the first character that cannot belong to the number, so "10 bar" leaves end
    // at " bar" and the rest becomes the unit.
    value = std::strtod(begin, &end);
    // Decimal digits only (strtod alone takes hexadecimal, "inf" and "nan").
    const bool decimal = end != begin && std::string(begin, static_cast<const char*>(end)).find_first_not_of("0123456789.eE+-") == std::string::npos;
    if (!decimal) fail(field, expected + "\"" + shown(s) + "\"");
    // "1e999" passes the digit check but overflows to infinity, and is refused here.
    if (!std::isfinite(value)) fail(field, "must be finite");
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    unit = end;
    while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.pop_back();
    if (unit.empty()) fail(field, expected + "\"" + shown(s) + "\"");
    q.given = shown(s);
  } else if (v.is_object()) {
    // Unknown keys are refused before missing ones, so a misspelt "units" is reported by its own
    // name and not as a missing unit.
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "value" && it.key() != "unit") fail(field + "." + shown(it.key()), "unknown field");
    auto val = v.find("value");
    auto un = v.find("unit");
    if (val == v.end()) fail(field + ".value", "missing");
    if (un == v.end()) fail(field + ".unit", "missing (" + unit_list(d) + ")");
    value = read_number(*val, field + ".value");
    if (!un->is_string()) fail(field + ".unit", std::string("expected a string, found ") + type_name(*un));
    unit = un->get<std::string>();
    q.given = g(value) + " " + shown(unit);
  } else {
    fail(field, expected + type_name(v));
  }
  // Checked again after conversion, since a finite input can overflow: 1e308 MW times 1e6 is
  // infinite.
  q.si = finite_si(to_si(value, unit, d, field), field);
  return q;
}

double read_within(const json& v, const std::string& field, const Range& r) {
  Dimension d;
  GivenQuantity q;
  if (dimension_of_si_unit(r.unit, d)) q = read_quantity(v, field, d);
  else q.si = read_number(v, field);
  // The bounds are inclusive and compared after conversion, so "25 degC" is tested as 298.15 K and
  // a refusal shows both forms. Written as a negation, the test also refuses a NaN.
  if (!(q.si >= r.lo && q.si <= r.hi))
    fail(field, "must lie between " + g(r.lo) + " and " + g(r.hi) + (*r.unit ? " " : "") + r.unit + " (" + r.why +
                    "), found " + g(q.si) + (q.given.empty() ? "" : (*r.unit ? " " : "") + std::string(r.unit) +
                                                                        " (given as \"" + q.given + "\")"));
  return q.si;
}

// Judges the shape only and never throws: "10 xyz" counts although the unit is not looked up,
// while "10" does not, as nothing follows the number.
bool is_quantity_value(const json& v) {
  if (v.is_number()) return true;
  // contains has to come first, because operator[] on a const object requires the key to exist.
  if (v.is_object()) return v.size() == 2 && v.contains("value") && v.contains("unit") && v["value"].is_number();
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  return end != s.c_str() && std::isfinite(d) && *end != '\0';
}

// Names not listed give an empty string, which matches no SI unit, so read_in given that result
// reads a bare number.
const char* si_unit_of_quantity(const std::string& name) {
  if (name == "T") return "K";
  if (name == "P" || name == "pressure_drop" || name == "pressure_rise" || name == "top_pressure" ||
      name == "hot_pressure_drop" || name == "cold_pressure_drop")
    return "Pa";
  if (name == "duty" || name == "Q" || name == "power" || name == "condenser_duty" || name == "reboiler_duty") return "W";
  if (name == "enthalpy") return "J/kmol";
  if (name == "flow" || name == "total_flow" || name == "rate" || name == "distillate_rate" || name == "bottoms_rate")
    return "kmol/s";
  return "";
}

double read_in(const json& v, const std::string& field, const std::string& si) {
  Dimension d;
  if (dimension_of_si_unit(si, d)) return read_quantity(v, field, d).si;
  return read_number(v, field);
}

const char* ReportUnits::unit(Dimension d) const {
  switch (d) {
    case Dimension::temperature: return temperature;
    case Dimension::pressure: return pressure;
    case Dimension::molar_flow: return flow;
    case Dimension::power: return duty;
    // Molar enthalpy has no setting of its own and stays in SI.
    case Dimension::molar_enthalpy: return si_unit(d);
  }
  return "";
}

double ReportUnits::in(Dimension d, double si) const {
  // Infinities and NaN pass through unchanged, without a unit lookup.
  if (!std::isfinite(si)) return si;
  return from_si(si, unit(d), d, "report");
}

double ReportUnits::in(const std::string& si, double v, std::string& unit) const {
  Dimension d;
  // Must come before the lookup below, where "W/K" matches no dimension and would be returned
  // unconverted. With duty in kW, 5000 W/K becomes 5 kW/K.
  if (si == "W/K") {
    // A conductance: power per kelvin (a difference, so no zero to move).
    unit = std::string(duty) + "/K";
    return in(Dimension::power, v);
  }
  if (!dimension_of_si_unit(si, d)) {
    unit = si;
    return v;
  }
  unit = this->unit(d);
  return in(d, v);
}

std::string heading(const std::string& text, size_t width) {
  size_t shown = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). "°C" takes
  // three bytes but counts as 2, so a width of 6 puts 4 spaces before it. Text wider than the
  // column is kept whole.
  for (const char c : text) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return std::string(shown < width ? width - shown : 0, ' ') + text;
}

}  // namespace qevcli
