/*
 * Solves one case repeatedly while one or two of its values step through a range, and writes the
 * points as a table, CSV, plot or JSON. parse_vary resolves a name to a pointer into the case's
 * JSON, set_value writes there, and the changed case is parsed again for each point. sweep_cases
 * walks the points through one continuation object, so a solve can start from the last good
 * answer, and locates phase changes between neighbours. With MPI each rank walks a stretch, and
 * rank 0 merges them and writes all output. Output names come from flattening the reports' JSON.
 */
#include "sweep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "case_file.h"
#include "cluster.h"
#include "flowsheet/continuation.h"
#include "flowsheet_file.h"
#include "flowsheet_report.h"
#include "flowsheet/host.h"
#include "plot.h"
#include "progress.h"
#include "quantity.h"
#include "report.h"

namespace qevcli {
namespace {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 may be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(s);
  while (std::getline(in, piece, sep)) out.push_back(piece);
  // getline gives no last empty piece after a closing separator, so it is added here: "1:2:"
  // splits into three pieces and is then refused for its empty STEPS. An empty text gives an empty
  // list.
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

double number_of(const std::string& text, const std::string& field) {
  size_t used = 0;
  double v = 0;
  try {
    // stod stops at the first character it cannot use, so the used length is compared with the
    // whole text: "5x" uses one of two characters and is refused. It also accepts "nan" and "inf",
    // which the finiteness test turns away.
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(v))
    throw InputError(field + ": \"" + text + "\" is not a number");
  return v;
}

// The position in this list is the component's index in the case, which is also its index in the
// flow lists. An entry that cannot be read therefore keeps its place as an empty string and is not
// dropped. Identifiers are put in capitals so that names compare without regard to case.
std::vector<std::string> component_ids(const json& kase) {
  std::vector<std::string> ids;
  if (kase.contains("components") && kase["components"].is_array())
    for (const json& c : kase["components"]) {
      if (c.is_string()) ids.push_back(upper(c.get<std::string>()));
      else if (c.is_object() && c.contains("id") && c["id"].is_string()) ids.push_back(upper(c["id"].get<std::string>()));
      else ids.emplace_back();
    }
  return ids;
}

std::string unit_of_field(const std::string& last, bool flows) {
  // Below a flow list the last part is a component identifier or an index, which says nothing
  // about the unit, so the flag decides first.
  if (flows) return "kmol/s";
  if (last == "T") return "K";
  if (last == "P") return "Pa";
  if (last == "duty" || last == "power") return "W";
  if (last == "enthalpy") return "J/kmol";
  if (last == "flow") return "kmol/s";
  return "";
}

// Only the text of the unknown-variable message; the names are resolved in code, so a new name has
// to be added in both places.
const char* const kNames = "T, P, VF, duty, feed.T, feed.P, feed.enthalpy, feed.flow, feed.flows.ID";
const char* const kFlowsheetNames =
    "UNIT.T, UNIT.P, UNIT.VF, UNIT.duty, FEED.flow, FEED.flows.ID, SPLITTER.fraction1, a specification's "
    "STREAM.QUANTITY";

// A whole number of the case (a column's stages, a feed stage): every
// point's value whole.
void check_whole(const SweptValue& v, const std::string& field) {
  if (!v.whole) return;
  // The span must be a multiple of the steps: 10:20:5 moves by 2 and passes, while 10:20:4 would
  // move by 2.5 and leaves a remainder of 2, so it is refused.
  const double span = std::fabs(v.to - v.from);
  if (v.from != std::floor(v.from) || v.to != std::floor(v.to) || std::fmod(span, v.steps) != 0)
    throw InputError(field + ": a whole number is swept in whole steps (FROM, TO and (TO - FROM)/STEPS whole)");
}

// A flowsheet's names, resolved to where the value sits in the case file:
// a unit's given quantity (UNIT.T, UNIT.P, UNIT.VF, UNIT.duty,
// UNIT.pressure_drop), a feed unit's UNIT.T, UNIT.P, UNIT.enthalpy,
// UNIT.flow (the total, composition kept) and UNIT.flows.ID (or UNIT.ID), a
// splitter's UNIT.fraction1, UNIT.fraction2, ... (UNIT.fraction: the
// first), and a design specification's value by the quantity it fixes
// (UNIT.Q as above, STREAM.T, STREAM.P, STREAM.total_flow, STREAM.flow.ID,
// STREAM.mole_fraction.ID). False when the name's first part is neither a
// unit nor a stream a specification fixes.
bool flowsheet_name(const std::vector<std::string>& parts, const json& kase, const std::vector<std::string>& ids,
                    const std::string& field, SweptValue& v) {
  // Tries the name first as a unit and then as a stream. It fills in v.at and v.unit before
  // returning true, throws when the first part is known but the rest is not, and returns false
  // only when the first part is neither. The caller has made sure that units is a list.
  const json& units = kase["units"];
  const json empty = json::array();
  // specs may refer to `empty`, which therefore has to live as long; the loops over the
  // specifications then simply do not run.
  const json& specs = kase.contains("specifications") && kase["specifications"].is_array() ? kase["specifications"] : empty;
  // A missing member or one that is not a string reads as "", so a malformed entry just fails to
  // match here.
  auto str = [](const json& j, const char* k) {
    return j.is_object() && j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
  };
  auto spec_at = [&](size_t i) { return "specifications[" + std::to_string(i) + "]"; };
  // Gives the component's index, which serves directly as the index into a feed's flows.
  auto component = [&](const std::string& id) {
    const auto it = std::find(ids.begin(), ids.end(), upper(id));
    if (it == ids.end()) throw InputError(field + ": unknown component \"" + id + "\"");
    return static_cast<size_t>(it - ids.begin());
  };
  // The table does two jobs: it gives the SI unit, and it limits which of a unit's own fields may
  // be swept by name further down.
  static const std::map<std::string, std::string> measure = {
      {"T", "K"}, {"P", "Pa"}, {"duty", "W"}, {"pressure_drop", "Pa"}, {"VF", ""}, {"enthalpy", "J/kmol"},
      {"flow", "kmol/s"}, {"total_flow", "kmol/s"}, {"mole_fraction", ""},
      {"efficiency", ""}, {"pressure_ratio", ""}, {"pressure_rise", "Pa"}};
  // A specification's value swept: both ends within what its quantity allows.
  auto spec_value = [&](size_t i, const std::string& quantity) {
    v.at = json::json_pointer("/specifications") / i / "value";
    v.unit = measure.count(quantity) ? measure.at(quantity) : "";
    // The ends are sorted first because a sweep may run downwards, with FROM above TO.
    const double lo = std::min(v.from, v.to), hi = std::max(v.from, v.to);
    const std::string where = field + ": " + spec_at(i) + ".value: ";
    if ((quantity == "mole_fraction" || quantity == "fraction" || quantity == "VF") && (lo < 0 || hi > 1))
      throw InputError(where + "a " + (quantity == "VF" ? "vapour fraction" : quantity == "fraction" ? "split fraction" : "mole fraction") + " lies in 0 to 1");
    if ((quantity == "T" || quantity == "P") && lo <= 0) throw InputError(where + quantity + " must be positive");
    if ((quantity == "flow" || quantity == "total_flow") && lo < 0) throw InputError(where + "a flow cannot be negative");
    return true;
  };
  const std::string& name = parts[0];
  // The number of units stands for "not found".
  size_t k = units.size();
  for (size_t i = 0; i < units.size(); ++i)
    if (str(units[i], "name") == name) k = i;
  if (k < units.size()) {
    const json& u = units[k];
    const std::string type = str(u, "type");
    if (parts.size() < 2) throw InputError(field + ": give UNIT.QUANTITY (" + name + " is a unit)");
    std::string q = parts[1];
    const json::json_pointer at = json::json_pointer("/units") / k;
    // A quantity a specification frees is an unknown, not a value to set.
    auto not_freed = [&](const std::string& quantity, int64_t outlet) {
      // A quantity freed by a specification is computed by the solver, so a value written there
      // would not hold. The outlet counts as 1 when the specification gives none, which lets
      // quantities without outlets use the same test.
      for (size_t i = 0; i < specs.size(); ++i) {
        const json& f = specs[i].contains("free") ? specs[i]["free"] : json();
        const int64_t o = f.is_object() && f.contains("outlet") && f["outlet"].is_number_integer() ? f["outlet"].get<int64_t>() : 1;
        if (str(f, "unit") == name && str(f, "quantity") == quantity && o == outlet)
          throw InputError(field + ": " + name + "." + parts[1] + " is freed by " + spec_at(i) +
                           " (sweep a specification's value, or a quantity the case fixes)");
      }
    };
    if (type == "feed") {
      // UNIT.flow points at the whole list, and the flag tells set_value to scale it. Both ends
      // must be above zero, because a total of zero leaves no composition.
      if (q == "flow" && parts.size() == 2) {
        v.total_flow = true;
        v.at = at / "flows";
        v.unit = "kmol/s";
        if (v.from <= 0 || v.to <= 0) throw InputError(field + ": the total feed flow must be positive");
        return true;
      }
      // Accepts both FEED.flows.ID and the short FEED.ID. T, P and enthalpy are kept out of the
      // short form so that they reach the general branch below; a component with such an
      // identifier can still be named through flows.
      if ((q == "flows" && parts.size() == 3) || (parts.size() == 2 && q != "T" && q != "P" && q != "enthalpy")) {
        const size_t c = component(parts.back());
        // A specification may free one of the feed's flows.
        const std::string out = str(u, "outlet");
        // A specification names a freed feed flow by the feed's outlet stream and not by the unit,
        // so not_freed would miss it and the stream is compared here.
        for (size_t i = 0; i < specs.size(); ++i) {
          const json& f = specs[i].contains("free") ? specs[i]["free"] : json();
          if (!out.empty() && str(f, "stream") == out && str(f, "quantity") == "flow" && upper(str(f, "component")) == ids[c])
            throw InputError(field + ": " + name + "'s flow of " + ids[c] + " is freed by " + spec_at(i));
        }
        v.at = at / "flows" / c;
        v.unit = "kmol/s";
        return true;
      }
    }
    if (type == "column") {
      // A column's specification by its quantity (C1.reflux_ratio,
      // C1.mole_fraction.distillate.PROPANE), its top pressure, its
      // pressure drop per stage, its number of stages.
      static const std::map<std::string, std::string> column_measure = {
          {"reflux_ratio", ""}, {"boilup_ratio", ""}, {"distillate_rate", "kmol/s"}, {"bottoms_rate", "kmol/s"},
          {"condenser_duty", "W"}, {"reboiler_duty", "W"}, {"mole_fraction", ""}, {"recovery", ""}};
      const json& cs = u.contains("specifications") && u["specifications"].is_array() ? u["specifications"] : empty;
      // Collects the names of all the column's specifications, for the message if none matches.
      std::string given;
      for (size_t i = 0; i < cs.size(); ++i) {
        const std::string cq = str(cs[i], "quantity");
        // A composition specification needs its product and component to be identified, so its
        // name has four parts, as in C1.mole_fraction.distillate.PROPANE; the others have two, as
        // in C1.reflux_ratio.
        const bool composition = cq == "mole_fraction" || cq == "recovery";
        const std::string named =
            cq + (composition ? "." + str(cs[i], "product") + "." + upper(str(cs[i], "component")) : std::string());
        given += (given.empty() ? "" : ", ") + named;
        if (parts.size() != (composition ? 4u : 2u) || q != cq || !cs[i].contains("value")) continue;
        if (composition && (parts[2] != str(cs[i], "product") || upper(parts[3]) != upper(str(cs[i], "component"))))
          continue;
        // The long name is passed on, so that freeing the mole fraction of one component does not
        // block a sweep of another's.
        not_freed(named, 1);
        v.at = at / "specifications" / i / "value";
        v.unit = column_measure.count(cq) ? column_measure.at(cq) : "";
        return true;
      }
      // Taken only when the case file gives the field, since the sweep replaces an existing value.
      if (parts.size() == 2 && (q == "top_pressure" || q == "pressure_drop" || q == "stages") && u.contains(q)) {
        v.at = at / q;
        v.unit = q == "stages" ? "" : "Pa";
        // The number of stages is a count, so each point must be whole; the two pressures may take
        // any value.
        v.whole = q == "stages";
        check_whole(v, field);
        return true;
      }
      throw InputError(field + ": column " + name + " does not fix " + v.name.substr(name.size() + 1) + " (it fixes " +
                       given + (given.empty() ? "" : ", ") + "top_pressure, pressure_drop, stages)");
    }
    int64_t outlet = 1;
    if (type == "splitter" && q.rfind("fraction", 0) == 0 && parts.size() == 2) {
      // What follows the eight letters of "fraction" is the outlet number: nothing means 1, "3"
      // means 3, and anything that is not all digits becomes 0 and is refused by the range test.
      const std::string n = q.substr(8);
      outlet = n.empty() ? 1 : (n.find_first_not_of("0123456789") == std::string::npos ? std::stoll(n) : 0);
      const size_t given = u.contains("fractions") && u["fractions"].is_array() ? u["fractions"].size() : 0;
      if (outlet < 1 || static_cast<size_t>(outlet) > given)
        throw InputError(field + ": splitter " + name + " has split fractions fraction1 to fraction" + std::to_string(given));
      not_freed("fraction", outlet);
      // Outlets count from 1 and the list from 0, so fraction2 is entry 1 of fractions.
      v.at = at / "fractions" / static_cast<size_t>(outlet - 1);
      v.unit = "";
      return true;
    }
    // The general case: a known quantity that the unit itself gives as a number or as a value with
    // a unit.
    if (parts.size() == 2 && measure.count(q) && u.contains(q) && is_quantity_value(u[q])) {
      not_freed(q, 1);
      v.at = at / q;
      v.unit = measure.at(q);
      return true;
    }
    // Reached when the unit does not give the quantity itself. If a design specification fixes it,
    // the specification's value is swept in its place.
    for (size_t i = 0; i < specs.size(); ++i) {
      const json& f = specs[i].contains("fix") ? specs[i]["fix"] : json();
      const std::string fq = str(f, "quantity");
      const int64_t o = f.is_object() && f.contains("outlet") && f["outlet"].is_number_integer() ? f["outlet"].get<int64_t>() : 1;
      if (str(f, "unit") == name && parts.size() == 2 && (fq == q || (fq == "fraction" && q == "fraction" + std::to_string(o))))
        return spec_value(i, fq);
    }
    // Lists what the unit does fix, so that the refusal shows which names would work.
    std::string fixed;
    for (const char* g : {"T", "P", "VF", "duty", "pressure_drop", "enthalpy", "efficiency", "pressure_ratio",
                          "pressure_rise"})
      if (u.contains(g)) fixed += std::string(fixed.empty() ? "" : ", ") + g;
    throw InputError(field + ": unit " + name + " does not fix " + parts[1] +
                     (fixed.empty() ? std::string() : " (it fixes " + fixed + ")"));
  }
  // A stream quantity that a specification fixes.
  bool a_stream = false;
  for (size_t i = 0; i < specs.size(); ++i) {
    const json& f = specs[i].contains("fix") ? specs[i]["fix"] : json();
    if (str(f, "stream") != name) continue;
    a_stream = true;
    const std::string fq = str(f, "quantity");
    // Per-component quantities take a third part, as in STREAM.flow.ID, while STREAM.T has two.
    const bool per_component = fq == "flow" || fq == "mole_fraction";
    if (parts.size() == (per_component ? 3u : 2u) && parts[1] == fq &&
        (!per_component || upper(parts[2]) == upper(str(f, "component"))))
      return spec_value(i, fq);
  }
  if (a_stream) throw InputError(field + ": no specification fixes that quantity of stream " + name);
  // Not a refusal yet: parse_vary goes on to read the name as a path into the case file.
  return false;
}

}  // namespace

// Decides from the pointer's text alone whether a built flowsheet can take the new value. A false
// answer makes sweep_cases set a salt for each value, so wrongly listing a field that shapes the
// equations here would let points share a flowsheet that does not fit them.
bool taken_in_place(const SweptValue& v, const json& kase) {
  const std::string at = v.at.to_string();
  auto starts = [&](const std::string& p) { return at.rfind(p, 0) == 0; };
  if (!is_flowsheet_case(kase)) {
    for (const char* p : {"/flash/T", "/flash/P", "/flash/VF", "/flash/duty", "/feed/T", "/feed/P", "/feed/enthalpy"})
      if (at == p) return true;
    return at == "/feed/flows" || starts("/feed/flows/");
  }
  // The suffix is six characters long, and the length test keeps the start of the comparison from
  // wrapping below zero.
  if (starts("/specifications/") && at.size() > 6 && at.compare(at.size() - 6, 6, "/value") == 0) return true;
  if (!starts("/units/")) return false;
  // Dropping the leading slash first avoids an empty first part: "/units/2/flows/0" gives units,
  // 2, flows and 0.
  const std::vector<std::string> parts = split(at.substr(1), '/');  // units, K, field, ...
  if (parts.size() < 3 || parts[1].find_first_not_of("0123456789") != std::string::npos) return false;
  const json& u = kase["units"][std::stoul(parts[1])];
  // A column takes its specifications' values in place (their kinds, its
  // stages and feed stages shape its equations).
  if (u.is_object() && u.contains("type") && u["type"] == "column")
    return parts.size() == 5 && parts[2] == "specifications" && parts[4] == "value";
  const std::string& f = parts[2];
  // Three parts mean a unit's single value or its whole flow list, as the total feed flow uses;
  // four mean one entry of a list of flows or split fractions.
  if (parts.size() == 3)
    return f == "T" || f == "P" || f == "VF" || f == "duty" || f == "pressure_drop" || f == "enthalpy" || f == "flows";
  return parts.size() == 4 && (f == "flows" || f == "fractions");
}

// Reads the range first and then the name. For a flowsheet the unit and stream names are tried
// before a plain path, so they win where both would fit.
SweptValue parse_vary(const std::string& text, const json& kase) {
  const std::string field = "--vary " + text;
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    throw InputError(field + ": give NAME=FROM:TO:STEPS");
  SweptValue v;
  v.name = text.substr(0, eq);
  const std::vector<std::string> range = split(text.substr(eq + 1), ':');
  if (range.size() != 3) throw InputError(field + ": give NAME=FROM:TO:STEPS");
  v.from = number_of(range[0], field + ": FROM");
  v.to = number_of(range[1], field + ": TO");
  // STEPS is read as a double so that 2.5 can be refused and not cut to 2, and the upper limit is
  // tested before the cast to int.
  const double steps = number_of(range[2], field + ": STEPS");
  if (steps != std::floor(steps)) throw InputError(field + ": STEPS must be a whole number");
  if (steps < 1) throw InputError(field + ": zero steps (STEPS must be at least 1)");
  if (steps > 100000) throw InputError(field + ": STEPS above 100000");
  v.steps = static_cast<int>(steps);
  if (v.from == v.to) throw InputError(field + ": empty range (FROM equals TO)");

  // The name: a short one for the flash specification, or a path into the
  // case file whose list members may be named by component identifier.
  if (is_flowsheet_case(kase) && kase["units"].is_array()) {
    const std::vector<std::string> parts = split(v.name, '.');
    if (!parts.empty() && flowsheet_name(parts, kase, component_ids(kase), field, v)) return v;
  }
  std::string path = v.name;
  // The bare names are short for the flash specification: T becomes flash.T and then follows the
  // ordinary path.
  if (path == "T" || path == "P" || path == "VF" || path == "duty") path = "flash." + path;
  const std::vector<std::string> ids = component_ids(kase);
  std::vector<std::string> parts = split(path, '.');
  // feed.ID is short for feed.flows.ID, but only when ID is one of the case's components, so that
  // feed.T and feed.P keep their meaning.
  if (parts.size() == 2 && parts[0] == "feed" && parts[1] != "flows" &&
      std::find(ids.begin(), ids.end(), upper(parts[1])) != ids.end())
    parts = {"feed", "flows", parts[1]};
  // The total feed flow is no field of the case file. It points at the list of flows, which
  // set_value scales.
  if (parts == std::vector<std::string>{"feed", "flow"}) {
    v.total_flow = true;
    v.at = json::json_pointer("/feed/flows");
    v.unit = "kmol/s";
    if (v.from <= 0 || v.to <= 0) throw InputError(field + ": the total feed flow must be positive");
    return v;
  }
  // node walks down the case while v.at records the same steps. In the end node is the value as
  // given, and v.at is where each point's value is written.
  const json* node = &kase;
  bool flows = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (node->is_object() && node->contains(p)) {
      v.at /= p;
      node = &(*node)[p];
      // Remembers whether the last named member was "flows". A step into the list leaves the flag
      // alone, so feed.flows.PROPANE ends with it set and gets kmol/s.
      flows = p == "flows";
      continue;
    }
    if (node->is_array()) {
      // A list member may be named by component identifier or by its position from 0; the
      // identifier is tried first. An index past the end falls through to the messages below.
      size_t index = ids.size();
      const auto it = std::find(ids.begin(), ids.end(), upper(p));
      if (it != ids.end()) index = static_cast<size_t>(it - ids.begin());
      else if (!p.empty() && p.find_first_not_of("0123456789") == std::string::npos) index = std::stoul(p);
      if (index < node->size()) {
        v.at /= index;
        node = &(*node)[index];
        continue;
      }
    }
    // A flash field that the case leaves out gets a message that names the fields it does give,
    // since only those can be swept.
    if (parts.size() == 2 && parts[0] == "flash" && kase.contains("flash") && kase["flash"].is_object()) {
      std::string fixed;
      for (const char* k : {"T", "P", "VF", "duty"})
        if (kase["flash"].contains(k)) fixed += std::string(fixed.empty() ? "" : " and ") + k;
      throw InputError(field + ": the case's flash does not fix " + parts[1] + " (it fixes " + fixed + ")");
    }
    throw InputError(field + ": unknown variable \"" + v.name + "\" (" +
                     (is_flowsheet_case(kase) ? kFlowsheetNames : kNames) + ", or a number the case file gives)");
  }
  // A quantity given with its unit is swept in SI units (each point's value a number).
  if (!is_quantity_value(*node))
    throw InputError(field + ": unknown variable \"" + v.name + "\" (not a number of the case file)");
  // The property data are installed in the host once for the whole sweep.
  if (parts[0] == "components" || parts[0] == "thermo")
    throw InputError(field + ": " + parts[0] +
                     " holds the property data, which a sweep does not vary (sweep a quantity the case fixes)");
  v.unit = unit_of_field(parts.back(), flows);
  // Being written as an integer is not enough, because a temperature of 300 is one too; the field
  // must also be a known count.
  v.whole = node->is_number_integer() && (parts.back() == "stages" || parts.back() == "stage" ||
                                          parts.back() == "max_iterations" || parts.back() == "passes");
  check_whole(v, field);
  return v;
}

