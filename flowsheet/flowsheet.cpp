/*
 * Turns a case into one square system of equations and unknowns and keeps the passes that evaluate
 * it. The constructor only records the case; build() connects units by their streams, lets the
 * units declare variables and blocks, applies the specifications, then runs the dimension, name
 * and sparsity passes, checks the structure and computes starting values. The blocks share one
 * System and find their place in it through the counters the dimension pass stored, so variables
 * and blocks have to be added before that pass. The residual, Jacobian and scaling passes serve a
 * solver, and verify() judges the resulting stream values against balances and composition
 * specifications. Variables and equations are numbered from one, so the arrays are read at the
 * number less one.
 */
#include "flowsheet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "host.h"
#include "qev/host_services.h"
#include "structure.h"

namespace qevfs {
namespace {

// The scales are read through functions at each use because set_flow_scale rewrites the first
// setting at run time; a constant copied at start-up would miss that. Streams take s1 for
// component flows, s2 for temperature, s3 for molar enthalpy and s5 for pressure.
double s1() { return HOST_SCALE_SETTINGS[0]; }
double s2() { return HOST_SCALE_SETTINGS[1]; }
double s3() { return HOST_SCALE_SETTINGS[2]; }
double s5() { return HOST_SCALE_SETTINGS[4]; }

// Ten significant digits, so that small departures from a specified value still show in a message.
std::string number_text(double v) {
  std::ostringstream o;
  o.precision(10);
  o << v;
  return o.str();
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Maps the type code a variable is declared with to its SI unit on a kmol basis. The streams use
// 11 for flows, 22 for temperature, 20 for pressure and 6 for molar enthalpy. An unknown code
// gives an empty text, the same as a dimensionless one, so a caller cannot tell the two apart.
const char* unit_of_type(int64_t code) {
  switch (code) {
    case 6: return "J/kmol";
    case 11: return "kmol/s";
    case 12: return "m3/s";
    case 13: return "W";
    case 20: return "Pa";
    case 22: return "K";
    case 43: return "m3/kmol";
    case 44: return "";
    case kTypeMolecularWeight: return "kg/kmol";
    case kTypeEntropy:
    case kTypeHeatCapacity: return "J/(kmol K)";
    default: return "";
  }
}

namespace {
void set_flow_scale(double feed) {
  double scale = 1.0;
  // The 1e-9 absorbs rounding in the logarithm of an exact power of ten: if log10 of 0.01 came out
  // a hair above -2, the ceiling would jump to -1 and the scale would be ten times too large. The
  // next line guards its floor the same way.
  if (std::isfinite(feed) && feed > 0 && feed <= 0.1) scale = std::pow(10.0, std::ceil(std::log10(feed) - 1e-9));
  if (std::isfinite(feed) && feed >= 10) scale = std::pow(10.0, std::floor(std::log10(feed) + 1e-9));
  // Stream variables copy this value when connect() declares them, so it has to be set before the
  // first build(); a later change does not reach the scales already copied.
  HOST_SCALE_SETTINGS[0] = scale;
}
}  // namespace

// Sums the component flows over the feed units alone, so a large recycle has no influence on the
// scale.
void set_flow_scale(const FlowsheetCase& c) {
  double feed = 0;
  for (const UnitSpec& u : c.units)
    if (u.type == "feed")
      for (double f : u.flows) feed += f;
  set_flow_scale(feed);
}

void set_flow_scale(const Case& c) {
  double feed = 0;
  for (double f : c.feed.flows) feed += f;
  set_flow_scale(feed);
}

// Expresses the single flash as a feed unit and a flash unit joined by three streams, so that one
// build path serves both kinds of case. The stream names here must match the inlets and outlets
// given to the two units below, since connect() joins them by name. The field texts are what input
// errors are reported under.
FlowsheetCase one_flash_flowsheet(const Case& c) {
  FlowsheetCase f;
  f.components = c.components;
  f.thermo = c.thermo;
  f.block = c.flash.block;
  f.solver = c.solver;
  f.passes = 1;
  for (const char* name : {"FEED", "VAPOUR", "LIQUID"}) {
    StreamSpec s;
    s.name = name;
    s.field = "streams";
    f.streams.push_back(s);
  }
  UnitSpec feed;
  feed.name = "FEED";
  feed.type = "feed";
  feed.field = "feed";
  feed.outlets = {"FEED"};
  feed.flows = c.feed.flows;
  feed.t = c.feed.t;
  // A feed given no pressure of its own enters at the pressure specified for the flash.
  feed.p = c.feed.p ? c.feed.p : c.flash.p;
  feed.enthalpy = c.feed.enthalpy;
  UnitSpec flash;
  flash.name = "FLASH";
  flash.type = "flash";
  flash.field = "flash";
  flash.inlets = {"FEED"};
  flash.outlets = {"VAPOUR", "LIQUID"};
  flash.block = c.flash.block;
  flash.t = c.flash.t;
  flash.p = c.flash.p;
  flash.vf = c.flash.vf;
  flash.duty = c.flash.duty;
  flash.report_vapour = flash.report_liquid = {"MW", "EN", "SM", "VM", "CP", "ENC", "SMC"};
  f.units = {feed, flash};
  return f;
}

// Stores the case and fills the context the blocks share; no variable, unit or block exists until
// build(). The numbers in comps must stand in the same order as the components of the case,
// because index i is used for both.
Flowsheet::Flowsheet(const FlowsheetCase& c, ModelLibrary& lib, std::vector<int64_t> comps)
    : kase(c) {
  ctx.lib = &lib;
  // The count is taken before comps is moved from; after the move its size could no longer be
  // relied on.
  ctx.nc = static_cast<int64_t>(comps.size());
  ctx.comps = std::move(comps);
  // Each component identifier is packed into two words, so component i occupies words 2i and 2i +
  // 1.
  ctx.comp_words.assign(static_cast<size_t>(2 * ctx.nc), 0);
  for (int64_t i = 0; i < ctx.nc; ++i)
    identifier_words(kase.components[static_cast<size_t>(i)].id, &ctx.comp_words[2 * i], 2);
  ctx.selector = static_cast<int64_t>(kase.thermo.model);
  ctx.option_record[0] = ctx.selector;
  ctx.perturbation = kase.solver.perturbation;
}

Flowsheet::Flowsheet(const Case& c, ModelLibrary& lib, std::vector<int64_t> comps)
    : Flowsheet(one_flash_flowsheet(c), lib, std::move(comps)) {
  // Set after the delegated constructor has finished and before build(), where it is passed on to
  // make_unit and makes name_blocks_by_unit leave the names alone.
  single = c;
}

const std::string& Flowsheet::component_id(int64_t i) const {
  return kase.components[static_cast<size_t>(i)].id;
}

// Appends a host variable and returns its number, counted from one, which leaves 0 free to mean
// that there is no such variable. Calls must come before the dimension pass: the blocks' locals
// are numbered from nhost + 1, so a variable added later would collide with the first local.
int64_t Flowsheet::add_var(const std::string& name, int64_t type, double scale, double value,
                           bool fixed) {
  host_vars_.push_back({name, type, scale, value, fixed});
  nhost = static_cast<int64_t>(host_vars_.size());
  return nhost;
}

// Changes the declared start, not the live system. build() copies host_vars_ into sys after
// allocating it, so a call after that copy has no effect until the next build.
void Flowsheet::sys_start(int64_t p, double value) { host_vars_[p - 1].value = value; }
void Flowsheet::fix_start(int64_t p) { host_vars_[p - 1].fixed = true; }

// Two families need a pair of routines, one for dimensions and one for derivatives; the others are
// recognised by their single SET routine. add_property throws when this is false, so a caller that
// can do without the property has to ask first.
bool Flowsheet::family_available(Family f) {
  ModelLibrary& lib = *ctx.lib;
  switch (f) {
    case Family::enc: return lib.has("QEV_ENCDIM") && lib.has("QEV_ENCJAC");
    case Family::smc: return lib.has("QEV_SMCDIM") && lib.has("QEV_SMCJAC");
    default: return lib.has(std::string("QEV_") + family_code(f) + "SET");
  }
}

// Keeps the codes in the order first met and adds none twice, however many units lack the same
// family.
void Flowsheet::note_missing(const std::string& code) {
  if (std::find(missing_families.begin(), missing_families.end(), code) == missing_families.end())
    missing_families.push_back(code);
}

// The flowsheet owns the block through blocks, while the unit keeps a plain pointer for its own
// listing. Growing the vector moves the owning pointers and not the blocks themselves, so the
// returned reference stays good. A null owner marks a block that belongs to the whole flowsheet,
// such as the specifications.
HostEquations& Flowsheet::add_host_block(Unit* owner, const std::string& title) {
  blocks.push_back(std::make_unique<HostEquations>(ctx, title));
  auto* b = static_cast<HostEquations*>(blocks.back().get());
  if (owner) owner->blocks.push_back(b);
  return *b;
}

FlashBlockBase& Flowsheet::add_flash(Unit* owner, FlashBlock kind, const FlashPorts& ports) {
  // Labels run F1, F2 and so on over the whole flowsheet. The library builds its row and variable
  // names from them, and name_blocks_by_unit later finds the unit again by this label.
  const std::string label = "F" + std::to_string(++flash_count_);
  if (kind == FlashBlock::general) {
    if (!ctx.lib->has("QEV_GFLSET")) throw LibraryError("the model library has no general flash (QEV_GFLSET)");
    blocks.push_back(std::make_unique<GeneralFlash>(ctx, label, ports));
  } else {
    if (!ctx.lib->has("QEV_2FLSET")) throw LibraryError("the model library has no two-phase flash (QEV_2FLSET)");
    blocks.push_back(std::make_unique<TwoPhaseFlash>(ctx, label, ports));
  }
  auto* b = static_cast<FlashBlockBase*>(blocks.back().get());
  if (owner) owner->blocks.push_back(b);
  return *b;
}

PropertyBlock& Flowsheet::add_property(Unit* owner, Family f, bool vapour, const FlashBlockBase& flash,
                                       int64_t var, const std::string& id) {
  if (!family_available(f))
    throw LibraryError(std::string("the model library has no ") + property_noun(f) + " relation (" +
                       family_code(f) + ")");
  blocks.push_back(std::make_unique<PropertyBlock>(ctx, f, vapour, flash, var, id));
  auto* b = static_cast<PropertyBlock*>(blocks.back().get());
  if (owner) owner->blocks.push_back(b);
  return *b;
}

const Stream& Flowsheet::stream(const std::string& name) const {
  for (const Stream& s : streams)
    if (s.name == name) return s;
  throw std::out_of_range("no stream " + name);
}

// Returns the first unit in case order that is of type flash; other types that also hold a flash
// block are passed over, and null means there is none.
Unit* Flowsheet::flash_unit() const {
  for (const auto& u : units)
    if (u->flash && u->type() == "flash") return u.get();
  return nullptr;
}

template <class F>
void Flowsheet::pass(F&& f) {
  // Every block starts from the counters the dimension pass gave it (mode 3
  // moves no non-zero counter, so a plain running count would drift).
  for (auto& b : blocks) {
    // The block works on a copy of its counters, so its stored first stays valid for the next
    // pass.
    Counters k = b->first;
    f(*b, k);
    // A block may leave the equation counter where it was or carry it to its end. With first.eq 10
    // and last.eq 14, ending at 10 or 14 is accepted, while 12 means the block wrote a different
    // number of rows than it declared, and the blocks' positions can no longer be trusted.
    if (k.eq != b->first.eq && k.eq != b->last.eq)
      throw std::logic_error("equation counter out of step after " + b->title());
  }
}

// Streams and units by name, each stream with one source and at most one
// sink; the streams' variables.
void Flowsheet::connect() {
  std::map<std::string, Stream*> by_name;
  for (const StreamSpec& s : kase.streams) {
    if (by_name.count(s.name)) throw InputError(s.field + ".name: duplicate stream name " + quoted(s.name));
    streams.push_back(Stream{});
    // Streams are held by address from here on, in by_name, in the units' inlets and outlets and
    // in the tears, so the container must keep its elements in place as it grows.
    Stream& st = streams.back();
    st.name = s.name;
    // Points into the case held by this flowsheet, so the list of streams in kase must not be
    // changed afterwards.
    st.guess = &s;
    by_name[s.name] = &st;
  }
  std::set<std::string> unit_names;
  for (const UnitSpec& u : kase.units) {
    if (!unit_names.insert(u.name).second)
      throw InputError(u.field + ".name: duplicate unit name " + quoted(u.name));
    units.push_back(make_unit(u, single.has_value()));
    Unit& unit = *units.back();
    // A count of zero or more inlets is required exactly, and so is a positive count of outlets.
    // Of the negative codes, -1 asks for at least one inlet and -2 for at least two outlets.
    const Connections want = connections_of(u.type);
    const bool one_in = want.inlets == 1, one_out = want.outlets == 1;
    const std::string in_field = u.field + (one_in ? ".inlet" : ".inlets");
    const bool named_outlets = u.type == "flash" || u.type == "three-phase";
    // Errors name the field as the user wrote it. Flash and three-phase units give their outlets
    // by role (vapour, liquid), so for them the plain unit field is the base and the role is
    // appended in the loop below.
    const std::string out_field = u.field + (named_outlets ? "" : one_out ? ".outlet" : ".outlets");
    if (want.inlets >= 0 && static_cast<int>(u.inlets.size()) != want.inlets)
      throw InputError(in_field + ": missing");
    if (want.inlets == -1 && u.inlets.empty()) throw InputError(in_field + ": missing");
    if (want.outlets == -2 && u.outlets.size() < 2) throw InputError(out_field + ": two or more outlets needed");
    if (want.outlets > 0 && static_cast<int>(u.outlets.size()) != want.outlets)
      throw InputError(out_field + ": missing");
    for (size_t k = 0; k < u.inlets.size(); ++k) {
      const std::string field = one_in ? in_field : in_field + "[" + std::to_string(k) + "]";
      auto it = by_name.find(u.inlets[k]);
      if (it == by_name.end()) throw InputError(field + ": unknown stream " + quoted(u.inlets[k]));
      Stream& s = *it->second;
      if (s.sink)
        throw InputError(field + ": stream " + quoted(s.name) + " already flows into unit " +
                         quoted(s.sink->name()));
      s.sink = &unit;
      unit.inlets.push_back(&s);
    }
    for (size_t k = 0; k < u.outlets.size(); ++k) {
      std::string field = one_out ? out_field : out_field + "[" + std::to_string(k) + "]";
      if (u.type == "flash") field = u.field + (k == 0 ? ".vapour" : ".liquid");
      if (u.type == "three-phase") field = u.field + (k == 0 ? ".vapour" : k == 1 ? ".liquid1" : ".liquid2");
      auto it = by_name.find(u.outlets[k]);
      if (it == by_name.end()) throw InputError(field + ": unknown stream " + quoted(u.outlets[k]));
      Stream& s = *it->second;
      if (s.source)
        throw InputError(field + ": stream " + quoted(s.name) + " already comes from unit " +
                         quoted(s.source->name()));
      s.source = &unit;
      unit.outlets.push_back(&s);
    }
  }
  // This can only be judged once every unit has claimed its outlets. A stream without a sink
  // passes, since it is simply a product leaving the flowsheet.
  for (size_t k = 0; k < streams.size(); ++k)
    if (!streams[k].source)
      throw InputError(kase.streams[k].field + ": stream " + quoted(streams[k].name) + " has no source unit");
  check_fed();

  // The streams' variables: NC component flows, T, P, molar enthalpy.
  for (Stream& s : streams) {
    // The component flows must be declared one after another: code throughout reaches component i
    // as first + i. With three components the first stream takes 1 to 3 for its flows, then 4, 5
    // and 6 for temperature, pressure and enthalpy, and the second stream starts at 7.
    for (int64_t i = 0; i < ctx.nc; ++i) {
      const int64_t p = add_var(s.name + "." + component_id(i) + ".FLOW", 11, s1(), 0.0, false);
      if (i == 0) s.first = p;
    }
    s.t = add_var(s.name + ".TEMP", 22, s2(), 0.0, false);
    s.p = add_var(s.name + ".PRES", 20, s5(), 0.0, false);
    s.h = add_var(s.name + ".ENTH", 6, s3(), 0.0, false);
  }
}

// Every unit must be reached by some feed through the streams: a loop that
// no feed reaches (a recycle closed on itself, a column fed by its own
// product) holds whatever flow it starts with, every such flow an answer of
// its equations, so the answer would be its initial guess.
void Flowsheet::check_fed() const {
  // Grows the set of fed units from the feeds downstream, sweeping until a sweep adds nothing. One
  // fed inlet is enough, so a mixer joining a feed and a recycle counts as reached. The set only
  // grows, which bounds the number of sweeps.
  std::set<const Unit*> reached;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& u : units) {
      if (reached.count(u.get())) continue;
      const bool fed = u->type() == "feed" || std::any_of(u->inlets.begin(), u->inlets.end(), [&](const Stream* s) {
                         return reached.count(s->source) != 0;
                       });
      // The insertion stands to the left of the or so that it is carried out even when grew is
      // already true.
      if (fed) grew = reached.insert(u.get()).second || grew;
    }
  }
  if (reached.size() == units.size()) return;
  std::string names, flows;
  const Unit* first = nullptr;
  for (const auto& u : units) {
    if (reached.count(u.get())) continue;
    if (!first) first = u.get();
    names += (names.empty() ? "" : ", ") + quoted(u->name());
    for (const Stream* o : u->outlets) flows += (flows.empty() ? "" : ", ") + quoted(o->name);
  }
  if (!first) return;  // (never: a unit was left unreached)
  throw StructureError(first->spec().field + ": no feed reaches unit" + (names.find(',') == std::string::npos ? " " : "s ") +
                       names + " (streams " + flows +
                       "): a loop without a feed holds any flow it starts with, so its answer is undetermined; "
                       "feed it, or take it out");
}

// A specification fixes one quantity at its value and frees one the units
// fixed. A stream's total flow or mole fraction is a host equation of its
// own; every other quantity is a variable.
void Flowsheet::apply_specifications() {
  if (kase.specifications.empty()) return;
  specification_block = &add_host_block(nullptr, "specifications");
  // Finds the quantity a specification names. The result is the variable's number, or 0 when the
  // quantity is no variable and has been written into row as an equation instead. Names that
  // cannot be resolved throw, so 0 has no other meaning.
  auto resolve = [&](const QuantitySpec& q, bool allow_equation, HostRow* row, double value) -> int64_t {
    if (!q.stream.empty()) {
      auto it = std::find_if(streams.begin(), streams.end(), [&](const Stream& s) { return s.name == q.stream; });
      if (it == streams.end()) throw InputError(q.field + ".stream: unknown stream " + quoted(q.stream));
      const Stream& s = *it;
      int64_t comp = -1;
      if (q.quantity == "flow" || q.quantity == "mole_fraction") {
        for (int64_t i = 0; i < ctx.nc; ++i)
          if (component_id(i) == q.component) comp = i;
        if (comp < 0) throw InputError(q.field + ".component: unknown component " + quoted(q.component));
      }
      if (q.quantity == "flow") return s.first + comp;
      if (q.quantity == "T") return s.t;
      if (q.quantity == "P") return s.p;
      if (q.quantity == "total_flow" || q.quantity == "mole_fraction") {
        // Must come before row is touched: a quantity to be freed is resolved with a null row.
        if (!allow_equation)
          throw InputError(q.field + ".quantity: " + q.quantity + " is not a variable that can be freed");
        row->scale = s1();
        if (q.quantity == "total_flow") {
          row->name = s.name + ".SPEC.TOTFLOW";
          row->constant = -value;
          // The row reads sum of flows less the value equals zero.
          for (int64_t i = 0; i < ctx.nc; ++i) row->add(1.0, host_var(s.first + i));
        } else {
          row->name = s.name + ".SPEC." + q.component + ".MOLFRAC";
          // The mole fraction is written as flow less value times total flow, which is linear and
          // needs no division by a total that may be zero. For a value of 0.95 the named component
          // counts 1 - 0.95 = 0.05 and the others -0.95. At zero flow the row holds whatever the
          // value, which is why verify() looks at the stream's flow as well.
          for (int64_t i = 0; i < ctx.nc; ++i) row->add(-value, host_var(s.first + i));
          row->add(1.0, host_var(s.first + comp));
        }
        return 0;
      }
      throw InputError(q.field + ".quantity: unknown stream quantity " + quoted(q.quantity) +
                       " (flow, total_flow, mole_fraction, T, P)");
    }
    auto it = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u->name() == q.unit; });
    if (it == units.end()) throw InputError(q.field + ".unit: unknown unit " + quoted(q.unit));
    // Split fractions are looked up by outlet number, so outlet 2 becomes fraction2.
    const std::string name = q.quantity == "fraction" ? "fraction" + std::to_string(q.outlet) : q.quantity;
    const int64_t v = (*it)->quantity(name);
    if (!v) {
      std::string have;
      for (const Unit::Quantity& k : (*it)->quantities()) have += (have.empty() ? "" : ", ") + k.name;
      throw InputError(q.field + ".quantity: unit " + quoted(q.unit) + " has no quantity " + quoted(name) +
                       (have.empty() ? std::string() : " (" + have + ")"));
    }
    if ((*it)->is_result(v))
      throw InputError(q.field + ".quantity: " + quoted(name) + " of unit " + quoted(q.unit) +
                       " is computed from the answer, not a variable of the equations");
    return v;
  };
  // Specifications take effect in the order given, and a later one sees what the earlier ones have
  // fixed and freed. Each adds a fixed variable or one row and frees one variable, so the numbers
  // of unknowns and equations stay matched.
  for (const DesignSpec& d : kase.specifications) {
    HostRow row;
    const int64_t fix = resolve(d.fix, true, &row, d.value);
    if (fix) {
      HostVar& h = host_vars_[fix - 1];
      if (h.fixed) throw InputError(d.fix.field + ": " + h.name + " is fixed already");
      h.fixed = true;
      h.value = d.value;
    } else {
      specification_block->add(row);
    }
    const int64_t free = resolve(d.free, false, nullptr, 0.0);
    // Tested before the fixed flag below: the variable has just been fixed above, so that test
    // would let it through and the two steps would cancel. When fix is 0 the two cannot be equal,
    // since a freed quantity always resolves to a variable.
    if (free == fix)
      throw InputError(d.field + ": fixes and frees the same quantity (" + host_vars_[free - 1].name +
                       "), so it cannot move what it fixes; free another quantity");
    HostVar& h = host_vars_[free - 1];
    if (!h.fixed) throw InputError(d.free.field + ": " + h.name + " is not fixed");
    h.fixed = false;
    freed.push_back(free);
  }
}

