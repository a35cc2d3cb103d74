#include "verification.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "text_format.h"

namespace qevfs {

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
  r.vf = std::clamp(r.vf_relaxed, 0.0, 1.0) + 0.0;  // never -0
  r.vapour.fractions = f.composition(s, true);
  r.liquid.fractions = f.composition(s, false);
  r.vapour.total = s.value(f.position(flash_arg::vapour_total));
  r.liquid.total = s.value(f.position(flash_arg::liquid_total));
  // The K-value of a component is y / x only where both phases exist and it
  // is fed. Without feed the ratio is 0 / 0 (or of two round-off residues);
  // with a phase absent, its incipient composition is normalised, and y / x
  // is the K-value times a factor common to all components (a component
  // the vapour holds showed a K-value below 1). There the K-value is the
  // model's at the answer's T, P and compositions.
  const bool one_phase = r.vf <= 0 || r.vf >= 1;
  std::vector<double> model_k(static_cast<size_t>(c.nc), NAN);
  bool model_k_done = false;
  std::vector<double> ratio;  // y / x of the fed components, for the trivial test below
  for (int64_t i = 0; i < c.nc; ++i) {
    r.vapour.flows.push_back(s.value(f.position(flash_arg::vapour_flows) + i));
    r.liquid.flows.push_back(s.value(f.position(flash_arg::liquid_flows) + i));
    const double x = r.liquid.fractions[static_cast<size_t>(i)];
    const bool fed = fs.single->feed.flows[static_cast<size_t>(i)] > 0 && x > 0;
    ratio.push_back(fed ? r.vapour.fractions[static_cast<size_t>(i)] / x : NAN);
    if ((!fed || one_phase) && !model_k_done) {
      model_k_done = true;
      if (!refhost::thermo::kvalues(r.t, r.p, r.liquid.fractions.data(), r.vapour.fractions.data(), c.nc,
                                    c.comps.data(), c.selector, model_k.data(), nullptr))
        std::fill(model_k.begin(), model_k.end(), NAN);
    }
    r.k.push_back(fed && !one_phase ? ratio.back() : model_k[static_cast<size_t>(i)]);
  }
  for (PropertyBlock* b : fs.properties)
    (b->vapour() ? r.vapour : r.liquid).properties[b->family()] = s.value(b->variable());
  // Trivial: both phases are the same fluid, y / x of every fed
  // component 1 and, where the products' molar volumes are known, the same
  // volume to 1e-4 (a pure component or an azeotrope at its saturation point
  // has K = 1 with two different phases; their volumes meet only at the
  // critical point).
  double spread = 0;
  int fed = 0;
  for (size_t i = 0; i < ratio.size(); ++i) {
    if (!(fs.single->feed.flows[i] > 0)) continue;
    ++fed;
    spread = std::max(spread, std::fabs(ratio[i] - 1.0));
  }
  const auto vv = r.vapour.properties.find(Family::vm), vl = r.liquid.properties.find(Family::vm);
  const bool volumes = vv != r.vapour.properties.end() && vl != r.liquid.properties.end();
  const bool same_volume =
      volumes && std::fabs(vv->second - vl->second) <= 1e-4 * std::max(std::fabs(vv->second), std::fabs(vl->second));
  r.trivial = fed > 0 && spread < 1e-6 && (volumes ? same_volume : fed > 1);
  return r;
}

const char* phase_state_name(PhaseState s) {
  switch (s) {
    case PhaseState::liquid: return "liquid";
    case PhaseState::two_phase: return "two-phase";
    case PhaseState::vapour: return "vapour";
    case PhaseState::unknown: break;
    case PhaseState::three_phase: return "three-phase";
    case PhaseState::vapour_liquid1: return "vapour+liquid 1";
    case PhaseState::vapour_liquid2: return "vapour+liquid 2";
    case PhaseState::liquid1_liquid2: return "liquid 1+liquid 2";
    case PhaseState::liquid1: return "liquid 1";
    case PhaseState::liquid2: return "liquid 2";
  }
  return "unknown";
}

