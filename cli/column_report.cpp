/*
 * Presents the column units of a flowsheet as a text report, a JSON array and an SVG figure. Each
 * of the three walks the flowsheet's units, skips those that are not columns and asks
 * column_profile for the stage data anew, so nothing is kept between calls. The text and the JSON
 * also share the product rows and the column balance, which keeps their figures in agreement.
 * Values are read from the flowsheet's system as it stands, so the solve has to come first. Stage
 * numbers count from 1 at the top throughout.
 */
#include "column_report.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "flowsheet/column.h"
#include "flowsheet_report.h"
#include "plot.h"

namespace qevcli {
namespace {

using namespace qevfs;

// The format must hold exactly one floating-point conversion, which is why callers cast stage
// numbers to double and print them with %5.0f. Text beyond 63 characters is cut off by snprintf
// rather than overrunning the buffer.
std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Text left-aligned in a field of w characters (at least one blank after).
std::string pad(const std::string& s, size_t w) { return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' '); }

const char* condenser_name(Condenser c) {
  switch (c) {
    case Condenser::total: return "total condenser";
    case Condenser::partial: return "partial condenser";
    case Condenser::none: return "no condenser";
  }
  // Reached only by a value outside the three enumerators. Leaving out a default case lets
  // compilers warn when a new condenser kind is not handled above.
  return "";
}

// One row of the product table, filled once by products() for both the text and the JSON. An empty
// fractions vector marks a stream without flow, and both writers test for it.
struct Product {
  std::string stream, kind;
  int64_t stage = 0;
  double flow = 0, t = 0, p = 0, h = 0;
  std::vector<double> fractions;
};

// Relies on the order of the unit's outlets: index 0 is the top product, 1 the bottoms, and from 2
// on the side draws in the order of the specification. Outlet 3, for example, is described by
// cs.draws[1]. A change to that order would mislabel the rows without any error.
std::vector<Product> products(Flowsheet& fs, const Unit& u) {
  const ColumnSpec& cs = *u.spec().column;
  std::vector<Product> out;
  for (size_t k = 0; k < u.outlets.size(); ++k) {
    const Stream& st = *u.outlets[k];
    Product p;
    p.stream = st.name;
    if (k == 0) {
      p.kind = cs.condenser == Condenser::none ? "overhead" : "distillate";
      p.stage = 1;
    } else if (k == 1) {
      p.kind = "bottoms";
      p.stage = cs.stages;
    } else {
      const ColumnDrawSpec& d = cs.draws[k - 2];
      p.kind = std::string(d.vapour ? "vapour" : "liquid") + " side draw";
      p.stage = d.stage;
    }
    // Flow and composition come from shown_flows, while temperature, pressure and enthalpy are
    // looked up in the system through the variable indices the stream holds.
    const ShownFlows f = shown_flows(fs, st);
    p.flow = f.total;
    p.fractions = f.fractions;
    p.t = fs.sys.value(st.t);
    p.p = fs.sys.value(st.p);
    p.h = fs.sys.value(st.h);
    out.push_back(p);
  }
  return out;
}

// Inlets and feed_stages run in parallel, so entry k of one belongs to entry k of the other. Two
// feeds give a text like "F1 on stage 5, F2 on stage 9".
std::string feeds_text(const Unit& u) {
  std::string s;
  for (size_t k = 0; k < u.inlets.size(); ++k)
    s += (k ? ", " : "") + u.inlets[k]->name + " on stage " + std::to_string(u.spec().column->feed_stages[k]);
  return s;
}

// Returns stage numbers, not positions in p.stages; whoever indexes with them has to subtract 1.
std::vector<int64_t> single_phase_stages(const ColumnProfile& p) {
  std::vector<int64_t> out;
  for (const StageState& g : p.stages)
    if (g.single_phase()) out.push_back(g.stage);
  return out;
}

}  // namespace

bool has_columns(const Flowsheet& fs) {
  for (const auto& u : fs.units)
    if (is_column(*u)) return true;
  return false;
}

