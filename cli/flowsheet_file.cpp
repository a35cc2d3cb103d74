/*
 * Turns a flowsheet's JSON into a FlowsheetCase, or throws an InputError naming the first field it
 * cannot accept. parse_flowsheet reads the components first, because flows, reactions and
 * fractions are sized or looked up by them, then the streams, units, design specifications and
 * solver settings. JSON objects are wrapped in an Object that notes the names asked for; its
 * finish() has to follow the last find(), since it refuses the fields nobody asked for. read_unit
 * picks a reader by unit type, and streams that were not listed are added as units mention them.
 */
#include "flowsheet_file.h"

#include "column_file.h"
#include "quantity.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace qevcli {
namespace {

using nlohmann::json;

// Being [[noreturn]], it lets functions with a result, such as block_of, end in a refusal without
// a return after it.
[[noreturn]] void fail(const std::string& field, const std::string& what) {
  throw InputError(field + ": " + what);
}

// An object read field by field; a field left unread is unknown.
class Object {
 public:
  // Keeps a reference to the JSON value, not a copy, so the document has to outlive the Object. An
  // empty path stands for the top level and is spelt out only in this message.
  Object(const json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j.is_object()) fail(path_.empty() ? "(top level)" : path_, std::string("expected an object, found ") + type_name(j));
  }
  // Builds the path shown in messages: "T" inside "units[2]" gives "units[2].T", and at the top
  // level just "T".
  std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  // Marks the name as known even when it is absent, and returns a pointer into the document, or
  // null if there is no such key. A key whose value is JSON null is still found, and is then
  // refused by whichever reader expects a number or a name.
  const json* find(const std::string& key) {
    seen_.insert(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& need(const std::string& key) {
    const json* v = find(key);
    if (!v) fail(field(key), "missing");
    return *v;
  }
  // For fields another reader handles on the same JSON object: without the mark, finish() would
  // refuse them as unknown.
  void skip(const std::string& key) { seen_.insert(key); }
  // Compares the keys present with those asked for, so a field that only some unit types take has
  // to be looked up only on their path. An equilibrium reactor's "conversion" is refused this way,
  // since read_reactions never asks for it there.
  void finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) fail(field(it.key()), "unknown field");
  }

 private:
  const json& j_;
  std::string path_;
  std::set<std::string> seen_;
};

double number(const json& v, const std::string& field) { return read_number(v, field); }

// A number inside one of the command's limits (docs/case-format.md,
// "Limits"), a quantity with its unit where the range has a dimension.
double within(const json& v, const std::string& field, const Range& r) { return read_within(v, field, r); }
double temperature(const json& v, const std::string& field) { return within(v, field, kTemperatureRange); }
double pressure(const json& v, const std::string& field) { return within(v, field, kPressureRange); }
double enthalpy(const json& v, const std::string& field) { return within(v, field, kMolarEnthalpyRange); }

// An empty string is refused like a wrong type, so a name that gets through has at least one
// character.
std::string text(const json& v, const std::string& field) {
  if (!v.is_string() || v.get<std::string>().empty()) fail(field, std::string("expected a name, found ") + type_name(v));
  return v.get<std::string>();
}

// Reads one flow per component, in the order of the case's components. With positive_total (a
// feed) the total and the traces are checked too; without it (a starting guess) all-zero flows
// pass, and only the count and the sign are enforced.
std::vector<double> flows(const json& v, const std::string& field, size_t nc, bool positive_total) {
  if (!v.is_array()) fail(field, std::string("expected an array of numbers, found ") + type_name(v));
  if (v.size() != nc)
    fail(field, "expected " + std::to_string(nc) + " values (one per component), found " + std::to_string(v.size()));
  std::vector<double> out;
  double sum = 0;
  for (size_t i = 0; i < nc; ++i) {
    const std::string f = field + "[" + std::to_string(i) + "]";
    out.push_back(read_in(v[i], f, "kmol/s"));
    if (out.back() < 0) fail(f, "must not be negative");
    sum += out.back();
  }
  // Tested ahead of the range, so that a feed of zeros gets the plainer message.
  if (positive_total && !(sum > 0)) fail(field, "the total flow must be positive");
  if (positive_total) {
    char buf[200];
    if (!(sum >= kTotalFlowRange.lo && sum <= kTotalFlowRange.hi)) {
      std::snprintf(buf, sizeof buf, "the total flow must lie between %g and %g kmol/s (%s), found %g",
                    kTotalFlowRange.lo, kTotalFlowRange.hi, kTotalFlowRange.why, sum);
      fail(field, buf);
    }
    // A second pass, because the threshold is a fraction of the total and the total is known only
    // once all flows are read. An exact 0 passes: it means the component is absent from the feed.
    for (size_t i = 0; i < nc; ++i)
      if (out[i] > 0 && out[i] < kSmallestFlowFraction * sum) {
        std::snprintf(buf, sizeof buf,
                      "a component flow is 0 or at least %g of the total flow (smaller traces are below what the "
                      "balances resolve), found %g",
                      kSmallestFlowFraction, out[i]);
        fail(field + "[" + std::to_string(i) + "]", buf);
      }
  }
  return out;
}

