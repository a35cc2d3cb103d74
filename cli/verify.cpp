#include "verify.h"

#include <cstdio>
#include <vector>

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
  return c;
}

std::string missing_saturation_point(const qevfs::Flowsheet& fs) {
  const FlashSpec& spec = fs.single->flash;
  if (!spec.vf || !(*spec.vf <= 0.0 || *spec.vf >= 1.0) || (!spec.t && !spec.p)) return "";
  refhost::thermo::FlashRequest rq;
  const bool at_p = spec.p.has_value();
  rq.spec = at_p ? refhost::thermo::FlashSpec::p_vf : refhost::thermo::FlashSpec::t_vf;
  rq.p = at_p ? *spec.p : 0.0;
  rq.t = at_p ? (spec.t ? *spec.t : 0.0) : *spec.t;
  rq.vf = *spec.vf;
  refhost::thermo::FlashResult r;
  refhost::thermo::flash(fs.ctx.comps.data(), fs.single->feed.flows.data(), fs.ctx.nc, fs.ctx.selector, rq, &r);
  if (!r.no_saturation_point) return "";
  char buf[128];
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
  return j;
}

}  // namespace qevcli
