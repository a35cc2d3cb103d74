/*
 * Reads an optimisation case from JSON and later ties it to a built flowsheet. Parsing comes
 * first: the "optimisation" member is split off, the remainder goes to the ordinary case parsers,
 * and the objective, decisions and constraints are kept as named references with their JSON paths.
 * resolve_problem then needs a Flowsheet, because it turns those names into variable positions and
 * sums of products over them. Input errors in both phases are raised through fail, and the stored
 * paths let the second phase still name the field at fault.
 */
#include "optimisation_case.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "flowsheet_file.h"
#include "quantity.h"

namespace qevcli {
namespace {

using nlohmann::json;

// Being noreturn, it lets callers use a pointer or value straight after the check that calls it.
[[noreturn]] void fail(const std::string& field, const std::string& what) { throw InputError(field + ": " + what); }

// Keeps %g's six significant digits, so 1234567 prints as 1.23457e+06; for messages only, not for
// values that are read back.
std::string shortest(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The index counts from 0, as in JSON paths: the second decision is "optimisation.decisions[1]".
std::string at(const std::string& field, size_t i) { return field + "[" + std::to_string(i) + "]"; }

// An object whose fields are read by name; a field left unread is unknown.
class Object {
 public:
  // Holds a reference to the JSON, which must outlive this object; only the path is owned.
  Object(const json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j.is_object()) fail(path_, "expected an object");
  }
  std::string field(const std::string& key) const { return path_ + "." + key; }
  // Marks the key as read even when it is absent, so optional fields must be asked for here before
  // finish() or they are reported as unknown.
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
  // Call it last, once every permitted field has been looked up: it throws at the first key that
  // no find() or need() has named.
  void finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) fail(field(it.key()), "unknown field");
  }
  const std::string& path() const { return path_; }

 private:
  const json& j_;
  std::string path_;
  std::set<std::string> seen_;
};

double number(const json& v, const std::string& field) { return read_number(v, field); }

std::string text(const json& v, const std::string& field) {
  if (!v.is_string()) fail(field, "expected a string");
  return v.get<std::string>();
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The quantity fields of an object; the caller reads its own fields first.
QuantityRef quantity(Object& o) {
  QuantityRef q;
  // The path travels with the reference so that resolve can name the JSON field long after
  // parsing.
  q.field = o.path();
  const json* unit = o.find("unit");
  const json* stream = o.find("stream");
  // Exactly one of the two must be given; resolve relies on this when it takes an empty unit name
  // to mean a stream.
  if (unit && stream) fail(o.path(), "names both a unit and a stream");
  if (!unit && !stream) fail(o.path(), "names no quantity (\"unit\" or \"stream\" with \"quantity\")");
  if (unit) q.unit = text(*unit, o.field("unit"));
  if (stream) q.stream = text(*stream, o.field("stream"));
  q.quantity = text(o.need("quantity"), o.field("quantity"));
  // Stored in upper case because resolve compares it with the upper-cased component ids, which
  // makes the match ignore case.
  if (const json* c = o.find("component")) q.component = upper(text(*c, o.field("component")));
  if (const json* k = o.find("outlet")) {
    // The integer test comes first, so 1.5 or "2" is refused before the conversion is tried.
    if (!k->is_number_integer() || k->get<long long>() < 1) fail(o.field("outlet"), "expected an outlet number from 1");
    q.outlet = k->get<long long>();
  }
  return q;
}

// With limit set, at least one bound is required, as a constraint without bounds would say
// nothing; a decision may leave out both.
OptimisationSpec::Bounded bounded(const json& v, const std::string& field, bool limit) {
  Object o(v, field);
  OptimisationSpec::Bounded b;
  // The bounds are looked up here but converted only after the quantity is known, since its name
  // decides the unit they are read in.
  const json* lo = o.find("lower");
  const json* hi = o.find("upper");
  b.ref = quantity(o);
  // A bound is in the unit of its quantity (a number in SI units, or with its unit).
  const char* si = si_unit_of_quantity(b.ref.quantity);
  if (lo) b.lower = read_in(*lo, o.field("lower"), si);
  if (hi) b.upper = read_in(*hi, o.field("upper"), si);
  o.finish();
  if (limit && !b.lower && !b.upper) fail(field, "gives neither \"lower\" nor \"upper\"");
  // Equal bounds pass, which pins the quantity to one value.
  if (b.lower && b.upper && *b.lower > *b.upper) fail(o.field("lower"), "is above \"upper\" (the bounds cross)");
  return b;
}

// Accepts one term or an array of them. An array whose first term has "weight": 2 and whose second
// has none gives weights 2 and 1; a lone object is reported under the field itself, without an
// index.
std::vector<std::pair<double, QuantityRef>> objective_terms(const json& v, const std::string& field) {
  std::vector<std::pair<double, QuantityRef>> out;
  auto term = [&](const json& t, const std::string& f) {
    Object o(t, f);
    double w = 1.0;
    if (const json* wj = o.find("weight")) w = number(*wj, o.field("weight"));
    QuantityRef q = quantity(o);
    o.finish();
    out.push_back({w, q});
  };
  if (v.is_array()) {
    if (v.empty()) fail(field, "is empty");
    for (size_t i = 0; i < v.size(); ++i) term(v[i], at(field, i));
  } else {
    term(v, field);
  }
  return out;
}

}  // namespace