// An empty array gives an empty list here; how many names are needed depends on the unit type and
// is checked in read_unit.
std::vector<std::string> names(const json& v, const std::string& field) {
  if (!v.is_array()) fail(field, std::string("expected an array of stream names, found ") + type_name(v));
  std::vector<std::string> out;
  for (size_t i = 0; i < v.size(); ++i) out.push_back(text(v[i], field + "[" + std::to_string(i) + "]"));
  return out;
}

FlashBlock block_of(const json& v, const std::string& field) {
  if (!v.is_string()) fail(field, std::string("expected a string, found ") + type_name(v));
  const std::string name = v.get<std::string>();
  if (name == "two-phase") return FlashBlock::two_phase;
  if (name == "general") return FlashBlock::general;
  fail(field, "unknown block \"" + name + "\" (two-phase, general)");
}

// The codes are spelt out again in the message of read_report, so a new one has to be added in
// both places.
const std::set<std::string> kProperties = {"MW", "EN", "SM", "VM", "CP", "ENC", "SMC"};

// Fills the unit's two lists of property codes in the order given. The whole "report" object and
// either phase in it may be left out, which leaves the lists as they were.
void read_report(Object& u, UnitSpec& s) {
  const json* r = u.find("report");
  if (!r) return;
  Object o(*r, u.field("report"));
  for (const char* phase : {"vapour", "liquid"}) {
    const json* list = o.find(phase);
    if (!list) continue;
    const std::string field = o.field(phase);
    if (!list->is_array()) fail(field, std::string("expected an array of property codes, found ") + type_name(*list));
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string f = field + "[" + std::to_string(i) + "]";
      const std::string code = text((*list)[i], f);
      if (!kProperties.count(code)) fail(f, "unknown property relation \"" + code + "\" (MW, EN, SM, VM, CP, ENC, SMC)");
      (std::string(phase) == "vapour" ? s.report_vapour : s.report_liquid).push_back(code);
    }
  }
  // Reached only when a report was given; it refuses phases other than the two looped over.
  o.finish();
}

// Two specifications of T, P (or pressure_drop), VF and duty, one of them T
// or P: the flash; one of T, duty, VF and P or a pressure drop (0 by
// default): heater and cooler; an outlet pressure or a pressure drop: valve.
void read_flash_specs(Object& u, UnitSpec& s) {
  if (const json* t = u.find("T")) s.t = temperature(*t, u.field("T"));
  if (const json* p = u.find("P")) s.p = pressure(*p, u.field("P"));
  if (const json* d = u.find("pressure_drop")) s.pressure_drop = read_in(*d, u.field("pressure_drop"), "Pa");
  // Only the valve is held to a drop of at least 0 here; for the other types that use this reader
  // a negative drop passes.
  if (s.type == "valve" && s.pressure_drop && *s.pressure_drop < 0)
    fail(u.field("pressure_drop"), "must not be negative (a valve only lowers the pressure)");
  if (const json* vf = u.find("VF")) {
    s.vf = number(*vf, u.field("VF"));
    if (*s.vf < 0 || *s.vf > 1) fail(u.field("VF"), "must lie between 0 and 1");
  }
  if (const json* q = u.find("duty")) s.duty = read_in(*q, u.field("duty"), "W");
  if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
  if (s.p && s.pressure_drop) fail(s.field, "give either \"P\" or \"pressure_drop\", not both");
  // P and pressure_drop count as one specification, since either one settles the outlet pressure;
  // the line above has already refused both together.
  const bool pressure = s.p || s.pressure_drop;
  // Counts what is present, not what is non-zero: a duty of 0 is a specification. T with P gives 2
  // and passes, T with P and duty gives 3 and is over-specified, T alone gives 1 and is
  // under-specified.
  const int given = !!s.t + pressure + !!s.vf + !!s.duty;
  if (s.type == "flash" || s.type == "three-phase") {
    if (given > 2) fail(s.field, "over-specified: give exactly two of T, P (or pressure_drop), VF and duty");
    if (given < 2) fail(s.field, "under-specified: give exactly two of T, P (or pressure_drop), VF and duty");
    // VF with duty also counts 2, so it passes both tests above and has to be caught here.
    if (!s.t && !pressure) fail(s.field, "give T or P (or pressure_drop) as one of the two specifications");
  } else if (s.type == "valve") {
    // These fields were read above although a valve takes none of them, which gives this
    // explanation instead of "unknown field".
    if (s.t || s.vf || s.duty) fail(s.field, "a valve takes only an outlet pressure P or a pressure_drop");
    if (!pressure) fail(u.field("P"), "missing (the valve's outlet pressure, or a pressure_drop)");
  } else {
    // Heater and cooler: the pressure is left out of the count because it may be missing
    // altogether, so T alone is complete, while T with VF gives 2 and is refused.
    const int state = !!s.t + !!s.vf + !!s.duty;
    if (state != 1) fail(s.field, "give exactly one of T, duty and VF (with P or a pressure_drop, default a drop of 0)");
  }
}