// A specification whose freed split fraction cannot move what it fixes:
// the splitter returns part of a flash drum's product to the drum's inlet
// through units that keep its composition (mixers, heaters, valves,
// splitters), and the drum's T and P are fixed. The product returned has
// the composition of the drum's own phase, so the drum's equilibrium holds
// with the same products for any recycle: only the flows in the loop move.
// A quantity of a stream outside the loop (a purge, the drum's other
// product) is then the same at every split fraction.
void Flowsheet::check_specifications_move() const {
  auto unit_named = [&](const std::string& n) -> const Unit* {
    for (const auto& u : units)
      if (u->name() == n) return u.get();
    return nullptr;
  };
  for (const DesignSpec& d : kase.specifications) {
    // Only a freed split fraction paired with a quantity of a stream is examined; other pairs are
    // left to the structure analysis.
    if (d.free.quantity != "fraction" || d.fix.stream.empty()) continue;
    const Unit* split = unit_named(d.free.unit);
    if (!split || split->type() != "splitter" || split->inlets.empty()) continue;
    const Unit* drum = split->inlets[0]->source;
    if (!drum || drum->type() != "flash") continue;
    const int64_t t = drum->quantity("T"), p = drum->quantity("P");
    // Reads the flags as the specifications left them, so a drum whose temperature or pressure has
    // been freed is not objected to.
    if (!t || !p || !host_vars_[t - 1].fixed || !host_vars_[p - 1].fixed) continue;
    // The streams from the splitter on through composition-keeping units.
    std::vector<const Stream*> seen(split->outlets.begin(), split->outlets.end());
    // The list grows while it is walked, hence the index: an iterator would not survive the
    // push_back. The walk stops at the drum and at units that change composition.
    for (size_t k = 0; k < seen.size(); ++k) {
      const Unit* next = seen[k]->sink;
      if (!next || next == drum) continue;
      const std::string& ty = next->type();
      if (ty != "mixer" && ty != "heater" && ty != "cooler" && ty != "valve" && ty != "splitter") continue;
      for (const Stream* o : next->outlets)
        if (std::find(seen.begin(), seen.end(), o) == seen.end()) seen.push_back(o);
    }
    // Those from which the drum's inlet is reached: the loop.
    std::set<const Stream*> loop = {split->inlets[0]};
    // Works backwards from the drum. If the liquid goes to a splitter giving R and PURGE, and R
    // passes a mixer as M into the drum, the first sweep takes M and the second takes R, because
    // the mixer's outlet is then in the loop. PURGE never joins, so fixing one of its quantities
    // by this split fraction is refused.
    for (bool grew = true; grew;) {
      grew = false;
      for (const Stream* st : seen) {
        if (loop.count(st)) continue;
        const bool in = st->sink == drum || (st->sink && std::any_of(st->sink->outlets.begin(), st->sink->outlets.end(),
                                                                      [&](const Stream* o) { return loop.count(o) != 0; }));
        if (in) grew = loop.insert(st).second || grew;
      }
    }
    if (loop.size() == 1) continue;  // no return to the drum
    const bool outside = std::none_of(loop.begin(), loop.end(), [&](const Stream* st) { return st->name == d.fix.stream; });
    if (!outside) continue;
    throw InputError(d.field + ": the split fraction of " + quoted(split->name()) + " cannot move the " +
                     d.fix.quantity + " of stream " + quoted(d.fix.stream) + ": it returns " + quoted(drum->name()) +
                     "'s own product to its inlet at a fixed T and P, which leaves the drum's products as they are "
                     "and moves only the flows in the loop; fix a quantity of the loop, or free the drum's T or P");
  }
}

