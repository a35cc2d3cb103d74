// Plots as standalone SVG: one or more panels of x-y axes, each with line
// series, point markers, labelled special points and vertical marks. Every
// axis is labelled with its quantity and unit; ticks at 1-2-5 steps (or
// decades on a logarithmic axis). Plain SVG 1.1 (no scripts, no CSS
// beyond presentation attributes) so it renders the same in a browser and in
// converters.
//
//   qevplot::Figure f{"Temperature sweep"};
//   qevplot::Panel& p = f.add_panel({"T", "K"}, {"VF", ""});
//   p.series.push_back({"VF", t_values, vf_values});
//   qevplot::write_svg(out, f);
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace qevplot {

struct Axis {
  std::string quantity, unit;  // the label reads "quantity (unit)"; no unit: "quantity"
  bool log = false;            // logarithmic (positive values only; others are left out)
  std::string label() const { return unit.empty() ? quantity : quantity + " (" + unit + ")"; }
};

struct Series {
  std::string name;
  std::vector<double> x, y;  // non-finite points break the line
  bool line = true, markers = false;
  bool dashed = false;
  // Its colour: an index into a palette of distinct colours (the first ten
  // a common qualitative set, then hues spread around the circle), so that
  // two series of one thing (a component's x and y) can share one; -1, the
  // series' position in its panel.
  int colour = -1;
};

// The colour of palette index i ("#rrggbb"), distinct for every i below 64.
std::string colour(int i);

// The width a text takes in the plots' sans-serif face at a font size,
// estimated on the generous side (labels are placed apart by it).
double text_width(const std::string& text, double font_size);

// A labelled point drawn on top of the series (a critical point, an optimum).
struct Point {
  std::string name;
  double x = 0, y = 0;
};

// A vertical mark across the panel at x (a phase boundary crossed).
struct Mark {
  std::string name;
  double x = 0;
};

struct Panel {
  Axis x, y;
  std::string title;
  std::vector<Series> series;
  std::vector<Point> points;
  std::vector<Mark> marks;
};

struct Figure {
  std::string title;
  // A deque: the panel add_panel returns stays where it is while more are
  // added (a column's temperature panel gets its marks after its
  // composition panel exists).
  std::deque<Panel> panels;
  int columns = 1;                           // panels per row
  double panel_width = 640, panel_height = 400;  // px
  Panel& add_panel(Axis x, Axis y, std::string title = "") {
    panels.push_back(Panel{std::move(x), std::move(y), std::move(title), {}, {}, {}});
    return panels.back();
  }
};

void write_svg(std::ostream& out, const Figure& f);
// Writes the figure to a file; false when it cannot be written.
bool write_svg_file(const std::string& path, const Figure& f);

// Tick values for an axis from lo to hi: 1-2-5 steps, about `target` of them
// (decades on a logarithmic axis). The range is widened to whole ticks.
std::vector<double> ticks(double& lo, double& hi, bool log, int target = 6);

}  // namespace qevplot
