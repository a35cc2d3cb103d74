// Compressors, expanders and pumps through the qev command, checked against
// a Peng-Robinson calculation written here apart from the code it checks:
// the equation of state's enthalpy and entropy departures, the ideal-gas heat
// capacity from data/components.csv (Cp/R = a0 + a1 T + ... + a4 T^4 inside
// [cp_tmin, cp_tmax], held at the nearer end outside), h = 0 for the ideal
// gas at 298.15 K, s = 0 for it at 298.15 K and 101325 Pa, the ideal mixing
// term -R sum x ln x. Then the faults of their input, refused by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

constexpr double kR = 8314.462618;  // J/(kmol K)
constexpr double kTref = 298.15, kPref = 101325.0;

struct Component {
  double tc = 0, pc = 0, omega = 0;
  double a[5] = {0, 0, 0, 0, 0};
  double tmin = 50, tmax = 1000;
};

Component component(const std::string& id) {
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> head;
  std::stringstream hs(line);
  for (std::string f; std::getline(hs, f, ',');) head.push_back(f);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::stringstream ls(line);
    for (std::string f; std::getline(ls, f, ',');) cells.push_back(f);
    if (cells.empty() || cells[0] != id) continue;
    std::map<std::string, double> v;
    for (size_t k = 3; k < cells.size() && k < head.size(); ++k)
      if (head[k] != "formula") v[head[k]] = std::stod(cells[k]);
    Component c;
    c.tc = v["tc"];
    c.pc = v["pc"];
    c.omega = v["omega"];
    for (int k = 0; k < 5; ++k) c.a[k] = v["cp_a" + std::to_string(k)];
    c.tmin = v["cp_tmin"];
    c.tmax = v["cp_tmax"];
    return c;
  }
  ADD_FAILURE() << id << " not in components.csv";
  return {};
}

// Ideal-gas h and s of one component (J/kmol, J/(kmol K) at 101325 Pa),
// piecewise: constant Cp below tmin and above tmax, the polynomial between.
double cp_over_r(const Component& c, double t) {
  t = std::clamp(t, c.tmin, c.tmax);
  return c.a[0] + t * (c.a[1] + t * (c.a[2] + t * (c.a[3] + t * c.a[4])));
}
double poly_h(const Component& c, double t) {
  double s = 0;
  for (int k = 4; k >= 0; --k) s = s * t + c.a[k] / (k + 1);
  return s * t;
}
double poly_s(const Component& c, double t) {
  double s = 0;
  for (int k = 4; k >= 1; --k) s = s * t + c.a[k] / k;
  return c.a[0] * std::log(t) + s * t;
}
// The integral from lo to hi of Cp (weight 1) or Cp/T (entropy), over R.
double cp_integral(const Component& c, double lo, double hi, bool entropy) {
  const double sign = hi >= lo ? 1.0 : -1.0;
  if (hi < lo) std::swap(lo, hi);
  double total = 0;
  auto constant = [&](double a, double b, double cp) { total += entropy ? cp * std::log(b / a) : cp * (b - a); };
  if (lo < c.tmin) constant(lo, std::min(hi, c.tmin), cp_over_r(c, c.tmin));
  const double a = std::max(lo, c.tmin), b = std::min(hi, c.tmax);
  if (b > a) total += entropy ? poly_s(c, b) - poly_s(c, a) : poly_h(c, b) - poly_h(c, a);
  if (hi > c.tmax) constant(std::max(lo, c.tmax), hi, cp_over_r(c, c.tmax));
  return sign * total;
}