// The library names its rows and locals by block label ("BLKEQN.F3_KVALRES_
// METHANE", "BLK.F3_VAPFLOW_METHANE", "F3L.BLKEQN.MOLWT"): in a flowsheet
// they are named by the unit the user wrote instead ("DRUM_KVALRES_METHANE",
// "DRUM_VAPFLOW_METHANE", "DRUM.LIQ.MOLWT"; a column's by its stage,
// "C1.S3_KVALRES_METHANE"). The blocks' own endings (_UPRES, _LORES, _UBND,
// _LBND) stay.
void Flowsheet::name_blocks_by_unit() {
  if (single) return;  // the single flash keeps the library's own names
  for (const auto& u : units) {
    // A column's stages are numbered by the order in which its flash blocks were added, so a
    // column has to add them stage by stage.
    std::map<std::string, std::string> shown;  // flash label -> prefix
    int stage = 0;
    for (Block* b : u->blocks)
      if (const auto* f = dynamic_cast<const FlashBlockBase*>(b)) {
        ++stage;
        shown[f->label()] = u->name() + (u->type() == "column" ? ".S" + std::to_string(stage) : std::string());
      }
    auto renamed = [&](const std::string& n) -> std::string {
      for (const char* head : {"BLKEQN.", "BLK."}) {
        const std::string h = head;
        if (n.rfind(h, 0) != 0) continue;
        const size_t bar = n.find('_', h.size());
        if (bar == std::string::npos) return n;
        // The label is compared whole, up to the underscore, so F1 is not mistaken for F12.
        const auto it = shown.find(n.substr(h.size(), bar - h.size()));
        return it == shown.end() ? n : it->second + n.substr(bar);
      }
      const size_t dot = n.find(".BLKEQN.");
      if (dot == std::string::npos) return n;
      const std::string id = n.substr(0, dot);
      for (const auto& [label, prefix] : shown) {
        // A matching beginning is not enough here, as the phase letters follow the label directly.
        // For F12L the label F1 also fits, but leaves 2L, which is no phase, so the search goes on
        // to F12, which leaves L and gives LIQ.
        if (id.rfind(label, 0) != 0) continue;
        static const std::map<std::string, std::string> phase = {
            {"V", "VAP"}, {"L", "LIQ"}, {"VD", "VAPD"}, {"LD", "LIQD"}, {"HV", "VAP"}, {"HL", "LIQ"}};
        const auto p = phase.find(id.substr(label.size()));
        if (p != phase.end()) return prefix + "." + p->second + "." + n.substr(dot + 8);
      }
      return n;
    };
    for (Block* b : u->blocks) {
      // Host equations already carry names made from the user's own units and streams.
      if (!b || dynamic_cast<HostEquations*>(b)) continue;
      // Counters hold how many rows or variables come before a block, so its own run from first +
      // 1 to last inclusive.
      for (int64_t e = b->first.eq + 1; e <= b->last.eq; ++e) sys.set_eq_name(e, renamed(sys.eq_name(e)));
      for (int64_t v = b->first.lv + 1; v <= b->last.lv; ++v) sys.set_var_name(v, renamed(sys.var_name(v)));
    }
  }
}