// Compressor, expander and pump: exactly one of the outlet pressure P, a
// pressure_ratio (outlet over inlet) and a pressure_rise (an expander: a
// pressure_drop), each moving the pressure the unit's way; the efficiency,
// above 0 and at most 1.
void read_pressure_changer(Object& u, UnitSpec& s) {
  // One flag turns all the rules around: a compressor or pump looks up pressure_rise, an expander
  // pressure_drop. The name that does not belong to the type is never asked for, so finish()
  // refuses it.
  const bool up = s.type != "expander";
  const std::string change = up ? "pressure_rise" : "pressure_drop";
  const std::string rule = "a " + s.type + (up ? " raises" : " lowers") + " the pressure";
  char buf[200];
  if (const json* p = u.find("P")) s.p = pressure(*p, u.field("P"));
  if (const json* r = u.find("pressure_ratio")) {
    const double v = number(*r, u.field("pressure_ratio"));
    // The ratio is outlet over inlet, so 3 suits a compressor and 0.4 an expander. A ratio of 1 is
    // refused for both, as it would not move the pressure.
    if (up ? !(v > 1) : !(v > 0 && v < 1)) {
      std::snprintf(buf, sizeof buf, "must lie %s (outlet over inlet pressure: %s), found %g",
                    up ? "above 1" : "between 0 and 1", rule.c_str(), v);
      fail(u.field("pressure_ratio"), buf);
    }
    s.pressure_ratio = v;
  }
  // The value is a positive amount for either direction; the field it is stored in carries the
  // direction.
  if (const json* d = u.find(change)) {
    const double v = read_in(*d, u.field(change), "Pa");
    if (!(v > 0)) {
      std::snprintf(buf, sizeof buf, "must be positive (%s), found %g", rule.c_str(), v);
      fail(u.field(change), buf);
    }
    (up ? s.pressure_rise : s.pressure_drop) = v;
  }
  // At most one of the last two can be set, as only the name in `change` was looked up. P with a
  // pressure_ratio gives 2 and is refused.
  const int given = !!s.p + !!s.pressure_ratio + !!s.pressure_rise + !!s.pressure_drop;
  if (given == 0) fail(u.field("P"), "missing (the outlet pressure P, a pressure_ratio or a " + change + ")");
  if (given > 1) fail(s.field, "give exactly one of P, pressure_ratio and " + change);
  // Required, with no default; 0 is shut out and 1 is allowed.
  const double eta = number(u.need("efficiency"), u.field("efficiency"));
  if (!(eta > 0 && eta <= 1)) {
    std::snprintf(buf, sizeof buf, "must lie above 0 and at most 1, found %g", eta);
    fail(u.field("efficiency"), buf);
  }
  s.efficiency = eta;
  if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
}

bool is_pressure_changer(const std::string& t) { return t == "compressor" || t == "expander" || t == "pump"; }
// read_unit sends both types to read_reactions, which tells them apart again by name.
bool is_reactor(const std::string& t) { return t == "stoichiometric_reactor" || t == "equilibrium_reactor"; }