void write_column_reports(std::ostream& out, Flowsheet& fs) {
  const size_t nc = static_cast<size_t>(fs.ctx.nc);
  for (const auto& u : fs.units) {
    if (!is_column(*u)) continue;
    const ColumnProfile p = column_profile(fs, *u);
    const ColumnSpec& cs = *u->spec().column;
    out << "\n  column " << p.name << " (" << p.block << " block, " << condenser_name(cs.condenser) << ", "
        << (cs.reboiler ? "reboiler" : "no reboiler") << ", " << p.stages.size() << " stages; feeds " << feeds_text(*u)
        << ")\n";
    // The heading's widths repeat those of the row formats below: "  stage" takes the 7 characters
    // of "  %5.0f", and each 11-character composition heading matches "%10.6f " with its blank.
    // Change the two together.
    out << "  stage      T (K)       P (Pa)   V (kmol/s)   L (kmol/s)     duty (W)  phase        ";
    for (size_t i = 0; i < nc; ++i) out << pad("x " + fs.component_id(static_cast<int64_t>(i)), 11);
    for (size_t i = 0; i < nc; ++i) out << pad("y " + fs.component_id(static_cast<int64_t>(i)), 11);
    out << "\n";
    for (const StageState& g : p.stages) {
      out << fmt("  %5.0f", static_cast<double>(g.stage)) << fmt(" %10.4f", g.t) << fmt(" %12.6g", g.p)
          << fmt(" %12.6g", g.vapour) << fmt(" %12.6g", g.liquid) << fmt(" %12.5g", g.duty) << "  "
          << pad(g.phase, 13);
      for (double x : g.x) out << fmt("%10.6f ", x);
      for (double y : g.y) out << fmt("%10.6f ", y);
      out << "\n";
    }
    // Duties and ratios of the condenser and reboiler the column has (an
    // absorber has neither: its stages are all adiabatic).
    std::vector<std::string> ends;
    if (cs.condenser != Condenser::none) {
      ends.push_back("condenser duty " + fmt("%.6g", p.condenser_duty) + " W");
    }
    if (cs.reboiler) ends.push_back("reboiler duty " + fmt("%.6g", p.reboiler_duty) + " W");
    if (cs.condenser != Condenser::none) ends.push_back("reflux ratio " + fmt("%.6g", p.reflux_ratio));
    if (cs.reboiler) ends.push_back("boil-up ratio " + fmt("%.6g", p.boilup_ratio));
    // Without this entry a column with neither end would leave the line blank.
    if (ends.empty()) ends.push_back("no condenser and no reboiler: every stage adiabatic");
    out << " ";
    // The first entry gets a blank instead of a comma, which together with the one written above
    // makes the usual indent of two.
    for (size_t k = 0; k < ends.size(); ++k) out << (k ? ", " : " ") << ends[k];
    out << "\n";
    const std::vector<int64_t> one = single_phase_stages(p);
    if (!one.empty()) {
      out << "  stages with one phase (the other incipient, held by the block's "
          << (p.block == "general" ? "relaxed vapour fraction" : "complementarity slacks") << "):";
      // Stage s is read at index s - 1, so the profile must list the stages from 1 without gaps:
      // stage 3 is p.stages[2].
      for (int64_t s : one) out << " " << s << " (" << p.stages[static_cast<size_t>(s - 1)].phase << ")";
      out << "\n";
    }
    out << "  products     kind                stage   flow (kmol/s)      T (K)   ";
    for (size_t i = 0; i < nc; ++i) out << pad(fs.component_id(static_cast<int64_t>(i)), 11);
    out << "\n";
    for (const Product& pr : products(fs, *u)) {
      out << "  " << pad(pr.stream, 12) << " " << pad(pr.kind, 19)
          << fmt("%5.0f", static_cast<double>(pr.stage)) << fmt(" %15.6g", pr.flow) << fmt(" %10.4f", pr.t) << "   ";
      for (double x : pr.fractions) out << fmt("%10.6f ", x);
      // The loop above prints nothing for an empty vector, so this note takes the place of the
      // fractions.
      if (pr.fractions.empty()) out << "(no flow, no composition)";
      out << "\n";
    }
    const ColumnBalance b = column_balance(fs, *u);
    double worst = 0;
    // Compares magnitudes, so residuals of -3e-9 and 1e-9 are reported as 3.00e-09. The signs
    // survive in the JSON.
    for (double r : b.component) worst = std::max(worst, std::fabs(r));
    out << "  column balance: components (worst, relative) " << fmt("%.2e", worst) << ", energy (relative) "
        << fmt("%.2e", std::fabs(b.energy)) << "\n";
  }
}