// Takes one unknown and one equation out together, which keeps the system square. The flags are
// sized by build() and reset there, so a hold has to be made again after a rebuild.
void Flowsheet::hold(int64_t var, int64_t row) {
  sys.value(var) = 0.0;
  fixed_[var - 1] = 1;
  dropped_[row - 1] = 1;
}

void Flowsheet::initialise_flash(FlashBlockBase& b, bool note_moves) {
  // The block writes its locals and the host variables it is connected to;
  // every fixed variable and the block's feed are put back afterwards.
  // Only those positions can move: its locals, the host variables of its
  // nine index arguments, its feed and its pressure.
  std::vector<int64_t> touched;
  // Saving just these positions spares copying the whole system for each flash, which counts in a
  // column with many stages. If a block came to write elsewhere, the list would have to grow with
  // it, or a fixed value could be lost unnoticed.
  for (int64_t v = b.first.lv + 1; v <= b.last.lv; ++v) touched.push_back(v);
  for (int a = flash_arg::first; a <= flash_arg::last; ++a) {
    // An index of zero or less means that the argument is not connected to a variable.
    if (b.indices()[static_cast<size_t>(a - flash_arg::first)] <= 0) continue;
    const int64_t p = b.position(a), width = flash_arg::is_group(a) ? ctx.nc : 1;
    for (int64_t i = 0; i < width; ++i) touched.push_back(p + i);
  }
  const FlashPorts& f = b.ports();
  for (int64_t i = 0; i < ctx.nc; ++i) touched.push_back(f.feed_first + i);
  touched.push_back(f.feed_enthalpy);
  touched.push_back(f.pressure);
  // put_back finds a variable's saved value by binary search, so the list must be sorted; removing
  // duplicates keeps one saved value per variable.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  touched.erase(std::remove_if(touched.begin(), touched.end(), [&](int64_t v) { return v < 1 || v > sys.nvar; }),
                touched.end());
  std::vector<double> before(touched.size());
  for (size_t j = 0; j < touched.size(); ++j) before[j] = sys.x[static_cast<size_t>(touched[j] - 1)];
  Counters k = b.first;
  b.initialise(k, sys);
  // The two-phase block bounds its Rachford-Rice value and its slacks at
  // 1000 and steps them by 1, in kmol/s; they are flows (sums of feed
  // flows), so at a flow scale above 1 their bounds and steps grow with it:
  // in scaled terms a flowsheet fed 1e6 kmol/s is then bounded as one fed
  // 1 kmol/s (else its slacks stop at 1e-2 scaled).
  if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(&b)) {
    const int64_t phi = two->phi(), u = two->upper_slack(), w = two->lower_slack();
    for (int64_t v : {phi, u, w}) {
      if (is_fixed(v)) continue;
      // At a flow scale of 1000 the upper bound becomes 1e6 and the step 1000. At a scale of 1 or
      // less the maximum keeps the block's own figures, so nothing is tightened.
      sys.upper[v - 1] = std::max(sys.upper[v - 1], 1000.0 * s1());
      sys.step[v - 1] = std::max(sys.step[v - 1], s1());
    }
    if (!is_fixed(phi)) sys.lower[phi - 1] = std::min(sys.lower[phi - 1], -1000.0 * s1());
  }
  auto put_back = [&](int64_t p, bool note) {
    const auto j = static_cast<size_t>(std::lower_bound(touched.begin(), touched.end(), p) - touched.begin());
    const double was = before[j], now = sys.x[p - 1];
    if (now == was || (std::isnan(now) && std::isnan(was))) return;
    // The threshold is relative for values above one in size and absolute below, so mere rounding
    // leaves no note.
    if (note && std::fabs(now - was) > 1e-12 * std::max(1.0, std::fabs(was)))
      notes.push_back("initialisation moved " + sys.var_name(p) + " from " + number_text(was) + " to " +
                      number_text(now) + "; restored");
    sys.x[p - 1] = was;
  };
  // (A slack held at zero is a fixed local: put back without a note.)
  for (int64_t p : touched)
    if (is_fixed(p)) put_back(p, note_moves && p <= nhost);
  // The feed belongs to the upstream unit and is restored even where it is not fixed. Other
  // unfixed connected variables, the pressure among them, keep what the block computed.
  for (int64_t i = 0; i < ctx.nc; ++i) put_back(f.feed_first + i, false);
  put_back(f.feed_enthalpy, false);
}