// A reactor's reactions: each a stoichiometry by component identifier, and
// for a stoichiometric reactor the conversion of its key reactant or its
// extent (kmol/s); the outlet at T, or at a duty (0: adiabatic), at P or a
// pressure drop (0 by default).
void read_reactions(Object& u, UnitSpec& s, const std::vector<ComponentSpec>& comps) {
  // Decides whether a reaction takes a conversion or an extent; with an equilibrium reactor
  // neither is looked up, so both are unknown fields there.
  const bool stoichiometric = s.type == "stoichiometric_reactor";
  const json& list = u.need("reactions");
  const std::string lf = u.field("reactions");
  if (!list.is_array() || list.empty()) fail(lf, "expected a list of reactions");
  for (size_t k = 0; k < list.size(); ++k) {
    const std::string rf = lf + "[" + std::to_string(k) + "]";
    Object r(list[k], rf);
    ReactionSpec rs;
    rs.field = rf;
    // One coefficient per component of the case, 0 for those the reaction leaves out. With
    // components N2, H2, NH3, AR and the ammonia reaction it becomes -1, -3, 2, 0.
    rs.nu.assign(comps.size(), 0.0);
    const json& st = r.need("stoichiometry");
    const std::string sf = r.field("stoichiometry");
    if (!st.is_object() || st.empty())
      fail(sf, "expected an object of coefficients by component, e.g. {\"N2\": -1, \"H2\": -3, \"NH3\": 2}");
    // Finds a component's position, with the identifier raised to upper case first, so "n2" finds
    // N2. The cast to unsigned char is needed because std::toupper is undefined for negative
    // values, which bytes outside ASCII can be.
    auto index_of = [&](const std::string& id, const std::string& field) {
      std::string u8 = id;
      for (char& ch : u8) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].id == u8) return i;
      fail(field, "unknown component \"" + id + "\" (not among the case's components)");
    };
    // Collected over all coefficients, since the signs can come in any order; a reaction with only
    // one of the two sides is refused after the loop.
    bool reactant = false, product = false;
    for (auto it = st.begin(); it != st.end(); ++it) {
      const std::string cf = sf + "." + it.key();
      const size_t i = index_of(it.key(), cf);
      const double v = number(it.value(), cf);
      // A 0 would read like a component left out, so an explicit one is refused and a 0 in nu
      // means only "takes no part".
      if (v == 0) fail(cf, "a stoichiometric coefficient must not be 0");
      rs.nu[i] = v;
      (v < 0 ? reactant : product) = true;
    }
    if (!reactant || !product) fail(sf, "a reaction needs a reactant (negative) and a product (positive)");
    if (const json* key = r.find("key")) {
      const std::string kf = r.field("key");
      rs.key = static_cast<int64_t>(index_of(text(*key, kf), kf));
      // A conversion is a share of the key consumed, so the key needs a negative coefficient. The
      // cast is sound because index_of either returns a position or throws.
      if (!(rs.nu[static_cast<size_t>(rs.key)] < 0)) fail(kf, "the key component must be a reactant of the reaction");
    }
    if (stoichiometric) {
      if (const json* x = r.find("conversion")) {
        const double v = number(*x, r.field("conversion"));
        if (!(v >= 0 && v <= 1)) {
          char buf[120];
          std::snprintf(buf, sizeof buf, "must lie between 0 and 1, found %g", v);
          fail(r.field("conversion"), buf);
        }
        rs.conversion = v;
        // A key that was never read is negative. Refusing it here is what lets the sum of
        // conversions further down index by key without a test.
        if (rs.key < 0) fail(r.field("key"), "missing (the reactant whose conversion is given)");
      }
      if (const json* x = r.find("extent")) rs.extent = read_in(*x, r.field("extent"), "kmol/s");
      // Equal presence means both or neither. A key given along with an extent is accepted.
      if (!!rs.conversion == !!rs.extent) fail(rf, "give exactly one of conversion (with its key) and extent");
    }
    r.finish();
    s.reactions.push_back(rs);
  }
  // Conversions of one key add up to at most all of it.
  std::vector<double> taken(comps.size(), 0.0);
  // Sums conversions per key component over all reactions: 0.7 and 0.2 on one key leave a tenth
  // unconverted and pass, 0.7 and 0.4 make 1.1 and are refused. The 1e-12 lets through a sum that
  // exceeds 1 only by rounding. The && skips reactions given by extent, whose key may be negative.
  for (const ReactionSpec& rs : s.reactions)
    if (rs.conversion && (taken[static_cast<size_t>(rs.key)] += *rs.conversion) > 1 + 1e-12)
      fail(lf, "the conversions of " + comps[static_cast<size_t>(rs.key)].id + " add up to more than 1");
  if (const json* t = u.find("T")) s.t = temperature(*t, u.field("T"));
  if (const json* q = u.find("duty")) s.duty = read_in(*q, u.field("duty"), "W");
  if (const json* p = u.find("P")) s.p = pressure(*p, u.field("P"));
  if (const json* d = u.find("pressure_drop")) s.pressure_drop = read_in(*d, u.field("pressure_drop"), "Pa");
  if (s.p && s.pressure_drop) fail(s.field, "give either \"P\" or \"pressure_drop\", not both");
  // Equal presence again means both or neither. An adiabatic reactor has to state its duty of 0,
  // as leaving both out is refused.
  if (!!s.t == !!s.duty) fail(s.field, "give exactly one of T and duty (0: adiabatic), with P or a pressure_drop (default a drop of 0)");
  if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
}

