#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "refhost/control.h"

namespace qevcli {
namespace {

std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

std::string g(double v) { return fmt("%.6g", v); }

const char* json_key(Family f) {
  switch (f) {
    case Family::mw: return "molecular_weight";
    case Family::en: return "enthalpy";
    case Family::sm: return "entropy";
    case Family::vm: return "molar_volume";
    case Family::cp: return "heat_capacity";
    case Family::enc: return "enthalpy_direct";
    case Family::smc: return "entropy_direct";
  }
  return "?";
}

std::string spec_text(const FlashSpec& s) {
  std::string t;
  auto add = [&](const std::string& piece) { t += (t.empty() ? "" : ", ") + piece; };
  if (s.t) add("T = " + g(*s.t) + " K");
  if (s.p) add("P = " + g(*s.p) + " Pa");
  if (s.vf) add("VF = " + g(*s.vf));
  if (s.duty) add("duty = " + g(*s.duty) + " W");
  return t + " (flash specification code " + std::to_string(s.code()) + ")";
}

}  // namespace

Results collect(Flowsheet& fs) {
  Results r;
  System& s = fs.sys;
  const Context& c = fs.ctx;
  const FlashBlockBase& f = *fs.flash;
  r.t = s.value(f.ports().temperature);
  r.p = s.value(f.ports().pressure);
  r.duty = s.value(f.ports().duty);
  r.relaxed = f.family() == "GFL";
  r.vf_relaxed = f.vapour_fraction(s);
  r.vf = std::clamp(r.vf_relaxed, 0.0, 1.0);
  r.vapour.fractions = f.composition(s, true);
  r.liquid.fractions = f.composition(s, false);
  r.vapour.total = s.value(f.position(22));
  r.liquid.total = s.value(f.position(23));
  for (int64_t i = 0; i < c.nc; ++i) {
    r.vapour.flows.push_back(s.value(f.position(20) + i));
    r.liquid.flows.push_back(s.value(f.position(21) + i));
    const double x = r.liquid.fractions[static_cast<size_t>(i)];
    r.k.push_back(x > 0 ? r.vapour.fractions[static_cast<size_t>(i)] / x : INFINITY);
  }
  for (PropertyBlock* b : fs.properties)
    (b->vapour() ? r.vapour : r.liquid).properties[b->family()] = s.value(b->variable());
  double spread = 0;
  for (double k : r.k) spread = std::max(spread, std::fabs(k - 1.0));
  r.trivial = c.nc > 1 && spread < 1e-6;
  return r;
}

void write_report(std::ostream& out, Flowsheet& fs, const SolveResult& sr, const std::string& source) {
  const Case& k = *fs.single;
  const Results r = collect(fs);
  const size_t nc = k.components.size();
  out << "qev: " << block_name(k.flash.block) << " flash, " << nc << " components, "
      << model_name(k.thermo.model) << "\n";
  out << "  case          " << source << "\n";
  out << "  library       " << fs.ctx.lib->path() << "\n";
  out << "  components    ";
  for (size_t i = 0; i < nc; ++i)
    out << (i ? " " : "") << k.components[i].id << (k.components[i].from_table ? "" : " (inline)");
  out << "\n";
  double total = 0;
  for (double f : k.feed.flows) total += f;
  out << "  feed          " << g(total) << " kmol/s";
  if (k.feed.t) out << " at T = " << g(*k.feed.t) << " K, P = " << g(*k.feed.p) << " Pa";
  out << "; molar enthalpy " << g(fs.sys.value(fs.flash->ports().feed_enthalpy)) << " J/kmol\n";
  out << "  specification " << spec_text(k.flash) << "\n";
  out << "  system        " << sr.equations << " equations in " << fs.blocks.size() << " blocks, "
      << sr.unknowns << " unknowns, " << fs.sys.nnz << " non-zeros\n";
  if (fs.held_slack)
    out << "  held          " << fs.sys.var_name(fs.held_slack) << " = 0; dropped "
        << fs.sys.eq_name(fs.dropped_row) << "\n";
  for (const std::string& n : fs.notes) out << "  note          " << n << "\n";
  if (!fs.missing_families.empty()) {
    out << "  not attached  ";
    for (const std::string& m : fs.missing_families) out << m << " ";
    out << "(not in this library)\n";
  }

  out << "\n  iteration   max |scaled residual|   ||scaled residual||   step\n";
  for (const IterationRecord& h : sr.history)
    out << "  " << std::string(9 - std::min<size_t>(9, std::to_string(h.iteration).size()), ' ') << h.iteration << fmt("   %21.3e", h.max_residual) << fmt("   %19.3e", h.norm)
        << (h.step > 0 ? fmt("   %.4g", h.step) : std::string()) << "\n";
  if (sr.converged)
    out << "  converged in " << sr.iterations << (sr.iterations == 1 ? " Newton iteration" : " Newton iterations")
        << " (tolerance " << g(k.solver.tolerance)
        << ")\n";
  else
    out << "  NOT CONVERGED: " << sr.message << "\n";

  out << "\n  T = " << fmt("%.6f", r.t) << " K   P = " << g(r.p) << " Pa   VF = " << fmt("%.8f", r.vf);
  if (r.relaxed) out << " (relaxed " << fmt("%.8f", r.vf_relaxed) << ")";
  out << "   duty = " << g(r.duty) << " W\n";
  if (r.trivial)
    out << "  WARNING: trivial solution: every K-value is 1, the incipient phase is the present one\n";
  const bool no_vapour = r.vf <= 0, no_liquid = r.vf >= 1;
  out << "  vapour " << g(r.vapour.total) << " kmol/s" << (no_vapour ? " (absent: y is the incipient vapour)" : "")
      << ", liquid " << g(r.liquid.total) << " kmol/s" << (no_liquid ? " (absent: x is the incipient liquid)" : "")
      << "\n\n";
  out << "  component        feed z        y (vapour)    x (liquid)    K             vapour flow   liquid flow\n";
  for (size_t i = 0; i < nc; ++i) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-12s %13.6e %13.6e %13.6e %13.6e %13.6e %13.6e\n",
                  k.components[i].id.c_str(), k.feed.flows[i] / total, r.vapour.fractions[i],
                  r.liquid.fractions[i], r.k[i], r.vapour.flows[i], r.liquid.flows[i]);
    out << line;
  }
  if (!fs.properties.empty()) {
    out << "\n  product property                  vapour          liquid          unit\n";
    for (Family f : {Family::mw, Family::en, Family::sm, Family::vm, Family::cp, Family::enc, Family::smc}) {
      if (!r.vapour.properties.count(f)) continue;
      int64_t type = 0;
      for (PropertyBlock* b : fs.properties)
        if (b->family() == f) type = fs.sys.types[b->variable() - 1];
      char line[256];
      std::snprintf(line, sizeof line, "  %-28s %15.7e %15.7e   %s\n",
                    (std::string(property_noun(f)) + " (" + family_code(f) + ")").c_str(),
                    r.vapour.properties.at(f), r.liquid.properties.at(f), unit_of_type(type));
      out << line;
    }
  }

  if (!sr.converged) {
    out << "\n  largest scaled residuals:\n        scaled      physical  equation\n";
    for (const ResidualEntry& w : worst_residuals(fs, 5))
      out << "  " << fmt("%12.4e", w.scaled) << fmt("  %12.4e", w.physical) << "  "
          << fs.sys.eq_name(w.equation) << "\n";
    const std::vector<int64_t> on = variables_on_bounds(fs);
    out << "  variables on a bound:" << (on.empty() ? " none" : "") << "\n";
    for (int64_t p : on) {
      const double x = fs.sys.x[p - 1];
      out << "    " << fs.sys.var_name(p) << " = " << g(x) << " "
          << unit_of_type(fs.sys.types[p - 1]) << (x <= fs.sys.lower[p - 1] ? " (lower bound)" : " (upper bound)")
          << "\n";
    }
  }
  const auto& messages = refhost::diag_messages();
  if (!messages.empty()) {
    out << "\n  the library reported " << messages.size() << " diagnostic message"
        << (messages.size() == 1 ? "" : "s") << "; the first:\n";
    for (const std::string& line : messages.front()) out << "  | " << line << "\n";
  }
}