OptimisationCase parse_optimisation_case(const json& j) {
  if (!j.is_object()) fail("(top level)", "expected an object");
  auto it = j.find("optimisation");
  if (it == j.end()) fail("optimisation", "missing (qev optimise needs an objective and decisions)");
  // Erasing from a copy leaves the caller's JSON whole, so the iterator found above stays valid
  // and is read again below.
  json rest = j;
  rest.erase("optimisation");
  OptimisationCase c;
  // Exactly one form is filled; the other methods test c.single to tell which.
  if (is_flowsheet_case(rest)) c.sheet = parse_flowsheet(rest);
  else c.single = parse_case(rest);
  {
    double total = 0;
    std::string field = "feed.flows";
    if (c.single)
      for (double f : c.single->feed.flows) total += f;
    for (const UnitSpec& u : c.sheet.units)
      if (u.type == "feed") {
        // The field moves on while the total is still zero, so an error names the first feed that
        // carries flow: with feeds summing to 0, 3 and 4 it is the second. If all are zero it is
        // the last feed.
        if (total == 0) field = u.field + ".flows";
        for (double f : u.flows) total += f;
      }
    const Range& r = kOptimisationFlowRange;
    // Written as a negated range test so that a NaN total is refused too.
    if (!(total >= r.lo && total <= r.hi))
      fail(field, "an optimisation's total feed flow must lie between " + shortest(r.lo) + " and " + shortest(r.hi) +
                      " " + r.unit + " (" + r.why + "), found " + shortest(total));
  }

  Object o(*it, "optimisation");
  OptimisationSpec& s = c.spec;
  {
    Object obj(o.need("objective"), "optimisation.objective");
    const json* mn = obj.find("minimise");
    const json* mx = obj.find("maximise");
    if (mn && mx) fail("optimisation.objective", "gives both \"minimise\" and \"maximise\"");
    if (!mn && !mx) fail("optimisation.objective", "gives neither \"minimise\" nor \"maximise\"");
    s.maximise = mx != nullptr;
    // One of the two pointers is null by the checks above, so testing mn picks both the value and
    // its path.
    s.objective = objective_terms(mn ? *mn : *mx, std::string("optimisation.objective.") + (mn ? "minimise" : "maximise"));
    obj.finish();
  }
  const json& d = o.need("decisions");
  if (!d.is_array() || d.empty()) fail("optimisation.decisions", "expected a non-empty array");
  for (size_t i = 0; i < d.size(); ++i) s.decisions.push_back(bounded(d[i], at("optimisation.decisions", i), false));
  if (const json* l = o.find("constraints")) {
    if (!l->is_array()) fail("optimisation.constraints", "expected an array");
    for (size_t i = 0; i < l->size(); ++i) s.limits.push_back(bounded((*l)[i], at("optimisation.constraints", i), true));
  }
  if (const json* st = o.find("solver")) {
    Object so(*st, "optimisation.solver");
    if (const json* v = so.find("tolerance")) {
      s.settings.tolerance = number(*v, so.field("tolerance"));
      // The negated comparison also refuses NaN.
      if (!(s.settings.tolerance > 0)) fail(so.field("tolerance"), "must be positive");
    }
    if (const json* v = so.find("max_iterations")) {
      if (!v->is_number_integer() || v->get<long long>() < 1) fail(so.field("max_iterations"), "expected a positive integer");
      // Capped while still a long long, so 5000000000 becomes 100000 instead of overflowing int.
      s.settings.max_iterations = static_cast<int>(std::min<long long>(v->get<long long>(), 100000));
    }
    if (const json* v = so.find("relaxation")) {
      if (!v->is_array() || v->empty()) fail(so.field("relaxation"), "expected a non-empty array of numbers");
      // A given list replaces the default one instead of adding to it.
      s.settings.relaxation.clear();
      for (size_t i = 0; i < v->size(); ++i) {
        const double e = number((*v)[i], at(so.field("relaxation"), i));
        if (!(e > 0)) fail(at(so.field("relaxation"), i), "must be positive");
        s.settings.relaxation.push_back(e);
      }
    }
    so.finish();
  }
  o.finish();
  // The Newton settings come from the case's own solver section, not from "optimisation.solver",
  // and can be read only once the case has been parsed.
  s.settings.newton_tolerance = c.solver().tolerance;
  s.settings.newton_iterations = c.solver().max_iterations;
  return c;
}