// Constant K-values fix a split by its feed alone, and the model's
// enthalpies do not depend on P: a vapour fraction leaves the unit's T or P,
// a flash's T with a duty its P, without an equation (as for a single
// flash case).
void refuse_undetermined_constant_k(const UnitSpec& s, refhost::thermo::Model model) {
  // The other models pass, because their split depends on T and P.
  if (model != refhost::thermo::Model::constant_k) return;
  // Only a flash can lack a pressure at this point. For the other types a vapour fraction leaves T
  // open, and for a flash it leaves open whichever of T and P was not given: VF with T names P in
  // the message.
  const bool pressure = s.p || s.pressure_drop || s.type != "flash";
  if (s.vf)
    fail(s.field + ".VF", std::string("the constant-k model's split does not depend on T or P, so a vapour "
                                      "fraction leaves ") + (pressure ? "T" : "P") + " undetermined");
  if (s.type == "flash" && s.t && s.duty && !pressure)
    fail(s.field + ".duty", "the constant-k model's enthalpies do not depend on P, so T and a duty leave P "
                            "undetermined");
}

// Reads one entry of "units". Name and type come first, then the connections, whose form depends
// on the type, then the type's own fields. The later steps compare the type without a fallback for
// a misspelt one, so unknown types have to be refused before them.
UnitSpec read_unit(const json& v, const std::string& field, const std::vector<ComponentSpec>& comps) {
  const size_t nc = comps.size();
  Object u(v, field);
  UnitSpec s;
  s.field = field;
  s.name = text(u.need("name"), u.field("name"));
  s.type = text(u.need("type"), u.field("type"));
  const std::string& t = s.type;
  if (t != "feed" && t != "mixer" && t != "splitter" && t != "component_splitter" && t != "heat_exchanger" && t != "flash" && t != "three-phase" && t != "heater" && t != "cooler" &&
      t != "valve" && t != "column" && !is_pressure_changer(t) && !is_reactor(t))
    fail(u.field("type"), "unknown unit type \"" + t +
                              "\" (feed, mixer, splitter, component_splitter, heat_exchanger, flash, three-phase, heater, cooler, valve, column, "
                              "compressor, expander, pump, stoichiometric_reactor, equilibrium_reactor)");
  // A column reads its own fields, connections included, from the same JSON value. This Object has
  // not seen those names, so they are skipped one by one and only "block" is read here before
  // finish().
  if (t == "column") {
    read_column(v, field, s);
    for (const std::string& k : column_fields()) u.skip(k);
    if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
    u.finish();
    return s;
  }
  // Mixer and exchanger list their inlets, a feed has none, and any other type reaching this point
  // has exactly one.
  if (t == "mixer" || t == "heat_exchanger") s.inlets = names(u.need("inlets"), u.field("inlets"));
  else if (t != "feed") s.inlets = {text(u.need("inlet"), u.field("inlet"))};
  // The order of the outlets carries meaning beyond this function: a flash puts vapour before
  // liquid, a three-phase unit vapour, liquid1, liquid2. The field paths in parse_flowsheet and
  // the phases in the report go by these positions.
  if (t == "splitter" || t == "component_splitter" || t == "heat_exchanger") s.outlets = names(u.need("outlets"), u.field("outlets"));
  else if (t == "flash") s.outlets = {text(u.need("vapour"), u.field("vapour")), text(u.need("liquid"), u.field("liquid"))};
  else if (t == "three-phase")
    s.outlets = {text(u.need("vapour"), u.field("vapour")), text(u.need("liquid1"), u.field("liquid1")),
                 text(u.need("liquid2"), u.field("liquid2"))};
  else s.outlets = {text(u.need("outlet"), u.field("outlet"))};

  // A feed fixes its stream completely: all flows, the pressure, and either T or the molar
  // enthalpy. P is required in both cases.
  if (t == "feed") {
    s.flows = flows(u.need("flows"), u.field("flows"), nc, true);
    if (const json* x = u.find("T")) s.t = temperature(*x, u.field("T"));
    if (const json* x = u.find("enthalpy")) s.enthalpy = enthalpy(*x, u.field("enthalpy"));
    s.p = pressure(u.need("P"), u.field("P"));
    if (s.t && s.enthalpy) fail(field, "give either \"T\" or \"enthalpy\", not both");
    if (!s.t && !s.enthalpy) fail(u.field("T"), "missing (give \"T\" and \"P\", or \"enthalpy\" and \"P\")");
  } else if (t == "mixer") {
    // An inlet is needed, but P is not: it is stored only when the case gives it.
    if (s.inlets.empty()) fail(u.field("inlets"), "at least one inlet is needed");
    if (const json* x = u.find("P")) s.p = pressure(*x, u.field("P"));
    if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
  } else if (t == "splitter") {
    if (s.outlets.size() < 2) fail(u.field("outlets"), "two or more outlets are needed");
    const json& f = u.need("fractions");
    const std::string ff = u.field("fractions");
    // One fraction fewer than outlets, as the last outlet takes the rest: three outlets with 0.5
    // and 0.3 leave 0.2 for the third. Hence the sum may not pass 1.
    if (!f.is_array() || f.size() + 1 != s.outlets.size())
      fail(ff, "expected " + std::to_string(s.outlets.size() - 1) + " split fractions (one per outlet but the last)");
    double sum = 0;
    for (size_t k = 0; k < f.size(); ++k) {
      const std::string fk = ff + "[" + std::to_string(k) + "]";
      s.fractions.push_back(number(f[k], fk));
      if (s.fractions.back() < 0 || s.fractions.back() > 1) fail(fk, "must lie between 0 and 1");
      sum += s.fractions.back();
    }
    if (sum > 1) fail(ff, "the split fractions add up to more than 1");
  } else if (t == "heat_exchanger") {
    // Order is the only thing that tells the sides apart: position 0 is hot and position 1 cold,
    // in the inlets and the outlets alike.
    if (s.inlets.size() != 2) fail(u.field("inlets"), "expected two inlets: the hot, then the cold");
    if (s.outlets.size() != 2) fail(u.field("outlets"), "expected two outlets: the hot side's, then the cold side's");
    if (const json* x = u.find("duty")) {
      s.duty = number(*x, u.field("duty"));
      if (!(*s.duty > 0)) fail(u.field("duty"), "must be positive (the heat from the hot side to the cold)");
    }
    if (const json* x = u.find("hot_T")) s.hot_t = temperature(*x, u.field("hot_T"));
    if (const json* x = u.find("cold_T")) s.cold_t = temperature(*x, u.field("cold_T"));
    if (const json* x = u.find("min_approach")) {
      s.min_approach = number(*x, u.field("min_approach"));
      if (!(*s.min_approach > 0))
        fail(u.field("min_approach"), "must be positive (the least of hot minus cold along the exchanger)");
    }
    // Each of the four settles the one degree of freedom of the heat exchange, so hot_T together
    // with cold_T counts 2 and is refused.
    const int given = !!s.duty + !!s.hot_t + !!s.cold_t + !!s.min_approach;
    if (given != 1) fail(s.field, "give exactly one of duty, hot_T, cold_T and min_approach");
    // Both drops are optional and independent; a side without one keeps the value UnitSpec starts
    // with.
    for (const char* side : {"hot_pressure_drop", "cold_pressure_drop"})
      if (const json* x = u.find(side)) {
        const double dp = read_in(*x, u.field(side), "Pa");
        if (!(dp >= 0)) fail(u.field(side), "must not be negative (a side's pressure falls along the exchanger)");
        (std::string(side) == "hot_pressure_drop" ? s.hot_pressure_drop : s.cold_pressure_drop) = dp;
      }
    if (const json* x = u.find("flow")) {
      const std::string f = text(*x, u.field("flow"));
      if (f != "counter-current" && f != "co-current") fail(u.field("flow"), "expected counter-current or co-current");
      // Set only when "flow" is present; otherwise the value UnitSpec starts with stands.
      s.co_current = f == "co-current";
    }
    if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
  } else if (t == "component_splitter") {
    if (s.outlets.size() != 2) fail(u.field("outlets"), "expected two outlets");
    const json& f = u.need("fractions");
    const std::string ff = u.field("fractions");
    // One fraction per component, unlike the splitter's one per outlet, so they need not add up to
    // anything: 0.9 and 0.2 send 90% of the first component and 20% of the second to the first
    // outlet.
    if (!f.is_array() || f.size() != nc)
      fail(ff, "expected " + std::to_string(nc) + " fractions (one per component: its share to the first outlet)");
    for (size_t k = 0; k < f.size(); ++k) {
      const std::string fk = ff + "[" + std::to_string(k) + "]";
      s.fractions.push_back(number(f[k], fk));
      if (!(s.fractions.back() >= 0 && s.fractions.back() <= 1)) fail(fk, "must lie between 0 and 1");
    }
    // T and P are both required here, with no duty or pressure drop as an alternative.
    s.t = temperature(u.need("T"), u.field("T"));
    s.p = pressure(u.need("P"), u.field("P"));
    if (const json* b = u.find("block")) s.block = block_of(*b, u.field("block"));
  } else if (is_reactor(t)) {
    read_reactions(u, s, comps);
    read_report(u, s);
  } else if (is_pressure_changer(t)) {
    read_pressure_changer(u, s);
    read_report(u, s);
  } else if (t == "three-phase") {
    read_flash_specs(u, s);
    // The shared reader accepts a block for all its types, so the three-phase unit has to turn it
    // down afterwards. It never calls read_report either, which makes "report" an unknown field
    // for it.
    if (s.block) fail(u.field("block"), "the three-phase unit writes its own equations and takes no flash block");
    // The range check in read_flash_specs lets 1 through; only this unit type narrows it. A VF of
    // 0 stays allowed.
    if (s.vf && *s.vf >= 1.0)
      fail(u.field("VF"), "must lie below 1 (at a dew point it is not known which liquid appears first)");
  } else {
    // Flash, heater, cooler and valve end up here; read_flash_specs tells them apart by type.
    read_flash_specs(u, s);
    read_report(u, s);
  }
  // Each branch above has asked for all its type takes, so whatever is left does not belong to
  // this type of unit.
  u.finish();
  return s;
}

