#include "envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "case_file.h"
#include "flowsheet_file.h"
#include "flowsheet/host.h"
#include "plot.h"
#include "progress.h"
#include "refhost/thermo.h"

namespace qevcli {
namespace {

using ojson = nlohmann::ordered_json;

constexpr double kStartPressure = 1e5;  // Pa: each curve starts at 1 bar

struct EnvPoint {
  double t = 0, p = 0;
  double kappa = 0;  // rms of ln K: 0 at the critical point
  char spec = 'P';   // the variable specified: P, T, or K (a component's ln K)
  int iterations = 0;
  bool stable = true;
  double dlnt = 0, dlnp = 0;  // the curve's unit tangent in (ln T, ln P) terms
  std::vector<double> ln_k;   // ln K of each component
};

struct Curve {
  std::string name;
  double vf = 0;
  std::vector<EnvPoint> points;
  std::string end;  // why the trace stopped
  bool critical = false;
};

struct Special {
  std::string name;
  bool found = false;
  double t = 0, p = 0;
  std::string why;  // when not found
};

std::string g(double v, const char* f = "%.6g") {
  char b[32];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

Curve from_side(const refhost::thermo::EnvelopeSide& side, const std::string& name, double vf) {
  Curve c;
  c.name = name;
  c.vf = vf;
  c.end = side.end;
  c.critical = side.reaches_critical;
  for (const refhost::thermo::EnvelopePoint& e : side.points) {
    EnvPoint q;
    q.t = e.t;
    q.p = e.p;
    q.spec = e.specified;
    q.iterations = e.iterations;
    q.stable = e.stable;
    q.dlnt = e.dlnt_ds;
    q.dlnp = e.dlnp_ds;
    q.ln_k = e.ln_k;
    double sum = 0;
    for (double k : e.ln_k) sum += k * k;
    q.kappa = e.ln_k.empty() ? 0 : std::sqrt(sum / static_cast<double>(e.ln_k.size()));
    c.points.push_back(std::move(q));
  }
  return c;
}

Special feature(const refhost::thermo::EnvelopeFeature& f, const std::string& name) {
  return Special{name, f.found, f.t, f.p, f.why};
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

struct Check {
  std::string curve;
  double p = 0, t = 0, t_engine = 0;
  bool converged = false;
  // The engine's saturation point is another one than the curve's (its
  // incipient phase of another composition): not compared.
  bool other_point = false;
};

// The flash engine's own saturation temperature at sampled pressures of a
// curve, started 1 % below the curve's temperature, compared where the engine
// lands on the same saturation point: the same kinds of phase (the curve's
// VF) and the same incipient phase (its composition, from the curve's
// K-values). Pressures are fixed only where the curve is not flat in P
// (away from the cricondenbar, where a pressure has two saturation points
// close together) and not within the last points before the critical
// point, where a flash of its own has no good start.
std::vector<Check> engine_checks(const Curve& c, const std::vector<int64_t>& comps, const std::vector<double>& z,
                                 int64_t selector) {
  std::vector<size_t> usable;
  for (size_t k = 0; k < c.points.size(); ++k)
    if (c.points[k].kappa >= 0.1 && std::fabs(c.points[k].dlnp) >= 0.3 * std::fabs(c.points[k].dlnt))
      usable.push_back(k);
  std::vector<Check> out;
  const size_t samples = std::min<size_t>(6, usable.size());
  for (size_t i = 0; i < samples; ++i) {
    const EnvPoint& e = c.points[usable[samples == 1 ? 0 : i * (usable.size() - 1) / (samples - 1)]];
    refhost::thermo::FlashRequest req;
    req.spec = refhost::thermo::FlashSpec::p_vf;
    req.p = e.p;
    req.t = 0.99 * e.t;  // a start of its own, 1 % from the curve's
    req.vf = c.vf;
    refhost::thermo::FlashResult r;
    const bool ok = refhost::thermo::flash(comps.data(), z.data(), static_cast<int64_t>(z.size()), selector, req, &r);
    Check ch{c.name, e.p, e.t, r.t, ok && std::isfinite(r.t), false};
    if (ch.converged) {
      // The incipient phase: K z on the bubble side, z / K on the dew side
      // (the curve's K-values are those of liquid to vapour either way).
      std::vector<double> w(z.size());
      double sum = 0;
      for (size_t j = 0; j < z.size(); ++j) {
        const double k = j < e.ln_k.size() ? std::exp(e.ln_k[j]) : 1.0;
        w[j] = c.vf < 0.5 ? z[j] * k : z[j] / k;
        sum += w[j];
      }
      double off = 0;
      for (size_t j = 0; j < z.size(); ++j) off = std::max(off, std::fabs(w[j] / sum - (c.vf < 0.5 ? r.y[j] : r.x[j])));
      ch.other_point = off > 1e-4;
    }
    out.push_back(ch);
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
  // The feed's enthalpy plays no part: hold what fixes it at one pressure.
  if (!base.feed.p) base.feed.p = base.flash.p ? *base.flash.p : kStartPressure;
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(base.components, base.thermo);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  std::vector<double> z = base.feed.flows;
  double total = 0;
  for (double v : z) total += v;
  for (double& v : z) v /= total;
  const int64_t selector = static_cast<int64_t>(base.thermo.model);
  const std::optional<size_t> pure = pure_component(base.feed.flows);
  const bool pure_fluid = pure && base.thermo.model != Model::constant_k;

  std::vector<Curve> curves;
  Special crit{"critical point", false, 0, 0, ""}, bar{"cricondenbar", false, 0, 0, ""},
      therm{"cricondentherm", false, 0, 0, ""};
  bool partial = false;
  std::string why;
  int solves = 0, iterations = 0;
  {  // the traces, with a progress line on a terminal
    Progress progress("envelope: curves", 1 + quality.size());
    refhost::thermo::EnvelopeOptions eo;
    eo.p_start = kStartPressure;
    refhost::thermo::Envelope env;
    refhost::thermo::trace_envelope(comps.data(), z.data(), static_cast<int64_t>(z.size()), selector, eo, &env);
    curves.push_back(from_side(env.near_side, "bubble", 0.0));
    curves.push_back(from_side(env.far_side, "dew", 1.0));
    solves += env.points_solved;
    iterations += env.newton_iterations;
    crit = feature(env.critical, "critical point");
    bar = feature(env.cricondenbar, "cricondenbar");
    therm = feature(env.cricondentherm, "cricondentherm");
    partial = !env.complete;
    why = env.why;
    progress.update(1, 0);
    // Lines of constant vapour fraction, from 1 bar to the critical point.
    for (double q : quality) {
      refhost::thermo::EnvelopeOptions qo = eo;
      qo.vf = q;
      qo.through_critical = false;
      refhost::thermo::Envelope line;
      refhost::thermo::trace_envelope(comps.data(), z.data(), static_cast<int64_t>(z.size()), selector, qo, &line);
      curves.push_back(from_side(line.near_side, "VF = " + g(q), q));
      solves += line.points_solved;
      iterations += line.newton_iterations;
      if (!line.near_side.reaches_critical && env.critical.found) {
        partial = true;
        why += std::string(why.empty() ? "" : "; ") + "VF = " + g(q) + ": " + line.near_side.end;
      }
      progress.update(curves.size() - 1, 0);
    }
  }
  // The critical point against the equation of state's own (Heidemann-
  // Khalil), started from the curve's.
  std::optional<refhost::thermo::CriticalPoint> exact;
  if (crit.found && !pure_fluid && base.thermo.model == Model::peng_robinson) {
    refhost::thermo::CriticalPoint cp;
    if (refhost::thermo::critical_point(comps.data(), z.data(), static_cast<int64_t>(z.size()), selector, crit.t,
                                        crit.p, &cp))
      exact = cp;
  }
  std::vector<Check> checks;
  // A pure fluid's curves are the engine's own saturation points.
  for (size_t k = 0; k < 2 && !pure_fluid; ++k)
    for (const Check& c : engine_checks(curves[k], comps, z, selector)) checks.push_back(c);
  double worst_check = 0;
  size_t engine_failed = 0, other_points = 0;
  for (const Check& c : checks) {
    if (!c.converged) ++engine_failed;
    else if (c.other_point) ++other_points;
    else worst_check = std::max(worst_check, std::fabs(c.t_engine - c.t));
  }
  size_t points = 0, unstable = 0;
  for (const Curve& c : curves) {
    points += c.points.size();
    for (const EnvPoint& e : c.points) unstable += e.stable ? 0 : 1;
  }
  const Special* specials[] = {&crit, &bar, &therm};

  if (!o.csv.empty()) {
    std::ofstream csv(o.csv);
    if (!csv) throw InputError("--csv " + o.csv + ": cannot be written");
    csv.precision(10);
    csv << "curve,VF,T (K),P (MPa),specified,stable\n";
    for (const Curve& c : curves)
      for (const EnvPoint& e : c.points)
        csv << c.name << "," << c.vf << "," << e.t << "," << e.p / 1e6 << "," << e.spec << "," << (e.stable ? "yes" : "no")
            << "\n";
    for (const Special* s : specials)
      if (s->found) csv << s->name << ",," << s->t << "," << s->p / 1e6 << ",,\n";
  }
  if (!o.plot.empty()) {
    qevplot::Figure fig;
    fig.title = "Phase envelope of " + o.file + (partial ? " (partial)" : "");
    fig.panel_width = 760;
    fig.panel_height = 520;
    qevplot::Panel& p = fig.add_panel({"T", "K"}, {"P", "MPa"});
    qevplot::Series off;
    off.name = "not stable";
    off.line = false;
    off.markers = true;
    for (const Curve& c : curves) {
      qevplot::Series s;
      s.name = c.name == "bubble" ? "bubble (VF = 0)" : c.name == "dew" ? "dew (VF = 1)" : c.name;
      s.dashed = c.name != "bubble" && c.name != "dew";
      for (const EnvPoint& e : c.points) {
        s.x.push_back(e.t);
        s.y.push_back(e.p / 1e6);
        if (!e.stable) {
          off.x.push_back(e.t);
          off.y.push_back(e.p / 1e6);
        }
      }
      // Each side runs on to the critical point: one continuous curve.
      if (c.critical && crit.found && !pure_fluid) {
        s.x.push_back(crit.t);
        s.y.push_back(crit.p / 1e6);
      }
      p.series.push_back(std::move(s));
    }
    if (!off.x.empty()) p.series.push_back(std::move(off));
    for (const Special* s : specials)
      if (s->found) p.points.push_back({s->name, s->t, s->p / 1e6});
    if (!qevplot::write_svg_file(o.plot, fig)) throw InputError("--plot " + o.plot + ": cannot be written");
  }

  if (o.json) {
    ojson j;
    j["format_version"] = 1;
    j["case"] = o.file;
    j["feed"] = feed_unit.empty() ? ojson() : ojson(feed_unit);
    j["model"] = model_name(base.thermo.model);
    j["units"] = {{"T", "K"}, {"P", "Pa"}};
    j["partial"] = partial;
    if (partial) j["why"] = why;
    ojson comp = ojson::array();
    for (size_t i = 0; i < z.size(); ++i) comp.push_back({{"id", base.components[i].id}, {"z", z[i]}});
    j["composition"] = comp;
    ojson cs = ojson::array();
    for (const Curve& c : curves) {
      ojson pts = ojson::array();
      size_t off = 0;
      for (const EnvPoint& e : c.points) {
        pts.push_back({{"T", e.t}, {"P", e.p}, {"specified", std::string(1, e.spec)}, {"rms_ln_K", e.kappa},
                       {"iterations", e.iterations}, {"stable", e.stable}});
        off += e.stable ? 0 : 1;
      }
      cs.push_back({{"name", c.name}, {"VF", c.vf}, {"points", pts}, {"end", c.end},
                    {"reaches_critical_point", c.critical}, {"unstable_points", off}});
    }
    j["curves"] = cs;
    auto special = [](const Special& s) {
      return s.found ? ojson{{"found", true}, {"T", s.t}, {"P", s.p}} : ojson{{"found", false}, {"why", s.why}};
    };
    j["critical_point"] = special(crit);
    if (exact)
      j["critical_point"]["heidemann_khalil"] = {{"T", exact->t}, {"P", exact->p}, {"difference_T", crit.t - exact->t},
                                                 {"difference_P", crit.p - exact->p}};
    j["cricondenbar"] = special(bar);
    j["cricondentherm"] = special(therm);
    ojson ch = ojson::array();
    for (const Check& c : checks) {
      ojson one = {{"curve", c.curve}, {"P", c.p}, {"T", c.t}};
      if (!c.converged) {
        one["omitted"] = "the flash engine did not converge";
      } else if (c.other_point) {
        one["T_flash_engine"] = c.t_engine;
        one["omitted"] = "the flash engine found another saturation point (another incipient phase)";
      } else {
        one["T_flash_engine"] = c.t_engine;
        one["difference"] = c.t_engine - c.t;
      }
      ch.push_back(one);
    }
    j["checks"] = ch;
    j["summary"] = {{"points", points}, {"unstable_points", unstable}, {"solves", solves}, {"newton_iterations", iterations}};
    std::cout << j.dump(2) << "\n";
  } else {
    std::printf("qev envelope: %s%s, %zu components, %s\n\n", o.file.c_str(),
                feed_unit.empty() ? "" : (", feed unit " + feed_unit).c_str(), z.size(), model_name(base.thermo.model));
    std::printf("  %-10s %6s %7s  %s\n", "curve", "VF", "points", "end");
    for (const Curve& c : curves)
      std::printf("  %-10s %6s %7zu  %s\n", c.name.c_str(), g(c.vf).c_str(), c.points.size(), c.end.c_str());
    std::printf("\n");
    for (const Special* s : specials) {
      if (!s->found) std::printf("  %-15s not found: %s\n", s->name.c_str(), s->why.c_str());
      else std::printf("  %-15s T = %10.4f K   P = %9.5f MPa\n", s->name.c_str(), s->t, s->p / 1e6);
    }
    if (exact && std::fabs(crit.t - exact->t) <= 0.01 && std::fabs(crit.p - exact->p) <= 1e3)
      std::printf("  (Heidemann-Khalil: T = %.4f K, P = %.5f MPa; the curve's differs by %.2g K, %.2g Pa)\n", exact->t,
                  exact->p / 1e6, crit.t - exact->t, crit.p - exact->p);
    else if (exact)
      std::printf("  (Heidemann-Khalil started from the curve's converges to another critical point of the feed: "
                  "T = %.4f K, P = %.5f MPa)\n",
                  exact->t, exact->p / 1e6);
    if (partial) std::printf("\n  partial envelope: %s\n", why.c_str());
    if (unstable)
      std::printf("\n  %zu points not stable (the stability test finds a more stable phase): marked * below\n", unstable);
    if (pure_fluid) {
      std::printf("\n  a pure fluid: the flash engine's saturation points, each on the cubic's two real roots\n");
    } else {
      std::string note;
      if (engine_failed) note += " (the engine did not converge at " + std::to_string(engine_failed) + ")";
      if (other_points) note += " (the engine found another saturation point at " + std::to_string(other_points) + ")";
      std::printf("\n  checked against the flash engine's saturation temperatures at %zu pressures: largest "
                  "difference %.3g K%s\n",
                  checks.size() - engine_failed - other_points, worst_check, note.c_str());
    }
    for (const Curve& c : curves) {
      std::printf("\n  %s\n  %12s %12s  %s\n", c.name.c_str(), "T (K)", "P (MPa)", "specified");
      for (const EnvPoint& e : c.points)
        std::printf("  %12.4f %12.6f  %c%s\n", e.t, e.p / 1e6, e.spec, e.stable ? "" : "   * not stable");
    }
    std::printf("\n  %zu points, %d Newton solves, %d iterations\n", points, solves, iterations);
  }
  return partial ? 1 : 0;
}

}  // namespace qevcli
