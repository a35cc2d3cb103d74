// The SVG plots: every kind the command draws renders in a converter (and
// so in a browser, which reads the same plain SVG), with axes that carry
// their quantity and unit; tick choice on linear and logarithmic axes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "plot.h"
#include "support/cli_runner.h"

namespace {

using qevtest::run_qev;

// Converts an SVG file to PNG with the Debian converter; the PNG's size, or
// -1 when the converter failed.
long render(const std::filesystem::path& svg) {
  const auto png = svg.string() + ".png";
  const std::string cmd = "rsvg-convert " + svg.string() + " -o " + png + " 2>" + png + ".err";
  if (std::system(cmd.c_str()) != 0) return -1;
  const std::string bytes = qevtest::slurp(png);
  if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) return -1;
  return static_cast<long>(bytes.size());
}

bool has_converter() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

TEST(Plot, EveryKindRendersWithUnitsOnItsAxes) {
  if (!has_converter()) GTEST_SKIP() << "rsvg-convert is not installed (scripts/install-deps.sh installs it)";
  struct Kind {
    std::string what, svg;
    std::vector<std::string> labels;  // axis labels the picture must carry
  };
  std::vector<Kind> kinds;

  // A sweep through two phase boundaries.
  const auto sweep_svg = qevtest::scratch_dir() / "sweep.svg";
  const qevtest::CliRun s = run_qev("sweep " QEV_SOURCE_DIR "/examples/light-ends-subcooled.json --vary T=300:400:10"
                                    " --output VF,duty,vapour.enthalpy --plot " + sweep_svg.string());
  ASSERT_EQ(s.status, 0) << s.err;
  kinds.push_back({"sweep", sweep_svg.string(), {"T (K)", "duty (W)", "vapour.enthalpy (J/kmol)", ">VF<"}});

  // A phase envelope with its critical point.
  const auto env_svg = qevtest::scratch_dir() / "envelope.svg";
  const qevtest::CliRun e =
      run_qev("envelope " QEV_SOURCE_DIR "/examples/natural-gas-tp.json --plot " + env_svg.string());
  ASSERT_EQ(e.status, 0) << e.err;
  kinds.push_back({"envelope", env_svg.string(), {"T (K)", "P (MPa)", ">critical point<", ">cricondentherm<"}});

  // A convergence history on a logarithmic axis, drawn through the module.
  qevplot::Figure f;
  f.title = "convergence";
  qevplot::Panel& p = f.add_panel({"iteration", ""}, {"max |scaled residual|", "", true});
  qevplot::Series h{"Newton", {0, 1, 2, 3, 4}, {1.0, 3e-2, 4e-5, 2e-10, 0.0}, true, true, false};
  p.series.push_back(h);
  p.points.push_back({"converged", 3, 2e-10});
  p.marks.push_back({"restart", 2});
  const auto log_svg = qevtest::scratch_dir() / "history.svg";
  ASSERT_TRUE(qevplot::write_svg_file(log_svg.string(), f));
  kinds.push_back({"log axis", log_svg.string(), {">iteration<", ">max |scaled residual|<", ">Newton<", "1e-10"}});

  for (const Kind& k : kinds) {
    const std::string text = qevtest::slurp(k.svg);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << k.what;
    EXPECT_NE(text.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << k.what;
    EXPECT_EQ(text.find("nan"), std::string::npos) << k.what << ": a coordinate is not a number";
    EXPECT_EQ(text.find("inf"), std::string::npos) << k.what;
    for (const std::string& l : k.labels) EXPECT_NE(text.find(l), std::string::npos) << k.what << ": " << l;
    EXPECT_GT(render(k.svg), 5000) << k.what << ": the converter did not render it";
  }
}

TEST(Plot, TicksAtOneTwoFiveStepsOrDecadesCoveringTheRange) {
  struct Case {
    double lo, hi;
    bool log;
    double first, last, step;  // step: ratio on a log axis
  } cases[] = {
      {0.3, 9.7, false, 0, 10, 2},
      {300, 400, false, 300, 400, 20},
      {-1.5e7, 2.8e7, false, -2e7, 3e7, 1e7},
      {0.12, 0.3, false, 0.1, 0.3, 0.05},
      {5, 5, false, 4.7, 5.3, 0.1},  // one value: a range around it
      {3, 3e4, true, 1, 1e5, 10},
      {2e-10, 1, true, 1e-10, 1, 100},
  };
  for (const Case& c : cases) {
    double lo = c.lo, hi = c.hi;
    const std::vector<double> t = qevplot::ticks(lo, hi, c.log);
    ASSERT_GE(t.size(), 2u) << c.lo;
    EXPECT_NEAR(t.front(), c.first, 1e-9 * std::fabs(c.step)) << c.lo << " " << c.hi;
    EXPECT_NEAR(t.back(), c.last, 1e-9 * std::max(1.0, std::fabs(c.last))) << c.lo << " " << c.hi;
    EXPECT_LE(lo, c.lo);
    EXPECT_GE(hi, c.hi);
    for (size_t i = 1; i < t.size(); ++i) {
      if (c.log) EXPECT_NEAR(t[i] / t[i - 1], c.step, 1e-9 * c.step) << c.lo;
      else EXPECT_NEAR(t[i] - t[i - 1], c.step, 1e-9 * c.step) << c.lo;
    }
  }
}

}  // namespace
