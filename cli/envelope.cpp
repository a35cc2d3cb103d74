#include "envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "case_file.h"
#include "continuation.h"
#include "flowsheet_file.h"
#include "flowsheet/host.h"
#include "plot.h"
#include "progress.h"
#include "refhost/thermo.h"

namespace qevcli {
namespace {

using ojson = nlohmann::ordered_json;

constexpr double kStartPressure = 1e5;   // Pa: each curve starts at 1 bar
constexpr double kNearCritical = 0.03;   // rms |ln K| where a curve ends at the critical point
constexpr double kStepMax = 0.25, kStepMin = 1e-4;  // along a curve in (ln T, ln P)
constexpr size_t kMaxPoints = 400;

struct EnvPoint {
  double t = 0, p = 0;
  double kappa = 0;  // rms of ln K: 0 at the critical point
  char spec = 'P';   // the variable specified: P, or T where the curve turns
  int iterations = 0;
  std::vector<double> ln_k;  // ln K of each component
};

struct Curve {
  std::string name;
  double vf = 0;
  std::vector<EnvPoint> points;
  std::string end;  // why the trace stopped
  bool critical = false;
  // The first point past the critical point, when a step crossed it: the
  // same specification continues on the other curve, the phases' roles
  // swapped (every ln K changes sign).
  std::optional<EnvPoint> beyond;
  int solves = 0, iterations = 0;
};

struct Special {
  std::string name;
  double t = 0, p = 0;
  // A critical point taken where the traced curves meet, not the exact one.
  bool estimate = false;
};

std::string g(double v, const char* f = "%.6g") {
  char b[32];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The case with the flash specified by VF and P (or T); the feed keeps what
// fixes its enthalpy (which no saturation point depends on).
Case saturation_case(const Case& base, FlashBlock block, double vf, char spec, double value) {
  Case c = base;
  c.flash = FlashSpec{};
  c.flash.block = block;
  c.flash.vf = vf;
  (spec == 'P' ? c.flash.p : c.flash.t) = value;
  return c;
}

Curve trace(const Case& base, FlashBlock block, double vf, const std::string& name, ModelLibrary& lib,
            const std::vector<int64_t>& comps) {
  Curve c;
  c.name = name;
  c.vf = vf;
  Continuation cont(lib, comps);
  auto solve_at = [&](char spec, double value) -> std::optional<EnvPoint> {
    const PointAnswer a = cont.solve(saturation_case(base, block, vf, spec, value));
    c.solves += a.attempts;
    c.iterations += a.iterations;
    if (!a.converged) return std::nullopt;
    EnvPoint e;
    e.t = a.result["T"].get<double>();
    e.p = a.result["P"].get<double>();
    double sum = 0;
    size_t n = 0;
    for (const auto& k : a.result["K"]) {
      const bool usable = k.is_number() && k.get<double>() > 0;
      e.ln_k.push_back(usable ? std::log(k.get<double>()) : 0.0);
      if (usable) {
        sum += e.ln_k.back() * e.ln_k.back();
        ++n;
      }
    }
    e.kappa = n ? std::sqrt(sum / static_cast<double>(n)) : 0;
    e.spec = spec;
    e.iterations = a.iterations;
    return e;
  };

  // The first two points at low pressure, specified by P.
  double p0 = kStartPressure;
  std::optional<EnvPoint> first;
  for (int i = 0; i < 6 && !first; ++i) {
    first = solve_at('P', p0);
    if (!first) p0 *= 2;
  }
  if (!first) {
    c.end = "no saturation point found from " + g(kStartPressure) + " to " + g(p0) + " Pa";
    return c;
  }
  c.points.push_back(*first);
  const std::optional<EnvPoint> second = solve_at('P', p0 * std::exp(0.1));
  if (!second) {
    c.end = "no second saturation point";
    return c;
  }
  c.points.push_back(*second);

  double h = 0.1;
  while (c.points.size() < kMaxPoints) {
    const EnvPoint a = c.points[c.points.size() - 2], b = c.points.back();
    double dt = std::log(b.t / a.t), dp = std::log(b.p / a.p);
    const double len = std::hypot(dt, dp);
    if (!(len > 0)) {
      c.end = "two points coincide";
      break;
    }
    dt /= len;
    dp /= len;
    // The K-values approach 1 about linearly along the curve near the
    // critical point: no step takes more than half of what is left.
    double step = h;
    if (b.kappa < a.kappa) step = std::min(step, 0.5 * b.kappa / ((a.kappa - b.kappa) / len));
    step = std::max(step, kStepMin);
    // Specify the variable that changes faster along the curve.
    const char spec = std::fabs(dt) > std::fabs(dp) ? 'T' : 'P';
    const double value = spec == 'T' ? b.t * std::exp(step * dt) : b.p * std::exp(step * dp);
    const Continuation::Snapshot last = cont.snapshot();
    const std::optional<EnvPoint> next = solve_at(spec, value);
    // A point behind the last one (the other branch of a turn) fails too.
    const bool ahead = next && std::log(next->t / b.t) * dt + std::log(next->p / b.p) * dp > 0;
    // So does a point whose K-values moved much further than the last step's
    // trend foretold: the solve has left the curve for another part of the
    // envelope (across a turn).
    const double foretold = (b.kappa - a.kappa) / len * step;
    const bool near = next && std::fabs(next->kappa - b.kappa - foretold) <= 0.5 * std::fabs(foretold) + 0.05;
    if (!next || !ahead || !near) {
      if (step <= kStepMin) {
        c.end = "no convergence ahead with the smallest step";
        break;
      }
      h = step / 2;
      // Back to the last point's answer after a solve that went astray
      // (solved again from there, it could stay astray: a turn has two
      // saturation points at one pressure).
      if (next) cont.restore(last);
      continue;
    }
    // The component whose K-value is furthest from 1 at the last point: its
    // ln K changes sign where a step crosses the critical point.
    size_t lead = 0;
    for (size_t i = 0; i < b.ln_k.size(); ++i)
      if (std::fabs(b.ln_k[i]) > std::fabs(b.ln_k[lead])) lead = i;
    if (lead < next->ln_k.size() && b.ln_k[lead] * next->ln_k[lead] < 0) {
      c.beyond = *next;
      c.end = "near the critical point";
      c.critical = true;
      break;
    }
    c.points.push_back(*next);
    h = next->iterations <= 6 ? std::min(kStepMax, 1.5 * step) : step;
    if (next->kappa < kNearCritical) {
      c.end = "near the critical point";
      c.critical = true;
      break;
    }
    if (next->p > 1e9 || next->t > 5000) {
      c.end = "left the range of the property model";
      break;
    }
    if (next->p < 0.5 * c.points.front().p) {
      c.end = "back below the starting pressure";
      break;
    }
  }
  if (c.end.empty()) c.end = "the most points a curve takes";
  return c;
}

// The one component with feed, when only one has: the envelope of a pure
// fluid is its vapour-pressure curve.
std::optional<size_t> pure_component(const std::vector<double>& flows) {
  std::optional<size_t> only;
  for (size_t i = 0; i < flows.size(); ++i)
    if (flows[i] > 0) {
      if (only) return std::nullopt;
      only = i;
    }
  return only;
}

// A pure fluid's vapour-pressure curve from the flash engine's saturation
// temperatures (each verified on the two real roots) at pressures from the
// starting one up to the critical point, which for a pure component is its
// Tc and Pc (the equation of state's critical point, the end of every
// saturation correlation); bubble and dew curves are this one curve.
Curve trace_pure(const std::string& name, double vf, int64_t comp, int64_t selector) {
  Curve c;
  c.name = name;
  c.vf = vf;
  const refhost::thermo::Component& k = *refhost::thermo::component(comp);
  std::vector<double> pressures;
  const double p0 = std::min(kStartPressure, 0.3 * k.pc);
  // The accumulated step is the curve's own start: counted in integers it
  // would move the pressures by their rounding.
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
  for (double lp = std::log(p0); lp < std::log(0.97 * k.pc); lp += 0.1) pressures.push_back(std::exp(lp));
  for (double f : {0.97, 0.99, 0.997, 0.999, 0.9999}) pressures.push_back(f * k.pc);
  const double one = 1.0;
  for (double p : pressures) {
    refhost::thermo::FlashRequest req;
    req.spec = refhost::thermo::FlashSpec::p_vf;
    req.p = p;
    req.vf = vf;
    refhost::thermo::FlashResult r;
    ++c.solves;
    if (!refhost::thermo::flash(&comp, &one, 1, selector, req, &r)) {
      c.end = "no saturation point at " + g(p) + " Pa";
      return c;
    }
    EnvPoint e;
    e.t = r.t;
    e.p = r.p;
    e.iterations = r.iterations;
    e.ln_k = {0.0};
    c.points.push_back(e);
  }
  EnvPoint crit;
  crit.t = k.tc;
  crit.p = k.pc;
  crit.ln_k = {0.0};
  c.points.push_back(crit);
  c.end = "the critical point (a pure fluid: its Tc and Pc)";
  c.critical = true;
  return c;
}

// Lagrange interpolation of y(s) through the points given, at s = 0.
double at_zero(const std::vector<double>& s, const std::vector<double>& y) {
  double out = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double w = 1;
    for (size_t j = 0; j < s.size(); ++j)
      if (j != i) w *= (0 - s[j]) / (s[i] - s[j]);
    out += w * y[i];
  }
  return out;
}

// Where the two curves meet: ln T and ln P of the last two points of each,
// as functions of the signed distance from K = 1 (+ on the bubble side,
// - on the dew side), taken to zero.
std::optional<Special> critical_point(const Curve& bubble, const Curve& dew) {
  if (!bubble.critical || !dew.critical || bubble.points.size() < 2 || dew.points.size() < 2) return std::nullopt;
  std::vector<double> s, lt, lp;
  auto add = [&](const EnvPoint& e, double sign) {
    s.push_back(sign * e.kappa);
    lt.push_back(std::log(e.t));
    lp.push_back(std::log(e.p));
  };
  for (const Curve* c : {&bubble, &dew}) {
    const double side = c == &bubble ? 1.0 : -1.0;
    // A curve that stepped across: its last point and the one beyond,
    // which lies on the other side of K = 1.
    if (!c->beyond) add(c->points[c->points.size() - 2], side);
    add(c->points.back(), side);
    if (c->beyond) add(*c->beyond, -side);
  }
  return Special{"critical point", std::exp(at_zero(s, lt)), std::exp(at_zero(s, lp))};
}

// The equation of state's exact critical point (Peng-Robinson), started
// from where the curves meet; that estimate, marked as one, for the other
// models and where the exact calculation fails or lands on a critical point
// far from the curves' (another branch of the criticality conditions).
Special exact_critical_point(Special estimate, const std::vector<int64_t>& comps, const std::vector<double>& z,
                             int64_t selector) {
  estimate.estimate = true;
  if (selector != static_cast<int64_t>(Model::peng_robinson)) return estimate;
  refhost::thermo::CriticalPoint cp;
  if (!refhost::thermo::critical_point(comps.data(), z.data(), static_cast<int64_t>(z.size()), selector,
                                       estimate.t, estimate.p, &cp))
    return estimate;
  if (std::fabs(cp.t - estimate.t) > 0.05 * estimate.t || std::fabs(cp.p - estimate.p) > 0.1 * estimate.p)
    return estimate;
  return Special{"critical point", cp.t, cp.p};
}

// The envelope's highest pressure (or temperature): the vertex of the
// parabola through the highest point and its two neighbours on its curve.
std::optional<Special> extreme(const std::vector<const Curve*>& curves, const std::optional<Special>& crit,
                               bool pressure) {
  const Curve* best_curve = nullptr;
  size_t best = 0;
  auto value = [&](const EnvPoint& e) { return pressure ? e.p : e.t; };
  for (const Curve* c : curves)
    for (size_t k = 0; k < c->points.size(); ++k)
      if (!best_curve || value(c->points[k]) > value(best_curve->points[best])) {
        best_curve = c;
        best = k;
      }
  if (!best_curve) return std::nullopt;
  Special s{pressure ? "cricondenbar" : "cricondentherm", best_curve->points[best].t, best_curve->points[best].p};
  if (crit && (pressure ? crit->p : crit->t) > (pressure ? s.p : s.t)) {
    s.t = crit->t;
    s.p = crit->p;
    return s;
  }
  if (best == 0 || best + 1 >= best_curve->points.size()) return s;
  // y = the extreme quantity, x = the other one.
  const EnvPoint &a = best_curve->points[best - 1], &b = best_curve->points[best], &c = best_curve->points[best + 1];
  const double x0 = pressure ? a.t : a.p, x1 = pressure ? b.t : b.p, x2 = pressure ? c.t : c.p;
  const double y0 = value(a), y1 = value(b), y2 = value(c);
  const double d01 = (y1 - y0) / (x1 - x0), d12 = (y2 - y1) / (x2 - x1), curv = (d12 - d01) / (x2 - x0);
  if (!(curv < 0) || !std::isfinite(curv)) return s;
  const double xv = 0.5 * (x0 + x1) - d01 / (2 * curv);
  if (xv < std::min(x0, x2) || xv > std::max(x0, x2)) return s;
  const double yv = y1 + d01 * (xv - x1) + curv * (xv - x0) * (xv - x1);
  (pressure ? s.t : s.p) = xv;
  (pressure ? s.p : s.t) = yv;
  return s;
}

struct Check {
  std::string curve;
  double p = 0, t = 0, t_engine = 0;
  bool converged = false;
};

// The flash engine's own saturation temperature at sampled pressures of a
// curve (those specified by P), started from the curve's temperature.
std::vector<Check> engine_checks(const Curve& c, const std::vector<int64_t>& comps, const std::vector<double>& z,
                                 int64_t selector) {
  // Not the last two points before the critical point, where a flash of
  // its own has no good start, nor those past the curve's highest pressure:
  // there a pressure has two saturation points of the kind (the curve turns
  // at the cricondenbar), and the engine's may be the other one.
  std::vector<size_t> by_p;
  size_t last = c.critical && c.points.size() > 2 ? c.points.size() - 2 : c.points.size();
  size_t highest = 0;
  for (size_t k = 0; k < c.points.size(); ++k)
    if (c.points[k].p > c.points[highest].p) highest = k;
  last = std::min(last, highest + 1);
  for (size_t k = 0; k < last; ++k)
    if (c.points[k].spec == 'P' && c.points[k].kappa >= 0.1) by_p.push_back(k);
  std::vector<Check> out;
  const size_t samples = std::min<size_t>(6, by_p.size());
  for (size_t i = 0; i < samples; ++i) {
    const EnvPoint& e = c.points[by_p[samples == 1 ? 0 : i * (by_p.size() - 1) / (samples - 1)]];
    refhost::thermo::FlashRequest req;
    req.spec = refhost::thermo::FlashSpec::p_vf;
    req.p = e.p;
    req.t = e.t;
    req.vf = c.vf;
    refhost::thermo::FlashResult r;
    const bool ok = refhost::thermo::flash(comps.data(), z.data(), static_cast<int64_t>(z.size()), selector, req, &r);
    out.push_back({c.name, e.p, e.t, r.t, ok && std::isfinite(r.t)});
  }
  return out;
}

std::vector<double> parse_quality(const std::string& list) {
  std::vector<double> q;
  if (list.empty()) return q;
  std::istringstream in(list);
  for (std::string piece; std::getline(in, piece, ',');) {
    size_t used = 0;
    double v = NAN;
    try {
      v = std::stod(piece, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != piece.size() || !(v > 0 && v < 1))
      throw InputError("--quality: \"" + piece + "\" is not a vapour fraction strictly between 0 and 1");
    q.push_back(v);
  }
  if (!list.empty() && list.back() == ',') throw InputError("--quality: empty value in \"" + list + "\"");
  return q;
}

}  // namespace

EnvelopeTrace trace_envelope(const Case& base, FlashBlock block, ModelLibrary& lib, const std::vector<int64_t>& comps) {
  Case c = base;
  if (!c.feed.p) c.feed.p = c.flash.p ? *c.flash.p : kStartPressure;
  EnvelopeTrace t;
  const Curve bubble = trace(c, block, 0.0, "bubble", lib, comps), dew = trace(c, block, 1.0, "dew", lib, comps);
  t.critical = critical_point(bubble, dew).has_value();
  for (const Curve* k : {&bubble, &dew}) {
    t.points += k->points.size();
    t.solves += k->solves;
    t.iterations += k->iterations;
  }
  return t;
}

int run_envelope(const Options& o) {
  const std::vector<double> quality = parse_quality(o.quality);
  Case base;
  std::string feed_unit;  // of a flowsheet
  try {
    const nlohmann::json j = read_json_file(o.file);
    if (is_flowsheet_case(j)) {
      // A flowsheet: the components, model and composition of one of its
      // feed units.
      const FlowsheetCase f = parse_flowsheet(j);
      std::string feeds;
      const UnitSpec* chosen = nullptr;
      for (const UnitSpec& u : f.units)
        if (u.type == "feed") {
          feeds += (feeds.empty() ? "" : ", ") + u.name;
          if (!chosen && (o.feed.empty() || u.name == o.feed)) chosen = &u;
        }
      if (!chosen)
        throw InputError("--feed: no feed unit " + o.feed + (feeds.empty() ? " (the flowsheet has none)" : " (" + feeds + ")"));
      feed_unit = chosen->name;
      base.components = f.components;
      base.thermo = f.thermo;
      base.solver = f.solver;
      base.feed.flows = chosen->flows;
      base.feed.t = chosen->t;
      base.feed.p = chosen->p;
      base.feed.enthalpy = chosen->enthalpy;
      base.flash.t = chosen->t.value_or(300.0);
      base.flash.p = chosen->p;
    } else {
      if (!o.feed.empty()) throw InputError("--feed: a flowsheet's feed unit; this case has one feed, its own");
      base = parse_case(j);
    }
  } catch (const InputError& e) {
    const std::string m = e.what();
    throw InputError(m.rfind(o.file, 0) == 0 || m.rfind("--feed", 0) == 0 ? m : o.file + ": " + m);
  }
  const FlashBlock block = o.block == "general" ? FlashBlock::general : FlashBlock::two_phase;
  // The feed's enthalpy plays no part: hold what fixes it at one pressure.
  if (!base.feed.p) base.feed.p = base.flash.p ? *base.flash.p : kStartPressure;
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(base.components, base.thermo);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  ModelLibrary lib(o.library.empty() ? ModelLibrary::default_path() : o.library);

  std::vector<std::pair<std::string, double>> wanted = {{"bubble", 0.0}, {"dew", 1.0}};
  for (double q : quality) wanted.push_back({"VF = " + g(q), q});
  std::vector<Curve> curves;
  const std::optional<size_t> pure = pure_component(base.feed.flows);
  const int64_t selector = static_cast<int64_t>(base.thermo.model);
  const bool pure_fluid = pure && base.thermo.model != Model::constant_k;
  if (pure_fluid) {
    for (const auto& [name, vf] : wanted) curves.push_back(trace_pure(name, vf, comps[*pure], selector));
  } else {
    Progress progress("envelope: curves", wanted.size());
    for (const auto& [name, vf] : wanted) {
      curves.push_back(trace(base, block, vf, name, lib, comps));
      progress.update(curves.size(), 0);
    }
  }
  std::vector<double> z = base.feed.flows;
  double total = 0;
  for (double v : z) total += v;
  for (double& v : z) v /= total;
  std::optional<Special> crit = critical_point(curves[0], curves[1]);
  if (pure_fluid && curves[0].critical && curves[1].critical)
    crit = Special{"critical point", curves[0].points.back().t, curves[0].points.back().p};
  else if (crit)
    crit = exact_critical_point(*crit, comps, z, selector);
  else
    // Only one curve reached the critical point: the exact point from its
    // last point, reported only where the exact calculation finds it.
    for (size_t k = 0; k < 2 && !crit && !pure_fluid; ++k)
      if (curves[k].critical && !curves[k].points.empty()) {
        const EnvPoint& e = curves[k].points.back();
        const Special s = exact_critical_point(Special{"critical point", e.t, e.p}, comps, z, selector);
        if (!s.estimate) crit = s;
      }
  const std::optional<Special> bar = extreme({&curves[0], &curves[1]}, crit, true);
  const std::optional<Special> therm = extreme({&curves[0], &curves[1]}, crit, false);
  std::vector<Check> checks;
  // A pure fluid's curves are the engine's own saturation points.
  for (size_t k = 0; k < 2 && !pure_fluid; ++k)
    for (const Check& c : engine_checks(curves[k], comps, z, selector)) checks.push_back(c);
  double worst_check = 0;
  bool checks_ok = true;
  for (const Check& c : checks) {
    if (!c.converged) checks_ok = false;
    else worst_check = std::max(worst_check, std::fabs(c.t_engine - c.t));
  }
  int solves = 0, iterations = 0;
  size_t points = 0;
  for (const Curve& c : curves) {
    solves += c.solves;
    iterations += c.iterations;
    points += c.points.size();
  }
  std::vector<Special> specials;
  for (const auto& s : {crit, bar, therm})
    if (s) specials.push_back(*s);

  if (!o.csv.empty()) {
    std::ofstream csv(o.csv);
    if (!csv) throw InputError("--csv " + o.csv + ": cannot be written");
    csv.precision(10);
    csv << "curve,VF,T (K),P (MPa),specified\n";
    for (const Curve& c : curves)
      for (const EnvPoint& e : c.points) csv << c.name << "," << c.vf << "," << e.t << "," << e.p / 1e6 << "," << e.spec << "\n";
    for (const Special& s : specials) csv << s.name << ",," << s.t << "," << s.p / 1e6 << ",\n";
  }
  if (!o.plot.empty()) {
    qevplot::Figure fig;
    fig.title = "Phase envelope of " + o.file;
    fig.panel_width = 760;
    fig.panel_height = 520;
    qevplot::Panel& p = fig.add_panel({"T", "K"}, {"P", "MPa"});
    for (const Curve& c : curves) {
      qevplot::Series s;
      s.name = c.name == "bubble" ? "bubble (VF = 0)" : c.name == "dew" ? "dew (VF = 1)" : c.name;
      s.dashed = c.name != "bubble" && c.name != "dew";
      for (const EnvPoint& e : c.points) {
        s.x.push_back(e.t);
        s.y.push_back(e.p / 1e6);
      }
      p.series.push_back(std::move(s));
    }
    for (const Special& s : specials) p.points.push_back({s.name, s.t, s.p / 1e6});
    if (!qevplot::write_svg_file(o.plot, fig)) throw InputError("--plot " + o.plot + ": cannot be written");
  }

  if (o.json) {
    ojson j;
    j["format_version"] = 1;
    j["case"] = o.file;
    j["feed"] = feed_unit.empty() ? ojson() : ojson(feed_unit);
    j["block"] = block_name(block);
    j["units"] = {{"T", "K"}, {"P", "Pa"}};
    ojson comp = ojson::array();
    for (size_t i = 0; i < z.size(); ++i) comp.push_back({{"id", base.components[i].id}, {"z", z[i]}});
    j["composition"] = comp;
    ojson cs = ojson::array();
    for (const Curve& c : curves) {
      ojson pts = ojson::array();
      for (const EnvPoint& e : c.points)
        pts.push_back({{"T", e.t}, {"P", e.p}, {"specified", std::string(1, e.spec)}, {"rms_ln_K", e.kappa},
                       {"iterations", e.iterations}});
      cs.push_back({{"name", c.name}, {"VF", c.vf}, {"points", pts}, {"end", c.end}, {"solves", c.solves},
                    {"iterations", c.iterations}});
    }
    j["curves"] = cs;
    auto special = [](const std::optional<Special>& s) {
      return s ? ojson{{"T", s->t}, {"P", s->p}} : ojson();
    };
    j["critical_point"] = special(crit);
    if (crit) j["critical_point"]["estimate"] = crit->estimate;
    j["cricondenbar"] = special(bar);
    j["cricondentherm"] = special(therm);
    ojson ch = ojson::array();
    for (const Check& c : checks)
      ch.push_back({{"curve", c.curve}, {"P", c.p}, {"T", c.t},
                    {"T_flash_engine", c.converged ? ojson(c.t_engine) : ojson()},
                    {"difference", c.converged ? ojson(c.t_engine - c.t) : ojson()}});
    j["checks"] = ch;
    j["summary"] = {{"points", points}, {"solves", solves}, {"newton_iterations", iterations}};
    std::cout << j.dump(2) << "\n";
  } else {
    std::printf("qev envelope: %s%s, %zu components, %s, %s flash\n\n", o.file.c_str(),
                feed_unit.empty() ? "" : (", feed unit " + feed_unit).c_str(), z.size(), model_name(base.thermo.model),
                block_name(block));
    std::printf("  %-10s %6s %7s  %s\n", "curve", "VF", "points", "end");
    for (const Curve& c : curves)
      std::printf("  %-10s %6s %7zu  %s\n", c.name.c_str(), g(c.vf).c_str(), c.points.size(), c.end.c_str());
    std::printf("\n");
    for (const char* name : {"critical point", "cricondenbar", "cricondentherm"}) {
      const auto it = std::find_if(specials.begin(), specials.end(), [&](const Special& s) { return s.name == name; });
      if (it == specials.end()) std::printf("  %-15s not found\n", name);
      else
        std::printf("  %-15s T = %10.4f K   P = %9.5f MPa%s\n", name, it->t, it->p / 1e6,
                    it->estimate ? "   (an estimate: where the curves meet)" : "");
    }
    size_t engine_failed = 0;
    for (const Check& c : checks) engine_failed += c.converged ? 0 : 1;
    if (pure_fluid)
      std::printf("\n  a pure fluid: the flash engine's saturation points, each on the cubic's two real roots\n");
    else
      std::printf("\n  checked against the flash engine's saturation temperatures at %zu pressures: largest "
                  "difference %.3g K%s\n",
                  checks.size(), worst_check,
                  checks_ok ? "" : (" (the engine did not converge at " + std::to_string(engine_failed) + ")").c_str());
    for (const Curve& c : curves) {
      std::printf("\n  %s\n  %12s %12s  %s\n", c.name.c_str(), "T (K)", "P (MPa)", "specified");
      for (const EnvPoint& e : c.points) std::printf("  %12.4f %12.6f  %c\n", e.t, e.p / 1e6, e.spec);
    }
    std::printf("\n  %zu points, %d Newton solves, %d iterations\n", points, solves, iterations);
  }
  return curves[0].points.empty() || curves[1].points.empty() ? 1 : 0;
}

}  // namespace qevcli