// The ordered JSON type keeps keys in the order they are inserted, so the order of the assignments
// here is the order in the output. A flowsheet without columns gives an empty array, not null.
nlohmann::ordered_json columns_json(Flowsheet& fs) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& u : fs.units) {
    if (!is_column(*u)) continue;
    const ColumnProfile p = column_profile(fs, *u);
    const ColumnSpec& cs = *u->spec().column;
    nlohmann::ordered_json j;
    j["name"] = p.name;
    j["block"] = p.block;
    j["condenser"] = cs.condenser == Condenser::total ? "total" : cs.condenser == Condenser::partial ? "partial" : "none";
    j["reboiler"] = cs.reboiler;
    nlohmann::ordered_json feeds = nlohmann::ordered_json::array();
    for (size_t k = 0; k < u->inlets.size(); ++k)
      feeds.push_back({{"stream", u->inlets[k]->name}, {"stage", cs.feed_stages[k]}});
    j["feeds"] = feeds;
    nlohmann::ordered_json stages = nlohmann::ordered_json::array();
    for (const StageState& g : p.stages) {
      // VF is the physical vapour fraction; the general block's relaxed one
      // (below 0 for a liquid, above 1 for a vapour) follows it.
      nlohmann::ordered_json st = {{"stage", g.stage}, {"T", g.t}, {"P", g.p}, {"V", g.vapour}, {"L", g.liquid},
                                   {"duty", g.duty}, {"VF", std::clamp(g.vf, 0.0, 1.0)}};
      // Present for the general block alone. A relaxed fraction of -0.2 appears as VF 0 and
      // VF_relaxed -0.2, so the clamping loses nothing.
      if (p.block == "general") st["VF_relaxed"] = g.vf;
      st["phase"] = g.phase;
      st["x"] = g.x;
      st["y"] = g.y;
      stages.push_back(st);
    }
    j["stages"] = stages;
    // Duties and ratios are written whatever ends the column has, unlike in the text report. A
    // reader should consult the condenser and reboiler keys before using them.
    j["condenser_duty"] = p.condenser_duty;
    j["reboiler_duty"] = p.reboiler_duty;
    j["reflux_ratio"] = p.reflux_ratio;
    j["boilup_ratio"] = p.boilup_ratio;
    j["single_phase_stages"] = single_phase_stages(p);
    nlohmann::ordered_json prods = nlohmann::ordered_json::array();
    for (const Product& pr : products(fs, *u)) {
      nlohmann::ordered_json o = {{"stream", pr.stream}, {"kind", pr.kind}, {"stage", pr.stage}, {"flow", pr.flow},
                                  {"T", pr.t},           {"P", pr.p},       {"enthalpy", pr.h}};
      // A product has either mole_fractions or an omitted object giving the reason, so a program
      // should test for the key before reading it.
      if (!pr.fractions.empty()) o["mole_fractions"] = pr.fractions;
      else o["omitted"] = {{"mole_fractions", "the product carries no flow, so it has no composition"}};
      prods.push_back(o);
    }
    j["products"] = prods;
    const ColumnBalance b = column_balance(fs, *u);
    // Both figures go out with their signs and the components one by one, where the text report
    // gives absolute values and just the worst component.
    j["balance"] = {{"component_relative", b.component}, {"energy_relative", b.energy}};
    all.push_back(j);
  }
  return all;
}

// Opening the file empties an existing one before any profile is computed. The stream's state
// after drawing decides the result, so a write error noticed by then also returns false.
bool write_column_plot(const std::string& path, Flowsheet& fs) {
  std::ofstream out(path);
  if (!out) return false;
  write_column_svg(out, fs);
  return static_cast<bool>(out);
}

void write_column_svg(std::ostream& out, Flowsheet& fs) {
  qevplot::Figure f;
  // Matches the two panels added for each column unit below.
  f.columns = 2;
  std::vector<std::string> names;
  for (const auto& u : fs.units) {
    if (!is_column(*u)) continue;
    const ColumnProfile p = column_profile(fs, *u);
    names.push_back(p.name);
    std::vector<double> stage, t;
    for (const StageState& g : p.stages) {
      stage.push_back(static_cast<double>(g.stage));
      t.push_back(g.t);
    }
    qevplot::Panel& pt = f.add_panel({"stage", ""}, {"T", "K"}, p.name + ": temperature");
    pt.series.push_back({"T", stage, t, true, true, false});
    qevplot::Panel& px = f.add_panel({"stage", ""}, {"mole fraction", ""}, p.name + ": liquid x (solid), vapour y (dashed)");
    // Turns the profile around: each stage holds a vector over components, while a plotted series
    // needs one component over all stages. With 3 components and 30 stages this makes 6 series of
    // 30 points.
    for (int64_t i = 0; i < fs.ctx.nc; ++i) {
      std::vector<double> x, y;
      for (const StageState& g : p.stages) {
        x.push_back(g.x[static_cast<size_t>(i)]);
        y.push_back(g.y[static_cast<size_t>(i)]);
      }
      // One colour per component, its x solid and its y dashed.
      px.series.push_back({"x " + fs.component_id(i), stage, x, true, true, false, static_cast<int>(i)});
      px.series.push_back({"y " + fs.component_id(i), stage, y, true, false, true, static_cast<int>(i)});
    }
    for (const StageState& g : p.stages)
      if (g.single_phase()) {
        // Marks sit at the stage number, the same abscissa as the series. The temperature panel
        // spells out stage and phase; the composition panel names just the phase.
        pt.marks.push_back({"stage " + std::to_string(g.stage) + ": " + g.phase, static_cast<double>(g.stage)});
        px.marks.push_back({g.phase, static_cast<double>(g.stage)});
      }
  }
  // Two columns give "Column profile C1, C2"; with none the title stays bare and the figure has no
  // panels.
  std::string title = "Column profile";
  for (size_t k = 0; k < names.size(); ++k) title += (k ? ", " : " ") + names[k];
  f.title = title;
  qevplot::write_svg(out, f);
}

}  // namespace qevcli