// Writes one point's value into a copy of the case. The value replaces whatever was there, so a
// field given as "25 degC" becomes a plain number in SI units.
void set_value(json& kase, const SweptValue& v, double value) {
  if (v.total_flow) {
    json& flows = kase.at(v.at);
    double total = 0;
    std::vector<double> si;
    // All flows are read into SI units before any is overwritten, since each may carry its own
    // unit. Flows of 1 and 3 kmol/s swept to a total of 8 become 2 and 6.
    for (const json& f : flows) total += si.emplace_back(read_in(f, v.name, "kmol/s"));
    for (size_t i = 0; i < flows.size(); ++i) flows[i] = si[i] * value / total;
    return;
  }
  // A whole value is rounded and stored as an integer, because round-off in stepping could leave
  // 11.999999 for 12.
  if (v.whole) kase.at(v.at) = static_cast<int64_t>(std::llround(value));
  else kase.at(v.at) = value;
}

// Flattens the answer into dotted names. A list counts only when it has one entry per component,
// and its entries are then named by identifier, as in x.PROPANE; other lists, texts and flags
// yield nothing. The "products" level is dropped from the names, while "slacks" is kept.
std::vector<std::pair<std::string, double>> output_values(const ojson& result, const std::vector<std::string>& ids) {
  std::vector<std::pair<std::string, double>> out;
  std::function<void(const ojson&, const std::string&)> walk = [&](const ojson& j, const std::string& name) {
    if (j.is_number() && !name.empty()) {
      out.emplace_back(name, j.get<double>());
    } else if (j.is_object()) {
      for (const auto& [k, v] : j.items()) {
        // The iteration history, the library's messages and the notes hold no value that could be
        // followed from point to point.
        if (k == "history" || k == "library_messages" || k == "notes") continue;
        // Product properties by phase alone: "vapour.enthalpy".
        walk(v, name.empty() ? (k == "products" ? "" : k) : name + "." + k);
      }
    } else if (j.is_array() && j.size() == ids.size()) {
      for (size_t i = 0; i < ids.size(); ++i)
        if (j[i].is_number()) out.emplace_back(name + "." + ids[i], j[i].get<double>());
    }
  };
  walk(result, "");
  return out;
}

