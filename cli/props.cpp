/*
 * Evaluates the thermodynamic properties of each state in a query file and prints them as tables
 * or as one JSON document. run_props() reads the query, installs the thermodynamics, then passes
 * every state to evaluate(), which gathers values and a list of problems side by side. A problem
 * does not stop the run: the state is still reported, and it only turns the exit status to 1. The
 * installation must come first, because it yields the component numbers that the property calls
 * take.
 */
#include "props.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "flowsheet/host.h"
#include "qev/host_services.h"
#include "refhost/thermo.h"

namespace qevcli {
namespace {

// Scales the entries to sum to 1, so amounts in any unit will do: {2, 6} becomes {0.25, 0.75}. The
// sum must not be zero, or the results are not finite.
std::vector<double> normalised(std::vector<double> v) {
  double sum = 0;
  for (double d : v) sum += d;
  for (double& d : v) d /= sum;
  return v;
}

// "%14.6e" of a value, or "n/a" in its width when it is not finite.
std::string cell(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, std::isfinite(v) ? v : 0.0);
  if (std::isfinite(v)) return buf;
  const size_t w = std::string(buf).size();
  return std::string(w > 3 ? w - 3 : 0, ' ') + "n/a";
}

bool finite(const std::vector<double>& v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

struct Evaluated {
  std::vector<double> phi, k;
  double h = 0, s = 0, v = 0, cp = 0;
  std::vector<std::string> problems;  // empty: the state is sound
};

// Combines two sources: state_properties() gives the fugacity coefficients and the pseudo-root
// flag, the HOST_ services give enthalpy, volume, entropy, heat capacity and K-values. Every check
// adds to problems instead of returning early, so the caller has all values to show even for an
// unsound state.
Evaluated evaluate(const StateQuery& s, const std::vector<int64_t>& comps, int64_t selector) {
  Evaluated e;
  const int64_t n = static_cast<int64_t>(comps.size());
  const std::vector<double> z = normalised(s.composition);
  const refhost::Phase ph = s.liquid ? refhost::Phase::liquid : refhost::Phase::vapour;
  refhost::thermo::StateProperties sp;
  const bool ok = refhost::thermo::state_properties(ph, s.t, s.p, z.data(), n, comps.data(), selector, &sp);
  e.phi.assign(sp.phi, sp.phi + n);
  // The property services a host's blocks call.
  int64_t diag = 0, req1 = 1, err_h = 0, err_v = 0, err_s = 0, err_k = 0;
  double dh = 0, dv = 0;
  double r[10] = {0};
  int64_t f0 = 0, f3 = 2, f5 = 1;
  if (s.liquid) {
    HOST_LIQ_ENTHALPY(&s.t, &s.p, z.data(), &n, comps.data(), &selector, &diag, HOST_PROP_FLAGS, &req1, &e.h, &dh,
                      &err_h);
    HOST_LIQ_VOLUME(&s.t, &s.p, z.data(), &n, comps.data(), &selector, &diag, &req1, &e.v, &dv, &err_v);
    HOST_LIQ_MIX_THERMO(&s.t, &s.p, z.data(), z.data(), &n, comps.data(), &selector, &diag, HOST_PROP_FLAGS, &f0, &f0,
                        &f3, &f0, &f5, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &err_s);
  } else {
    HOST_VAP_ENTHALPY(&s.t, &s.p, z.data(), &n, comps.data(), &selector, &diag, HOST_PROP_FLAGS, &req1, &e.h, &dh,
                      &err_h);
    HOST_VAP_VOLUME(&s.t, &s.p, z.data(), &n, comps.data(), &selector, &diag, &req1, &e.v, &dv, &err_v);
    HOST_VAP_MIX_THERMO(&s.t, &s.p, z.data(), &n, comps.data(), &selector, &diag, HOST_PROP_FLAGS, &f0, &f0, &f3, &f0,
                        &f5, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &err_s);
  }
  // Of the ten results of the mixture call only two are used: r[2] as the entropy and r[4] as the
  // heat capacity.
  e.s = r[2];
  e.cp = r[4];
  // K-values depend on both phase compositions, so they are computed only when the query gives x.
  // Otherwise e.k stays empty, which finite() accepts, and no problem is raised for it.
  if (!s.x.empty()) {
    const std::vector<double> x = normalised(s.x), y = normalised(s.y);
    e.k.assign(static_cast<size_t>(n), 0.0);
    double unread = 0;
    HOST_KVALUES(&s.t, &s.p, x.data(), y.data(), &n, comps.data(), &selector, &diag, &req1, e.k.data(), &unread,
                 &err_k);
  }
  if (!ok || err_h || err_v || err_s || err_k) e.problems.push_back("the host reported an evaluation error");
  if (sp.pseudo)
    e.problems.push_back(std::string("the cubic has no ") + (s.liquid ? "liquid" : "vapour") +
                         " root of this composition here: evaluated on a pseudo-root");
  if (!finite(e.phi)) e.problems.push_back("a fugacity coefficient is not finite");
  if (!finite(e.k)) e.problems.push_back("a K-value is not finite");
  // One message covers all four properties, hence the break at the first bad one.
  for (double d : {e.h, e.s, e.v, e.cp})
    if (!std::isfinite(d)) {
      e.problems.push_back("a property is not finite");
      break;
    }
  // The isfinite() test keeps a NaN from being reported twice, as it already has its message
  // above. Zero counts as not positive.
  if (std::isfinite(e.cp) && !(e.cp > 0))
    e.problems.push_back("the heat capacity is not positive: no stable " + std::string(s.liquid ? "liquid" : "vapour") +
                         " of this composition here");
  if (std::isfinite(e.v) && !(e.v > 0)) e.problems.push_back("the molar volume is not positive");
  return e;
}

}  // namespace

int run_props(const Options& o) {
  PropsQuery q;
  try {
    q = parse_props_query(read_json_file(o.file));
  } catch (const InputError& e) {
    const std::string m = e.what();
    // rfind(..., 0) == 0 tests whether the message already begins with the file name, so that the
    // name is not put in front twice.
    throw InputError(m.rfind(o.file, 0) == 0 ? m : o.file + ": " + m);
  }
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(q.components, q.thermo);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  // The services take the model as a plain integer, so the enumerator's numeric value is what
  // reaches them.
  const int64_t selector = static_cast<int64_t>(q.thermo.model);
  nlohmann::ordered_json out;
  out["format"] = "qev-props";
  out["format_version"] = 1;
  out["components"] = nlohmann::ordered_json::array();  // the order of every per-component list
  for (const auto& c : q.components) out["components"].push_back(c.id);
  out["units_of_measure"] = {{"T", "K"},
                             {"P", "Pa"},
                             {"enthalpy", "J/kmol"},
                             {"entropy", "J/(kmol K)"},
                             {"molar_volume", "m3/kmol"},
                             {"heat_capacity", "J/(kmol K)"},
                             {"fugacity_coefficients", ""},
                             {"k_values", ""}};
  out["states"] = nlohmann::ordered_json::array();
  bool all_sound = true;
  for (size_t si = 0; si < q.states.size(); ++si) {
    const StateQuery& s = q.states[si];
    const Evaluated e = evaluate(s, comps, selector);
    all_sound = all_sound && e.problems.empty();
    // JSON: a value that is not finite is left out, and "omitted" says why.
    nlohmann::ordered_json st, omitted = nlohmann::ordered_json::object();
    st["T"] = s.t;
    st["P"] = s.p;
    st["phase"] = s.liquid ? "liquid" : "vapour";
    auto put = [&](const char* key, double v) {
      if (std::isfinite(v)) st[key] = v;
      else omitted[key] = "not a finite number";
    };
    auto put_list = [&](const char* key, const std::vector<double>& v) {
      if (finite(v)) st[key] = v;
      else omitted[key] = "not a finite number";
    };
    put_list("fugacity_coefficients", e.phi);
    put("enthalpy", e.h);
    put("entropy", e.s);
    put("molar_volume", e.v);
    put("heat_capacity", e.cp);
    // Without x in the query the key is absent altogether and is not listed under "omitted"
    // either, since nothing failed.
    if (!s.x.empty()) put_list("k_values", e.k);
    st["ok"] = e.problems.empty();
    if (!e.problems.empty()) st["problems"] = e.problems;
    if (!omitted.empty()) st["omitted"] = omitted;
    out["states"].push_back(st);
    // The JSON entry is built in both modes, but the tables below are skipped with o.json so that
    // standard output holds a single JSON document, written after the loop.
    if (o.json) continue;
    std::printf("state %zu: %s at T = %.6g K, P = %.6g Pa\n", si + 1, s.liquid ? "liquid" : "vapour", s.t, s.p);
    for (const std::string& p : e.problems) std::printf("  NOT SOUND: %s\n", p.c_str());
    std::printf("  %-10s %14s %14s%s\n", "component", "fraction", "phi", s.x.empty() ? "" : "              K");
    // Shows the fractions evaluate() worked with, not the amounts as given in the query.
    const std::vector<double> z = normalised(s.composition);
    for (size_t i = 0; i < comps.size(); ++i) {
      std::printf("  %-10s %s %s", q.components[i].id.c_str(), cell("%14.6e", z[i]).c_str(),
                  cell("%14.6e", e.phi[i]).c_str());
      if (!s.x.empty()) std::printf(" %s", cell("%14.6e", e.k[i]).c_str());
      std::printf("\n");
    }
    std::printf("  molar enthalpy  %s J/kmol\n  molar entropy   %s J/(kmol K)\n"
                "  molar volume    %s m3/kmol\n  heat capacity   %s J/(kmol K)\n\n",
                cell("%15.8e", e.h).c_str(), cell("%15.8e", e.s).c_str(), cell("%15.8e", e.v).c_str(),
                cell("%15.8e", e.cp).c_str());
  }
  if (o.json) std::cout << out.dump(2) << "\n";
  return all_sound ? 0 : 1;
}

}  // namespace qevcli