// Reads the "fix" or the "free" side of a design specification. Only the form is checked: whether
// the stream, unit, component or quantity exists is not looked up here.
QuantitySpec read_quantity(const json& v, const std::string& field) {
  Object o(v, field);
  QuantitySpec q;
  q.field = field;
  const json* st = o.find("stream");
  const json* un = o.find("unit");
  // Equal presence means both or neither; a quantity belongs to exactly one of the two.
  if (!!st == !!un) fail(field, "name either a \"stream\" or a \"unit\"");
  if (st) q.stream = text(*st, o.field("stream"));
  if (un) q.unit = text(*un, o.field("unit"));
  q.quantity = text(o.need("quantity"), o.field("quantity"));
  if (const json* c = o.find("component")) {
    std::string id = text(*c, o.field("component"));
    // Upper case, the same form index_of compares with the components' identifiers.
    for (char& ch : id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    q.component = id;
  } else if (q.quantity == "flow" || q.quantity == "mole_fraction") {
    fail(o.field("component"), "missing");
  }
  if (const json* k = o.find("outlet")) {
    // Outlets count from 1 in the case file. A value written 2.0 is refused too, because the JSON
    // library keeps it as a floating-point number.
    if (!k->is_number_integer() || k->get<int64_t>() < 1) fail(o.field("outlet"), "expected an outlet number from 1");
    q.outlet = k->get<int64_t>();
  }
  o.finish();
  return q;
}

}  // namespace