// The flowsheet's counterpart of output_values. It picks known sections by hand, because streams
// and units are lists whose entries must be named by their own "name".
std::vector<std::pair<std::string, double>> flowsheet_output_values(const ojson& result,
                                                                   const std::vector<std::string>& ids) {
  std::vector<std::pair<std::string, double>> out;
  // A value that is null, missing or no number yields no output at all, so lookup later returns
  // NaN for it and not a misleading zero.
  auto number = [&](const std::string& name, const ojson& j) {
    if (j.is_number()) out.emplace_back(name, j.get<double>());
  };
  number("iterations", result["iterations"]);
  number("residual_norm", result["residual_norm"]);
  if (result.contains("streams"))
    for (const ojson& st : result["streams"]) {
      const std::string n = st["name"].get<std::string>();
      for (const char* k : {"T", "P", "VF", "flow", "enthalpy"})
        if (st.contains(k)) number(n + "." + k, st[k]);
      // The loop is bounded by both lists, so the shorter one ends it.
      for (size_t i = 0; i < ids.size() && i < st["flows"].size(); ++i) {
        number(n + ".flows." + ids[i], st["flows"][i]);
        if (st.contains("mole_fractions")) number(n + ".x." + ids[i], st["mole_fractions"][i]);
      }
    }
  if (result.contains("units"))
    for (const ojson& u : result["units"]) {
      const std::string n = u["name"].get<std::string>();
      // Every member of the unit is offered; its name, type and nested objects are dropped because
      // they are not numbers.
      for (const auto& [k, v] : u.items()) number(n + "." + k, v);
      if (u.contains("properties"))
        for (const auto& [k, v] : u["properties"].items()) {
          std::string key = k;
          std::replace(key.begin(), key.end(), ' ', '.');  // "vapour MW" -> "vapour.MW"
          number(n + "." + key, v);
        }
    }
  if (result.contains("balance"))
    for (const auto& [k, v] : result["balance"].items()) number("balance." + k, v);
  return out;
}