// A mixture on Peng-Robinson (every kij 0).
struct State {
  double z = 0, h = 0, s = 0, v = 0;
};
State peng_robinson(const std::vector<Component>& cs, const std::vector<double>& x, double t, double p, bool vapour) {
  const double oa = 0.45723552892138219, ob = 0.077796073903888456;
  const size_t n = cs.size();
  std::vector<double> ai(n), dai(n);
  double b = 0;
  for (size_t i = 0; i < n; ++i) {
    const Component& c = cs[i];
    const double kappa = 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega;
    const double ac = oa * kR * kR * c.tc * c.tc / c.pc;
    const double alpha_root = 1 + kappa * (1 - std::sqrt(t / c.tc));
    ai[i] = ac * alpha_root * alpha_root;
    dai[i] = -ac * kappa * alpha_root / std::sqrt(t * c.tc);
    b += x[i] * ob * kR * c.tc / c.pc;
  }
  double a = 0, da = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double r = std::sqrt(ai[i] * ai[j]);
      a += x[i] * x[j] * r;
      da += x[i] * x[j] * 0.5 * r * (dai[i] / ai[i] + dai[j] / ai[j]);
    }
  const double A = a * p / (kR * kR * t * t), B = b * p / (kR * t);
  auto f = [&](double z) { return ((z - (1 - B)) * z + (A - 3 * B * B - 2 * B)) * z - (A * B - B * B - B * B * B); };
  double z = 0;
  if (vapour) {  // Newton from the right converges down to the largest root
    z = std::max(1.5, 2 * B + 1);
    for (int k = 0; k < 200; ++k) {
      const double d = (3 * z - 2 * (1 - B)) * z + (A - 3 * B * B - 2 * B);
      const double step = f(z) / d;
      z -= step;
      if (std::fabs(step) < 1e-15 * z) break;
    }
  } else {  // the first sign change above B, then bisection
    double lo = B * (1 + 1e-12), hi = lo;
    while (f(hi) < 0 && hi < 10) hi += 1e-4;
    for (int k = 0; k < 200; ++k) {
      const double m = 0.5 * (lo + hi);
      (f(m) < 0 ? lo : hi) = m;
    }
    z = 0.5 * (lo + hi);
  }
  const double r2 = std::sqrt(2.0);
  const double log_term = std::log((z + (1 + r2) * B) / (z + (1 - r2) * B));
  State st;
  st.z = z;
  st.v = z * kR * t / p;
  st.h = kR * t * (z - 1) + (t * da - a) / (2 * r2 * b) * log_term;
  st.s = kR * std::log(z - B) + da / (2 * r2 * b) * log_term - kR * std::log(p / kPref);
  for (size_t i = 0; i < n; ++i) {
    st.h += x[i] * kR * cp_integral(cs[i], kTref, t, false);
    st.s += x[i] * kR * cp_integral(cs[i], kTref, t, true);
    if (x[i] > 0) st.s -= kR * x[i] * std::log(x[i]);
  }
  return st;
}

