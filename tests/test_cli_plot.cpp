// The SVG plots: every kind the command draws renders in a converter (and
// so in a browser, which reads the same plain SVG), with axes that carry
// their quantity and unit; its layout read back from the SVG (no text over
// another or outside the image, every curve inside its axes, a colour per
// component shared by its x and y); tick choice on linear and logarithmic
// axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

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

// The geometry of an SVG the command wrote, read back from its elements:
// every text's box (from its anchor, its font size and a per-character
// advance of the face, upper case wider), the frames of the plotting
// areas, the points of every data path and marker, and the legend's
// entries (the line before each name: its colour and whether dashed).
struct Svg {
  double width = 0, height = 0;
  struct Text {
    std::string text;
    double x0, y0, x1, y1;
  };
  struct Rect {
    double x, y, w, h;
    bool holds(double px, double py) const { return px >= x - 0.5 && px <= x + w + 0.5 && py >= y - 0.5 && py <= y + h + 0.5; }
  };
  struct Entry {
    std::string colour;
    bool dashed;
  };
  std::vector<Text> texts;
  std::vector<Rect> frames;
  std::vector<std::vector<std::pair<double, double>>> data;  // per path or marker
  std::map<std::string, Entry> legend;
};

double attribute(const std::string& tag, const std::string& name, double otherwise) {
  const std::regex re("\\b" + name + "=\"(-?[0-9.eE+-]+)\"");
  std::smatch m;
  return std::regex_search(tag, m, re) ? std::stod(m[1]) : otherwise;
}

std::string text_attribute(const std::string& tag, const std::string& name) {
  const std::regex re("\\b" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(tag, m, re) ? std::string(m[1]) : std::string();
}

std::string unescaped(std::string t) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
    for (size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, from.size(), to);
  return t;
}

Svg read_svg(const std::string& svg) {
  Svg g;
  std::smatch m;
  std::regex_search(svg, m, std::regex("<svg [^>]*>"));
  const std::string head = m[0];
  g.width = attribute(head, "width", 0);
  g.height = attribute(head, "height", 0);
  const double base_size = attribute(head, "font-size", 16);
  const std::regex element("<(text|rect|path|circle|line)\\b([^>]*)>(([^<]*)</text>)?");
  std::string pending_colour;
  bool pending_dashed = false;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[1], tag = (*it)[2];
    if (kind == "text") {
      const std::string t = unescaped((*it)[4]);
      const double size = attribute(tag, "font-size", base_size);
      // Advance widths of the face measured from its rendering, in em.
      double w = 0;
      const std::string thin = " .,:;|'ilj!", half = "()[]-ftr/*_", signs = "+=<>#&", broad = "mwMW%@";
      for (unsigned char c : t) {
        if ((c & 0xC0) == 0x80) continue;
        const auto in = [&](const std::string& set) { return set.find(static_cast<char>(c)) != std::string::npos; };
        w += in(broad) ? 0.92 : in(thin) ? 0.32 : in(half) ? 0.42 : in(signs) ? 0.84 : (c >= 'A' && c <= 'Z') ? 0.72 : 0.62;
      }
      w *= size * (text_attribute(tag, "font-weight") == "bold" ? 1.1 : 1.0);
      const double x = attribute(tag, "x", 0), y = attribute(tag, "y", 0);
      const std::string anchor = text_attribute(tag, "text-anchor");
      const double left = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
      if (tag.find("rotate(-90") != std::string::npos)
        g.texts.push_back({t, x - 0.75 * size, y - w / 2, x + 0.2 * size, y + w / 2});
      else
        g.texts.push_back({t, left, y - 0.75 * size, left + w, y + 0.2 * size});
      if (!pending_colour.empty()) g.legend[t] = {pending_colour, pending_dashed};
      pending_colour.clear();
      continue;
    }
    pending_colour.clear();
    if (kind == "rect" && text_attribute(tag, "fill") == "white" && text_attribute(tag, "stroke") == "black")
      g.frames.push_back({attribute(tag, "x", 0), attribute(tag, "y", 0), attribute(tag, "width", 0),
                          attribute(tag, "height", 0)});
    if (kind == "path") {
      std::vector<std::pair<double, double>> pts;
      const std::string d = text_attribute(tag, "d");
      const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
      for (auto p = std::sregex_iterator(d.begin(), d.end(), pair); p != std::sregex_iterator(); ++p)
        pts.push_back({std::stod((*p)[1]), std::stod((*p)[2])});
      g.data.push_back(pts);
    }
    if (kind == "circle") g.data.push_back({{attribute(tag, "cx", 0), attribute(tag, "cy", 0)}});
    if (kind == "line" && attribute(tag, "stroke-width", 1) == 2) {
      pending_colour = text_attribute(tag, "stroke");
      pending_dashed = tag.find("stroke-dasharray") != std::string::npos;
    }
  }
  return g;
}

// No two texts overlap, every text lies inside the image, and every data
// point inside the frame of its panel.
void expect_clear_layout(const Svg& g, const std::string& what) {
  ASSERT_GT(g.width, 0) << what;
  for (size_t i = 0; i < g.texts.size(); ++i) {
    const Svg::Text& a = g.texts[i];
    EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= g.width && a.y1 <= g.height)
        << what << ": \"" << a.text << "\" leaves the image (" << a.x0 << ", " << a.y0 << ")-(" << a.x1 << ", " << a.y1
        << ") of " << g.width << " x " << g.height;
    for (size_t j = i + 1; j < g.texts.size(); ++j) {
      const Svg::Text& b = g.texts[j];
      EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
          << what << ": \"" << a.text << "\" overlaps \"" << b.text << "\"";
    }
  }
  for (const auto& pts : g.data) {
    if (pts.empty() || g.frames.empty()) continue;
    const auto frame = std::find_if(g.frames.begin(), g.frames.end(),
                                    [&](const Svg::Rect& r) { return r.holds(pts[0].first, pts[0].second); });
    ASSERT_NE(frame, g.frames.end()) << what << ": a curve starts outside every panel";
    for (const auto& [x, y] : pts) EXPECT_TRUE(frame->holds(x, y)) << what << ": a point at " << x << ", " << y << " leaves its axes";
  }
}