PhaseState phase_of(Flowsheet& fs, const FlashBlockBase& flash) {
  System& s = fs.sys;
  const double vf = flash.vapour_fraction(s);
  if (flash.is_general()) {
    // The general block's relaxed vapour fraction leaves 0..1 in one phase.
    if (vf < 0) return PhaseState::liquid;
    if (vf > 1) return PhaseState::vapour;
    return PhaseState::two_phase;
  }
  // The two-phase block: a complementarity slack becomes active (positive)
  // when the vapour fraction sits on its bound.
  if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(&flash)) {
    const double u = s.value(two->upper_slack()), w = s.value(two->lower_slack());
    if (vf <= 0 && w > 0) return PhaseState::liquid;
    if (vf >= 1 && u > 0) return PhaseState::vapour;
  }
  return PhaseState::two_phase;
}

PhaseState phase_of(Flowsheet& fs) { return phase_of(fs, *fs.flash); }

AnswerCheck check_answer(Flowsheet& fs) {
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

std::vector<std::string> three_phase_names(const refhost::thermo::FlashResult& r) {
  std::vector<std::string> names(3);
  int liquids = 0;
  for (int j = 0; j < 3; ++j) names[static_cast<size_t>(j)] = r.phase_liquid[j] ? "liquid " + std::to_string(++liquids) : "vapour";
  return names;
}

namespace {
std::string composition_text(const Flowsheet& fs, const double* x) {
  std::string out;
  for (size_t i = 0; i < fs.single->components.size(); ++i)
    out += (i ? ", " : "") + fs.single->components[i].id + format_text(" %.5f", x[i]);
  return out;
}
}  // namespace

std::string three_phase_message(const Flowsheet& fs, const refhost::thermo::FlashResult& r) {
  if (!r.three_phases) return "";
  std::string found;
  if (r.three_phase_split) {
    const std::vector<std::string> names = three_phase_names(r);
    for (int j = 0; j < 3; ++j) {
      found += (j ? ", " : "") + names[static_cast<size_t>(j)] + format_text(" %.5f of the feed (", r.phase_fraction[j]) +
               composition_text(fs, r.phase_composition[j]) + ")";
    }
    found += "; ";
  }
  std::string why = format_text("the two-phase split at VF = %.6f is in equilibrium, but a trial phase (", r.vf) +
                    composition_text(fs, r.trial) +
                    format_text(") has tangent-plane distance %.4g against it", r.trial_distance);
  if (!r.three_phase_split) why += ", and no two-phase split from that trial is stable";
  return "the stable state has three phases: " + found + why;
}

AnswerCheck check_flowsheet_answer(Flowsheet& fs) {
  AnswerCheck c;
  c.valid = true;
  const int64_t nc = fs.ctx.nc;
  for (const auto& u : fs.units) {
    if (!u->flash) continue;
    const FlashBlockBase& f = *u->flash;
    System& s = fs.sys;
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

std::string missing_saturation_point(const Flowsheet& fs) {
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
  if (pure) {
    const int64_t number = fs.ctx.comps[static_cast<size_t>(only)];
    for (const refhost::thermo::Component& k : refhost::thermo::list_components())
      if (k.number == number) {
        return "no saturation point of " + fs.single->components[static_cast<size_t>(only)].id +
               format_text(" at %s = %.6g %s: at or above its critical %s %.6g %s", at_p ? "P" : "T",
                           at_p ? *spec.p : *spec.t, at_p ? "Pa" : "K", at_p ? "pressure" : "temperature",
                           at_p ? k.pc : k.tc, at_p ? "Pa" : "K");
      }
  }
  return format_text("no %s point at %s = %.6g %s", *spec.vf <= 0.0 ? "bubble" : "dew", at_p ? "P" : "T",
                     at_p ? *spec.p : *spec.t, at_p ? "Pa" : "K");
}

}  // namespace qevfs
