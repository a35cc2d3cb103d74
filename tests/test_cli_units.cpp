// Units of measure in case files: the conversions, the three ways of giving
// a quantity, and the refusals of every case reader (one line naming the
// field, exit status 2).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "quantity.h"
#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevcli::Dimension;
using qevtest::run_qev;
using qevtest::write_file;

// The dimensions whose units the round-trip test walks. The list is written out by hand, so a
// dimension missing here gets no round-trip check.
constexpr Dimension kAll[] = {Dimension::temperature, Dimension::pressure, Dimension::molar_flow, Dimension::power,
                              Dimension::molar_enthalpy};

// Goes through units_of, so a unit added to one of these dimensions is covered without an edit
// here. A factor that is wrong in the same way in both directions still round-trips; the next test
// is there to catch that.
TEST(Units, EveryUnitRoundTripsThroughSi) {
  for (Dimension d : kAll)
    for (const qevcli::UnitOfMeasure& u : qevcli::units_of(d))
      for (double v : {-40.0, 0.0, 1.0, 25.0, 1234.5, 3.7e6}) {
        const double si = qevcli::to_si(v, u.name, d, "f");
        const double back = qevcli::from_si(si, u.name, d, "f");
        // The tolerance is relative with a floor of 1, so v = 0 still has 1e-13 to spare and 3.7e6
        // has 3.7e-7. Units with an offset get a further 1e-9 (the bool counts as 0 or 1), because
        // adding and removing the offset rounds at the offset's size, which for a small v is far
        // larger than v itself.
        EXPECT_NEAR(back, v, 1e-13 * std::max(1.0, std::fabs(v)) + 1e-9 * (u.zero != 0)) << u.name << " " << v;
      }
}

TEST(Units, ConversionsMatchTheirDefinitions) {
  // Each factor from its definition, written apart from the table.
  const struct {
    double value;
    // Where the degree sign is used, its two UTF-8 bytes stand in a literal of their own: F and C
    // are hex digits, so writing them straight after \xb0 would make them part of the escape.
    const char* unit;
    Dimension d;
    // The expected SI value, with amounts in kmol: 3600 kmol/h is 1 kmol/s, and 1 kJ/mol is 1e6
    // J/kmol. For -9.67 degF it is (-9.67 + 459.67) / 1.8 = 450 / 1.8 = 250 K.
    double si;
  } cases[] = {
      {0.0, "degC", Dimension::temperature, 273.15},
      {-40.0, "\xc2\xb0" "F", Dimension::temperature, 233.15},  // -40 °F is -40 °C
      {-9.67, "degF", Dimension::temperature, 250.0},
      {491.67, "R", Dimension::temperature, 273.15},
      {1.0, "atm", Dimension::pressure, 101325.0},
      {14.6959487755134, "psia", Dimension::pressure, 101325.0},  // 1 atm in lbf/in² (0.45359237 kg, 0.0254 m)
      {20.0, "bar", Dimension::pressure, 2e6},
      {3600.0, "kmol/h", Dimension::molar_flow, 1.0},
      {60.0, "kmol/min", Dimension::molar_flow, 1.0},
      {250.0, "mol/s", Dimension::molar_flow, 0.25},
      {2.5, "MW", Dimension::power, 2.5e6},
      {1.0, "kJ/mol", Dimension::molar_enthalpy, 1e6},
      {-84.0, "J/mol", Dimension::molar_enthalpy, -84000.0},
  };
  // The tolerance is a fraction of the expected value, so a row whose SI value is 0 would have to
  // match exactly.
  for (const auto& c : cases)
    EXPECT_NEAR(qevcli::to_si(c.value, c.unit, c.d, "f"), c.si, 1e-12 * std::fabs(c.si)) << c.value << " " << c.unit;
  // Whole factors convert exactly.
  EXPECT_EQ(qevcli::to_si(-9.67, "degF", Dimension::temperature, "f"), 250.0);
  // Compared without tolerance, unlike the table: 1800 / 3600 must give 0.5 to the last bit, so
  // even a reordering of the arithmetic in to_si can fail here.
  EXPECT_EQ(qevcli::to_si(1800.0, "kmol/h", Dimension::molar_flow, "f"), 0.5);
}