// A flowsheet case holds the block both as a whole and in each unit, so both are overwritten,
// including any choice a unit made for itself.
void OptimisationCase::set_block(FlashBlock b) {
  if (single) {
    single->flash.block = b;
    return;
  }
  sheet.block = b;
  for (UnitSpec& u : sheet.units) u.block = b;
}

// Each call builds a new Flowsheet from the stored case, owned by the caller.
std::unique_ptr<Flowsheet> OptimisationCase::flowsheet(ModelLibrary& lib, std::vector<int64_t> comps) const {
  if (single) return std::make_unique<Flowsheet>(*single, lib, std::move(comps));
  return std::make_unique<Flowsheet>(sheet, lib, std::move(comps));
}

namespace {

// A quantity of the flowsheet as the case names it, with the vocabulary of
// the design specifications: a stream's "flow" (of a component),
// "total_flow", "mole_fraction", "T", "P", and the optimiser's "recovery" (a
// stream's share of the flowsheet's feed of a component); a unit's named
// quantities ("T", "P", "VF", "duty", "fraction" with an outlet, ...).
struct Resolved {
  Quantity q;
  bool specification = false;  // a variable the case holds fixed
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Builds the quantity as a numerator, and for ratios a denominator, each a list of coefficients
// times variables. Positions count from 1 and the arrays of fs.sys from 0, hence the "- 1" on each
// lookup; position 0 means no such variable. Throws InputError for a name the flowsheet does not
// have.
Resolved resolve(const QuantityRef& r, const Flowsheet& fs) {
  Resolved out;
  Quantity& q = out.q;
  // The only place that sets specification: a sum or a ratio leaves it false and so can never be
  // released as a decision.
  auto single = [&](int64_t p, const std::string& label, const std::string& unit) {
    q.label = label;
    q.unit = unit;
    q.numerator = {{1.0, {p}}};
    out.specification = fs.is_fixed(p);
  };
  if (!r.unit.empty()) {
    const Unit* unit = nullptr;
    for (const auto& u : fs.units)
      if (u->name() == r.unit) unit = u.get();
    if (!unit) fail(r.field + ".unit", "unknown unit " + quoted(r.unit));
    if (!r.component.empty()) fail(r.field + ".component", "a unit's quantity takes no component");
    // The outlet number becomes part of the name: "fraction" with outlet 2 looks up "fraction2".
    const std::string name = r.quantity == "fraction" ? "fraction" + std::to_string(r.outlet) : r.quantity;
    const int64_t v = unit->quantity(name);
    if (!v) {
      std::string have;
      for (const Unit::Quantity& k : unit->quantities()) have += (have.empty() ? "" : ", ") + k.name;
      fail(r.field + ".quantity", "unit " + quoted(r.unit) + " has no quantity " + quoted(name) +
                                      (have.empty() ? std::string() : " (" + have + ")"));
    }
    single(v, r.unit + " " + name, unit_of_type(fs.sys.types[static_cast<size_t>(v - 1)]));
    return out;
  }
  const Stream* st = nullptr;
  for (const Stream& s : fs.streams)
    if (s.name == r.stream) st = &s;
  if (!st) fail(r.field + ".stream", "unknown stream " + quoted(r.stream));
  const int64_t nc = fs.ctx.nc;
  // Counts from 0, with -1 for no component named, and is added to a stream's first flow position:
  // first 11 and comp 2 give position 13.
  int64_t comp = -1;
  if (!r.component.empty()) {
    for (int64_t i = 0; i < nc; ++i)
      if (upper(fs.component_id(i)) == r.component) comp = i;
    if (comp < 0) fail(r.field + ".component", "unknown component " + quoted(r.component));
  }
  const std::string& v = r.quantity;
  const bool needs_component = v == "flow" || v == "mole_fraction" || v == "recovery";
  if (needs_component && comp < 0) fail(r.field + ".component", "missing (a " + v + " names its component)");
  if (!needs_component && comp >= 0) fail(r.field + ".component", "a stream's " + v + " takes no component");
  const std::string id = comp >= 0 ? fs.component_id(comp) : "";
  // A stream's component flows sit at nc consecutive positions from first; first 11 with nc 3
  // gives 11, 12 and 13.
  auto flows = [&]() {
    std::vector<Monomial> m;
    for (int64_t i = 0; i < nc; ++i) m.push_back({1.0, {st->first + i}});
    return m;
  };
  if (v == "T" || v == "P") {
    single(v == "T" ? st->t : st->p, r.stream + " " + v, v == "T" ? "K" : "Pa");
  } else if (v == "flow") {
    single(st->first + comp, r.stream + " " + id + " flow", "kmol/s");
  } else if (v == "total_flow") {
    q.label = r.stream + " total flow";
    q.unit = "kmol/s";
    q.numerator = flows();
  } else if (v == "mole_fraction") {
    q.label = r.stream + " " + id + " mole fraction";
    // A product of a flash unit: the phase composition as the flash block
    // defines it, so that it stays defined where the phase vanishes (the
    // incipient phase): the two-phase flash's y_i ~ F_i R_i K_i and
    // x_i ~ F_i R_i, the general flash's own fraction variables.
    const Unit* src = st->source;
    const bool product = src && src->type() == "flash" && src->flash && src->outlets.size() == 2;
    // The first outlet of a flash unit is its vapour, the second its liquid.
    const bool vapour = product && src->outlets[0] == st;
    if (product) {
      const FlashBlockBase* b = src->flash;
      if (const auto* tp = dynamic_cast<const TwoPhaseFlash*>(b)) {
        const int64_t f1 = b->ports().feed_first;
        // Here j counts from 1, as r() and k() expect, so the wanted component is j == comp + 1.
        // Its monomial goes into both numerator and denominator, and the ratio is that component's
        // share of the phase.
        for (int64_t j = 1; j <= nc; ++j) {
          Monomial m{1.0, {f1 + j - 1, tp->r(j)}};
          if (vapour) m.factors.push_back(tp->k(j));
          if (j == comp + 1) q.numerator = {m};
          q.denominator.push_back(m);
        }
      } else {
        // Unchecked cast: whatever is not a TwoPhaseFlash is taken to be a GeneralFlash, so
        // another kind of block needs its own branch before this one.
        const auto* gf = static_cast<const GeneralFlash*>(b);
        const int64_t x1 = vapour ? gf->layout().y1() : gf->x1();
        for (int64_t j = 0; j < nc; ++j) q.denominator.push_back({1.0, {x1 + j}});
        q.numerator = {q.denominator[static_cast<size_t>(comp)]};
      }
    } else {
      q.numerator = {{1.0, {st->first + comp}}};
      q.denominator = flows();
    }
  } else if (v == "recovery") {
    q.label = r.stream + " " + id + " recovery";
    q.numerator = {{1.0, {st->first + comp}}};
    // One feed with a positive current value or a flow that is not fixed is enough. A component
    // whose flow is fixed at 0 in each feed would make the denominator zero.
    bool fed = false;
    for (const Stream& s : fs.streams)
      if (s.source && s.source->type() == "feed") {
        q.denominator.push_back({1.0, {s.first + comp}});
        fed = fed || fs.sys.x[static_cast<size_t>(s.first + comp - 1)] > 0 || !fs.is_fixed(s.first + comp);
      }
    if (!fed) fail(r.field + ".component", "no feed carries " + id + ", so its recovery (0 / 0) has no value");
  } else {
    fail(r.field + ".quantity",
         "unknown stream quantity " + quoted(v) + " (flow, total_flow, mole_fraction, recovery, T, P)");
  }
  return out;
}

std::string specifications_of(const Flowsheet& fs) {
  std::string s;
  for (const auto& u : fs.units)
    for (const Unit::Quantity& k : u->quantities())
      if (k.var && fs.is_fixed(k.var)) s += (s.empty() ? "" : ", ") + u->name() + " " + k.name;
  return "the case specifies " + (s.empty() ? std::string("no unit quantity") : s) + " and its feeds' flows";
}

// A stream whose pressure is the mixer outlet `target`'s own, come back
// round a loop through units that pass their inlet's pressure on (splitters,
// other mixers without a given P) or lower it by a fixed pressure drop, the
// drops adding up to `drop`. The streams passed are collected in `path`.
bool comes_back_unchanged(const Flowsheet& fs, const Stream* s, const Stream* target, double drop,
                          std::set<const Unit*>& seen, std::vector<const Stream*>& path) {
  // The drops gathered on the way must sum to exactly zero: a loop with a single fixed drop of
  // 5000 Pa returns false here.
  if (s == target) return drop == 0.0;
  const Unit* u = s->source;
  // A unit is entered once per search, which ends the recursion on inner loops that never reach
  // the target. A stream without a source ends the walk as well.
  if (!u || !seen.insert(u).second) return false;
  path.push_back(s);
  const int64_t p = u->quantity("P"), dp = u->quantity("pressure_drop");
  // A mixer with a given P sets its outlet pressure itself and so breaks the chain.
  const bool passes = u->type() == "splitter" || (u->type() == "mixer" && !(p && fs.is_fixed(p)));
  if (passes || (dp && fs.is_fixed(dp) && !fs.is_fixed(p))) {
    const double d = passes ? 0.0 : fs.sys.x[static_cast<size_t>(dp - 1)];
    for (const Stream* in : u->inlets)
      if (comes_back_unchanged(fs, in, target, drop + d, seen, path)) return true;
  }
  // Undone on failure only, so after a successful search path holds just the streams of the loop
  // found; the target is not among them.
  path.pop_back();
  return false;
}

// A mixer's outlet pressure is the lowest of its inlets'. Where an inlet
// comes back round a loop at the outlet's own pressure, that row reads
// P = min(P_feed, P): every pressure up to the other inlets' solves it, and
// no equation of the flowsheet fixes which. A simulation starts at the
// feed's pressure, an optimiser is free to lower it: refused, naming the
// mixer, unless a design specification holds a pressure of the loop.
void refuse_free_loop_pressures(const Flowsheet& fs) {
  // Positions of all variables that appear in a design specification; a loop pressure found here
  // is taken as settled.
  std::set<int64_t> held;
  if (const HostEquations* h = fs.specification_block)
    for (size_t i = 0; i < h->size(); ++i)
      for (const HostRow::Term& t : h->row(i).terms) held.insert(t.a.position());
  for (const auto& u : fs.units) {
    if (u->type() != "mixer" || fs.is_fixed(u->quantity("P"))) continue;
    const Stream* out = u->outlets[0];
    for (const Stream* in : u->inlets) {
      // Started afresh for each inlet, so units visited from one inlet do not block the search
      // from the next.
      std::set<const Unit*> seen;
      std::vector<const Stream*> path;
      if (!comes_back_unchanged(fs, in, out, 0.0, seen, path)) continue;
      // The outlet is tested by itself because the search leaves it out of path.
      bool fixed = held.count(out->p) > 0;
      for (const Stream* s : path) fixed |= held.count(s->p) > 0;
      if (fixed) continue;
      fail(u->spec().field, "the pressure of " + quoted(u->name()) + "'s outlet " + quoted(out->name) +
                                " is fixed by no equation: its inlet " + quoted(in->name) +
                                " comes back round a loop with no pressure change, so any pressure up to its other "
                                "inlets' solves the mixer (give the mixer \"P\")");
    }
  }
}

}  // namespace

Problem resolve_problem(const OptimisationSpec& spec, const Flowsheet& fs) {
  // Runs before any name is resolved, so a loop with a free pressure is reported ahead of errors
  // in the objective, decisions or constraints.
  refuse_free_loop_pressures(fs);
  Problem p;
  p.maximise = spec.maximise;
  p.settings = spec.settings;
  for (const auto& [w, ref] : spec.objective) p.objective.push_back({w, resolve(ref, fs).q});
  // Holds positions, not labels, so two different names for the same variable also count as a
  // double release.
  std::set<int64_t> taken;
  for (const auto& d : spec.decisions) {
    const Resolved r = resolve(d.ref, fs);
    // Only a variable that the case holds fixed can become a decision; the message lists the unit
    // quantities that qualify.
    if (!r.specification || r.q.variable() == 0)
      fail(d.ref.field, r.q.label + " is not a specification of the case (" + specifications_of(fs) + ")");
    const int64_t pos = r.q.variable();
    if (!taken.insert(pos).second) fail(d.ref.field, r.q.label + " is released twice");
    for (const auto& u : fs.units)
      if (u->held_slack && u->quantity("VF") == pos)
        fail(d.ref.field, "a bubble- or dew-point vapour fraction cannot be released");
    Decision dec;
    dec.label = r.q.label;
    dec.unit = r.q.unit;
    dec.position = pos;
    // A missing bound leaves the Decision's own default in place, whereas a limit below takes over
    // the optional bounds as they are.
    if (d.lower) dec.lower = *d.lower;
    if (d.upper) dec.upper = *d.upper;
    p.decisions.push_back(dec);
  }
  for (const auto& l : spec.limits) {
    Limit lim;
    lim.quantity = resolve(l.ref, fs).q;
    lim.lower = l.lower;
    lim.upper = l.upper;
    p.limits.push_back(lim);
  }
  return p;
}

}  // namespace qevcli
