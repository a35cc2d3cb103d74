// Reactors through the qev command: every element balances to 1e-12 on
// both flash blocks; an equilibrium reactor's outlet against an equilibrium
// constant computed here from the formation data and the ideal-gas heat
// capacities (own quadrature, own bisection); the faults of a reaction
// refused by field; and the ammonia synthesis loop and the toluene
// hydrodealkylation plant with their purge specifications met on both
// blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/component_table.h"

namespace {

using nlohmann::json;
using qevtest::by_name;
using qevtest::run_qev;

constexpr double kR = 8314.462618;  // J/(kmol K)

// Atoms of each component used here, written out apart from the table.
const std::map<std::string, std::map<std::string, int>> kAtoms = {
    {"NITROGEN", {{"N", 2}}},          {"HYDROGEN", {{"H", 2}}},          {"AMMONIA", {{"N", 1}, {"H", 3}}},
    {"METHANE", {{"C", 1}, {"H", 4}}}, {"WATER", {{"H", 2}, {"O", 1}}},   {"CO", {{"C", 1}, {"O", 1}}},
    {"CO2", {{"C", 1}, {"O", 2}}},     {"BENZENE", {{"C", 6}, {"H", 6}}}, {"TOLUENE", {{"C", 7}, {"H", 8}}},
};

// Each element's flow in a stream of the report, kmol/s.
std::map<std::string, double> element_flows(const json& stream, const std::vector<std::string>& comps) {
  std::map<std::string, double> out;
  for (size_t i = 0; i < comps.size(); ++i)
    for (const auto& [e, n] : kAtoms.at(comps[i])) out[e] += n * stream["flows"][i].get<double>();
  return out;
}

void expect_atoms_balance(const std::map<std::string, double>& in, const std::map<std::string, double>& out,
                          double tolerance, const std::string& what) {
  for (const auto& [e, v] : in) EXPECT_LE(std::fabs(out.at(e) - v), tolerance * v) << what << ": " << e;
}

json reactor_case(const std::vector<std::string>& comps, const std::vector<double>& flows, double t_in, double p,
                  const json& reactor) {
  json c = {{"components", comps}, {"thermo", {{"model", "peng-robinson"}}}};
  json r = reactor;
  r["name"] = "R";
  r["inlet"] = "F";
  r["outlet"] = "P";
  c["units"] = {{{"name", "FEED"}, {"type", "feed"}, {"outlet", "F"}, {"flows", flows}, {"T", t_in}, {"P", p}}, r};
  return c;
}

const json kAmmonia = {{"NITROGEN", -1}, {"HYDROGEN", -3}, {"AMMONIA", 2}};
const json kShift = {{"CO", -1}, {"WATER", -1}, {"CO2", 1}, {"HYDROGEN", 1}};
const json kReforming = {{"METHANE", -1}, {"WATER", -1}, {"CO", 1}, {"HYDROGEN", 3}};

TEST(CliReactors, ElementsBalanceOnBothBlocks) {
  const std::vector<std::string> nh3 = {"NITROGEN", "HYDROGEN", "AMMONIA", "METHANE"};
  const std::vector<std::string> syngas = {"METHANE", "WATER", "CO", "CO2", "HYDROGEN"};
  struct Case {
    std::string tag;
    std::vector<std::string> comps;
    std::vector<double> flows;
    double t, p;
    json reactor;
    const char* undefined = "";  // a conversion the report cannot give (its key not fed)
  } cases[] = {
      {"adiabatic conversion", nh3, {0.25, 0.74, 0.0, 0.01}, 700, 2e7,
       {{"type", "stoichiometric_reactor"}, {"duty", 0},
        {"reactions", {{{"stoichiometry", kAmmonia}, {"key", "NITROGEN"}, {"conversion", 0.25}}}}}},
      {"two extents at T", syngas, {0.3, 0.9, 0.0, 0.0, 0.05}, 900, 2e6,
       {{"type", "stoichiometric_reactor"}, {"T", 1100}, {"pressure_drop", 1e5},
        {"reactions", {{{"stoichiometry", kReforming}, {"extent", 0.2}}, {{"stoichiometry", kShift}, {"extent", 0.05}}}}}},
      {"adiabatic equilibrium", nh3, {0.25, 0.74, 0.0, 0.01}, 600, 2e7,
       {{"type", "equilibrium_reactor"}, {"duty", 0}, {"reactions", {{{"stoichiometry", kAmmonia}}}}}},
      {"two equilibria at T", syngas, {0.3, 0.9, 0.0, 0.0, 0.05}, 900, 2e6,
       {{"type", "equilibrium_reactor"}, {"T", 1000},
        {"reactions", {{{"stoichiometry", kReforming}}, {{"stoichiometry", kShift}}}}}},
      {"reverse shift without CO fed", syngas, {0.3, 0.5, 0.0, 0.1, 0.1}, 900, 2e6,
       {{"type", "stoichiometric_reactor"}, {"T", 1100},
        {"reactions", {{{"stoichiometry", kShift}, {"key", "CO"}, {"extent", -0.05}}}}},
       "conversion1"},
  };
  for (const Case& k : cases) {
    const std::string path = qevtest::write_file("reactor-" + std::to_string(&k - cases) + ".json",
                                                 reactor_case(k.comps, k.flows, k.t, k.p, k.reactor).dump())
                                 .string();
    for (const char* block : {"two-phase", "general"}) {
      const std::string what = k.tag + " on " + block;
      const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
      ASSERT_EQ(r.status, 0) << what << ": " << r.err << r.out;
      const json j = r.json();
      ASSERT_TRUE(j["converged"].get<bool>()) << what;
      const auto s = by_name(j["streams"]);
      expect_atoms_balance(element_flows(s.at("F"), k.comps), element_flows(s.at("P"), k.comps), 1e-12, what);
      // The duty on the formation basis: the outlet's enthalpy less the
      // inlet's, plus each extent times its heat of reaction.
      const json u = by_name(j["units"]).at("R");
      double heat = 0;
      for (size_t n = 1; n <= k.reactor["reactions"].size(); ++n)
        heat += u["extent" + std::to_string(n)].get<double>() * u["heat_of_reaction" + std::to_string(n)].get<double>();
      const double h_in = s.at("F")["flow"].get<double>() * s.at("F")["enthalpy"].get<double>();
      const double h_out = s.at("P")["flow"].get<double>() * s.at("P")["enthalpy"].get<double>();
      EXPECT_NEAR(u["duty"].get<double>(), h_out - h_in + heat, 1e-9 * std::fabs(heat)) << what;
      EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-10) << what;
      if (k.reactor.contains("T")) {
        EXPECT_DOUBLE_EQ(s.at("P")["T"].get<double>(), k.reactor["T"].get<double>()) << what;
      }
      if (*k.undefined) {
        // Not available, with the reason: null in the JSON, never NaN in the text.
        EXPECT_TRUE(u[k.undefined].is_null()) << what;
        EXPECT_NE(u["omitted"].value(k.undefined, "").find("key component's inlet flow is zero"), std::string::npos)
            << what;
        const std::string text = run_qev("solve " + path + " --block " + block).out;
        EXPECT_NE(text.find(std::string(k.undefined) + " = n/a (the key"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
      }
    }
  }
}

// A design specification frees a given conversion: an outlet of 20 %
// ammonia from 1 kmol/s of 25 % nitrogen takes 2 X 0.25 / (1 - 2 X 0.25)
// = 0.2, X = 1/3.
TEST(CliReactors, ADesignSpecificationMovesAGivenConversion) {
  json c = reactor_case({"NITROGEN", "HYDROGEN", "AMMONIA", "METHANE"}, {0.25, 0.74, 0.0, 0.01}, 700, 2e7,
                        {{"type", "stoichiometric_reactor"}, {"duty", 0},
                         {"reactions", {{{"stoichiometry", kAmmonia}, {"key", "NITROGEN"}, {"conversion", 0.25}}}}});
  c["specifications"] = {{{"fix", {{"stream", "P"}, {"quantity", "mole_fraction"}, {"component", "AMMONIA"}}},
                          {"value", 0.2},
                          {"free", {{"unit", "R"}, {"quantity", "conversion1"}}}}};
  const std::string path = qevtest::write_file("reactor-conversion-freed.json", c.dump()).string();
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    const json u = by_name(r.json()["units"]).at("R");
    EXPECT_NEAR(u["conversion1"].get<double>(), 1.0 / 3.0, 1e-9) << block;
    EXPECT_NEAR(u["extent1"].get<double>(), 0.25 / 3.0, 1e-9) << block;
  }
}

// Cp/R polynomial coefficients of a component from the table.
std::vector<double> cp_coefficients(const std::string& id) {
  const std::vector<std::string> cells = qevtest::component_row(id);
  std::vector<double> a;
  for (size_t k = 7; k < 12 && k < cells.size(); ++k) a.push_back(std::stod(cells[k]));
  a.resize(5, 0.0);
  return a;
}

// The ideal-gas Gibbs energy function g(T) = Hf + int Cp - T (Sf + int Cp/T)
// by Simpson's rule, Sf = (Hf - Gf) / 298.15; Hf, Gf in kJ/mol (published
// tables).
double gibbs(const std::string& id, double hf, double gf, double t) {
  const std::vector<double> a = cp_coefficients(id);
  auto cp = [&](double x) { return kR * (a[0] + x * (a[1] + x * (a[2] + x * (a[3] + x * a[4])))); };
  const double t0 = 298.15;
  const int n = 2000;
  const double step = (t - t0) / n;
  double h = 0, s = 0;
  for (int i = 0; i <= n; ++i) {
    const double x = t0 + i * step, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    h += w * cp(x);
    s += w * cp(x) / x;
  }
  h *= step / 3, s *= step / 3;
  return hf * 1e6 + h - t * ((hf - gf) * 1e6 / t0 + s);
}

// Ammonia from a 1:3 feed at 700 K and 20 MPa on the ideal gas:
// y_NH3^2 / (y_N2 y_H2^3) (P/P0)^-2 = K, solved for the extent here.
TEST(CliReactors, AmmoniaEquilibriumMatchesAnIndependentEquilibriumConstant) {
  const double t = 700, p = 2e7, p0 = 1e5;  // the tables' standard state, 1 bar
  const double dg = 2 * gibbs("AMMONIA", -45.898, -16.367, t) - gibbs("NITROGEN", 0, 0, t) - 3 * gibbs("HYDROGEN", 0, 0, t);
  const double ln_k = -dg / (kR * t);
  auto f = [&](double x) {  // feed 1 N2, 3 H2
    const double n2 = 1 - x, h2 = 3 - 3 * x, nh3 = 2 * x, total = 4 - 2 * x;
    return 2 * std::log(nh3 / total) - std::log(n2 / total) - 3 * std::log(h2 / total) - 2 * std::log(p / p0) - ln_k;
  };
  double lo = 1e-12, hi = 1 - 1e-12;
  for (int i = 0; i < 200; ++i) (f(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
  const double conversion = 0.5 * (lo + hi);
  EXPECT_GT(conversion, 0.3);  // the ideal-gas answer at these conditions
  EXPECT_LT(conversion, 0.6);

  const json c = reactor_case({"NITROGEN", "HYDROGEN", "AMMONIA"}, {0.25, 0.75, 0.0}, t, p,
                              {{"type", "equilibrium_reactor"}, {"T", t}, {"reactions", {{{"stoichiometry", kAmmonia}}}}});
  const std::string path = qevtest::write_file("reactor-ammonia-700.json", c.dump()).string();
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    const json u = by_name(r.json()["units"]).at("R");
    EXPECT_NEAR(u["conversion1"].get<double>(), conversion, 1e-7) << block;
    EXPECT_NEAR(u["extent1"].get<double>(), 0.25 * conversion, 1e-8) << block;
  }
}

TEST(CliReactors, BadReactionsAreRefusedByField) {
  const json good = reactor_case({"NITROGEN", "HYDROGEN", "AMMONIA"}, {0.25, 0.75, 0.0}, 700, 2e7,
                                 {{"type", "stoichiometric_reactor"}, {"T", 700},
                                  {"reactions", {{{"stoichiometry", kAmmonia}, {"key", "NITROGEN"}, {"conversion", 0.2}}}}});
  struct Fault {
    std::string tag;
    std::function<void(json&)> change;
    std::string message;
  } faults[] = {
      {"unbalanced", [](json& c) { c["units"][1]["reactions"][0]["stoichiometry"]["HYDROGEN"] = -2; },
       "units[1].reactions[0].stoichiometry: the reaction does not balance its atoms (products less reactants: H +2)"},
      {"conversion above 1", [](json& c) { c["units"][1]["reactions"][0]["conversion"] = 1.2; },
       "units[1].reactions[0].conversion: must lie between 0 and 1, found 1.2"},
      {"negative conversion", [](json& c) { c["units"][1]["reactions"][0]["conversion"] = -0.1; },
       "units[1].reactions[0].conversion: must lie between 0 and 1"},
      {"unknown component", [](json& c) { c["units"][1]["reactions"][0]["stoichiometry"]["ARGON"] = 1; },
       "units[1].reactions[0].stoichiometry.ARGON: unknown component \"ARGON\""},
      {"key a product", [](json& c) { c["units"][1]["reactions"][0]["key"] = "AMMONIA"; },
       "units[1].reactions[0].key: the key component must be a reactant"},
      {"conversion and extent", [](json& c) { c["units"][1]["reactions"][0]["extent"] = 0.01; },
       "units[1].reactions[0]: give exactly one of conversion (with its key) and extent"},
      {"neither T nor duty", [](json& c) { c["units"][1].erase("T"); }, "units[1]: give exactly one of T and duty"},
      {"freeing a computed conversion",
       [](json& c) {
         c["units"][1]["reactions"][0].erase("conversion");
         c["units"][1]["reactions"][0]["extent"] = 0.05;
         c["specifications"] = {{{"fix", {{"stream", "P"}, {"quantity", "T"}}}, {"value", 650},
                                 {"free", {{"unit", "R"}, {"quantity", "conversion1"}}}}};
       },
       "specifications[0].free.quantity: \"conversion1\" of unit \"R\" is computed from the answer"},
  };
  for (const Fault& f : faults) {
    json c = good;
    f.change(c);
    const qevtest::CliRun r = run_qev("solve " + qevtest::write_file("reactor-fault.json", c.dump()).string());
    EXPECT_EQ(r.status, 2) << f.tag << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << f.tag << ": not one line: " << r.err;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << f.tag << ": " << r.err;
  }
}

// The plants: the ammonia synthesis loop (circulator, feed/effluent
// exchanger, equilibrium converter, chiller, separator, purge holding the
// loop's methane) and the toluene hydrodealkylation plant (furnace,
// reactor, quench, separator, hydrogen recycle with purge holding the
// reactor's hydrogen to toluene, stabiliser, benzene column, toluene
// recycle). Each element the feeds bring leaves in the products; the
// reactor balances its own; the design specification holds.
TEST(CliReactors, PlantsSolveOnBothBlocksWithTheirPurgeSpecificationMet) {
  struct Plant {
    std::string file, reactor;
    std::vector<std::string> feeds, products;
  } plants[] = {
      {"ammonia-loop.json", "CONVERTER", {"FRESH"}, {"PRODUCT", "PURGE"}},
      {"hda-plant.json", "REACTOR", {"FRESH_TOL", "FRESH_H2"}, {"PURGE", "FUEL_GAS", "BENZENE"}},
  };
  for (const Plant& plant : plants) {
    const std::string path = QEV_SOURCE_DIR "/examples/flowsheets/" + plant.file;
    const json base = json::parse(qevtest::slurp(path));
    const std::vector<std::string> comps = base["components"];
    const json& spec = base["specifications"][0];
    size_t spec_comp = 0;
    while (comps[spec_comp] != spec["fix"]["component"].get<std::string>()) ++spec_comp;
    for (const char* block : {"two-phase", "general"}) {
      const std::string what = plant.file + " on " + block;
      const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
      ASSERT_EQ(r.status, 0) << what << ": " << r.err << r.out;
      const json j = r.json();
      ASSERT_TRUE(j["converged"].get<bool>()) << what;
      const auto s = by_name(j["streams"]);
      const json& fixed = s.at(spec["fix"]["stream"].get<std::string>());
      EXPECT_NEAR(fixed["flows"][spec_comp].get<double>() / fixed["flow"].get<double>(), spec["value"].get<double>(),
                  1e-9)
          << what;
      std::map<std::string, double> in, out;
      for (const std::string& f : plant.feeds)
        for (const auto& [e, v] : element_flows(s.at(f), comps)) in[e] += v;
      for (const std::string& p : plant.products)
        for (const auto& [e, v] : element_flows(s.at(p), comps)) out[e] += v;
      expect_atoms_balance(in, out, 1e-9, what);
      json reactor;
      for (const json& u : base["units"])
        if (u["name"] == plant.reactor) reactor = u;
      expect_atoms_balance(element_flows(s.at(reactor["inlet"].get<std::string>()), comps),
                           element_flows(s.at(reactor["outlet"].get<std::string>()), comps), 1e-12, what);
      EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-9) << what;
      EXPECT_GT(by_name(j["units"]).at(plant.reactor)["extent1"].get<double>(), 0) << what;
    }
  }
}

}  // namespace