// Moves a property variable onto its relation in one correction. The block's last row is the
// computed value less the variable, so with the variable at 100 and a computed 112 the residual is
// 12 and adding it lands on 112. A residual that is not finite leaves the variable alone. The
// stored residual still belongs to the old value until the block is evaluated again.
void Flowsheet::settle(PropertyBlock& b) {
  block_residuals(b);
  const double r = sys.residuals[b.last.eq - 1];
  if (std::isfinite(r)) sys.value(b.variable()) += r;
}

std::vector<PropertyBlock*> Flowsheet::incipient_properties() {
  // The marks depend on the sparsity pattern alone and are kept between calls, so the first call
  // must come after the sparsity pass in build().
  if (terminal_.size() != blocks.size()) {
    // Columns met by one row only: a property variable nothing else uses.
    std::vector<int> rows_of(static_cast<size_t>(sys.nvar) + 1, 0);
    for (int64_t z = 0; z < sys.nnz; ++z) ++rows_of[static_cast<size_t>(sys.cols[static_cast<size_t>(z)])];
    terminal_.assign(blocks.size(), 0);
    for (size_t k = 0; k < blocks.size(); ++k)
      if (auto* p = dynamic_cast<PropertyBlock*>(blocks[k].get()))
        terminal_[k] = rows_of[static_cast<size_t>(p->variable())] == 1;
  }
  std::vector<PropertyBlock*> out;
  for (size_t k = 0; k < blocks.size(); ++k)
    if (terminal_[k]) {
      // The plain cast is allowed because marks are set on property blocks only.
      auto* p = static_cast<PropertyBlock*>(blocks[k].get());
      if (!is_fixed(p->variable()) && p->on_incipient_phase(sys)) out.push_back(p);
    }
  return out;
}