TEST(Plot, LabelsApartLegendsInsideCurvesWithinTheirAxes) {
  struct Kind {
    std::string what, args;
  };
  const std::string ex = QEV_SOURCE_DIR "/examples/";
  const std::vector<Kind> kinds = {
      {"envelope", "envelope " + ex + "natural-gas-tp.json --plot"},
      {"sweep over two values", "sweep " + ex + "light-ends-subcooled.json --vary T=300:400:10 --vary P=1e6:3e6:3 --plot"},
      {"sweep with its phase boundaries", "sweep " + ex + "light-ends-subcooled.json --vary T=300:400:10 --plot"},
      {"column profiles", "solve " + ex + "columns/depropanizer.json --plot"},
      {"optimiser's history", "optimise " + ex + "optimisation/least-reboiler-duty-for-two-purities.json --plot"},
      {"sparsity of a recycle", "solve " + ex + "flowsheets/drum-recycle.json --spy"},
      {"sparsity of a column", "solve " + ex + "columns/absorber.json --spy"},
  };
  int serial = 0;
  for (const Kind& k : kinds) {
    const auto svg = qevtest::scratch_dir() / ("layout" + std::to_string(++serial) + ".svg");
    const qevtest::CliRun r = run_qev(k.args + " " + svg.string());
    ASSERT_EQ(r.status, 0) << k.what << ": " << r.err;
    const std::string text = qevtest::slurp(svg);
    const Svg g = read_svg(text);
    expect_clear_layout(g, k.what);
    if (k.what.rfind("sweep", 0) == 0) {
      // A swept quantity is no output of its own plot (its y axis).
      EXPECT_FALSE(std::regex_search(text, std::regex("rotate\\(-90[^>]*>T \\(K\\)<"))) << k.what << ": T against T";
      if (k.what == "sweep over two values") {
        EXPECT_FALSE(std::regex_search(text, std::regex("rotate\\(-90[^>]*>P \\(Pa\\)<"))) << k.what;
      }
    }
    if (k.what == "column profiles") {
      // One colour per component, x solid and y dashed in it.
      std::set<std::string> colours;
      for (const char* c : {"ETHANE", "PROPANE", "IBUTANE", "NBUTANE", "NPENTANE"}) {
        const auto x = g.legend.find(std::string("x ") + c), y = g.legend.find(std::string("y ") + c);
        ASSERT_TRUE(x != g.legend.end() && y != g.legend.end()) << c;
        EXPECT_EQ(x->second.colour, y->second.colour) << c;
        EXPECT_FALSE(x->second.dashed) << c;
        EXPECT_TRUE(y->second.dashed) << c;
        colours.insert(x->second.colour);
      }
      EXPECT_EQ(colours.size(), 5u);
    }
    if (has_converter()) {
      EXPECT_GT(render(svg), 5000) << k.what;
    }
  }
}

// Through the module: a panel of many components' x and y (beyond the ten
// colours of the common set) and long names keeps every colour distinct,
// its legend in columns inside the image, and a labelled point near the
// edge clear of the others.
TEST(Plot, ManySeriesKeepDistinctColoursAndTheirLegendInside) {
  qevplot::Figure f;
  qevplot::Panel& p = f.add_panel({"stage", ""}, {"mole fraction", ""});
  constexpr int kComponents = 64;
  for (int i = 0; i < kComponents; ++i) {
    const std::string id = "COMPONENT-" + std::to_string(i);
    std::vector<double> st, x, y;
    for (int s = 1; s <= 10; ++s) {
      st.push_back(s);
      x.push_back((i + 1.0) / (kComponents + 1.0) * s / 10);
      y.push_back((i + 0.5) / (kComponents + 1.0));
    }
    p.series.push_back({"x " + id, st, x, true, false, false, i});
    p.series.push_back({"y " + id, st, y, true, false, true, i});
  }
  for (const char* name : {"cricondenbar", "critical point", "cricondentherm"}) p.points.push_back({name, 10, 1.0});
  std::set<std::string> colours;
  for (int i = 0; i < kComponents; ++i) colours.insert(qevplot::colour(i));
  EXPECT_EQ(colours.size(), static_cast<size_t>(kComponents));
  std::ostringstream out;
  qevplot::write_svg(out, f);
  const Svg g = read_svg(out.str());
  expect_clear_layout(g, "64 components");
  ASSERT_EQ(g.legend.size(), 2u * kComponents);
  for (int i = 0; i < kComponents; ++i) {
    const std::string id = "COMPONENT-" + std::to_string(i);
    EXPECT_EQ(g.legend.at("x " + id).colour, qevplot::colour(i));
    EXPECT_EQ(g.legend.at("y " + id).colour, qevplot::colour(i));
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
      {1e-15, 0.5, true, 1e-15, 10, 100},  // steps of two decades reach past the data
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
      if (c.log) {
        EXPECT_NEAR(t[i] / t[i - 1], c.step, 1e-9 * c.step) << c.lo;
      } else {
        EXPECT_NEAR(t[i] - t[i - 1], c.step, 1e-9 * c.step) << c.lo;
      }
    }
  }
}

}  // namespace