TEST(Units, ANumberAStringAndAnObjectReadAlike) {
  // A bare number is taken as already in SI units, here Pa. The strings also cover blanks around
  // the quantity and no blank between number and unit.
  for (const json& v : {json(101325.0), json("1 atm"), json("  1atm "), json::parse(R"({"value": 1, "unit": "atm"})"),
                        json("101.325 kPa")})
    EXPECT_NEAR(qevcli::read_quantity(v, "P", Dimension::pressure).si, 101325.0, 1e-9) << v.dump();
}

// Builds a new case on each call, so a test may edit its copy freely. The feed adds up to 1 kmol/s
// and enters at the flash's own T and P. Edits elsewhere rely on the order of the components:
// index 2 is the one with its constants written out.
json single_flash() {
  return json::parse(R"({
    "components": ["METHANE", "ETHANE", {"id": "X1", "mw": 100.2, "tc": 540.13, "pc": 2736000.0, "omega": 0.349}],
    "thermo": {"model": "peng-robinson", "kij": [[0, 0.01, 0], [0.01, 0, 0], [0, 0, 0]]},
    "feed": {"flows": [0.3, 0.5, 0.2], "T": 250.0, "P": 2.0e6},
    "flash": {"block": "two-phase", "T": 250.0, "P": 2.0e6}
  })");
}

TEST(Units, ACaseInEngineeringUnitsSolvesAsInSi) {
  json e = single_flash();
  // 266.98 + 273.15 = 540.13 K, the tc of the SI case; 27.36 bar below is likewise its 2736000 Pa.
  e["components"][2]["tc"] = "266.98 degC";
  e["components"][2]["pc"] = {{"value", 27.36}, {"unit", "bar"}};
  // Each flow has a different unit, so each must be converted on its own before they are added:
  // 1080 / 3600 = 0.3, 30 / 60 = 0.5 and 200 / 1000 = 0.2 kmol/s.
  e["feed"] = json::parse(R"({"flows": ["1080 kmol/h", "30 kmol/min", "200 mol/s"], "T": "-23.15 °C", "P": "20 bar"})");
  e["flash"]["T"] = "-9.67 degF";
  e["flash"]["P"] = {{"value", 2}, {"unit", "MPa"}};
  const auto si = run_qev("solve " + write_file("si.json", single_flash().dump()).string() + " --json");
  const auto eng = run_qev("solve " + write_file("eng.json", e.dump()).string() + " --json");
  // The exit status is asserted before json() is called, so a failed run shows its error text
  // rather than a parsing failure.
  ASSERT_EQ(si.status, 0) << si.err;
  ASSERT_EQ(eng.status, 0) << eng.err;
  for (const char* k : {"T", "P", "V", "L", "feed_enthalpy"})
    EXPECT_NEAR(eng.json()[k].get<double>(), si.json()[k].get<double>(), 1e-8 * std::fabs(si.json()[k].get<double>()))
        << k;
  // The duty is nought to the balances' rounding (the feed is at the flash's T and P).
  EXPECT_NEAR(eng.json()["duty"].get<double>(), si.json()["duty"].get<double>(), 1e-6);
}

// The numbers on a report's line after `marker`, in order (words skipped).
std::vector<double> numbers_after(const std::string& text, const std::string& marker) {
  std::vector<double> out;
  const size_t at = text.find(marker);
  if (at == std::string::npos) return out;
  // The search for the line's end starts one past the marker's start, so a marker that begins with
  // a newline does not stop at its own. A newline is therefore allowed only as the marker's first
  // character. On a last line without a newline the length becomes huge and substr cuts it at the
  // end of the text.
  std::istringstream line(text.substr(at + marker.size(), text.find('\n', at + 1) - at - marker.size()));
  for (std::string w; line >> w;) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // A word counts only if the number fills it or is followed at once by a comma: "12.5," gives
    // 12.5, while "kmol/h" and "20bar" are skipped. Callers pick numbers by position, so a new
    // numeric column in a report shifts their indices.
    if (end != w.c_str() && (*end == '\0' || *end == ',')) out.push_back(v);
  }
  return out;
}