// Works from the name alone. It returns "" for a dimensionless quantity and also for a name it
// does not know.
std::string output_unit(const std::string& name) {
  const std::vector<std::string> parts = split(name, '.');
  if (parts.empty()) return "";
  // Per-component lists: fractions, or flows.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // The parts before the last are searched first, because in OUT.flows.PROPANE the last part is
    // a component identifier and must not be looked up as a quantity.
    const std::string& p = parts[i];
    if (p == "x" || p == "y" || p == "K") return "";
    if (p == "flows" || p == "vapour_flows" || p == "liquid_flows") return "kmol/s";
  }
  static const std::map<std::string, std::string> units = {
      {"T", "K"}, {"P", "Pa"}, {"duty", "W"}, {"V", "kmol/s"}, {"L", "kmol/s"}, {"flow", "kmol/s"},
      {"pressure_drop", "Pa"}, {"feed_enthalpy", "J/kmol"}, {"condenser_duty", "W"}, {"reboiler_duty", "W"},
      {"distillate_rate", "kmol/s"}, {"bottoms_rate", "kmol/s"},
      {"enthalpy", "J/kmol"}, {"enthalpy_direct", "J/kmol"}, {"entropy", "J/(kmol K)"},
      {"entropy_direct", "J/(kmol K)"}, {"heat_capacity", "J/(kmol K)"}, {"molar_volume", "m3/kmol"},
      {"molecular_weight", "kg/kmol"}, {"PHI", "kmol/s"}, {"U", "kmol/s"}, {"W", "kmol/s"},
      // A flowsheet's property relations and balances.
      {"MW", "kg/kmol"}, {"EN", "J/kmol"}, {"ENC", "J/kmol"}, {"SM", "J/(kmol K)"}, {"SMC", "J/(kmol K)"},
      {"CP", "J/(kmol K)"}, {"VM", "m3/kmol"}, {"mass_in", "kmol/s"}, {"mass_out", "kmol/s"},
      {"energy_in", "W"}, {"energy_out", "W"},
      // Compressors, expanders and pumps.
      {"power", "W"}, {"power_isentropic", "W"}, {"T_isentropic", "K"}, {"pressure_rise", "Pa"},
      {"volume_flow", "m3/s"}};
  const auto it = units.find(parts.back());
  return it == units.end() ? "" : it->second;
}