void Flowsheet::settle_incipient_properties() {
  for (PropertyBlock* p : incipient_properties()) settle(*p);
}

// Units in stream order: a unit comes when all its inlets are known; when
// none can, the first unit left with a known inlet (else the first left)
// comes next and its unknown inlets are torn.
void Flowsheet::plan_order() {
  // For a feed, a mixer, a flash and a splitter returning to the mixer, the first sweep places the
  // feed. The next places nothing, so the mixer is picked for its known feed inlet and the recycle
  // is torn. The sweep after that places mixer, flash and splitter in turn.
  std::set<const Stream*> known;
  std::vector<char> placed(units.size(), 0);
  for (size_t done = 0; done < units.size();) {
    bool progress = false;
    for (size_t k = 0; k < units.size(); ++k) {
      if (placed[k]) continue;
      const Unit& u = *units[k];
      if (!std::all_of(u.inlets.begin(), u.inlets.end(), [&](const Stream* s) { return known.count(s); })) continue;
      placed[k] = 1;
      order.push_back(units[k].get());
      for (const Stream* s : u.outlets) known.insert(s);
      ++done;
      progress = true;
    }
    if (progress) continue;
    size_t pick = units.size();
    for (size_t k = 0; k < units.size() && pick == units.size(); ++k)
      if (!placed[k])
        for (const Stream* s : units[k]->inlets)
          if (known.count(s)) pick = k;
    if (pick == units.size())
      for (size_t k = 0; k < units.size() && pick == units.size(); ++k)
        if (!placed[k]) pick = k;
    // The picked unit is not placed here. Its inlets now count as known, so the next sweep is sure
    // to place it, and the outer loop always advances.
    for (const Stream* s : units[pick]->inlets)
      if (!known.count(s)) {
        tears.push_back(s);
        known.insert(s);
      }
  }
}

// Tear streams from their guess, else from the mixture of all feeds; then
// the units in order, a few passes when there are recycles.
void Flowsheet::initialise_units() {
  // The mixture is read before any unit has been initialised, so the feeds' outlet variables must
  // already hold their values at this point.
  const int64_t nc = ctx.nc;
  std::vector<double> mix(static_cast<size_t>(nc), 0.0);
  double mix_t = 0, mix_h = 0, mix_f = 0, mix_p = INFINITY;
  for (const auto& u : units) {
    if (u->type() != "feed") continue;
    const Stream& o = *u->outlets[0];
    double f = 0;
    for (int64_t i = 0; i < nc; ++i) {
      mix[static_cast<size_t>(i)] += sys.value(o.first + i);
      f += sys.value(o.first + i);
    }
    // Temperature and enthalpy are weighted by flow, and the lowest feed pressure is taken. Feeds
    // of 1 kmol/s at 300 K and 3 kmol/s at 340 K give 330 K.
    mix_t += f * sys.value(o.t);
    mix_h += f * sys.value(o.h);
    mix_f += f;
    mix_p = std::min(mix_p, sys.value(o.p));
  }
  for (const Stream* s : tears) {
    const StreamSpec& g = *s->guess;
    const std::vector<double>& flows = g.flows.empty() ? mix : g.flows;
    for (int64_t i = 0; i < nc; ++i) sys.value(s->first + i) = flows[static_cast<size_t>(i)];
    sys.value(s->t) = g.t.value_or(mix_f > 0 ? mix_t / mix_f : 300.0);
    sys.value(s->p) = g.p.value_or(std::isfinite(mix_p) ? mix_p : 1e5);
    // The mixture's enthalpy serves only while the guess gives neither temperature nor flows; with
    // either of them it would not fit the stream, so it is evaluated anew. An enthalpy given in
    // the guess takes precedence over both.
    double h = mix_f > 0 ? mix_h / mix_f : 0.0;
    if (g.enthalpy) h = *g.enthalpy;
    else if (g.t || !g.flows.empty())
      feed_enthalpy(ctx.comps, flows, ctx.selector, sys.value(s->t), sys.value(s->p), &h);
    sys.value(s->h) = h;
  }
  // A unit's initialisation computes its outlets as if nothing downstream
  // were given; a design specification's fixed value is put back after it
  // (the Newton method reconciles the two).
  auto put_back_fixed = [&](const Unit& u) {
    auto one = [&](int64_t p) {
      // The value comes from the declaration, where apply_specifications stored it, since the live
      // one may just have been overwritten.
      if (p > 0 && is_fixed(p)) sys.value(p) = host_vars_[static_cast<size_t>(p - 1)].value;
    };
    for (const Stream* o : u.outlets) {
      for (int64_t i = 0; i < ctx.nc; ++i) one(o->first + i);
      one(o->t);
      one(o->p);
      one(o->h);
    }
    for (int64_t p = u.first_var; p > 0 && p <= u.last_var; ++p) one(p);
  };
  // Without tears one pass is enough, as each unit finds its inlets already computed. With
  // recycles, later passes start from the torn streams as the previous pass left them.
  const int passes = tears.empty() ? 1 : std::max(1, kase.passes);
  for (int k = 0; k < passes; ++k)
    for (Unit* u : order) {
      u->initialise(*this);
      // Done straight after each unit, so the units downstream start from the specified value.
      put_back_fixed(*u);
    }
}

