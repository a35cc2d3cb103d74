/*
 * Turns a flowsheet and its solve result into a text report or JSON. Both writers print the run's
 * history first; only after convergence do they call collect_flowsheet, which reads streams, units
 * and overall balances out of the system's variables, and otherwise they give the largest
 * residuals and the variables on a bound. Variables are known by numbers counted from 1, so direct
 * access to the system's arrays subtracts 1. The text converts to the units of ReportUnits, while
 * the JSON keeps the values as the system holds them.
 */
#include "flowsheet_report.h"

#include "column_report.h"
#include "report.h"
#include "verify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flowsheet/column.h"
#include "flowsheet/text_format.h"
#include "flowsheet/host.h"
#include "refhost/control.h"

namespace qevcli {

using qevfs::format_text;
namespace {

// The format has to contain exactly one conversion for a double. Text beyond 63 characters would
// be cut off, which the widths used here stay well below.
std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
std::string g(double v) { return fmt("%.6g", v); }

// The vapour fraction of a stream from what its source unit knows: a flash
// product is its phase, a recombined or mixed outlet has the unit's vapour
// fraction, a split stream its inlet's, a feed the host's flash of it.
double vapour_fraction(Flowsheet& fs, const Stream& s, int depth = 0) {
  const Unit* u = s.source;
  // NAN stands for "not known" and becomes an omitted VF in collect_flowsheet. The depth limit
  // ends the walk through splitters that feed one another in a loop.
  if (!u || depth > 100) return NAN;
  // Relies on the vapour being the first outlet, as the case reader stores it; the liquids of
  // either unit get 0.
  if (u->type() == "flash" || u->type() == "three-phase") return &s == u->outlets[0] ? 1.0 : 0.0;
  if (u->type() == "splitter") return vapour_fraction(fs, *u->inlets[0], depth + 1);
  // A variable number of 0 means the unit has no such quantity. The clamp is for a relaxed vapour
  // fraction, which can leave the range: -0.2 is shown as 0.
  if (const int64_t vf = u->quantity("VF")) return std::clamp(fs.sys.value(vf), 0.0, 1.0);
  // Last resort: the flows are copied out and the host flashes them at the stream's own T and P.
  std::vector<double> f;
  for (int64_t i = 0; i < fs.ctx.nc; ++i) f.push_back(fs.sys.value(s.first + i));
  double out = NAN;
  if (!stream_vapour_fraction(fs.ctx.comps, f, fs.ctx.selector, fs.sys.value(s.t), fs.sys.value(s.p), &out))
    return NAN;
  return out;
}

// Pads to w characters; a text as long as the column or longer gets one space, so it shifts the
// rest of its line but never runs into the next entry. Length is counted in bytes.
std::string column(const std::string& s, size_t w) { return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' '); }

// Unit in which the system holds a quantity, by name, for conversion in the report. Reaction
// quantities are matched by their beginning, so that a name with something after "extent" or
// "heat_of_reaction" gets its unit too.
const char* quantity_unit(const std::string& q) {
  if (q == "T") return "K";
  if (q == "P" || q == "pressure_drop" || q == "pressure_rise" || q == "hot_pressure_drop" || q == "cold_pressure_drop")
    return "Pa";
  if (q == "duty" || q == "duty1" || q == "duty2" || q == "power" || q == "power_isentropic") return "W";
  if (q == "T_isentropic" || q == "hot_T" || q == "cold_T" || q == "min_approach") return "K";
  if (q == "UA") return "W/K";
  if (q == "volume_flow") return "m3/s";
  if (q.rfind("extent", 0) == 0) return "kmol/s";
  if (q.rfind("heat_of_reaction", 0) == 0) return "J/kmol";
  return si_unit_of_quantity(q);  // a column's duties and rates
}

// A value of the SI unit `si` in the report's units, its unit after it
// ("26.85 °C", "0.25"): the text a dimensionless value has in any units.
std::string shown_value(const ReportUnits& u, const std::string& si, double v) {
  std::string unit;
  // The call also fills in `unit`, so it has to come before the text is put together.
  const double x = u.in(si, v, unit);
  return g(x) + (unit.empty() ? "" : " " + unit);
}
// A quantity of a unit or stream by its name ("T", "UA", ...) so; a
// minimum approach is a temperature difference, in kelvin in any units.
std::string shown_quantity(const ReportUnits& u, const std::string& name, double v) {
  return name == "min_approach" ? g(v) + " K" : shown_value(u, quantity_unit(name), v);
}

// "GAS mole_fraction METHANE", "SPLIT fraction 1".
std::string specification_text(const QuantitySpec& q) {
  std::string s = (q.stream.empty() ? q.unit : q.stream) + " " + q.quantity;
  if (!q.component.empty()) s += " " + q.component;
  if (q.quantity == "fraction") s += " " + std::to_string(q.outlet);
  return s;
}

// The total must be positive; both callers test it. Flows of 3 and 1 with total 4 give 0.75 and
// 0.25. The clamp keeps a slightly negative flow from showing as a negative fraction, and its
// neighbour from passing 1.
std::vector<double> fractions_of(const std::vector<double>& flows, double total) {
  std::vector<double> x;
  x.reserve(flows.size());
  for (double f : flows) x.push_back(std::clamp(f / total, 0.0, 1.0));
  return x;
}

// Flows within round_off of zero are shown as exactly 0 and left out of the total. If nothing
// remains, a composition is still looked for: in the column stage the product is drawn from, in
// the unit's incipient phase, or in the inlets by recursion. Only when these fail is `omitted`
// filled with the reason.
ShownFlows shown(Flowsheet& fs, const Stream& s, double round_off, int depth) {
  ShownFlows o;
  for (int64_t i = 0; i < fs.ctx.nc; ++i) {
    const double f = fs.sys.value(s.first + i);
    o.flows.push_back(std::fabs(f) <= round_off ? 0.0 : f);
    o.total += o.flows.back();
  }
  if (o.total > 0) {
    o.fractions = fractions_of(o.flows, o.total);
    return o;
  }
  const Unit* u = s.source;
  const std::string& type = u ? u->type() : std::string();
  if (u && is_column(*u)) {
    // The stage's phase that the product draws.
    const ColumnProfile p = column_profile(fs, *u);
    const ColumnSpec& cs = *u->spec().column;
    size_t k = 0;
    while (k < u->outlets.size() && u->outlets[k] != &s) ++k;
    // Outlet 0 is drawn from stage 1, outlet 1 from the last stage, and outlet k from draw k - 2,
    // so the third outlet is the first side draw. The top product is a vapour unless the condenser
    // is total, the bottom one is always liquid, and a side draw says so itself. Stages count from
    // 1, hence the subtraction below.
    const int64_t stage = k == 0 ? 1 : k == 1 ? cs.stages : cs.draws[k - 2].stage;
    const bool vapour = k == 0 ? cs.condenser != Condenser::total : k == 1 ? false : cs.draws[k - 2].vapour;
    const StageState& g = p.stages[static_cast<size_t>(stage - 1)];
    const std::vector<double>& x = vapour ? g.y : g.x;
    // Small negative fractions count as 0 and the rest is scaled to add up to 1. If nothing
    // positive is left, control drops to the end, where the composition is reported as omitted.
    double sum = 0;
    for (double v : x) sum += std::max(v, 0.0);
    if (sum > 0) {
      for (double v : x) o.fractions.push_back(std::max(v, 0.0) / sum);
      return o;
    }
  } else if (u && !u->incipient_composition(fs.sys, s).empty()) {
    // A vanished phase: the incipient one in equilibrium with the others.
    o.fractions = u->incipient_composition(fs.sys, s);
    return o;
  } else if (u && depth < 100 && (type == "splitter" || type == "heater" || type == "cooler" || type == "valve" ||
                             type == "mixer")) {
    // The inlets carry what a split, heated or mixed stream would.
    std::vector<double> f(static_cast<size_t>(fs.ctx.nc), 0.0);
    // Adds up the inlets' flows by component: inlets of (1, 1) and (2, 0) give (3, 1) and so
    // fractions 0.75 and 0.25.
    double total = 0;
    for (const Stream* in : u->inlets) {
      const ShownFlows a = shown(fs, *in, round_off, depth + 1);
      // An inlet that carries flow is summed. A lone inlet without flow hands on the composition
      // it found further upstream; with several inlets that is not done, as there would be no
      // flows to weigh them by.
      if (a.total > 0)
        for (size_t i = 0; i < f.size(); ++i) f[i] += a.flows[i], total += a.flows[i];
      else if (u->inlets.size() == 1 && !a.fractions.empty())
        return {o.flows, a.fractions, 0.0, ""};
    }
    if (total > 0) {
      o.fractions = fractions_of(f, total);
      return o;
    }
  }
  // Reached when no branch above returned; the empty fractions tell the callers that this text
  // applies.
  o.omitted = "the stream carries no flow (within round-off of zero), so it has no composition";
  return o;
}

}  // namespace