// The root of a rising function of T between lo and hi.
double solve_t(const std::function<double(double)>& g, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    const double m = 0.5 * (lo + hi);
    (g(m) < 0 ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}

const std::vector<std::string> kGas = {"METHANE", "ETHANE", "PROPANE"};
const std::vector<double> kGasFlows = {0.8, 0.15, 0.05};

std::string quoted_list(const std::vector<std::string>& ids) {
  std::string s;
  for (const std::string& id : ids) s += (s.empty() ? "\"" : ", \"") + id + "\"";
  return s;
}
std::string number_list(const std::vector<double>& v) {
  std::ostringstream o;
  o.precision(17);
  for (size_t i = 0; i < v.size(); ++i) o << (i ? ", " : "") << v[i];
  return o.str();
}

// A feed and one unit after it, as a case file.
std::string one_unit_case(const std::vector<std::string>& ids, const std::vector<double>& flows, double t, double p,
                          const std::string& unit, const std::string& extra = "") {
  std::ostringstream o;
  o.precision(17);
  o << "{\"components\": [" << quoted_list(ids) << "], \"thermo\": {\"model\": \"peng-robinson\"}, \"units\": ["
    << "{\"name\": \"FEED\", \"type\": \"feed\", \"outlet\": \"F\", \"flows\": [" << number_list(flows)
    << "], \"T\": " << t << ", \"P\": " << p << "}, " << unit << "]" << extra << "}";
  return o.str();
}

json unit_of(const json& j, const std::string& name) {
  for (const json& u : j["units"])
    if (u["name"] == name) return u;
  ADD_FAILURE() << "no unit " << name;
  return json::object();
}
json stream_of(const json& j, const std::string& name) {
  for (const json& s : j["streams"])
    if (s["name"] == name) return s;
  ADD_FAILURE() << "no stream " << name;
  return json::object();
}

json solve_case(const std::string& file, const std::string& text, const std::string& block) {
  const auto path = qevtest::write_file(file, text);
  const qevtest::CliRun r = run_qev("solve " + path.string() + " --json --block " + block);
  EXPECT_EQ(r.status, 0) << file << " " << block << ": " << r.err << r.out.substr(0, 2000);
  return r.out.empty() ? json::object() : r.json();
}

// A gas compressed and expanded: the isentropic outlet T where the PR
// entropy at the outlet pressure equals the inlet's, the isentropic power
// F (h_s - h_in), the power through the efficiency, the outlet T where the
// PR enthalpy equals h_in + W/F; on both flash blocks.
TEST(CliPressureChangers, GasOutletsMatchAnIndependentIsentropicCalculation) {
  std::vector<Component> cs;
  for (const std::string& id : kGas) cs.push_back(component(id));
  double total = 0;
  for (double f : kGasFlows) total += f;
  std::vector<double> x;
  for (double f : kGasFlows) x.push_back(f / total);
  struct Row {
    const char* type;
    double t_in, p_in, p_out, eta;
  } rows[] = {
      {"compressor", 300.0, 1.0e6, 3.0e6, 0.75},
      {"compressor", 310.0, 3.0e6, 7.5e6, 1.0},
      {"expander", 390.0, 7.5e6, 1.5e6, 0.85},
  };
  for (const Row& row : rows) {
    const State in = peng_robinson(cs, x, row.t_in, row.p_in, true);
    const double ts = solve_t([&](double t) { return peng_robinson(cs, x, t, row.p_out, true).s - in.s; }, 150, 700);
    const double hs = peng_robinson(cs, x, ts, row.p_out, true).h;
    const double ws = total * (hs - in.h);
    const bool compressor = std::string(row.type) == "compressor";
    const double w = compressor ? ws / row.eta : ws * row.eta;
    const double h_out = in.h + w / total;
    const double t_out = solve_t([&](double t) { return peng_robinson(cs, x, t, row.p_out, true).h - h_out; }, 150, 700);
    std::ostringstream unit;
    unit.precision(17);
    unit << "{\"name\": \"M\", \"type\": \"" << row.type << "\", \"inlet\": \"F\", \"outlet\": \"OUT\", \"P\": "
         << row.p_out << ", \"efficiency\": " << row.eta << "}";
    for (const char* block : {"two-phase", "general"}) {
      const std::string what = std::string(row.type) + " to " + std::to_string(row.p_out) + " " + block;
      const json j = solve_case("gas.json", one_unit_case(kGas, kGasFlows, row.t_in, row.p_in, unit.str()), block);
      ASSERT_TRUE(j.value("converged", false)) << what;
      const json u = unit_of(j, "M");
      EXPECT_NEAR(u["T_isentropic"].get<double>(), ts, 1e-6 * ts) << what;
      EXPECT_NEAR(u["power_isentropic"].get<double>(), ws, 1e-6 * std::fabs(ws)) << what;
      EXPECT_NEAR(u["power"].get<double>(), w, 1e-6 * std::fabs(w)) << what;
      EXPECT_NEAR(stream_of(j, "OUT")["T"].get<double>(), t_out, 1e-6 * t_out) << what;
      EXPECT_NEAR(u["pressure_ratio"].get<double>(), row.p_out / row.p_in, 1e-12) << what;
      // The power is the unit's duty in the overall energy balance.
      EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-10) << what;
    }
  }
}

// An ideal expander into two phases: the outlet's entropy, the library's
// entropy relation on its two phases weighted by its vapour fraction,
// equals the inlet gas's from the independent calculation.
TEST(CliPressureChangers, AnIsentropicExpanderIntoTwoPhasesKeepsTheInletEntropy) {
  const std::vector<std::string> ids = {"METHANE", "ETHANE", "PROPANE", "NBUTANE"};
  const std::vector<double> flows = {0.75, 0.1, 0.05, 0.1};
  std::vector<Component> cs;
  for (const std::string& id : ids) cs.push_back(component(id));
  const State in = peng_robinson(cs, flows, 310.0, 6.0e6, true);
  const std::string unit =
      "{\"name\": \"X\", \"type\": \"expander\", \"inlet\": \"F\", \"outlet\": \"OUT\", \"P\": 1.0e6, "
      "\"efficiency\": 1.0, \"report\": {\"vapour\": [\"SM\"], \"liquid\": [\"SM\"]}}";
  for (const char* block : {"two-phase", "general"}) {
    const json j = solve_case("wet.json", one_unit_case(ids, flows, 310.0, 6.0e6, unit), block);
    ASSERT_TRUE(j.value("converged", false)) << block;
    ASSERT_EQ(stream_of(j, "F")["VF"].get<double>(), 1.0) << "the inlet is a gas";
    const json u = unit_of(j, "X");
    const double vf = u["VF"].get<double>();
    EXPECT_GT(vf, 0.05) << block;
    EXPECT_LT(vf, 0.95) << block;
    const double s_out = vf * u["properties"]["vapour SM"].get<double>() +
                         (1 - vf) * u["properties"]["liquid SM"].get<double>();
    EXPECT_NEAR(s_out, in.s, 1e-6 * std::fabs(in.s) + 1e-3) << block;
  }
}

