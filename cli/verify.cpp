#include "verify.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "continuation.h"
#include "report.h"

namespace qevcli {

AnswerCheck check_answer(qevfs::Flowsheet& fs) {
  AnswerCheck c;
  const Results r = collect(fs);
  const FlashSpec& spec = fs.single->flash;
  c.saturation = spec.vf && (*spec.vf <= 0.0 || *spec.vf >= 1.0);
  const std::vector<double>& z = fs.single->feed.flows;
  c.valid = refhost::thermo::verify_equilibrium(r.t, r.p, z.data(), r.liquid.fractions.data(),
                                                r.vapour.fractions.data(), r.vf, c.saturation, fs.ctx.nc,
                                                fs.ctx.comps.data(), fs.ctx.selector, &c.v);
  // Where the host evaluates the block's vapour side as a liquid, a split
  // is its answer only as two liquids.
  if (c.valid && refhost::thermo::root_rule() == refhost::thermo::RootRule::liquids && c.v.phases == 2 &&
      !c.v.liquid_liquid) {
    c.valid = false;
    c.v.reason = "the two phases are not both on the liquid root";
  }
  return c;
}

refhost::thermo::FlashResult host_tp_flash(Flowsheet& fs) {
  const FlashSpec& spec = fs.single->flash;
  refhost::thermo::FlashRequest rq;
  rq.spec = refhost::thermo::FlashSpec::t_p;
  if (spec.t && spec.p) {
    rq.t = *spec.t;
    rq.p = *spec.p;
  } else {
    const Results r = collect(fs);
    rq.t = r.t;
    rq.p = r.p;
  }
  refhost::thermo::FlashResult out;
  refhost::thermo::flash(fs.ctx.comps.data(), fs.single->feed.flows.data(), fs.ctx.nc, fs.ctx.selector, rq, &out);
  return out;
}

refhost::thermo::FlashResult host_flash_as_given(Flowsheet& fs) {
  const FlashSpec& spec = fs.single->flash;
  if (!spec.duty || (spec.t && spec.p) || (!spec.t && !spec.p)) return host_tp_flash(fs);
  const Results answer = collect(fs);
  refhost::thermo::FlashRequest rq;
  rq.spec = spec.p ? refhost::thermo::FlashSpec::p_duty : refhost::thermo::FlashSpec::t_duty;
  rq.t = spec.t.value_or(answer.t);
  rq.p = spec.p.value_or(answer.p);
  rq.duty = *spec.duty;
  rq.feed_h = fs.sys.value(fs.flash->ports().feed_enthalpy);
  rq.flow = 0;
  for (double f : fs.single->feed.flows) rq.flow += f;
  refhost::thermo::FlashResult out;
  refhost::thermo::flash(fs.ctx.comps.data(), fs.single->feed.flows.data(), fs.ctx.nc, fs.ctx.selector, rq, &out);
  return out.three_phases ? out : host_tp_flash(fs);
}

namespace {
// The names of the three phases of a three-phase split, in the engine's
// order of falling molar volume: "vapour" off the liquid root, and the
// liquids "liquid 1" (the less dense) and "liquid 2", as the three-phase
// unit names them.
std::vector<std::string> three_phase_names(const refhost::thermo::FlashResult& r) {
  std::vector<std::string> names(3);
  int liquids = 0;
  for (int j = 0; j < 3; ++j) names[static_cast<size_t>(j)] = r.phase_liquid[j] ? "liquid " + std::to_string(++liquids) : "vapour";
  return names;
}

std::string composition_text(const qevfs::Flowsheet& fs, const double* x) {
  std::string out;
  char buf[128];
  for (size_t i = 0; i < fs.single->components.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%s %.5f", i ? ", " : "", fs.single->components[i].id.c_str(), x[i]);
    out += buf;
  }
  return out;
}
}  // namespace

std::string three_phase_message(const qevfs::Flowsheet& fs, const refhost::thermo::FlashResult& r) {
  if (!r.three_phases) return "";
  char buf[160];
  std::string found;
  if (r.three_phase_split) {
    const std::vector<std::string> names = three_phase_names(r);
    for (int j = 0; j < 3; ++j) {
      std::snprintf(buf, sizeof buf, "%s%s %.5f of the feed (", j ? ", " : "", names[static_cast<size_t>(j)].c_str(),
                    r.phase_fraction[j]);
      found += buf + composition_text(fs, r.phase_composition[j]) + ")";
    }
    found += "; ";
  }
  std::snprintf(buf, sizeof buf, "the two-phase split at VF = %.6f is in equilibrium, but a trial phase (", r.vf);
  std::string why = buf + composition_text(fs, r.trial);
  std::snprintf(buf, sizeof buf, ") has tangent-plane distance %.4g against it", r.trial_distance);
  why += buf;
  if (!r.three_phase_split) why += ", and no two-phase split from that trial is stable";
  return "the stable state has three phases: " + found + why;
}

nlohmann::ordered_json three_phase_json(const refhost::thermo::FlashResult& r, size_t nc) {
  nlohmann::ordered_json j;
  j["verified"] = r.three_phase_split;
  j["trial"] = std::vector<double>(r.trial, r.trial + nc);
  j["trial_distance"] = r.trial_distance;
  nlohmann::ordered_json phases = nlohmann::ordered_json::array();
  if (r.three_phase_split) {
    const std::vector<std::string> names = three_phase_names(r);
    for (int k = 0; k < 3; ++k)
      phases.push_back({{"name", names[static_cast<size_t>(k)]},
                        {"fraction", r.phase_fraction[k]},
                        {"composition", std::vector<double>(r.phase_composition[k], r.phase_composition[k] + nc)}});
  }
  j["phases"] = phases;
  return j;
}

AnswerCheck check_flowsheet_answer(qevfs::Flowsheet& fs) {
  AnswerCheck c;
  c.valid = true;
  const int64_t nc = fs.ctx.nc;
  for (const auto& u : fs.units) {
    if (!u->flash) continue;
    const qevfs::FlashBlockBase& f = *u->flash;
    qevfs::System& s = fs.sys;
    std::vector<double> z(static_cast<size_t>(nc));
    double total = 0;
    for (int64_t i = 0; i < nc; ++i) total += z[static_cast<size_t>(i)] = s.value(f.ports().feed_first + i);
    if (!(total > 0)) continue;  // a unit without flow has no phases to check
    const std::vector<double> x = f.composition(s, false), y = f.composition(s, true);
    // One phase where the block says so (a two-phase block's active slack),
    // whatever rounding leaves in its vapour fraction.
    double vf = std::clamp(f.vapour_fraction(s), 0.0, 1.0);
    const PhaseState state = phase_of(fs, f);
    if (state == PhaseState::liquid) vf = 0.0;
    if (state == PhaseState::vapour) vf = 1.0;
    const std::optional<double>& given = u->spec().vf;
    const bool saturation = given && (*given <= 0.0 || *given >= 1.0);
    refhost::thermo::Verification v;
    const bool ok = refhost::thermo::verify_equilibrium(s.value(f.ports().temperature), s.value(f.ports().pressure),
                                                        z.data(), x.data(), y.data(), vf, saturation, nc,
                                                        fs.ctx.comps.data(), fs.ctx.selector, &v);
    if (!ok) {
      c.valid = false;
      c.saturation = saturation;
      c.v = v;
      c.unit = u->name();
      return c;
    }
    const double tpd = c.v.checked ? std::min(c.v.min_tangent_plane_distance, v.min_tangent_plane_distance)
                                   : v.min_tangent_plane_distance;
    const double fug = c.v.checked ? std::max(c.v.max_fugacity_residual, v.max_fugacity_residual)
                                   : v.max_fugacity_residual;
    const int phases = std::max(c.v.phases, v.phases);
    c.v = v;
    c.v.max_fugacity_residual = fug;
    c.v.min_tangent_plane_distance = tpd;
    c.v.phases = phases;
  }
  return c;
}

std::string missing_saturation_point(const qevfs::Flowsheet& fs) {
  const FlashSpec& spec = fs.single->flash;
  // A pure fluid (one component with feed) has a saturation point only
  // below its critical point, at every vapour fraction.
  int64_t fed = 0, only = -1;
  for (size_t i = 0; i < fs.single->feed.flows.size(); ++i)
    if (fs.single->feed.flows[i] > 0) ++fed, only = static_cast<int64_t>(i);
  const bool pure = fed == 1;
  if (!spec.vf || !(pure || *spec.vf <= 0.0 || *spec.vf >= 1.0) || (!spec.t && !spec.p)) return "";
  refhost::thermo::FlashRequest rq;
  const bool at_p = spec.p.has_value();
  rq.spec = at_p ? refhost::thermo::FlashSpec::p_vf : refhost::thermo::FlashSpec::t_vf;
  rq.p = at_p ? *spec.p : 0.0;
  rq.t = at_p ? (spec.t ? *spec.t : 0.0) : *spec.t;
  rq.vf = *spec.vf;
  refhost::thermo::FlashResult r;
  refhost::thermo::flash(fs.ctx.comps.data(), fs.single->feed.flows.data(), fs.ctx.nc, fs.ctx.selector, rq, &r);
  if (!r.no_saturation_point) return "";
  char buf[256];
  if (pure) {
    const int64_t number = fs.ctx.comps[static_cast<size_t>(only)];
    for (const refhost::thermo::Component& k : refhost::thermo::list_components())
      if (k.number == number) {
        std::snprintf(buf, sizeof buf, "no saturation point of %s at %s = %.6g %s: at or above its critical %s %.6g %s",
                      fs.single->components[static_cast<size_t>(only)].id.c_str(), at_p ? "P" : "T",
                      at_p ? *spec.p : *spec.t, at_p ? "Pa" : "K", at_p ? "pressure" : "temperature",
                      at_p ? k.pc : k.tc, at_p ? "Pa" : "K");
        return buf;
      }
  }
  std::snprintf(buf, sizeof buf, "no %s point at %s = %.6g %s", *spec.vf <= 0.0 ? "bubble" : "dew", at_p ? "P" : "T",
                at_p ? *spec.p : *spec.t, at_p ? "Pa" : "K");
  return buf;
}

void write_check(std::ostream& out, const AnswerCheck& c) {
  char line[256];
  out << "\n  verification on real roots: " << (c.valid ? "a valid equilibrium" : c.v.reason) << "\n";
  if (!c.v.checked) return;
  if (c.v.phases == 2 || c.saturation) {
    std::snprintf(line, sizeof line, "    largest fugacity residual     %.3e (max |ln fL - ln fV|%s)\n",
                  c.v.max_fugacity_residual, c.saturation ? ", with the incipient phase" : "");
    out << line;
  }
  std::snprintf(line, sizeof line, "    smallest tangent-plane distance %.3e (%s; %s)\n",
                c.v.min_tangent_plane_distance, c.v.phases == 2 ? "of either phase" : "of the feed",
                c.v.stable ? "stable" : "unstable");
  out << line;
}

nlohmann::ordered_json check_json(const AnswerCheck& c) {
  nlohmann::ordered_json j;
  j["valid"] = c.valid;
  j["checked"] = c.v.checked;
  j["equilibrium"] = c.v.equilibrium;
  j["stable"] = c.v.stable;
  j["phases"] = c.v.phases;
  j["max_fugacity_residual"] = c.v.max_fugacity_residual;
  j["min_tangent_plane_distance"] = c.v.min_tangent_plane_distance;
  j["reason"] = c.v.reason;
  if (!c.unit.empty()) j["unit"] = c.unit;
  return j;
}

}  // namespace qevcli