// Entry point for other code: it takes the flow that counts as zero from the flowsheet and starts
// the recursion at depth 0.
ShownFlows shown_flows(Flowsheet& fs, const Stream& s) { return shown(fs, s, fs.round_off_flow(), 0); }

// Reads the current values of the system, so it is meant for a converged flowsheet; both writers
// check that before calling. Streams come first, then units, then the overall balance, and
// anything without a defined value is listed in `omitted` with a reason.
FlowsheetResults collect_flowsheet(Flowsheet& fs) {
  FlowsheetResults r;
  System& s = fs.sys;
  const int64_t nc = fs.ctx.nc;
  for (const Stream& st : fs.streams) {
    StreamResult o;
    o.name = st.name;
    // An empty source or sink name means no unit on that side; the writers turn an empty sink into
    // "(product)" or null.
    o.source = st.source ? st.source->name() : "";
    o.sink = st.sink ? st.sink->name() : "";
    o.t = s.value(st.t);
    o.p = s.value(st.p);
    o.h = s.value(st.h);
    ShownFlows f = shown_flows(fs, st);
    o.flows = std::move(f.flows);
    o.fractions = std::move(f.fractions);
    o.total = f.total;
    // The flows and fractions were moved out of f, so the test is on the result's copy, while the
    // reason is still in f.
    if (o.fractions.empty()) o.omitted.emplace_back("mole_fractions", f.omitted);
    o.vf = vapour_fraction(fs, st);
    if (!std::isfinite(o.vf))
      o.omitted.emplace_back("VF", "the host's flash of the stream at its T and P found no vapour fraction");
    r.streams.push_back(o);
  }
  for (const auto& u : fs.units) {
    UnitResult o;
    o.name = u->name();
    o.type = u->type();
    // Units without a flash block leave this empty, and the writers then print no block.
    if (u->flash) o.block = u->flash->is_general() ? "general" : "two-phase";
    for (const Unit::Quantity& q : u->quantities()) {
      // The general block's vapour fraction is relaxed (below 0 for a
      // liquid, above 1 for a vapour): VF is the physical one, as for the
      // single flash, and VF_relaxed the block's.
      // (A component splitter's VF1 and VF2, an exchanger's hot_VF and
      // cold_VF alike.)
      const bool vf = q.name.rfind("VF", 0) == 0 ||
                      (q.name.size() > 3 && q.name.compare(q.name.size() - 3, 3, "_VF") == 0);
      // Only a general block has a relaxed value. There a VF of -0.3 is reported as VF 0 and
      // VF_relaxed -0.3; on the two-phase block just the VF appears, unclamped.
      const bool relaxed = vf && u->flash && u->flash->is_general();
      const double v = s.value(q.var);
      // The quantity still goes into the list below, so it keeps its place; the writers then show
      // n/a or null together with this reason.
      if (!std::isfinite(v))
        // A reactor computes no conversion of a key component it is not fed.
        o.omitted.emplace_back(q.name, q.name.rfind("conversion", 0) == 0
                                           ? "the key component's inlet flow is zero: no conversion is defined"
                                           : "not defined at this answer");
      o.quantities.emplace_back(q.name, relaxed ? std::clamp(v, 0.0, 1.0) : v);
      if (relaxed) o.quantities.emplace_back(q.name + "_relaxed", v);
      // An exchanger's zone results are held variables no equation holds.
      // A reactor's heats of reaction and the conversions it computes alike.
      const bool result = q.name == "min_approach" || q.name == "UA" || u->is_result(q.var);
      // A given minimum approach fixes the duty it sets.
      if (fs.is_fixed(q.var) && !result)
        o.specified.push_back(q.name == "duty" && u->spec().min_approach ? "min_approach" : q.name);
    }
    for (PropertyBlock* b : u->properties)
      o.properties.emplace_back(std::string(b->vapour() ? "vapour " : "liquid ") + family_code(b->family()),
                                s.value(b->variable()));
    // Names and fractions are matched to the outlets by position, vapour, liquid 1, liquid 2, the
    // order in which the case reader stores them. A phase that has vanished can still show a
    // composition, because shown_flows falls back on the incipient one.
    if (u->type() == "three-phase") {
      const char* names[3] = {"vapour", "liquid 1", "liquid 2"};
      const char* fractions[3] = {"VF", "liquid1_fraction", "liquid2_fraction"};
      for (size_t k = 0; k < 3 && k < u->outlets.size(); ++k)
        o.phases.push_back({names[k], u->outlets[k]->name, s.value(u->quantity(fractions[k])),
                            shown_flows(fs, *u->outlets[k]).fractions});
    }
    r.units.push_back(o);
  }

  // Overall balances: feeds in, products (streams without a sink) out, the
  // units' duties added.
  Balance& b = r.balance;
  // Inlet and outlet flow per component. The sums take the raw variables, not the rounded flows of
  // shown_flows, so the error measured is that of the solution itself.
  std::vector<double> in(static_cast<size_t>(nc), 0.0), out(static_cast<size_t>(nc), 0.0);
  for (const Stream& st : fs.streams) {
    // The two are independent: a feed stream that no unit takes in is also a product and counts on
    // both sides.
    const bool feed = st.source && st.source->type() == "feed";
    const bool product = !st.sink;
    double f = 0;
    for (int64_t i = 0; i < nc; ++i) {
      const double v = s.value(st.first + i);
      f += v;
      if (feed) in[static_cast<size_t>(i)] += v;
      if (product) out[static_cast<size_t>(i)] += v;
    }
    if (feed) b.energy_in += f * s.value(st.h);
    if (product) b.energy_out += f * s.value(st.h);
  }
  // A unit may have several duties; all are added with the sign the system gives them, positive
  // into the flowsheet.
  for (const auto& u : fs.units)
    for (const int64_t q : u->duties()) b.duty += s.value(q);
  std::vector<double> generated(static_cast<size_t>(nc), 0.0);
  // Reactors add what they generate of each component and their reaction heat. Without these terms
  // a converged reactor would look like a failed balance.
  for (const auto& u : fs.units) u->reaction_terms(s, generated, b.reactions);
  double total_in = 0;
  for (int64_t i = 0; i < nc; ++i) {
    b.mass_in += in[static_cast<size_t>(i)];
    b.mass_out += out[static_cast<size_t>(i)];
    total_in += in[static_cast<size_t>(i)];
  }
  // The worst single component counts, relative to the total feed: 1 and 3 in, 1 and 2.996 out
  // make 0.004 / 4 = 0.001. With N2 + 3 H2 to 2 NH3, 4 in and 2 out are still balanced, as the
  // generated -1, -3 and 2 are taken off first. The tiny floor avoids dividing by 0.
  for (int64_t i = 0; i < nc; ++i)
    b.mass_relative = std::max(b.mass_relative, std::fabs(out[static_cast<size_t>(i)] - in[static_cast<size_t>(i)] -
                                                              generated[static_cast<size_t>(i)]) /
                                                    std::max(total_in, 1e-300));
  const double size =
      std::max({std::fabs(b.energy_in), std::fabs(b.energy_out), std::fabs(b.duty), std::fabs(b.reactions), 1e-300});
  // Reaction heat counts as energy taken up: 100 in, a duty of 20 and reactions of 5 balance with
  // 115 out. Dividing by the largest term keeps the measure meaningful when the inlet enthalpies
  // happen to cancel out near 0.
  b.energy_relative = std::fabs(b.energy_in + b.duty - b.reactions - b.energy_out) / size;
  return r;
}