// A liquid pumped: W = F v dP / eta with v the PR liquid volume at the
// inlet, and the outlet enthalpy h_in + W / F.
TEST(CliPressureChangers, PumpPowerIsTheLiquidVolumeTimesThePressureRiseOverTheEfficiency) {
  const std::vector<std::string> ids = {"PROPANE", "NBUTANE", "NHEXANE"};
  const std::vector<double> flows = {0.2, 0.3, 0.5};
  std::vector<Component> cs;
  for (const std::string& id : ids) cs.push_back(component(id));
  const State in = peng_robinson(cs, flows, 300.0, 1.0e6, false);
  const double w = 1.0 * in.v * (3.0e6 - 1.0e6) / 0.7;
  const std::string unit =
      "{\"name\": \"P\", \"type\": \"pump\", \"inlet\": \"F\", \"outlet\": \"OUT\", \"pressure_rise\": 2.0e6, "
      "\"efficiency\": 0.7}";
  for (const char* block : {"two-phase", "general"}) {
    const json j = solve_case("pump.json", one_unit_case(ids, flows, 300.0, 1.0e6, unit), block);
    ASSERT_TRUE(j.value("converged", false)) << block;
    const json u = unit_of(j, "P");
    EXPECT_NEAR(u["volume_flow"].get<double>(), in.v, 1e-8 * in.v) << block;
    EXPECT_NEAR(u["power"].get<double>(), w, 1e-7 * w) << block;
    EXPECT_NEAR(stream_of(j, "OUT")["P"].get<double>(), 3.0e6, 1e-6) << block;
    EXPECT_NEAR(stream_of(j, "OUT")["enthalpy"].get<double>(), stream_of(j, "F")["enthalpy"].get<double>() + w,
                1e-8 * std::fabs(w))
        << block;
    EXPECT_TRUE(j["notes"].empty()) << j["notes"].dump();
  }
}

// The power is a quantity design specifications fix and free: the power a
// compressor to 3 MPa takes, fixed with its pressure free, gives 3 MPa.
TEST(CliPressureChangers, APowerSpecificationFindsTheOutletPressure) {
  const std::string unit =
      "{\"name\": \"C\", \"type\": \"compressor\", \"inlet\": \"F\", \"outlet\": \"OUT\", \"P\": 3.0e6, "
      "\"efficiency\": 0.8}";
  const json base = solve_case("base.json", one_unit_case(kGas, kGasFlows, 300.0, 1.0e6, unit), "two-phase");
  ASSERT_TRUE(base.value("converged", false));
  const double w = unit_of(base, "C")["power"].get<double>();
  std::ostringstream spec;
  spec.precision(17);
  spec << ", \"specifications\": [{\"fix\": {\"unit\": \"C\", \"quantity\": \"power\"}, \"value\": " << 0.9 * w
       << ", \"free\": {\"unit\": \"C\", \"quantity\": \"P\"}}]";
  const json j = solve_case("spec.json", one_unit_case(kGas, kGasFlows, 300.0, 1.0e6, unit, spec.str()), "two-phase");
  ASSERT_TRUE(j.value("converged", false));
  const double p = unit_of(j, "C")["P"].get<double>();
  EXPECT_LT(p, 3.0e6);
  EXPECT_GT(p, 1.0e6);
  EXPECT_NEAR(unit_of(j, "C")["power"].get<double>(), 0.9 * w, 1e-8 * w);
}