void Flowsheet::build() {
  // A second build starts again from the dimension pass with the same
  // units and blocks.
  InitialisationParts parts("declaration, dimensions, names and sparsity");
  // Declaration happens once, since repeating it would add the units, streams and variables a
  // second time. Specifications come last because they look up the units' quantities and need to
  // know which are fixed.
  if (!declared_) {
    connect();
    for (auto& u : units) u->declare(*this);
    apply_specifications();
    declared_ = true;
  }
  // plan_order appends to both lists, so a rebuild has to empty them first.
  order.clear();
  tears.clear();

  // Mode 0: dimensions, local indices handed out after the host's variables.
  Counters c{0, nhost, 0};
  // With 20 host variables, a first block of 12 locals gets first.lv 20 and last.lv 32 and owns 21
  // to 32; the next block starts where it ended. The order of blocks therefore fixes the
  // numbering, and first and last must not change until the next build.
  for (auto& b : blocks) {
    b->first = c;
    b->dim(c);
    b->last = c;
  }
  sys.allocate(c.lv, c.eq, c.nz);
  fixed_.assign(static_cast<size_t>(sys.nvar), 0);
  dropped_.assign(static_cast<size_t>(sys.neq), 0);
  for (int64_t p = 1; p <= nhost; ++p) {
    const HostVar& h = host_vars_[static_cast<size_t>(p - 1)];
    sys.value(p) = h.value;
    sys.set_var_name(p, h.name);
    sys.types[p - 1] = h.type;
    sys.xscale[p - 1] = h.scale;
    fixed_[p - 1] = h.fixed ? 1 : 0;
  }
  for (auto& u : units) u->after_dim(*this);

  // Mode 1 and mode 2; the host's row scales.
  pass([&](Block& b, Counters& k) { b.names(k, sys); });
  // Has to follow the names pass, which writes the library's names.
  name_blocks_by_unit();
  pass([&](Block& b, Counters& k) { b.sparsity(k, sys); });
  for (auto& b : blocks) {
    Counters k = b->first;
    if (auto* h = dynamic_cast<HostEquations*>(b.get())) h->initialise(k, sys);
    // A property relation is in the units of its variable, so its row takes the same scale.
    if (auto* p = dynamic_cast<PropertyBlock*>(b.get())) sys.rscale[p->last.eq - 1] = sys.xscale[p->variable() - 1];
  }

  // The structure before any number: square, and regular.
  parts.to("structure analysis");
  analyse_structure(*this);
  check_specifications_move();
  parts.to("declaration, dimensions, names and sparsity");

  // Variable types of the flash blocks' locals.
  for (auto& b : blocks) {
    auto* f = dynamic_cast<FlashBlockBase*>(b.get());
    // Type information is optional in the library; a flash family without that routine is skipped.
    if (!f || !ctx.lib->has("QEV_" + f->family() + "XPP")) continue;
    Counters k = f->first;
    f->variable_types(k, sys);
  }

  plan_order();
  parts.to("units' initialisations (besides their own parts)");
  energy_balance_starts = 0;
  initialise_units();
  parts.to("declaration, dimensions, names and sparsity");
  for (Unit* u : order) u->bound(*this);

  // The single-flash view.
  if (Unit* u = flash_unit()) {
    // Copies of the first flash unit's members for callers that deal with a single flash; a
    // flowsheet with several flashes shows just that one here.
    flash = u->flash;
    properties = u->properties;
    held_slack = u->held_slack;
    dropped_row = u->dropped_row;
  }
}

double Flowsheet::feed_total() const {
  double feed = 0;
  for (const auto& u : units)
    if (u->type() == "feed")
      for (int64_t i = 0; i < ctx.nc; ++i) feed += sys.x[u->outlets[0]->first + i - 1];
  return feed;
}

std::vector<std::string> Flowsheet::unfed_two_phase_units() const {
  std::vector<std::string> out;
  const double feed = feed_total();
  for (const auto& u : units) {
    if (!u->flash || u->flash->is_general() || u->inlets.empty()) continue;
    double f = 0;
    for (const Stream* in : u->inlets)
      for (int64_t i = 0; i < ctx.nc; ++i) f += std::fabs(sys.x[in->first + i - 1]);
    // The comparison is negated so that a zero feed and a flow that is not a number are reported
    // too.
    if (!(f > 1e-12 * feed))
      out.push_back("unit " + quoted(u->name()) + ": its inlet carries no flow, and the two-phase block has "
                    "no unique answer without a feed (the general block takes one)");
  }
  return out;
}

// A hundred times the solver's tolerance, with a floor: 1e-8 gives 1e-6, while 1e-12 is held at
// 1e-9, so a very tight solve is not judged against rounding.
double Flowsheet::balance_tolerance() const { return std::max(1e-9, 100.0 * kase.solver.tolerance); }

double Flowsheet::round_off_flow() const {
  // A recycle can carry far more than the feed, and rounding follows the largest flow, so the
  // streams are compared as well.
  double largest = feed_total();
  for (const Stream& st : streams) {
    double f = 0;
    for (int64_t i = 0; i < ctx.nc; ++i) f += std::fabs(sys.x[st.first + i - 1]);
    largest = std::max(largest, f);
  }
  return 1e-12 * largest;
}

// Rechecks the answer from the stream values themselves instead of the solver's residuals. The
// result lists the problems found in words; an empty list means that none of the checks objected.
std::vector<std::string> Flowsheet::verify() {
  std::vector<std::string> problems;
  const int64_t nc = ctx.nc;
  const double feed = feed_total(), rtol = balance_tolerance();
  auto total = [&](const Stream& st) {
    double f = 0;
    for (int64_t i = 0; i < nc; ++i) f += sys.value(st.first + i);
    return f;
  };
  // Every stream's flows: none negative beyond the balances' tolerance.
  for (const Stream& st : streams)
    for (int64_t i = 0; i < nc; ++i)
      if (sys.value(st.first + i) < -rtol * feed)
        problems.push_back("stream " + quoted(st.name) + " has a negative flow of " + component_id(i) + " (" +
                           number_text(sys.value(st.first + i)) + " kmol/s)");
  // Every unit's component and energy balance, relative to the larger of the
  // flowsheet's feed and the unit's throughput.
  for (const auto& u : units) {
    if (u->type() == "feed") continue;
    double through = feed, worst = 0, e_in = 0, e_out = 0, e_scale = 0;
    int64_t worst_i = 0;
    std::vector<double> d(static_cast<size_t>(nc), 0.0);
    for (const Stream* st : u->inlets) {
      const double h = total(*st) * sys.value(st->h);
      e_in += h, e_scale = std::max(e_scale, std::fabs(h));
      for (int64_t i = 0; i < nc; ++i) d[static_cast<size_t>(i)] += sys.value(st->first + i);
    }
    double in = 0;
    for (const double v : d) in += v;
    // A unit in a large recycle is judged by its own throughput: with a feed of 1 and 50 kmol/s
    // entering, the allowed imbalance is 50 times the tolerance.
    through = std::max(through, in);
    for (const Stream* st : u->outlets) {
      const double h = total(*st) * sys.value(st->h);
      e_out += h, e_scale = std::max(e_scale, std::fabs(h));
      for (int64_t i = 0; i < nc; ++i) d[static_cast<size_t>(i)] -= sys.value(st->first + i);
    }
    for (const int64_t q : u->duties()) {
      e_in += sys.value(q);
      e_scale = std::max(e_scale, std::fabs(sys.value(q)));
    }
    double reaction_heat = 0;
    // Must run before the worst component is sought, because it corrects d for what reactions make
    // and use up. The reaction heat is taken off the energy entering, so a positive figure stands
    // for heat absorbed.
    u->reaction_terms(sys, d, reaction_heat);
    e_in -= reaction_heat;
    e_scale = std::max(e_scale, std::fabs(reaction_heat));
    for (int64_t i = 0; i < nc; ++i)
      if (std::fabs(d[static_cast<size_t>(i)]) > worst) worst = std::fabs(d[static_cast<size_t>(i)]), worst_i = i;
    // Energy is tested only when the components balance, so a unit reports at most one of the two
    // here. Both comparisons are negated, which makes an energy sum that is not a number count as
    // a failure.
    if (!(worst <= rtol * through))
      problems.push_back("unit " + quoted(u->name()) + " does not balance " + component_id(worst_i) + ": in less out " +
                         number_text(d[static_cast<size_t>(worst_i)]) + " kmol/s, beyond " + number_text(rtol) +
                         " of the flow through it");
    else if (!(std::fabs(e_in - e_out) <= rtol * e_scale))
      problems.push_back("unit " + quoted(u->name()) + " does not balance energy: in less out " +
                         number_text(e_in - e_out) + " W, beyond " + number_text(rtol) + " of its largest term");
  }
  // A composition specification holds on a stream that carries flow.
  auto composition_met = [&](const std::string& field, const Stream& st, int64_t comp, double want,
                             const char* what) {
    const double f = total(st);
    // A stream without flow satisfies the linear specification row at any composition, so it is
    // reported before the division below could make a meaningless fraction.
    if (!(f > rtol * feed)) {
      problems.push_back(field + ": stream " + quoted(st.name) + " carries no flow (" + number_text(f) +
                         " kmol/s), so its " + what + " is met by no composition");
      return;
    }
    const double x = sys.value(st.first + comp) / f;
    // For a recovery just the flow test above applies; the value is compared for mole fractions
    // alone.
    if (std::string(what) == "mole fraction" && !(std::fabs(x - want) <= std::max(1e-8, rtol)))
      problems.push_back(field + ": the mole fraction of " + component_id(comp) + " in stream " + quoted(st.name) +
                         " is " + number_text(x) + ", not " + number_text(want));
  };
  for (const DesignSpec& d : kase.specifications) {
    if (d.fix.quantity != "mole_fraction") continue;
    const Stream& st = stream(d.fix.stream);
    int64_t comp = 0;
    for (int64_t i = 0; i < nc; ++i)
      if (component_id(i) == d.fix.component) comp = i;
    composition_met(d.field, st, comp, d.value, "mole fraction");
  }
  for (const auto& u : units) {
    const UnitSpec& us = u->spec();
    if (!us.column) continue;
    for (const ColumnSpecItem& c : us.column->specs) {
      if (c.quantity != "mole_fraction" && c.quantity != "recovery") continue;
      int64_t comp = 0;
      for (int64_t i = 0; i < nc; ++i)
        if (component_id(i) == c.component) comp = i;
      const int64_t v = u->quantity(c.quantity + "." + c.product + "." + c.component);
      const Stream& st = *u->outlets[c.product == "distillate" ? 0 : 1];
      // Where the column holds the specified value as a variable, its current value is used, since
      // a design specification may have freed it and Newton moved it; otherwise the figure in the
      // case stands.
      composition_met(c.field, st, comp, v ? sys.value(v) : c.value,
                      c.quantity == "mole_fraction" ? "mole fraction" : "recovery");
    }
  }
  for (const auto& u : units) u->verify(*this, problems);
  return problems;
}