// A sweep sets a quantity given with its unit in SI units; a total flow
// keeps the composition of flows given in several units.
TEST(Units, ASweepVariesQuantitiesGivenWithTheirUnits) {
  json e = single_flash();
  // 540 / 3600 + 15 / 60 + 100 / 1000 = 0.15 + 0.25 + 0.1 = 0.5 kmol/s. Raising the total to 1
  // must double each flow and so reach the flows of single_flash.
  e["feed"]["flows"] = {"540 kmol/h", "15 kmol/min", "100 mol/s"};  // half the flows above
  e["flash"]["T"] = "-23.15 degC";
  const auto si = run_qev("solve " + write_file("si.json", single_flash().dump()).string() + " --json");
  const auto r = run_qev("sweep " + write_file("sweep.json", e.dump()).string() +
                         " --vary feed.flow=0.5:1:1 --vary flash.T=250:260:1 --output V,T --json");
  ASSERT_EQ(r.status, 0) << r.err;
  // Each range a:b:1 gives its two end points and the last --vary runs fastest, so the points are
  // (0.5, 250), (0.5, 260), (1, 250), (1, 260), and index 2 is the third.
  const json point = r.json()["points"][2];  // total flow 1 kmol/s, T 250 K
  EXPECT_EQ(point["values"], json({1.0, 250.0}));
  EXPECT_NEAR(point["outputs"]["V"].get<double>(), si.json()["V"].get<double>(), 1e-9);
  // The table in engineering units: the swept T in degC, V in kmol/h.
  const auto eng = run_qev("sweep " + write_file("si.json", single_flash().dump()).string() +
                           " --vary flash.T=250:260:1 --output V --units engineering");
  ASSERT_EQ(eng.status, 0) << eng.err;
  // The sweep range is still read in K although the table is in engineering units: 250 K is shown
  // as -23.15. The blanks in the marker keep it from matching inside a longer number, and row[0]
  // is then the V column.
  const std::vector<double> row = numbers_after(eng.out, " -23.15 ");
  ASSERT_FALSE(row.empty()) << eng.out;
  EXPECT_NEAR(row[0] / 3600.0, si.json()["V"].get<double>(), 1e-5 * si.json()["V"].get<double>()) << eng.out;
}

// The text report in engineering units shows the answer the JSON gives in
// SI units (converted here on their own definitions); the JSON is SI either way.
TEST(Units, TheEngineeringReportShowsTheSiAnswer) {
  const std::string demo = QEV_SOURCE_DIR "/examples/demo.json";
  const auto si = run_qev("solve " + demo + " --json");
  const auto eng = run_qev("solve " + demo + " --units engineering");
  ASSERT_EQ(si.status, 0) << si.err;
  ASSERT_EQ(eng.status, 0) << eng.err;
  const json j = si.json();
  double t = 0, p = 0, v = 0, l = 0;
  const size_t at = eng.out.find("\n  T = ");
  ASSERT_NE(at, std::string::npos) << eng.out;
  // A result of 2 means that both numbers were read, and so that the text between them, with the
  // °C and the "P =", matched as well.
  ASSERT_EQ(std::sscanf(eng.out.c_str() + at, "\n  T = %lf \xc2\xb0" "C   P = %lf bar", &t, &p), 2) << eng.out;
  const size_t fl = eng.out.find("\n  vapour ");
  ASSERT_EQ(std::sscanf(eng.out.c_str() + fl, "\n  vapour %lf kmol/h, liquid %lf kmol/h", &v, &l), 2) << eng.out;
  EXPECT_NEAR(t + 273.15, j["T"].get<double>(), 1e-6);
  EXPECT_NEAR(p * 1e5, j["P"].get<double>(), 1e-5 * j["P"].get<double>());
  EXPECT_NEAR(v / 3600.0, j["V"].get<double>(), 1e-5 * j["V"].get<double>());
  EXPECT_NEAR(l / 3600.0, j["L"].get<double>(), 1e-5 * j["L"].get<double>());
  EXPECT_EQ(j["units_of_measure"]["T"], "K");
  // Compared exactly: with --json, --units must not touch the value at all, not even by converting
  // it there and back.
  EXPECT_EQ(run_qev("solve " + demo + " --json --units engineering").json()["T"], j["T"]);
}