// Prints the case and the system, the iterations, and then either the diagnosis of a failed solve,
// after which it returns, or the results.
void write_flowsheet_report(std::ostream& out, Flowsheet& fs, const SolveResult& sr, const std::string& source,
                            const ReportUnits& u) {
  const FlowsheetCase& k = fs.kase;
  const size_t nc = k.components.size();
  out << "qev: flowsheet of " << fs.units.size() << " units and " << fs.streams.size() << " streams, " << nc
      << " components, " << model_name(k.thermo.model) << "\n";
  out << "  case          " << source << "\n";
  out << "  library       " << fs.ctx.lib->path() << "\n";
  out << "  components    ";
  for (size_t i = 0; i < nc; ++i) out << (i ? " " : "") << k.components[i].id;
  out << "\n";
  out << "  system        " << sr.equations << " equations in " << fs.blocks.size() << " blocks, " << sr.unknowns
      << " unknowns, " << fs.sys.nnz << " non-zeros\n";
  out << "  order         ";
  for (size_t i = 0; i < fs.order.size(); ++i) out << (i ? " " : "") << fs.order[i]->name();
  out << "\n";
  // Torn streams exist only where the flowsheet has a recycle, so the line is left out otherwise.
  if (!fs.tears.empty()) {
    out << "  torn          ";
    for (size_t i = 0; i < fs.tears.size(); ++i) out << (i ? " " : "") << fs.tears[i]->name;
    out << " (" << std::max(1, k.passes) << " sequential passes before Newton)\n";
  }
  for (const DesignSpec& d : k.specifications)
    out << "  specification " << specification_text(d.fix) << " = " << shown_quantity(u, d.fix.quantity, d.value)
        << ", " << specification_text(d.free) << " free\n";
  for (const std::string& n : fs.notes) out << "  note          " << n << "\n";
  if (!fs.missing_families.empty()) {
    out << "  not attached  ";
    for (const std::string& m : fs.missing_families) out << m << " ";
    out << "(not in this library)\n";
  }

  out << "\n  iteration   max |scaled residual|   ||scaled residual||   step\n";
  // The step appears only when above 0, and the return to an earlier iteration only when back_to
  // is not negative. The iteration number goes through fmt as a double with no decimals.
  for (const IterationRecord& h : sr.history)
    out << "  " << fmt("%9.0f", h.iteration) << fmt("   %21.3e", h.max_residual) << fmt("   %19.3e", h.norm)
        << (h.step > 0 ? fmt("   %.4g", h.step) : std::string())
        << (h.back_to >= 0 ? "   (back at iteration " + std::to_string(h.back_to) + ")" : std::string()) << "\n";
  // The variables are then just the last iterate, so no stream or unit table is printed from them.
  // The equations furthest from being met and the variables stuck on a bound are shown instead, as
  // a lead to the cause.
  if (!sr.converged) {
    out << "  NOT CONVERGED: " << sr.message << "\n";
    write_attempts(out, sr);
    out << "\n  largest scaled residuals:\n        scaled      physical  equation\n";
    for (const ResidualEntry& w : worst_residuals(fs, 5))
      out << "  " << fmt("%12.4e", w.scaled) << fmt("  %12.4e", w.physical) << "  " << fs.sys.eq_name(w.equation)
          << "\n";
    const std::vector<int64_t> on = variables_on_bounds(fs);
    out << "  variables on a bound:" << (on.empty() ? " none" : "") << "\n";
    for (int64_t p : on) {
      // The number counts from 1, the arrays from 0. The listed variable sits on one of its two
      // bounds, so not being at the lower one means the upper.
      const double x = fs.sys.x[p - 1];
      out << "    " << fs.sys.var_name(p) << " = " << g(x) << " " << unit_of_type(fs.sys.types[p - 1])
          << (x <= fs.sys.lower[p - 1] ? " (lower bound)" : " (upper bound)") << "\n";
    }
    return;
  }
  out << "  converged in " << sr.iterations << (sr.iterations == 1 ? " Newton iteration" : " Newton iterations")
      << " (tolerance " << g(k.solver.tolerance) << "; every unit's balances verified to " << g(fs.balance_tolerance())
      << " of its flow)\n";
  write_attempts(out, sr);
  if (sr.through_two_phase)
    out << "  (the general block's Newton method started from this flowsheet's answer on the two-phase block:\n"
           "   from its own start it did not converge)\n";

  const FlowsheetResults r = collect_flowsheet(fs);
  using D = Dimension;
  const std::string flow_unit = std::string("(") + u.unit(D::molar_flow) + ")";
  out << "\n  streams" << heading(std::string("T (") + u.unit(D::temperature) + ")", 17)
      << heading(std::string("P (") + u.unit(D::pressure) + ")", 14) << "       VF" << heading("flow " + flow_unit, 23)
      << "  enthalpy (J/kmol)  from -> to\n";
  // The text behind c_str() is a temporary that lives until the whole output expression ends,
  // which covers the call. VF is passed as text, so that "n/a" fits the same column.
  for (const StreamResult& s : r.streams) {
    out << "  " << column(s.name, 12)
        << format_text(" %12.6f %13.6e %11s %14.6e %16.8e   ", u.in(D::temperature, s.t), u.in(D::pressure, s.p),
                       std::isfinite(s.vf) ? fmt("%.8f", s.vf).c_str() : "n/a", u.in(D::molar_flow, s.total), s.h)
        << s.source << " -> " << (s.sink.empty() ? "(product)" : s.sink) << "\n";
  }
  // The same table twice, first flows, then fractions. Each entry is 14 characters wide, 13 for
  // the number and a space, and the "n/a" text is padded to the same 14 to keep the columns in
  // line.
  for (const bool fractions : {false, true}) {
    out << "\n  " << column(fractions ? "mole fractions" : "component flows " + flow_unit, 26);
    for (size_t i = 0; i < nc; ++i) out << column(k.components[i].id, 14);
    out << "\n";
    for (const StreamResult& s : r.streams) {
      out << "  " << column(s.name, 26);
      for (size_t i = 0; i < nc; ++i)
        out << (fractions && s.fractions.empty() ? std::string("          n/a ")
                                                 : fmt("%13.6e ", fractions ? s.fractions[i] : u.in(D::molar_flow, s.flows[i])));
      out << "\n";
    }
  }
  out << "\n  units\n";
  for (const UnitResult& n : r.units) {
    out << "  " << column(n.name, 12) << column(n.type + (n.block.empty() ? "" : " (" + n.block + ")"), 22);
    for (const auto& [quantity, v] : n.quantities) {
      const std::string& name = quantity;  // a name the lambda below may capture
      // Matched by name against `specified`. Since collect_flowsheet enters min_approach in place
      // of the duty it sets, the mark lands on the value the case gave.
      const bool given = std::find(n.specified.begin(), n.specified.end(), name) != n.specified.end();
      // A reason in `omitted` replaces the number, which for a quantity is then not finite.
      const auto why = std::find_if(n.omitted.begin(), n.omitted.end(), [&](const auto& o) { return o.first == name; });
      out << name << " = " << (why != n.omitted.end() ? "n/a (" + why->second + ")" : shown_quantity(u, name, v))
          << (given ? " (given)" : "") << "   ";
    }
    out << "\n";
    for (const auto& [name, v] : n.properties) out << "  " << column("", 34) << name << " = " << g(v) << "\n";
    for (const UnitResult::Phase& p : n.phases) {
      out << "  " << column("", 34) << column(p.name, 9) << column(p.stream, 10) << fmt("%.6f", p.fraction)
          << " of the feed, mole fractions";
      for (double x : p.composition) out << " " << fmt("%.6g", x);
      out << "\n";
    }
  }
  if (!k.specifications.empty()) {
    out << "\n  specifications\n";
    for (size_t i = 0; i < k.specifications.size(); ++i) {
      const DesignSpec& d = k.specifications[i];
      // fs.freed runs parallel to the specifications: entry i is the variable released in exchange
      // for specification i.
      const int64_t freed = fs.freed[i];
      std::string unit;
      const double at = fs.value_of(d.fix);
      // A minimum approach skips the conversion because it is a difference: as a temperature, 10 K
      // would turn into -263.15 °C. The value achieved has ten digits, enough to see how closely
      // the target is met.
      const double achieved = d.fix.quantity == "min_approach" ? at : u.in(quantity_unit(d.fix.quantity), at, unit);
      out << "  " << column(specification_text(d.fix), 32) << "= " << shown_quantity(u, d.fix.quantity, d.value)
          << " (at the answer " << fmt("%.10g", achieved) << "), " << fs.sys.var_name(freed)
          << " freed: " << shown_value(u, unit_of_type(fs.sys.types[freed - 1]), fs.sys.value(freed)) << "\n";
    }
  }
  write_column_reports(out, fs, u);
  const Balance& b = r.balance;
  out << "\n  overall balance: mass in " << in_unit(u, D::molar_flow, b.mass_in) << ", out "
      << in_unit(u, D::molar_flow, b.mass_out) << " (worst component, relative " << fmt("%.2e", b.mass_relative)
      << ")\n";
  // The reaction term is printed only if it is not 0, so a flowsheet without reactors shows the
  // plain balance.
  out << "                   energy in " << in_unit(u, D::power, b.energy_in) << " + duties "
      << in_unit(u, D::power, b.duty)
      << (b.reactions != 0 ? " - reactions " + in_unit(u, D::power, b.reactions) : std::string()) << ", out "
      << in_unit(u, D::power, b.energy_out) << " (relative " << fmt("%.2e", b.energy_relative) << ")\n";
  // Only the first message is printed in full, line by line; flowsheet_json lists them all. A
  // solve that failed returns before this point.
  const auto& messages = refhost::diag_messages();
  if (!messages.empty()) {
    out << "\n  the library reported " << messages.size() << " diagnostic message" << (messages.size() == 1 ? "" : "s")
        << "; the first:\n";
    for (const std::string& l : messages.front()) out << "  | " << l << "\n";
  }
}