namespace {

struct SweepPoint {
  std::vector<int> index;       // per swept value
  std::vector<double> values;   // the swept values
  PointAnswer answer;
  // Flattened from the point's JSON; filled for failed points too, so a reader has to test
  // answer.converged.
  std::vector<std::pair<std::string, double>> outputs;
  std::string phase_change;     // "liquid -> two-phase" on the first point of a new phase
  bool restarted = false;       // solved from an initialisation after the walk's first point
};

struct Boundary {
  // before is the smaller of the two indices whichever way the walk ran, while from and to follow
  // the walk. On a row walked backwards `from` is therefore the phase at `after`.
  size_t before = 0, after = 0;  // points (in output order) the boundary lies between
  std::string from, to;
  // One entry per swept value, in the order of the --vary options.
  std::vector<double> at;        // the swept values where the phase changes
  bool located = false;
};

// Unlike the report's function of the same name, this one prints a non-finite value as snprintf
// does.
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// What differs between the two kinds of case: the single flash (Case) and
// a flowsheet (FlowsheetCase).
Case parse_kind(const json& j, const Case*) { return parse_case(j); }
// The second argument only selects the overload by its type. Callers pass a null pointer, which is
// never read.
FlowsheetCase parse_kind(const json& j, const FlowsheetCase*) { return parse_flowsheet(j); }

template <class C>
C case_from(const json& j, const std::string& source) {
  // The file's name goes in front of the message here, and sweep_named checks for that prefix so
  // that it is not added twice.
  try {
    return parse_kind(j, static_cast<const C*>(nullptr));
  } catch (const InputError& e) {
    throw InputError(source + ": " + e.what());
  }
}

std::vector<std::pair<std::string, double>> outputs_of(const ojson& r, const std::vector<std::string>& ids,
                                                       const Case*) {
  return output_values(r, ids);
}
std::vector<std::pair<std::string, double>> outputs_of(const ojson& r, const std::vector<std::string>& ids,
                                                       const FlowsheetCase*) {
  return flowsheet_output_values(r, ids);
}

// The outputs a case's answer has, named from its built flowsheet before
// any solve (the values are the start's): what --output may name even when
// the first points fail.
std::vector<std::pair<std::string, double>> outputs_at_start(Flowsheet& fs, const std::vector<std::string>& ids,
                                                             const Case*) {
  // An empty result marked as converged makes to_json leave out the parts it writes only for a
  // failure, so the names are those of a good answer.
  SolveResult sr;
  sr.converged = true;
  return output_values(to_json(fs, sr), ids);
}
std::vector<std::pair<std::string, double>> outputs_at_start(Flowsheet& fs, const std::vector<std::string>& ids,
                                                             const FlowsheetCase*) {
  SolveResult sr;
  sr.converged = true;
  return flowsheet_output_values(flowsheet_json(fs, sr), ids);
}

std::vector<std::string> default_outputs(const Case&) { return {"T", "P", "VF", "duty"}; }
// A flowsheet's: what its specifications free, then the temperature and
// vapour fraction of its flash-type units, the temperature and power of its
// compressors, expanders and pumps (at most eight in all).
std::vector<std::string> default_outputs(const FlowsheetCase& c) {
  std::vector<std::string> names;
  // Ignores duplicates and everything past the eighth name, so the order of the calls below
  // decides what is kept.
  auto add = [&](const std::string& n) {
    if (names.size() < 8 && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  // Freed quantities come first because they are the unknowns the specifications make the solver
  // find.
  for (const DesignSpec& d : c.specifications)
    if (!d.free.unit.empty())
      add(d.free.unit + "." + (d.free.quantity == "fraction" ? "fraction" + std::to_string(d.free.outlet) : d.free.quantity));
  for (const UnitSpec& u : c.units)
    if (u.type == "flash" || u.type == "heater" || u.type == "cooler" || u.type == "valve") {
      add(u.name + ".T");
      add(u.name + ".VF");
    } else if (u.type == "compressor" || u.type == "expander" || u.type == "pump") {
      add(u.name + ".T");
      add(u.name + ".power");
    }
  return names;
}

FlashBlock block_of(const Case& c) { return c.flash.block; }
FlashBlock block_of(const FlowsheetCase& c) { return c.block; }

std::string what_is_swept(const Case& c) { return std::string(block_name(c.flash.block)) + " flash"; }
std::string what_is_swept(const FlowsheetCase& c) {
  return "flowsheet of " + std::to_string(c.units.size()) + " units (" + block_name(c.block) + " by default)";
}

// The phase of a point: the single flash's state, or each flash-type
// unit's ("DRUM two-phase; E2 liquid"; "two-phase (every unit)"); none
// ("-", null) for a converged flowsheet without one (a column alone).
bool single_flash(const PointAnswer& a) { return a.phases.size() == 1 && a.phases[0].first.empty(); }
std::string phase_label(const PointAnswer& a) {
  // A converged answer without phases has no flash-type unit to report. A failed one falls through
  // to the point's own phase state.
  if (a.converged && a.phases.empty()) return "-";
  if (a.phases.empty() || single_flash(a)) return phase_state_name(a.phase);
  // Identical states are folded into one, with "(every unit)" added only when there is more than
  // one unit.
  if (std::all_of(a.phases.begin(), a.phases.end(), [&](const auto& u) { return u.second == a.phases[0].second; }))
    return std::string(phase_state_name(a.phases[0].second)) + (a.phases.size() > 1 ? " (every unit)" : "");
  std::string s;
  for (const auto& [unit, state] : a.phases) s += (s.empty() ? "" : "; ") + unit + " " + phase_state_name(state);
  return s;
}
ojson phase_json(const PointAnswer& a) {
  // Follows the same cases as phase_label, with null in place of "-" and one member per unit in
  // place of the joined text.
  if (a.converged && a.phases.empty()) return nullptr;
  if (a.phases.empty() || single_flash(a)) return phase_state_name(a.phase);
  ojson j = ojson::object();
  for (const auto& [unit, state] : a.phases) j[unit] = phase_state_name(state);
  return j;
}
// Where two points' phases differ: "liquid -> two-phase", or per unit
// "DRUM: liquid -> two-phase; E2: ..."; `from` and `to` the two sides.
std::string phase_change(const PointAnswer& a, const PointAnswer& b, std::string* from, std::string* to) {
  if (single_flash(a) && single_flash(b)) {
    *from = phase_state_name(a.phase);
    *to = phase_state_name(b.phase);
    return *from + " -> " + *to;
  }
  std::string change;
  from->clear();
  to->clear();
  // Units are paired by position, which needs both answers to list them in the same order, as two
  // points of one sweep do.
  for (size_t i = 0; i < a.phases.size() && i < b.phases.size(); ++i) {
    if (a.phases[i].second == b.phases[i].second) continue;
    const std::string& u = a.phases[i].first;
    const std::string sa = phase_state_name(a.phases[i].second), sb = phase_state_name(b.phases[i].second);
    change += (change.empty() ? "" : "; ") + u + ": " + sa + " -> " + sb;
    *from += (from->empty() ? "" : "; ") + u + ": " + sa;
    *to += (to->empty() ? "" : "; ") + u + ": " + sb;
  }
  return change;
}

// Turns the --output list into the exact names the answer uses. Without a list it returns the
// defaults unchecked, so a default missing from the answer shows up later as NaN from lookup.
std::vector<std::string> chosen_outputs(const std::string& list,
                                        const std::vector<std::pair<std::string, double>>& known,
                                        const std::vector<std::string>& defaults) {
  std::vector<std::string> names;
  if (list.empty()) return defaults;
  for (const std::string& want : split(list, ',')) {
    if (want.empty()) throw InputError("--output: empty output name in \"" + list + "\"");
    std::string found;
    // A match that differs only in capitals is remembered while the search goes on, and an exact
    // match ends it, so the exact spelling wins.
    for (const auto& [name, value] : known)
      if (name == want || upper(name) == upper(want)) {
        found = name;
        if (name == want) break;
      }
    if (found.empty()) {
      std::string some;
      // Up to twelve known names are offered as examples.
      for (size_t i = 0; i < known.size() && i < 12; ++i) some += (i ? ", " : "") + known[i].first;
      throw InputError("--output: unknown output \"" + want + "\" (for example " + some + ")");
    }
    names.push_back(found);
  }
  return names;
}

double lookup(const std::vector<std::pair<std::string, double>>& values, const std::string& name) {
  for (const auto& [n, v] : values)
    if (n == name) return v;
  // NaN stands for an output this point does not have; the JSON writer turns it into null.
  return NAN;
}



// A sweep over MPI: the messages of the ranks to rank 0, a point done (for
// the progress line) and a rank's whole stretch when it is done.
enum SweepTag { kPointDone = 11, kStretch = 12 };

// Rank 0: the messages there are; whether there were any.
bool drain_points(cluster::Session& mpi, std::map<int, std::string>& stretches, size_t& seen, size_t& seen_failed) {
  bool any = false;
  int from = 0, tag = 0;
  // Runs until no message is left. The loop's last clause is reached only after a message was
  // taken, which is how `any` records that there was one.
  for (std::string bytes; mpi.receive(from, tag, bytes); any = true) {
    if (tag == kPointDone) {
      ++seen;
      // The text "1" marks a converged point; count_point on the sending rank writes it.
      seen_failed += bytes == "1" ? 0 : 1;
    } else if (tag == kStretch) {
      stretches[from] = std::move(bytes);
    }
  }
  return any;
}

// A rank's stretch, positions first..last-1 of the walk `order`: each
// point's answer as the output reads it, the phase boundaries found (the
// one with the next stretch's first point, solved at `last` when `stop`
// is past it, among them) and the counts.
std::string stretch_message(const std::vector<SweepPoint>& points, const std::vector<size_t>& order, size_t first,
                            size_t last, size_t stop, const std::vector<Boundary>& boundaries, size_t restarts,
                            int locate_solves) {
  json j;
  json pts = json::array();
  // The point at `last` was solved only to look for a phase change across the seam and belongs to
  // the next rank, so it is not sent as a point.
  for (size_t w = first; w < last; ++w) {
    const SweepPoint& p = points[order[w]];
    const PointAnswer& a = p.answer;
    json phases = json::array();
    for (const auto& [unit, state] : a.phases) phases.push_back({unit, static_cast<int>(state)});
    json outs = json::array();
    for (const auto& [name, value] : p.outputs) outs.push_back({name, value});
    // "at" is the index in output order and not in the walk, so that rank 0 can put the point
    // straight into its place.
    pts.push_back({{"at", order[w]}, {"converged", a.converged}, {"phases", phases},
                   {"phase", static_cast<int>(a.phase)}, {"attempts", a.attempts}, {"iterations", a.iterations},
                   {"fresh", a.fresh}, {"restarted", p.restarted}, {"message", a.solve.message},
                   {"phase_change", p.phase_change}, {"outputs", outs}});
  }
  j["points"] = pts;
  if (stop > last) j["next_phase_change"] = {order[last], points[order[last]].phase_change};
  json bs = json::array();
  for (const Boundary& b : boundaries)
    bs.push_back({b.before, b.after, b.from, b.to, b.at, b.located});
  j["boundaries"] = bs;
  j["restarts"] = restarts;
  j["locate_solves"] = locate_solves;
  // CBOR stores doubles in binary, so values arrive exactly as they were. The bytes may contain
  // zeros, which a std::string with a length carries without trouble.
  const std::vector<std::uint8_t> cbor = json::to_cbor(j);
  return std::string(cbor.begin(), cbor.end());
}

// Takes a rank's stretch into `points`; the phase change it found at the
// next stretch's first point (that point and the change), which the caller
// marks once every stretch is in.
std::pair<size_t, std::string> merge_stretch(const std::string& bytes, int from, std::vector<SweepPoint>& points,
                                             std::vector<Boundary>& boundaries, size_t& restarts, int& locate_solves) {
  // Reads the keys that stretch_message writes, so the two functions must change together.
  // Boundaries and counts are added to rank 0's own.
  json j;
  try {
    j = json::from_cbor(bytes);
    for (const json& q : j["points"]) {
      // The checked at() makes an index outside the sweep throw, and the handler below then
      // reports it with the rank it came from.
      SweepPoint& p = points.at(q["at"].get<size_t>());
      PointAnswer& a = p.answer;
      a.converged = q["converged"].get<bool>();
      a.phases.clear();
      for (const json& u : q["phases"]) a.phases.emplace_back(u[0].get<std::string>(), static_cast<PhaseState>(u[1].get<int>()));
      a.phase = static_cast<PhaseState>(q["phase"].get<int>());
      a.attempts = q["attempts"].get<int>();
      a.iterations = q["iterations"].get<int>();
      a.fresh = q["fresh"].get<bool>();
      a.solve.message = q["message"].get<std::string>();
      p.restarted = q["restarted"].get<bool>();
      p.phase_change = q["phase_change"].get<std::string>();
      p.outputs.clear();
      for (const json& v : q["outputs"])
        p.outputs.emplace_back(v[0].get<std::string>(), v[1].is_number() ? v[1].get<double>() : NAN);
    }
    for (const json& b : j["boundaries"])
      boundaries.push_back({b[0].get<size_t>(), b[1].get<size_t>(), b[2].get<std::string>(), b[3].get<std::string>(),
                            b[4].get<std::vector<double>>(), b[5].get<bool>()});
    restarts += j["restarts"].get<size_t>();
    locate_solves += j["locate_solves"].get<int>();
    // An index equal to the number of points means that there is no seam to mark; the caller skips
    // it.
    if (!j.contains("next_phase_change")) return {points.size(), ""};
    return {j["next_phase_change"][0].get<size_t>(), j["next_phase_change"][1].get<std::string>()};
  } catch (const std::exception& e) {
    throw std::runtime_error("sweep: the stretch of rank " + std::to_string(from) + " cannot be read (" + e.what() + ")");
  }
}

template <class C>
int sweep_cases(const Options& o, const json& raw);

// A refusal names the case file first, as the case reader's do.
template <class C>
int sweep_named(const Options& o, const json& raw) {
  // Only refusals of the input get the file's name. Other exceptions pass through unchanged.
  try {
    return sweep_cases<C>(o, raw);
  } catch (const InputError& e) {
    const std::string m = e.what();
    if (m.rfind(o.file + ": ", 0) == 0) throw;
    throw InputError(o.file + ": " + m);
  }
}

// Runs the whole sweep for one kind of case: checks the requested values, walks the points,
// gathers the other ranks' stretches and writes the output. The return value is the exit status, 0
// when all points converged and 1 otherwise.
template <class C>
int sweep_cases(const Options& o, const json& raw) {
  // The unchanged case is parsed first, so that a fault of the file itself is not blamed on a
  // --vary option.
  const C base = case_from<C>(raw, o.file);
  if (o.vary.empty()) throw InputError("--vary: give the value to sweep, NAME=FROM:TO:STEPS");
  if (o.vary.size() > 2) throw InputError("--vary: at most two values are swept at once");
  std::vector<SweptValue> swept;
  for (const std::string& v : o.vary) {
    swept.push_back(parse_vary(v, raw));
    // Compared by place and not by name, because T and flash.T point at the same number.
    if (swept.size() == 2 && swept[0].at == swept[1].at)
      throw InputError("--vary " + v + ": " + swept[1].name + " is swept twice");
    // Both ends must make a valid case (a vapour fraction above 1, a negative flow).
    for (double end : {swept.back().from, swept.back().to}) {
      // Each end is tried alone, with any other swept value as the file gives it. Testing here
      // refuses a bad range before the first solve.
      json j = raw;
      set_value(j, swept.back(), end);
      try {
        parse_kind(j, static_cast<const C*>(nullptr));
      } catch (const InputError& e) {
        throw InputError("--vary " + v + ": " + e.what());
      }
    }
  }
  const std::vector<std::string> ids = component_ids(raw);
  std::vector<std::string> case_ids;
  for (const ComponentSpec& c : base.components) case_ids.push_back(c.id);

  std::vector<int64_t> comps;
  try {
    comps = install_thermo(base.components, base.thermo);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  ModelLibrary lib(o.library.empty() ? ModelLibrary::default_path() : o.library);
  set_flow_scale(base);
  BasicContinuation<C> cont(lib, comps);

  // The points in output order (the last swept value fastest), computed in
  // a serpentine so that each point neighbours the one before it.
  const int n0 = swept[0].steps + 1, n1 = swept.size() > 1 ? swept[1].steps + 1 : 1;
  std::vector<SweepPoint> points(static_cast<size_t>(n0 * n1));
  std::vector<size_t> order;
  for (int i = 0; i < n0; ++i)
    for (int k = 0; k < n1; ++k) {
      // Odd rows run backwards. With 2 values of the first and 3 of the second, the walk visits
      // the output positions 0, 1, 2, 5, 4, 3, and so changes a single value by one step each
      // time.
      const int j = i % 2 == 0 ? k : n1 - 1 - k;
      const size_t at = static_cast<size_t>(i) * static_cast<size_t>(n1) + static_cast<size_t>(j);
      points[at].index = swept.size() > 1 ? std::vector<int>{i, j} : std::vector<int>{i};
      points[at].values.push_back(swept[0].value(i));
      if (swept.size() > 1) points[at].values.push_back(swept[1].value(j));
      order.push_back(at);
    }

  // A value the built flowsheets cannot take in place: each value a shape.
  bool all_in_place = true;
  // One value that cannot be taken in place is enough to need the salt for all of them.
  for (const SweptValue& v : swept) all_in_place = all_in_place && taken_in_place(v, raw);
  // Must be called before each case is handed to the continuation, also for the points between,
  // because the salt is kept from one call to the next. Seventeen digits are enough to tell any
  // two doubles apart.
  auto set_salt = [&](const std::vector<double>& values) {
    if (all_in_place) return;
    cont.salt.clear();
    for (double v : values) {
      char b[40];
      std::snprintf(b, sizeof b, "|%.17g", v);
      cont.salt += b;
    }
  };
  // Starts from the unchanged case each time, so nothing set for one point carries over to the
  // next.
  auto case_at = [&](const std::vector<double>& values) {
    json j = raw;
    for (size_t s = 0; s < swept.size(); ++s) set_value(j, swept[s], values[s]);
    return case_from<C>(j, o.file);
  };

  // The outputs asked for, checked against the names the case's answer
  // has; a name the start does not show (a value not finite there) is
  // checked again against the first converged point.
  std::vector<std::pair<std::string, double>> start_names;
  {
    // Built but not solved, and destroyed at the end of this block; only the names it yields are
    // kept.
    Flowsheet at_start(base, lib, comps);
    at_start.build();
    start_names = outputs_at_start(at_start, case_ids, static_cast<const C*>(nullptr));
  }
  // Over MPI each rank walks a contiguous stretch of the points, its first
  // point solved from its own initialisation, and then solves the next
  // stretch's first point from its last answer, so that a phase change
  // between the two stretches is found and located as on one machine.
  std::unique_ptr<cluster::Session> mpi;
  if (cluster::wanted(o)) mpi = std::make_unique<cluster::Session>();
  const size_t ranks = mpi ? static_cast<size_t>(mpi->size()) : 1, rank = mpi ? static_cast<size_t>(mpi->rank()) : 0;
  // The integer division covers all points without gap or overlap: 10 points on 3 ranks are cut at
  // 0, 3, 6 and 10. With more ranks than points some stretches are empty.
  const size_t first = order.size() * rank / ranks, last = order.size() * (rank + 1) / ranks;
  // One point more than the stretch, unless the stretch is empty or is the last one.
  const size_t stop = first < last && last < order.size() ? last + 1 : last;

  std::optional<Progress> progress;
  if (rank == 0) progress.emplace("sweep: points", points.size(), o.progress);
  std::vector<std::string> outputs;
  try {
    // A refusal is held back here because the start may lack a name that a solved answer has. An
    // empty list means "not decided yet"; the first converged point tries again, and the last
    // attempt before the output lets the refusal through.
    outputs = chosen_outputs(o.outputs, start_names, default_outputs(base));
  } catch (const InputError&) {
    outputs.clear();
  }
  std::vector<Boundary> boundaries;
  std::vector<double> good_values;  // swept values of the last good answer
  size_t failed = 0, restarts = 0;
  size_t seen = 0, seen_failed = 0;  // rank 0's progress line: the points of every rank
  int locate_solves = 0;
  // The last point solved, converged or not, whereas good_values skips the failures. The pointer
  // stays valid because points keeps its size.
  const SweepPoint* previous = nullptr;
  std::map<int, std::string> stretches;  // rank 0: the other ranks' stretches, as they send them
  // Other ranks report each finished point to rank 0, which also picks up waiting messages each
  // time it finishes a point of its own, so its progress line covers all ranks.
  auto count_point = [&](bool good) {
    if (!good) ++failed;
    if (rank > 0) mpi->send(0, kPointDone, good ? "1" : "0");
    if (!progress) return;
    ++seen;
    seen_failed += good ? 0 : 1;
    if (mpi) drain_points(*mpi, stretches, seen, seen_failed);
    progress->update(seen, seen_failed);
  };
  std::exception_ptr fault;  // rank 0's, raised once every stretch is in
  try {
  for (size_t w = first; w < stop; ++w) {
    const size_t at = order[w];
    const bool ahead = w == last;  // the next stretch's first point
    SweepPoint& pt = points[at];
    // A copy of the last good values, because the path below must keep its starting end while this
    // point is being solved.
    const std::vector<double> start = good_values;
    // The straight line from the last good answer at f = 0 to this point at f = 1: between 300 and
    // 310, f = 0.5 gives a case at 305. The salt is set along with each case on the way.
    auto path = [&](double f) {
      std::vector<double> v = pt.values;
      for (size_t s = 0; s < v.size(); ++s) v[s] = start[s] + f * (pt.values[s] - start[s]);
      set_salt(v);
      return case_at(v);
    };
    // Sets the salt again for the target, since the path or a bisection may have left the one of
    // another point.
    set_salt(pt.values);
    cont.at = pt.values;
    // Before the first good answer there is nothing to continue from, so an empty function is
    // passed for the path.
    pt.answer = cont.solve(case_at(pt.values), start.empty() ? std::function<C(double)>() : path, true);
    // A stretch's first point has no earlier answer to start from, so its fresh start is not
    // counted as a restart.
    pt.restarted = pt.answer.fresh && w != first;
    if (pt.restarted && !ahead) ++restarts;  // as the table marks it
    pt.outputs = outputs_of(point_json(cont, pt.answer), case_ids, static_cast<const C*>(nullptr));
    if (outputs.empty() && rank == 0 && pt.answer.converged)
      outputs = chosen_outputs(o.outputs, pt.outputs, default_outputs(base));
    if (pt.answer.converged) {
      // A phase appears or vanishes between this point and the one before:
      // find where, by bisection along the segment between the two.
      if (previous && previous->answer.converged && previous->answer.phases != pt.answer.phases) {
        // The pointer's offset from the start of points gives back the previous point's output
        // index.
        Boundary b{std::min(at, static_cast<size_t>(previous - points.data())),
                   std::max(at, static_cast<size_t>(previous - points.data())), "", "", {}, false};
        pt.phase_change = phase_change(previous->answer, pt.answer, &b.from, &b.to);
        // Searches only between two converged neighbours, as a failed point has no phase to
        // compare. The extra solves are counted apart from those of the points.
        const PhaseChange found = locate_phase_change<C>(
            cont, previous->values, pt.values, previous->answer.phases, [&](const std::vector<double>& v) {
              set_salt(v);
              return case_at(v);
            });
        locate_solves += found.attempts;
        b.at = found.at;
        b.located = found.located;
        boundaries.push_back(b);
      }
      // Set after the search for the boundary and only for a converged point, so the next path
      // starts from an answer that holds.
      good_values = pt.values;
    }
    previous = &pt;
    if (!ahead) count_point(pt.answer.converged);
  }
  } catch (...) {
    // Another rank lets its exception out at once. Rank 0 keeps its own and goes on to collect the
    // stretches still under way.
    if (rank > 0) throw;
    fault = std::current_exception();
  }
  if (mpi && rank > 0) {
    // The message carries everything rank 0 needs. The status here is 0 even with failed points,
    // because rank 0 counts those and sets the exit status.
    mpi->send(0, kStretch, stretch_message(points, order, first, last, stop, boundaries, restarts, locate_solves));
    return 0;
  }
  if (mpi) {
    // Waits for one stretch from each of the other ranks. The pause between looks comes from
    // Backoff, which is told whether the last look found anything.
    for (cluster::Backoff wait(5e-3); stretches.size() + 1 < ranks;) {
      const bool busy = drain_points(*mpi, stretches, seen, seen_failed);
      if (progress) progress->update(seen, seen_failed);
      std::this_thread::sleep_for(std::chrono::duration<double>(wait.next(busy)));
    }
    // Seams are applied only after all stretches are merged. The rank that owns a stretch's first
    // point does not know the phase before it, and merging its entry would overwrite a mark set
    // earlier.
    std::vector<std::pair<size_t, std::string>> seams;
    if (stop > last) seams.emplace_back(order[last], points[order[last]].phase_change);
    for (const auto& [r, bytes] : stretches)
      seams.push_back(merge_stretch(bytes, r, points, boundaries, restarts, locate_solves));
    for (const auto& [at, change] : seams)
      if (at < points.size()) points[at].phase_change = change;
    // Counted anew from the merged points, since rank 0's own counter covers only its stretch.
    failed = static_cast<size_t>(
        std::count_if(points.begin(), points.end(), [](const SweepPoint& p) { return !p.answer.converged; }));
    // The outputs of the first converged point in the walk, as on one
    // machine (else the start's names, below).
    if (outputs.empty() && !fault)
      for (size_t at : order)
        if (points[at].answer.converged) {
          outputs = chosen_outputs(o.outputs, points[at].outputs, default_outputs(base));
          break;
        }
  }
  if (fault) std::rethrow_exception(fault);

  // No point converged or the name is still unknown. An unknown --output name is refused here,
  // against the names of the start.
  if (outputs.empty()) outputs = chosen_outputs(o.outputs, start_names, default_outputs(base));

  // Output. The table and the CSV show the swept values once.
  std::vector<std::string> shown;
  // An output with the same name as a swept value would repeat a column, so it is left out of the
  // table and the CSV.
  for (const std::string& n : outputs)
    if (std::none_of(swept.begin(), swept.end(), [&](const SweptValue& s) { return s.name == n; }))
      shown.push_back(n);
  auto unit_label = [](const std::string& name, const std::string& unit) {
    return unit.empty() ? name : name + " (" + unit + ")";
  };
  if (!o.csv.empty()) {
    std::ofstream csv(o.csv);
    if (!csv) throw InputError("--csv " + o.csv + ": cannot be written");
    for (const SweptValue& s : swept) csv << unit_label(s.name, s.unit) << ",";
    for (const std::string& n : shown) csv << unit_label(n, output_unit(n)) << ",";
    csv << "phase,converged,iterations,phase_change\n";
    csv.precision(12);
    for (const SweepPoint& p : points) {
      for (double v : p.values) csv << v << ",";
      for (const std::string& n : shown) {
        // A failed point leaves its cells empty but keeps the commas, so the columns still line
        // up.
        if (p.answer.converged) csv << lookup(p.outputs, n);
        csv << ",";
      }
      csv << phase_label(p.answer) << "," << (p.answer.converged ? "true" : "false") << ","
          << p.answer.iterations << "," << p.phase_change << "\n";
    }
  }
  if (!o.plot.empty()) {
    qevplot::Figure fig;
    fig.title = "qev sweep of " + o.file;
    // A swept quantity against itself, or the second against the first
    // (constant along each line), says nothing: left out of the plot.
    std::vector<std::string> plotted;
    for (const std::string& n : outputs)
      if (std::none_of(swept.begin(), swept.end(), [&](const auto& v) { return v.name == n; })) plotted.push_back(n);
    // When all outputs are themselves swept, they are plotted after all, so that the figure is not
    // empty.
    if (plotted.empty()) plotted = outputs;
    fig.columns = plotted.size() > 1 ? 2 : 1;
    for (const std::string& n : plotted) {
      qevplot::Panel& panel = fig.add_panel({swept[0].name, swept[0].unit}, {n, output_unit(n)});
      // The first swept value is the horizontal axis, and each value of the second becomes one
      // line with its own name.
      for (int j = 0; j < n1; ++j) {
        qevplot::Series s;
        if (swept.size() > 1) s.name = swept[1].name + " = " + fmt(swept[1].value(j));
        s.markers = true;
        for (int i = 0; i < n0; ++i) {
          const SweepPoint& p = points[static_cast<size_t>(i) * static_cast<size_t>(n1) + static_cast<size_t>(j)];
          s.x.push_back(p.values[0]);
          // A failed point is kept as NaN, so that x and y stay equally long.
          s.y.push_back(p.answer.converged ? lookup(p.outputs, n) : NAN);
        }
        panel.series.push_back(std::move(s));
      }
      // A boundary can be marked on the axis only when one value is swept, since it then has a
      // single coordinate.
      if (swept.size() == 1)
        for (const Boundary& b : boundaries) panel.marks.push_back({b.from + " | " + b.to, b.at[0]});
    }
    if (!qevplot::write_svg_file(o.plot, fig)) throw InputError("--plot " + o.plot + ": cannot be written");
  }

  int total_iterations = 0, total_attempts = 0;
  for (const SweepPoint& p : points) {
    total_iterations += p.answer.iterations;
    total_attempts += p.answer.attempts;
  }
  if (o.json) {
    ojson j;
    j["format_version"] = 1;
    j["case"] = o.file;
    j["block"] = block_name(block_of(base));
    ojson vars = ojson::array();
    for (const SweptValue& s : swept)
      vars.push_back({{"name", s.name}, {"unit", s.unit}, {"from", s.from}, {"to", s.to}, {"steps", s.steps}});
    j["swept"] = vars;
    ojson outs = ojson::array();
    for (const std::string& n : outputs) outs.push_back({{"name", n}, {"unit", output_unit(n)}});
    j["outputs"] = outs;
    ojson pts = ojson::array();
    for (const SweepPoint& p : points) {
      ojson q;
      q["index"] = p.index;
      q["values"] = p.values;
      q["converged"] = p.answer.converged;
      q["phase"] = phase_json(p.answer);
      q["phase_change"] = p.phase_change.empty() ? ojson() : ojson(p.phase_change);
      q["solves"] = p.answer.attempts;
      q["iterations"] = p.answer.iterations;
      q["fresh_start"] = p.answer.fresh;
      ojson r = ojson::object();
      for (const std::string& n : outputs) {
        const double v = lookup(p.outputs, n);
        // JSON has no NaN, so a failed point's outputs and any value that is missing or not finite
        // are written as null.
        r[n] = p.answer.converged && std::isfinite(v) ? ojson(v) : ojson();
      }
      q["outputs"] = r;
      if (!p.answer.converged) q["message"] = p.answer.solve.message;
      pts.push_back(q);
    }
    j["points"] = pts;
    ojson bs = ojson::array();
    for (const Boundary& b : boundaries)
      bs.push_back({{"between", {b.before, b.after}}, {"from", b.from}, {"to", b.to}, {"at", b.at},
                    {"located", b.located}});
    j["phase_boundaries"] = bs;
    j["summary"] = {{"points", points.size()}, {"failed", failed}, {"restarts", restarts}, {"solves", total_attempts},
                    {"newton_iterations", total_iterations}, {"boundary_solves", locate_solves}};
    std::cout << j.dump(2) << "\n";
  } else {
    std::printf("qev sweep: %s, %s, %zu point%s\n", o.file.c_str(), what_is_swept(base).c_str(), points.size(),
                points.size() == 1 ? "" : "s");
    // The table's values in the units asked for (the JSON, CSV and plot stay SI).
    const ReportUnits ru = o.units == "engineering" ? ReportUnits::engineering() : ReportUnits{};
    const auto shown_unit = [&](const std::string& si) {
      std::string u;
      // Only the unit's name is wanted; the converted zero is dropped.
      ru.in(si, 0.0, u);
      return u.empty() ? std::string("-") : u;
    };
    const auto in_units = [&](const std::string& si, double v) {
      std::string u;
      return fmt(ru.in(si, v, u));
    };
    std::string head, units;
    std::vector<size_t> widths;
    widths.reserve(swept.size() + shown.size());
    for (const SweptValue& s : swept) widths.push_back(std::max<size_t>(12, s.name.size()));
    for (const std::string& n : shown) widths.push_back(std::max<size_t>(12, n.size()));
    size_t col = 0;
    // The column counter runs on through the whole table and wraps at the number of columns. With
    // 4 columns, calls 0 to 3 make the heading and 4 to 7 the units, so each row must call this
    // once per column and in the same order.
    auto column = [&](const std::string& s) {
      const size_t w = widths[col++ % widths.size()];
      return " " + heading(s, w);
    };
    for (const SweptValue& s : swept) head += column(s.name);
    for (const std::string& n : shown) head += column(n);
    for (const SweptValue& s : swept) units += column(shown_unit(s.unit));
    for (const std::string& n : shown) units += column(shown_unit(output_unit(n)));
    std::printf("\n%s  %-10s %5s\n%s\n", head.c_str(), "phase", "iter", units.c_str());
    for (const SweepPoint& p : points) {
      std::string line;
      for (size_t s = 0; s < p.values.size(); ++s) line += column(in_units(swept[s].unit, p.values[s]));
      for (const std::string& n : shown)
        line += column(p.answer.converged ? in_units(output_unit(n), lookup(p.outputs, n)) : "-");
      const bool restarted = p.restarted;
      std::printf("%s  %-10s %5d%s%s%s\n", line.c_str(), phase_label(p.answer).c_str(), p.answer.iterations,
                  p.phase_change.empty() ? "" : ("  * " + p.phase_change).c_str(),
                  restarted ? "  (restarted from an initialisation)" : "",
                  p.answer.converged ? "" : ("  failed: " + p.answer.solve.message).c_str());
    }
    for (const Boundary& b : boundaries) {
      std::string where;
      // Each swept value gets its coordinate, converted to the table's unit; a dimensionless one
      // is shown without a unit.
      for (size_t s = 0; s < swept.size(); ++s)
        where += (s ? ", " : "") + swept[s].name + " = " + in_units(swept[s].unit, b.at[s]) +
                 (swept[s].unit.empty() ? "" : " " + shown_unit(swept[s].unit));
      std::printf("\n  phase boundary %s -> %s at %s%s", b.from.c_str(), b.to.c_str(), where.c_str(),
                  b.located ? "" : " (not located: a solve between the points failed; midpoint shown)");
    }
    // Boundary lines begin with a line break and do not end with one, so after them two breaks are
    // needed to leave a blank line, and only one after the table.
    std::printf("%s  %zu point%s, %zu failed, %zu restarted from an initialisation; %d Newton solves, %d iterations "
                "(%d more solves to locate phase boundaries)\n",
                boundaries.empty() ? "\n" : "\n\n", points.size(), points.size() == 1 ? "" : "s", failed, restarts,
                total_attempts, total_iterations, locate_solves);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

// Edits the JSON before anything is parsed, so a block chosen on the command line is part of each
// point's case. The kind of case then selects which instance of the sweep runs.
int run_sweep(const Options& o) {
  json raw = read_json_file(o.file);
  // An optimisation case is swept as its base case.
  if (raw.is_object()) raw.erase("optimisation");
  if (is_flowsheet_case(raw)) {
    if (!o.block.empty()) {
      // Every unit's block, as `qev solve --block` sets it.
      raw["block"] = o.block;
      if (raw.contains("units") && raw["units"].is_array())
        for (json& u : raw["units"])
          if (u.is_object() && u.contains("block")) u["block"] = o.block;
    }
    return sweep_named<FlowsheetCase>(o, raw);
  }
  // A flash that is not an object is refused by the case reader, which
  // names the field.
  if (!o.block.empty() && raw.contains("flash") && raw["flash"].is_object()) raw["flash"]["block"] = o.block;
  return sweep_named<Case>(o, raw);
}

}  // namespace qevcli