// Reads the current value of a quantity by the same names that specifications use. An unknown
// quantity or unit gives NaN, as does a mole fraction in a stream without flow, whereas an unknown
// stream name throws from stream().
double Flowsheet::value_of(const QuantitySpec& q) const {
  const System& s = sys;
  if (!q.stream.empty()) {
    const Stream& st = stream(q.stream);
    int64_t comp = 0;
    for (int64_t i = 0; i < ctx.nc; ++i)
      if (component_id(i) == q.component) comp = i;
    double total = 0;
    for (int64_t i = 0; i < ctx.nc; ++i) total += s.x[st.first + i - 1];
    if (q.quantity == "flow") return s.x[st.first + comp - 1];
    if (q.quantity == "total_flow") return total;
    if (q.quantity == "mole_fraction") return total > 0 ? s.x[st.first + comp - 1] / total : NAN;
    if (q.quantity == "T") return s.x[st.t - 1];
    if (q.quantity == "P") return s.x[st.p - 1];
    return NAN;
  }
  for (const auto& u : units)
    if (u->name() == q.unit) {
      const int64_t v = u->quantity(q.quantity == "fraction" ? "fraction" + std::to_string(q.outlet) : q.quantity);
      return v ? s.x[v - 1] : NAN;
    }
  return NAN;
}

// A block whose every row is dropped (set aside for a stage of a solve)
// is not evaluated: nothing reads its rows until they are taken back.
bool Flowsheet::set_aside(const Block& b) const {
  // A block without rows has nothing that could be dropped, so it is still called. A single kept
  // row is enough to have the whole block evaluated.
  if (b.last.eq <= b.first.eq) return false;
  for (int64_t e = b.first.eq + 1; e <= b.last.eq; ++e)
    if (!is_dropped(e)) return false;
  return true;
}

void Flowsheet::residual_pass() {
  pass([&](Block& b, Counters& k) {
    // The counters are moved to the block's end as an evaluation would do. Its rows keep the
    // residuals of the last evaluation, so they are out of date until the rows are taken back and
    // a pass has run.
    if (set_aside(b)) k = b.last;
    else b.residuals(k, sys);
  });
}

void Flowsheet::jacobian_pass() {
  pass([&](Block& b, Counters& k) {
    if (set_aside(b)) k = b.last;
    else b.jacobian(k, sys);
  });
}

std::vector<double> Flowsheet::scaled_residuals() {
  // Scales a copy, so sys.residuals stays in physical units and repeated calls do not scale twice.
  // The values are those of the last residual_pass().
  std::vector<double> r = sys.residuals;
  pass([&](Block& b, Counters& k) { b.scale_residuals(k, sys, r.data(), false); });
  return r;
}

void Flowsheet::unscale_residuals(std::vector<double>& r) {
  pass([&](Block& b, Counters& k) { b.scale_residuals(k, sys, r.data(), true); });
}

std::vector<double> Flowsheet::scaled_jacobian() {
  // Like the residuals, the entries are scaled in a copy and come from the last jacobian_pass().
  std::vector<double> v = sys.values;
  pass([&](Block& b, Counters& k) { b.scale_jacobian(k, sys, v.data()); });
  return v;
}

void Flowsheet::scale_values(std::vector<double>& x, bool inverse) {
  // Host variables are scaled here by their declared scale, and the blocks follow with theirs. A
  // flow of 250 kmol/s at a scale of 100 becomes 2.5, and the inverse gives 250 again.
  for (int64_t p = 1; p <= nhost; ++p) {
    const double f = sys.xscale[p - 1];
    x[p - 1] = inverse ? x[p - 1] * f : x[p - 1] / f;
  }
  pass([&](Block& b, Counters& k) { b.scale_values(k, x.data(), inverse); });
}

// Evaluates one block outside a full pass and does not ask whether its rows are set aside, so
// settle() can use a property relation whose row is dropped at the time.
void Flowsheet::block_residuals(Block& b) {
  Counters k = b.first;
  b.residuals(k, sys);
}

void Flowsheet::block_jacobian(Block& b) {
  Counters k = b.first;
  b.jacobian(k, sys);
}

}  // namespace qevfs