// Faults of the input: one line naming the field, exit 2.
TEST(CliPressureChangers, BadInputIsRefusedByField) {
  struct Fault {
    std::string unit, field;
  } faults[] = {
      {R"({"name": "V", "type": "valve", "inlet": "F", "outlet": "O", "P": 6.0e6})", "units[1].P"},
      {R"({"name": "V", "type": "valve", "inlet": "F", "outlet": "O", "pressure_drop": -1.0e5})",
       "units[1].pressure_drop"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "P": 1.0e6, "efficiency": 0.7})",
       "units[1].P"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "pressure_ratio": 0.5, "efficiency": 0.7})",
       "units[1].pressure_ratio"},
      {R"({"name": "C", "type": "pump", "inlet": "F", "outlet": "O", "pressure_rise": -1.0e5, "efficiency": 0.7})",
       "units[1].pressure_rise"},
      {R"({"name": "X", "type": "expander", "inlet": "F", "outlet": "O", "P": 3.0e6, "efficiency": 0.7})",
       "units[1].P"},
      {R"({"name": "X", "type": "expander", "inlet": "F", "outlet": "O", "pressure_ratio": 2, "efficiency": 0.7})",
       "units[1].pressure_ratio"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "P": 3.0e6, "efficiency": 0})",
       "units[1].efficiency"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "P": 3.0e6, "efficiency": 1.2})",
       "units[1].efficiency"},
      {R"({"name": "C", "type": "pump", "inlet": "F", "outlet": "O", "P": 3.0e6})", "units[1].efficiency"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "efficiency": 0.7})", "units[1].P"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "P": 3e6, "pressure_ratio": 3,
           "efficiency": 0.7})",
       "units[1]"},
      {R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "P": 3e6, "T": 400, "efficiency": 0.7})",
       "units[1].T"},
  };
  int k = 0;
  for (const Fault& f : faults) {
    const auto path =
        qevtest::write_file("fault" + std::to_string(k++) + ".json", one_unit_case(kGas, kGasFlows, 300.0, 2.0e6, f.unit));
    const qevtest::CliRun r = run_qev("solve " + path.string());
    EXPECT_EQ(r.status, 2) << f.unit << "\n" << r.out;
    EXPECT_TRUE(r.out.empty()) << f.unit;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(f.field + ":"), std::string::npos) << f.unit << "\n" << r.err;
  }
}

// Noted, not refused: a heater above its inlet's pressure, a compressor
// whose inlet carries liquid.
TEST(CliPressureChangers, PressureAboveTheInletAndLiquidAtACompressorAreNoted) {
  const std::string heater = R"({"name": "H", "type": "heater", "inlet": "F", "outlet": "O", "P": 3.0e6, "T": 320})";
  json j = solve_case("heater.json", one_unit_case(kGas, kGasFlows, 300.0, 2.0e6, heater), "two-phase");
  ASSERT_TRUE(j.value("converged", false));
  ASSERT_EQ(j["notes"].size(), 1u) << j["notes"].dump();
  EXPECT_NE(j["notes"][0].get<std::string>().find("unit \"H\": its pressure 3e+06 Pa lies above the inlet's"),
            std::string::npos);
  const std::vector<std::string> ids = {"METHANE", "NBUTANE"};
  const std::string compressor =
      R"({"name": "C", "type": "compressor", "inlet": "F", "outlet": "O", "pressure_ratio": 2, "efficiency": 0.75})";
  j = solve_case("wet-inlet.json", one_unit_case(ids, {0.8, 0.2}, 280.0, 2.0e6, compressor), "two-phase");
  ASSERT_TRUE(j.value("converged", false));
  ASSERT_EQ(j["notes"].size(), 1u) << j["notes"].dump();
  EXPECT_NE(j["notes"][0].get<std::string>().find("unit \"C\": its inlet carries liquid"), std::string::npos);
}

}  // namespace

namespace {

// A sweep of a compressor's outlet pressure steps from each answer to the
// next (the compressor's entropy relations stay in the warm start's first
// stage: set aside, the isentropic row of a one-phase block loses its
// temperature and the Jacobian is singular), and the power rises with it.
TEST(CliPressureChangers, ASweepOfTheOutletPressureStepsFromAnswerToAnswer) {
  const qevtest::CliRun r = run_qev("sweep " QEV_SOURCE_DIR
                                    "/examples/flowsheets/compression-train.json --vary C2.P=5e6:9e6:4 "
                                    "--output C2.power --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = r.json();
  double last = 0;
  for (const json& p : j["points"]) {
    ASSERT_TRUE(p["converged"].get<bool>());
    if (p["index"][0].get<int>() > 0) EXPECT_FALSE(p["fresh_start"].get<bool>()) << p.dump();
    const double w = p["outputs"]["C2.power"].get<double>();
    EXPECT_GT(w, last);
    last = w;
  }
}

}  // namespace