nlohmann::ordered_json to_json(Flowsheet& fs, const SolveResult& sr) {
  const Results r = collect(fs);
  nlohmann::ordered_json j;
  j["converged"] = sr.converged;
  j["iterations"] = sr.iterations;
  j["residual_norm"] = sr.residual_norm;
  j["block"] = block_name(fs.single->flash.block);
  j["T"] = r.t;
  j["P"] = r.p;
  j["VF"] = r.vf;
  if (r.relaxed) j["VF_relaxed"] = r.vf_relaxed;
  j["duty"] = r.duty;
  j["feed_enthalpy"] = fs.sys.value(fs.flash->ports().feed_enthalpy);
  j["V"] = r.vapour.total;
  j["L"] = r.liquid.total;
  j["x"] = r.liquid.fractions;
  j["y"] = r.vapour.fractions;
  j["K"] = r.k;
  j["trivial"] = r.trivial;
  j["vapour_flows"] = r.vapour.flows;
  j["liquid_flows"] = r.liquid.flows;
  nlohmann::ordered_json products;
  for (const auto& [name, phase] : {std::pair<const char*, const PhaseResult*>{"vapour", &r.vapour},
                                    {"liquid", &r.liquid}}) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [f, v] : phase->properties) p[json_key(f)] = v;
    products[name] = p;
  }
  j["products"] = products;
  if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(fs.flash)) {
    const int64_t nc = fs.ctx.nc;
    j["slacks"] = {{"PHI", fs.sys.value(two->phi())},
                   {"U", fs.sys.value(two->phi() + 2 * nc + 1)},
                   {"W", fs.sys.value(two->phi() + 2 * nc + 2)}};
  }
  nlohmann::ordered_json hist = nlohmann::ordered_json::array();
  for (const IterationRecord& h : sr.history)
    hist.push_back({{"iteration", h.iteration}, {"max_residual", h.max_residual}, {"norm", h.norm}, {"step", h.step}});
  j["history"] = hist;
  if (!sr.converged) {
    j["message"] = sr.message;
    nlohmann::ordered_json worst = nlohmann::ordered_json::array();
    for (const ResidualEntry& w : worst_residuals(fs, 5))
      worst.push_back({{"equation", fs.sys.eq_name(w.equation)}, {"scaled_residual", w.scaled},
                       {"residual", w.physical}});
    j["largest_residuals"] = worst;
    nlohmann::ordered_json on = nlohmann::ordered_json::array();
    for (int64_t p : variables_on_bounds(fs)) on.push_back(fs.sys.var_name(p));
    j["on_bounds"] = on;
  }
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  for (const auto& m : refhost::diag_messages()) messages.push_back(m);
  j["library_messages"] = messages;
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (const std::string& n : fs.notes) notes.push_back(n);
  j["notes"] = notes;
  return j;
}

}  // namespace qevcli