// One entry per method tried, in order; the message is present only for an attempt that did not
// converge.
nlohmann::ordered_json attempts_json(const SolveResult& sr) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const Attempt& t : sr.attempts) {
    nlohmann::ordered_json e = {{"method", t.method}, {"iterations", t.iterations}, {"converged", t.converged}};
    if (!t.converged) e["message"] = t.message;
    a.push_back(e);
  }
  return a;
}

// Counts of the solver's work. The singular_jacobian field appears only when there is something to
// say.
nlohmann::ordered_json work_json(const SolveResult& sr) {
  nlohmann::ordered_json w = {{"factorisations", sr.factorisations},   {"refactorisations", sr.refactorisations},
                              {"linear_solves", sr.linear_solves},     {"residual_passes", sr.residual_passes},
                              {"jacobian_passes", sr.jacobian_passes}, {"regularised_steps", sr.regularised_steps}};
  if (!sr.singular_jacobian.empty()) w["singular_jacobian"] = sr.singular_jacobian;
  return w;
}

// Called for failed and converged solves alike. A single attempt is not listed, as the lines
// around it already tell its outcome.
void write_attempts(std::ostream& out, const SolveResult& sr) {
  if (sr.attempts.size() > 1) {
    out << "  attempts:";
    for (size_t k = 0; k < sr.attempts.size(); ++k)
      out << (k ? "," : "") << " " << sr.attempts[k].method << " " << sr.attempts[k].iterations
          << (sr.attempts[k].converged ? " (converged)" : "");
    out << "\n";
  }
  // The count is put in front only when steps were regularised; a singular Jacobian without any is
  // still reported.
  if (!sr.singular_jacobian.empty())
    out << "  " << (sr.regularised_steps ? std::to_string(sr.regularised_steps) + " regularised step(s): " : "")
        << sr.singular_jacobian << "\n";
}