// A flowsheet's stream and unit tables and a column's profile in
// engineering units show the SI run's answer (converted back here on the
// units' definitions).
TEST(Units, FlowsheetAndColumnReportsInEngineeringUnitsShowTheSiAnswer) {
  const std::string column = QEV_SOURCE_DIR "/examples/columns/benzene-toluene.json";
  const std::string loop = QEV_SOURCE_DIR "/examples/flowsheets/propane-refrigeration.json";
  const auto kelvin = [](double c) { return c + 273.15; };
  const auto pascal = [](double bar) { return bar * 1e5; };
  const auto per_second = [](double per_hour) { return per_hour / 3600.0; };
  // Also used for UA, since kW/K to W/K is the same factor of 1000.
  const auto watt = [](double kw) { return kw * 1e3; };
  using Get = std::function<double(const json&)>;
  const auto stream = [](const char* name, const char* field) -> Get {
    // Captures by copy because the returned function outlives this call's parameters; references
    // to them would dangle by the time the rows are read.
    return [=](const json& j) { return qevtest::by_name(j["streams"]).at(name)[field].get<double>(); };
  };
  const auto unit = [](const char* name, const char* field) -> Get {
    return [=](const json& j) { return qevtest::by_name(j["units"]).at(name)[field].get<double>(); };
  };
  const auto stage = [](size_t n, const char* field) -> Get {
    // Stages are counted from 1 in the report and from 0 in the JSON array, so stage 15 is element
    // 14.
    return [=](const json& j) { return j["columns"][0]["stages"][n - 1][field].get<double>(); };
  };
  const struct {
    // Refers to column or loop above, which outlive the table, and serves as the key into runs.
    const std::string& file;
    // The leading newline and the padding tie the marker to the start of a table row, so that "15"
    // elsewhere in the report is not taken for stage 15. Changing the report's column widths means
    // changing these markers.
    const char* marker;
    // Counted from 0. In a stage row the order is T, P, V, L, duty, so 3 is L and 4 is the duty.
    size_t number;  // which number on the line after the marker
    std::function<double(double)> to_si;
    Get si;
  } rows[] = {
      {column, "\n  B ", 0, kelvin, stream("B", "T")},
      {column, "\n  B ", 1, pascal, stream("B", "P")},
      {column, "\n  B ", 3, per_second, stream("B", "flow")},
      {column, "\n     15 ", 0, kelvin, stage(15, "T")},
      {column, "\n      1 ", 3, per_second, stage(1, "L")},
      {column, "\n     15 ", 4, watt, stage(15, "duty")},
      {column, "condenser duty ", 0, watt, [](const json& j) { return j["columns"][0]["condenser_duty"].get<double>(); }},
      {loop, "\n  R5 ", 0, kelvin, stream("R5", "T")},
      {loop, "   power = ", 0, watt, unit("COMP", "power")},
      {loop, "UA = ", 0, watt, unit("EVAP", "UA")},
      {loop, "hot_pressure_drop = ", 0, pascal, unit("EVAP", "hot_pressure_drop")},
  };
  // Holds for each file the engineering text and the SI JSON, so that every row reads from the
  // same pair of runs instead of solving again.
  std::map<std::string, std::pair<std::string, json>> runs;
  for (const std::string& file : {column, loop}) {
    const auto si = run_qev("solve " + file + " --json");
    const auto eng = run_qev("solve " + file + " --units engineering");
    ASSERT_EQ(si.status, 0) << si.err;
    ASSERT_EQ(eng.status, 0) << eng.err;
    EXPECT_EQ(si.json()["units_of_measure"]["T"], "K");
    runs[file] = {eng.out, si.json()};
  }
  for (const auto& r : rows) {
    const auto& [text, j] = runs.at(r.file);
    const std::vector<double> shown = numbers_after(text, r.marker);
    // Stops before the indexing below if the marker was not found or its line has too few numbers.
    ASSERT_GT(shown.size(), r.number) << r.marker << "\n" << text;
    const double want = r.si(j);
    // The added 1e-6 keeps the tolerance above zero when the expected value is 0.
    EXPECT_NEAR(r.to_si(shown[r.number]), want, 1e-5 * std::fabs(want) + 1e-6) << r.marker << " #" << r.number;
  }
  const std::string& profile = runs.at(column).first;
  EXPECT_NE(profile.find("T (\xc2\xb0" "C)      P (bar)   V (kmol/h)   L (kmol/h)    duty (kW)"), std::string::npos)
      << profile;
}