// The presence of the key decides, not its content: a case with an empty "units" list is taken for
// a flowsheet and then refused by parse_flowsheet.
bool is_flowsheet_case(const json& j) { return j.is_object() && j.contains("units"); }

// Builds the whole case or throws; nothing partial is returned.
FlowsheetCase parse_flowsheet(const json& j) {
  FlowsheetCase c;
  parse_components_and_thermo(j, c.components, c.thermo);
  const size_t nc = c.components.size();
  // The components and thermo were read from the same object by parse_components_and_thermo, hence
  // the two skips; finish() on this Object is the last check of all.
  Object top(j, "");
  top.skip("components");
  top.skip("thermo");
  if (const json* b = top.find("block")) c.block = block_of(*b, "block");

  // Position of each stream in c.streams by name. It serves to refuse a stream listed twice and to
  // keep the units from adding one that is already there.
  std::map<std::string, size_t> stream_at;
  if (const json* s = top.find("streams")) {
    if (!s->is_array()) fail("streams", std::string("expected an array, found ") + type_name(*s));
    for (size_t i = 0; i < s->size(); ++i) {
      const std::string field = "streams[" + std::to_string(i) + "]";
      Object o((*s)[i], field);
      StreamSpec st;
      st.field = field;
      st.name = text(o.need("name"), o.field("name"));
      if (stream_at.count(st.name)) fail(o.field("name"), "stream \"" + st.name + "\" given twice");
      if (const json* g = o.find("guess")) {
        Object gg(*g, o.field("guess"));
        // A guess may be partial, and its flows may all be 0, since they are only starting values.
        if (const json* f = gg.find("flows")) st.flows = flows(*f, gg.field("flows"), nc, false);
        if (const json* t = gg.find("T")) st.t = temperature(*t, gg.field("T"));
        if (const json* p = gg.find("P")) st.p = pressure(*p, gg.field("P"));
        if (const json* h = gg.find("enthalpy")) st.enthalpy = enthalpy(*h, gg.field("enthalpy"));
        gg.finish();
      }
      o.finish();
      // Taken before the push, so the size is the index the stream is about to get.
      stream_at[st.name] = c.streams.size();
      c.streams.push_back(st);
    }
  }

  const json& units = top.need("units");
  if (!units.is_array() || units.empty()) fail("units", "expected a list of units");
  for (size_t i = 0; i < units.size(); ++i) {
    c.units.push_back(read_unit(units[i], "units[" + std::to_string(i) + "]", c.components));
    // Needs both the unit and the model, so it cannot be part of read_unit, which is not given the
    // model.
    refuse_undetermined_constant_k(c.units.back(), c.thermo.model);
    if (c.units.back().type == "three-phase" && c.thermo.model != refhost::thermo::Model::peng_robinson)
      fail(c.units.back().field + ".type", std::string("the three-phase unit needs a model whose liquids can split "
                                                       "(peng-robinson), not ") + model_name(c.thermo.model));
    // Streams not listed are named by the units that connect them.
    const UnitSpec& u = c.units.back();
    // Adds a stream the first time a unit names it and does nothing after that, so listed streams
    // come first and the others follow in order of first mention. The path stored is that of the
    // unit's field, which lets a later message point at the place where the name was written.
    auto mention = [&](const std::string& name, const std::string& field) {
      if (stream_at.count(name)) return;
      StreamSpec st;
      st.name = name;
      st.field = field;
      stream_at[name] = c.streams.size();
      c.streams.push_back(st);
    };
    // Repeats the layouts of read_unit: an index for types that list their inlets, plain ".inlet"
    // for the rest, and the column's own naming for a column. A new type with an inlet list has to
    // be added here as well.
    for (size_t k = 0; k < u.inlets.size(); ++k)
      mention(u.inlets[k], u.type == "column" ? column_stream_field(u, true, k)
                                              : u.field + (u.type == "mixer" || u.type == "heat_exchanger"
                                                                ? ".inlets[" + std::to_string(k) + "]"
                                                                : ".inlet"));
    for (size_t k = 0; k < u.outlets.size(); ++k)
      if (u.type == "column") mention(u.outlets[k], column_stream_field(u, false, k));
      else if (u.type == "three-phase")
        mention(u.outlets[k], u.field + (k == 0 ? ".vapour" : k == 1 ? ".liquid1" : ".liquid2"));
      else mention(u.outlets[k], u.field + (u.type == "flash"      ? (k ? ".liquid" : ".vapour")
                                       : u.type == "splitter" || u.type == "component_splitter" ||
                                                 u.type == "heat_exchanger"
                                           ? ".outlets[" + std::to_string(k) + "]"
                                                              : ".outlet"));
  }

  if (const json* s = top.find("specifications")) {
    if (!s->is_array()) fail("specifications", std::string("expected an array, found ") + type_name(*s));
    for (size_t i = 0; i < s->size(); ++i) {
      const std::string field = "specifications[" + std::to_string(i) + "]";
      Object o((*s)[i], field);
      DesignSpec d;
      d.field = field;
      d.fix = read_quantity(o.need("fix"), o.field("fix"));
      // The unit expected for the value follows from the quantity fixed, so "fix" has to be read
      // before "value".
      d.value = read_in(o.need("value"), o.field("value"), si_unit_of_quantity(d.fix.quantity));
      d.free = read_quantity(o.need("free"), o.field("free"));
      o.finish();
      c.specifications.push_back(d);
    }
  }

  if (const json* s = top.find("solver")) {
    Object f(*s, "solver");
    if (const json* tol = f.find("tolerance")) c.solver.tolerance = within(*tol, "solver.tolerance", kToleranceRange);
    if (const json* it = f.find("max_iterations")) {
      // The upper limit also keeps the cast to int below from overflowing.
      if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 100000)
        fail("solver.max_iterations", "expected a positive integer");
      c.solver.max_iterations = static_cast<int>(it->get<int64_t>());
    }
    if (const json* p = f.find("perturbation")) c.solver.perturbation = within(*p, "solver.perturbation", kPerturbationRange);
    if (const json* p = f.find("passes")) {
      // Here 0 is allowed, unlike the iteration limit, which starts from 1.
      if (!p->is_number_integer() || p->get<int64_t>() < 0 || p->get<int64_t>() > 1000)
        fail("solver.passes", "expected an integer from 0 to 1000");
      c.passes = static_cast<int>(p->get<int64_t>());
    }
    f.finish();
  }
  top.finish();
  return c;
}

}  // namespace qevcli