// Same course as the text report: a common head, then the results if converged and the diagnosis
// if not, then the messages and notes for both. The ordered JSON type keeps fields in the order
// they are set here, so moving a line changes the output.
nlohmann::ordered_json flowsheet_json(Flowsheet& fs, const SolveResult& sr) {
  nlohmann::ordered_json j;
  j["format"] = "qev-flowsheet";
  j["format_version"] = kFlowsheetFormatVersion;
  j["converged"] = sr.converged;
  j["iterations"] = sr.iterations;
  j["attempts"] = attempts_json(sr);
  j["work"] = work_json(sr);
  j["through_two_phase"] = sr.through_two_phase;
  j["residual_norm"] = sr.residual_norm;
  j["equations"] = sr.equations;
  j["unknowns"] = sr.unknowns;
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  for (const ComponentSpec& c : fs.kase.components) ids.push_back(c.id);
  j["components"] = ids;
  // Stated once for all values below, which are never converted to the units chosen for the text
  // report.
  j["units_of_measure"] = {{"T", "K"},           {"P", "Pa"},       {"flow", "kmol/s"}, {"enthalpy", "J/kmol"},
                           {"duty", "W"},        {"VF", ""},        {"fraction", ""},   {"pressure_drop", "Pa"},
                           {"power", "W"},       {"pressure_rise", "Pa"}, {"volume_flow", "m3/s"},
                           {"UA", "W/K"},        {"extent", "kmol/s"},     {"conversion", ""},
                           {"heat_of_reaction", "J/kmol"}};
  nlohmann::ordered_json order = nlohmann::ordered_json::array(), tears = nlohmann::ordered_json::array();
  for (const Unit* u : fs.order) order.push_back(u->name());
  for (const Stream* s : fs.tears) tears.push_back(s->name);
  j["order"] = order;
  j["tears"] = tears;
  nlohmann::ordered_json hist = nlohmann::ordered_json::array();
  for (const IterationRecord& h : sr.history) {
    nlohmann::ordered_json e = {{"iteration", h.iteration}, {"max_residual", h.max_residual}, {"norm", h.norm},
                                {"step", h.step}};
    // Left out on ordinary iterations, so its presence alone marks a return to an earlier one.
    if (h.back_to >= 0) e["back_to"] = h.back_to;
    hist.push_back(e);
  }
  j["history"] = hist;
  if (sr.converged) {
    const FlowsheetResults r = collect_flowsheet(fs);
    nlohmann::ordered_json streams = nlohmann::ordered_json::array();
    for (const StreamResult& s : r.streams) {
      nlohmann::ordered_json o;
      o["name"] = s.name;
      o["from"] = s.source;
      // A product has no sink and gets null, unlike in the text, where it reads "(product)".
      o["to"] = s.sink.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s.sink);
      o["T"] = s.t;
      o["P"] = s.p;
      // A VF that is not finite is left out entirely, and its reason stands under "omitted", which
      // is created by the first entry written to it.
      if (std::isfinite(s.vf)) o["VF"] = s.vf;
      o["flow"] = s.total;
      o["flows"] = s.flows;
      if (!s.fractions.empty()) o["mole_fractions"] = s.fractions;
      o["enthalpy"] = s.h;
      for (const auto& [field, why] : s.omitted) o["omitted"][field] = why;
      streams.push_back(o);
    }
    j["streams"] = streams;
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    for (const UnitResult& u : r.units) {
      nlohmann::ordered_json o;
      o["name"] = u.name;
      o["type"] = u.type;
      if (!u.block.empty()) o["block"] = u.block;
      // Quantities become fields of the unit itself. One that is not finite stays as null, so the
      // field is there for a reader, with the reason under "omitted".
      for (const auto& [name, v] : u.quantities) o[name] = std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr;
      o["specified"] = u.specified;
      for (const auto& [name, why] : u.omitted) o["omitted"][name] = why;
      if (!u.properties.empty()) {
        nlohmann::ordered_json p;
        for (const auto& [name, v] : u.properties) p[name] = v;
        o["properties"] = p;
      }
      if (!u.phases.empty()) {
        nlohmann::ordered_json ps = nlohmann::ordered_json::array();
        for (const UnitResult::Phase& p : u.phases)
          ps.push_back({{"name", p.name}, {"stream", p.stream}, {"fraction", p.fraction},
                        {"composition", p.composition}});
        o["phases"] = ps;
      }
      units.push_back(o);
    }
    j["units"] = units;
    nlohmann::ordered_json specs = nlohmann::ordered_json::array();
    for (size_t i = 0; i < fs.kase.specifications.size(); ++i) {
      const DesignSpec& d = fs.kase.specifications[i];
      const int64_t freed = fs.freed[i];
      // Value and achieved value are both as the system holds them, so they can be compared
      // directly; the freed variable carries its own unit, as its type can be any.
      specs.push_back({{"fix", specification_text(d.fix)}, {"value", d.value}, {"achieved", fs.value_of(d.fix)},
                       {"freed", fs.sys.var_name(freed)}, {"freed_value", fs.sys.value(freed)},
                       {"freed_unit", unit_of_type(fs.sys.types[freed - 1])}});
    }
    j["specifications"] = specs;
    if (has_columns(fs)) j["columns"] = columns_json(fs);
    j["balance"] = {{"mass_in", r.balance.mass_in},         {"mass_out", r.balance.mass_out},
                    {"mass_relative", r.balance.mass_relative}, {"energy_in", r.balance.energy_in},
                    {"duty", r.balance.duty},               {"energy_out", r.balance.energy_out},
                    {"energy_relative", r.balance.energy_relative}, {"tolerance", fs.balance_tolerance()}};
    // Written only when not 0, so a reader takes a missing field as no reaction heat.
    if (r.balance.reactions != 0) j["balance"]["reactions"] = r.balance.reactions;
  } else {
    // No streams or units are written in this case; "converged" tells a reader which set of fields
    // to expect.
    j["message"] = sr.message;
    nlohmann::ordered_json worst = nlohmann::ordered_json::array();
    for (const ResidualEntry& w : worst_residuals(fs, 5))
      worst.push_back({{"equation", fs.sys.eq_name(w.equation)}, {"scaled_residual", w.scaled}, {"residual", w.physical}});
    j["largest_residuals"] = worst;
    nlohmann::ordered_json on = nlohmann::ordered_json::array();
    for (int64_t p : variables_on_bounds(fs)) on.push_back(fs.sys.var_name(p));
    j["on_bounds"] = on;
  }
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  // Each message is itself a list of lines, giving an array of arrays.
  for (const auto& m : refhost::diag_messages()) messages.push_back(m);
  j["library_messages"] = messages;
  j["notes"] = fs.notes;
  return j;
}

namespace {
// Takes the result by value, so it can add to it and hand it back. A point that was not checked
// gets no "verification" field at all.
nlohmann::ordered_json with_verification(nlohmann::ordered_json result, const PointAnswer& a) {
  if (a.check.v.checked) result["verification"] = check_json(a.check);
  return result;
}
}  // namespace

// The continuation's last flowsheet is dereferenced untested, so a point has to have been solved
// before. The answer passed in should be the one for that flowsheet, as state and solve record are
// combined into one result.
nlohmann::ordered_json point_json(const Continuation& cont, const PointAnswer& a) {
  return with_verification(to_json(*cont.last_flowsheet(), a.solve), a);
}

// The same for a continuation over a whole flowsheet, under the same condition, with the
// flowsheet's JSON as the base.
nlohmann::ordered_json point_json(const FlowsheetContinuation& cont, const PointAnswer& a) {
  return with_verification(flowsheet_json(*cont.last_flowsheet(), a.solve), a);
}

}  // namespace qevcli