struct Refusal {
  const char* what;
  const char* example;  // "" for the single-flash case above
  std::function<void(json&)> edit;
  // Matched as a substring, so it may stop short of the full text, but it should name the field to
  // show that the right check refused the case.
  const char* message;  // must appear in the one line
};

// Loads a valid case, spoils it with the edit, runs it from a file and checks status, output and
// message. The number n gives each case a file of its own.
void expect_refused(const Refusal& c, int n) {
  json j = *c.example ? json::parse(qevtest::slurp(std::string(QEV_SOURCE_DIR "/examples/") + c.example))
                      : single_flash();
  c.edit(j);
  // A number too large for a double cannot be written by the JSON library.
  std::string text = j.dump();
  // The placeholder is 10 characters long with its quotes, which must go too, so that 1e999 stands
  // in the file as a bare number and not as a string. The replacement does not contain the
  // placeholder, so the loop ends.
  for (size_t at; (at = text.find("\"OVERFLOW\"")) != std::string::npos;) text.replace(at, 10, "1e999");
  const std::string command = j.contains("optimisation") ? "optimise " : "solve ";
  const auto r = run_qev(command + write_file("refused" + std::to_string(n) + ".json", text).string());
  EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
  EXPECT_EQ(r.out, "") << c.what;
  // The first newline must be the last character. An empty error text would pass here, as npos
  // equals 0 - 1 in size_t, but the search for the message below then fails.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": not one line: " << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
}

TEST(Units, EveryReaderRefusesTheSameWay) {
  const char* column = "columns/benzene-toluene.json";
  const char* sheet = "flowsheets/drum-recycle.json";
  const char* optimise = "optimisation/least-chiller-duty-for-methane-purity.json";
  // The edits address units, specifications and decisions by index, so they depend on the order
  // within the example files. The limit cases quote converted values: 2e6 bar is 2e11 Pa, and 5000
  // degC is 5273.15 K, refused although the bare number 5000 is within the limit.
  const Refusal cases[] = {
      // An overflowing number, in each of the four readers.
      {"overflow, single flash", "", [](json& j) { j["flash"]["T"] = "OVERFLOW"; }, "flash.T: must be finite"},
      {"overflow, flowsheet", sheet, [](json& j) { j["units"][0]["T"] = "OVERFLOW"; }, "units[0].T: must be finite"},
      {"overflow, column", column, [](json& j) { j["units"][1]["top_pressure"] = "OVERFLOW"; },
       "units[1].top_pressure: must be finite"},
      {"overflow, column specification", column,
       [](json& j) { j["units"][1]["specifications"][0]["value"] = "OVERFLOW"; },
       "units[1].specifications[0].value: must be finite"},
      {"overflow, optimisation", optimise, [](json& j) { j["optimisation"]["decisions"][0]["lower"] = "OVERFLOW"; },
       "optimisation.decisions[0].lower: must be finite"},
      {"overflow in a quantity string", "", [](json& j) { j["feed"]["T"] = "1e999 degC"; }, "feed.T: must be finite"},
      {"overflow inside a quantity object", "", [](json& j) { j["flash"]["P"] = {{"value", "OVERFLOW"}, {"unit", "bar"}}; },
       "flash.P.value: must be finite"},
      // The column's top pressure is a pressure like any other.
      {"column top pressure too high", column, [](json& j) { j["units"][1]["top_pressure"] = 1e12; },
       "units[1].top_pressure: must lie between 1 and 1e+10 Pa"},
      {"column top pressure too low", column, [](json& j) { j["units"][1]["top_pressure"] = 0.5; },
       "units[1].top_pressure: must lie between 1 and 1e+10 Pa"},
      {"column top pressure in a unit", column, [](json& j) { j["units"][1]["top_pressure"] = "2e6 bar"; },
       "units[1].top_pressure: must lie between 1 and 1e+10 Pa (the property models' pressure range), found 2e+11 Pa "
       "(given as \"2e6 bar\")"},
      // Units: unknown, of another dimension, gauge, malformed.
      {"unknown unit", "", [](json& j) { j["flash"]["T"] = "25 degX"; },
       "flash.T: unknown unit 'degX' for a temperature (K, degC, \xc2\xb0" "C, degF, \xc2\xb0" "F, R)"},
      {"unit of another dimension", sheet, [](json& j) { j["units"][0]["T"] = "25 bar"; },
       "units[0].T: 'bar' is a unit of a pressure, not of a temperature"},
      {"gauge pressure", "", [](json& j) { j["feed"]["P"] = "20 barg"; }, "feed.P: 'barg' is a gauge pressure"},
      {"flow in a unit of enthalpy", "", [](json& j) { j["feed"]["flows"][1] = "3 kJ/mol"; },
       "feed.flows[1]: 'kJ/mol' is a unit of a molar enthalpy, not of a molar flow"},
      {"column duty specification in a flow unit", column,
       [](json& j) { j["units"][1]["specifications"][1] = {{"quantity", "reboiler_duty"}, {"value", "5 kmol/h"}}; },
       "units[1].specifications[1].value: 'kmol/h' is a unit of a molar flow, not of a duty"},
      {"optimisation bound in a temperature unit", optimise,
       [](json& j) { j["optimisation"]["decisions"][0]["upper"] = "0 degC"; },
       "optimisation.decisions[0].upper: 'degC' is a unit of a temperature, not of a duty"},
      {"pressure rise in a temperature unit", "flowsheets/compression-train.json",
       [](json& j) {
         // The ratio is removed first, so that the unit is left with the pressure rise alone and
         // the refusal can only concern its unit.
         j["units"][1].erase("pressure_ratio");
         j["units"][1]["pressure_rise"] = "20 degC";
       },
       "units[1].pressure_rise: 'degC' is a unit of a temperature, not of a pressure"},
      {"no unit in the object", "", [](json& j) { j["flash"]["P"] = {{"value", 20}}; }, "flash.P.unit: missing"},
      {"no number", "", [](json& j) { j["flash"]["P"] = "bar"; }, "flash.P: expected a number in Pa (a pressure)"},
      {"a unit on a dimensionless field", "", [](json& j) { j["components"][2]["omega"] = "0.3 K"; },
       "components[2].omega: expected a number, found a string"},
      // The limits apply to the converted value.
      {"limit after conversion", "", [](json& j) { j["flash"]["T"] = "5000 degC"; },
       "flash.T: must lie between 5 and 5000 K (the property models' temperature range), found 5273.15 K"},
      {"total flow after conversion", "", [](json& j) { j["feed"]["flows"] = {"1e12 kmol/h", 0, 0}; },
       "feed.flows: the total feed flow must lie between"},
  };
  int n = 0;
  // The checks inside do not abort the loop, so one failing case still lets the remaining ones
  // run, each reported by its own description.
  for (const Refusal& c : cases) expect_refused(c, n++);
}

}  // namespace
