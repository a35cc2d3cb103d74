/*
 * Draws a Figure as an SVG document, with its panels in a grid filled row by row. write_svg first
 * settles the column widths, since a wide legend widens its column, and then has write_panel draw
 * each panel at its place. A panel gathers the range of its data, lets ticks() widen that range to
 * whole steps, and only then builds the Frame that maps values to pixels. No font is available to
 * measure text, so margins, legends and label placement rest on the estimates of text_width.
 * Colours come from one palette, built on first use and then shared.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <array>
#include <vector>

namespace qevplot {
namespace {

// These come first in the palette, so the first ten series get them in this order.
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
// The size to which the palette is filled, and the period with which colour() repeats.
constexpr int kColourCount = 64;
// kLeft is a minimum, which write_panel raises when the tick labels are wide. The other two are
// fixed and also enter the legend's height in legend_of.
constexpr double kLeft = 78, kTop = 34, kBottom = 52;  // panel margins
constexpr double kLegendRow = 16;                       // px between legend entries

// Escapes text for XML. It is used for element content only, so an apostrophe can stay as it is.
std::string esc(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

// Two decimals, a hundredth of a pixel, keep the file small without a visible loss.
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::string tick_text(double v, double step, bool log) {
  char b[32];
  if (log) {
    // Logarithmic ticks are powers of ten, so rounding recovers the exact exponent. From 0.001 to
    // 10000 they print plainly, while 100000 becomes "1e5".
    const int e = static_cast<int>(std::lround(std::log10(v)));
    if (e >= -3 && e <= 4) std::snprintf(b, sizeof b, "%g", v);
    else std::snprintf(b, sizeof b, "1e%d", e);
    return b;
  }
  // Catches a remnant of rounding near zero, which would otherwise print as a tiny number or as
  // "-0".
  if (std::fabs(v) < 1e-12 * std::max(1.0, step)) return "0";
  // Judging by the larger of value and step keeps a small tick on a coarse axis in the same
  // notation as its neighbours.
  const double a = std::max(std::fabs(v), step);
  if (a >= 1e5 || a < 1e-3) std::snprintf(b, sizeof b, "%.3g", v);
  else {
    // Uses just the decimals the step needs: a step of 0.05 gives 2, so 0.15 prints as "0.15", and
    // a step of 20 gives 0. The 1e-9 stops rounding error from adding a decimal at exact powers of
    // ten.
    const int digits = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    std::snprintf(b, sizeof b, "%.*f", digits, v);
  }
  return b;
}

// The palette: the common ten, then, one at a time, the colour of a grid
// over the RGB cube (none too light to see on white) farthest from every
// colour already chosen.
const std::vector<std::array<int, 3>>& palette() {
  // The initialiser runs once, on the first call, and later calls return the same vector.
  static const std::vector<std::array<int, 3>> p = [] {
    std::vector<std::array<int, 3>> out;
    for (const char* c : kColours) {
      unsigned r = 0, g = 0, b = 0;
      std::sscanf(c, "#%02x%02x%02x", &r, &g, &b);
      out.push_back({static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)});
    }
    std::vector<std::array<int, 3>> grid;
    // Six levels per channel. The weighted sum approximates brightness, and 200 shuts out pale
    // colours: white gives 255 and pure yellow about 226, so neither is offered.
    for (int r = 0; r <= 255; r += 51)
      for (int g = 0; g <= 255; g += 51)
        for (int b = 0; b <= 255; b += 51)
          if (0.299 * r + 0.587 * g + 0.114 * b < 200) grid.push_back({r, g, b});
    auto distance = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
      return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    // For each candidate, near is the distance to the closest colour already chosen, and the
    // candidate with the largest near is taken. The strict comparison lets the first in grid order
    // win a tie, so the palette is the same on every run.
    while (out.size() < static_cast<size_t>(kColourCount)) {
      const std::array<int, 3>* best = nullptr;
      double far = -1;
      for (const auto& c : grid) {
        double near = INFINITY;
        for (const auto& o : out) near = std::min(near, distance(c, o));
        if (near > far) far = near, best = &c;
      }
      out.push_back(*best);
    }
    return out;
  }();
  return p;
}

// A text's box: baseline at y, anchored at x.
struct Box {
  // Pixel coordinates with y growing downwards, so y0 is the top edge. The strict comparisons in
  // overlaps let boxes touch without counting as a collision.
  double x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool within(double left, double top, double right, double bottom) const {
    return x0 >= left && x1 <= right && y0 >= top && y1 <= bottom;
  }
};

enum class Anchor { start, middle, end };

// The text is taken to reach 0.95 of its size above the baseline and 0.3 below. At size 10 on a
// baseline of 100 the box runs from 90.5 to 103.
Box text_box(const std::string& t, double x, double y, double size, Anchor a) {
  const double w = text_width(t, size);
  const double left = a == Anchor::start ? x : a == Anchor::middle ? x - w / 2 : x - w;
  return {left, y - 0.95 * size, left + w, y + 0.3 * size};
}

bool clear_of(const Box& b, const std::vector<Box>& placed) {
  return std::none_of(placed.begin(), placed.end(), [&](const Box& o) { return b.overlaps(o); });
}

struct Range {
  // Starts inverted, so the first accepted value sets both ends, and a range that never got a
  // value is recognised as empty.
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  void add(double v, bool log) {
    // A logarithmic axis cannot hold zero or negative values, so they do not affect its range.
    if (!std::isfinite(v) || (log && v <= 0)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return !(lo <= hi); }
};

// Maps data to pixels inside one panel.
struct Frame {
  // Pixels in the whole figure, not relative to the panel.
  double x0, y0, w, h;  // plotting area
  double xlo, xhi, ylo, yhi;
  bool xlog, ylog;
  // Needs xlo below xhi, and both positive on a logarithmic axis. ticks() provides this, so a
  // Frame must be built from the limits it has adjusted.
  double fx(double v) const {
    const double t = xlog ? (std::log10(v) - std::log10(xlo)) / (std::log10(xhi) - std::log10(xlo))
                          : (v - xlo) / (xhi - xlo);
    return x0 + t * w;
  }
  double fy(double v) const {
    const double t = ylog ? (std::log10(v) - std::log10(ylo)) / (std::log10(yhi) - std::log10(ylo))
                          : (v - ylo) / (yhi - ylo);
    // Turned over because SVG counts y downwards: with y0 = 34 and h = 200, the top value lands at
    // 34 and the lowest at 234.
    return y0 + h - t * h;
  }
  // Tells whether a point can be mapped at all, not whether it falls within the limits.
  bool inside(double x, double y) const {
    return std::isfinite(x) && std::isfinite(y) && (!xlog || x > 0) && (!ylog || y > 0);
  }
};

// The legend beside a panel: its named series, in columns of as many
// entries as the plotting area's height holds, each as wide as the longest
// name; `right`, the margin it takes.
struct Legend {
  // Indices into the panel's series. Unnamed series are drawn but take no legend entry.
  std::vector<size_t> named;
  size_t per_column = 1;
  // The margin of 24 holds for a panel without named series.
  double entry_width = 0, right = 24;
};

Legend legend_of(const Panel& p, double ph) {
  Legend l;
  double name_w = 0;
  for (size_t si = 0; si < p.series.size(); ++si)
    if (!p.series[si].name.empty()) {
      l.named.push_back(si);
      name_w = std::max(name_w, text_width(p.series[si].name, 11));
    }
  // A panel 300 high leaves 206 px after margins and padding, which is 12 rows of 16 px. Thirteen
  // names then need two columns, by the rounded-up division below.
  l.per_column = std::max<size_t>(1, static_cast<size_t>((ph - kTop - kBottom - 8) / kLegendRow));
  const size_t columns = (l.named.size() + l.per_column - 1) / l.per_column;
  // An entry has 20 px of sample line, a gap of 5, the longest name and 12 px before the next
  // column. write_panel places its entries with the same numbers, so the two must change together.
  l.entry_width = 25 + name_w + 12;
  if (!l.named.empty()) l.right = 12 + static_cast<double>(columns) * l.entry_width;
  return l;
}

// The narrowest plotting area a panel is given (a wide legend widens the
// panel instead).
constexpr double kLeastPlotWidth = 320, kWidestTickRoom = 130;

// The order of output is the order of layers, since SVG paints later elements over earlier ones.
// ox and oy are the panel's top left corner, pw and ph its full size including margins.
void write_panel(std::ostream& o, const Panel& p, double ox, double oy, double pw, double ph) {
  Range xr, yr;
  // A pair counts only when both values are finite, and entries beyond the shorter array are
  // ignored, just as in the drawing loops below.
  for (const Series& s : p.series)
    for (size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i)
      if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) {
        xr.add(s.x[i], p.x.log);
        yr.add(s.y[i], p.y.log);
      }
  for (const Point& q : p.points) {
    xr.add(q.x, p.x.log);
    yr.add(q.y, p.y.log);
  }
  // A mark is a vertical line, so it widens the x range alone.
  for (const Mark& m : p.marks) xr.add(m.x, p.x.log);
  // With nothing to show, the axes still need a valid range: 0 to 1, or 1 to 10 on a logarithmic
  // scale, where 0 is not allowed.
  if (xr.empty()) xr = {p.x.log ? 1.0 : 0.0, p.x.log ? 10.0 : 1.0};
  if (yr.empty()) yr = {p.y.log ? 1.0 : 0.0, p.y.log ? 10.0 : 1.0};
  // Copies, because ticks() takes the limits by reference and moves them outwards to whole steps.
  // The Frame below must see the moved values, or the end ticks would fall outside it.
  double xlo = xr.lo, xhi = xr.hi, ylo = yr.lo, yhi = yr.hi;
  const std::vector<double> xt = ticks(xlo, xhi, p.x.log), yt = ticks(ylo, yhi, p.y.log);
  const double xstep = xt.size() > 1 ? xt[1] - xt[0] : 1, ystep = yt.size() > 1 ? yt[1] - yt[0] : 1;
  // Room on the left for the widest tick label beside the axis label, and
  // on the right for the legend: as many columns of entries as its height
  // needs, each as wide as its longest name.
  double tick_w = 0;
  for (double v : yt) tick_w = std::max(tick_w, text_width(tick_text(v, ystep, p.y.log), 11));
  // Makes room for the rotated axis label, the widest tick label and a gap. A tick label 50 px
  // wide gives 92, more than the minimum of 78.
  const double left = std::max(kLeft, 34 + tick_w + 8);
  const Legend lg = legend_of(p, ph);
  const std::vector<size_t>& named = lg.named;
  const size_t per_column = lg.per_column;
  const double legend_w = lg.entry_width;
  const double plot_h = ph - kTop - kBottom;
  // The floor of 40 keeps the plotting area from vanishing or turning negative when margins use up
  // the panel.
  const Frame f{ox + left, oy + kTop, std::max(40.0, pw - left - lg.right), plot_h, xlo, xhi, ylo, yhi, p.x.log,
                p.y.log};
  // A negative colour means the series takes its position as its colour. Curve and legend both ask
  // here, so they agree.
  auto colour_of = [&](size_t si) { return colour(p.series[si].colour >= 0 ? p.series[si].colour : static_cast<int>(si)); };

  o << "<g>\n";
  if (!p.title.empty())
    o << "<text x=\"" << num(f.x0 + f.w / 2) << "\" y=\"" << num(oy + 20)
      << "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" << esc(p.title) << "</text>\n";
  o << "<rect x=\"" << num(f.x0) << "\" y=\"" << num(f.y0) << "\" width=\"" << num(f.w) << "\" height=\""
    << num(f.h) << "\" fill=\"white\" stroke=\"black\" stroke-width=\"1\"/>\n";
  for (double v : xt) {
    const double x = f.fx(v);
    o << "<line x1=\"" << num(x) << "\" y1=\"" << num(f.y0) << "\" x2=\"" << num(x) << "\" y2=\""
      << num(f.y0 + f.h) << "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
    o << "<text x=\"" << num(x) << "\" y=\"" << num(f.y0 + f.h + 16) << "\" text-anchor=\"middle\" font-size=\"11\">"
      << esc(tick_text(v, xstep, p.x.log)) << "</text>\n";
  }
  for (double v : yt) {
    const double y = f.fy(v);
    o << "<line x1=\"" << num(f.x0) << "\" y1=\"" << num(y) << "\" x2=\"" << num(f.x0 + f.w) << "\" y2=\""
      << num(y) << "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
    o << "<text x=\"" << num(f.x0 - 6) << "\" y=\"" << num(y + 4) << "\" text-anchor=\"end\" font-size=\"11\">"
      << esc(tick_text(v, ystep, p.y.log)) << "</text>\n";
  }
  o << "<text x=\"" << num(f.x0 + f.w / 2) << "\" y=\"" << num(f.y0 + f.h + 38)
    << "\" text-anchor=\"middle\" font-size=\"13\">" << esc(p.x.label()) << "</text>\n";
  // The label is rotated about its own anchor point, which keeps it centred on the axis.
  const double ly = f.y0 + f.h / 2, lx = ox + 18;
  o << "<text x=\"" << num(lx) << "\" y=\"" << num(ly) << "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 "
    << num(lx) << " " << num(ly) << ")\">" << esc(p.y.label()) << "</text>\n";

  // Labels inside the plotting area, each clear of those placed before it
  // and of the points' markers.
  std::vector<Box> placed;
  // The markers are drawn last but reserve their space first, so labels of marks avoid them too. A
  // half-width of 8 covers the turned square, whose corners reach about 7.1 px from its centre.
  for (const Point& q : p.points)
    if (f.inside(q.x, q.y)) {
      const double x = f.fx(q.x), y = f.fy(q.y);
      placed.push_back({x - 8, y - 8, x + 8, y + 8});
    }
  // Looks at placed by reference, so each label added there restricts those that follow.
  auto fits = [&](const Box& b) { return b.within(f.x0 + 2, f.y0 + 2, f.x0 + f.w - 2, f.y0 + f.h - 2) && clear_of(b, placed); };

  // Marks behind the data, series, then labelled points on top.
  for (const Mark& m : p.marks) {
    // A mark has only an x. A y that is sure to pass is handed over, so the test depends on x
    // alone.
    if (!f.inside(m.x, f.ylog ? f.ylo : 0.0)) continue;
    const double x = f.fx(m.x);
    o << "<line x1=\"" << num(x) << "\" y1=\"" << num(f.y0) << "\" x2=\"" << num(x) << "\" y2=\""
      << num(f.y0 + f.h) << "\" stroke=\"#888888\" stroke-width=\"1\" stroke-dasharray=\"5,3\"/>\n";
    if (m.name.empty()) continue;
    // The first row down the line, right of it or else left, that is clear.
    bool done = false;
    // Rows are 12 px apart, each tried right of the line and then left. If no row is free the name
    // is left out and the line stands without it.
    for (int row = 0; !done && f.y0 + 12 + 12 * row < f.y0 + f.h; ++row)
      for (Anchor a : {Anchor::start, Anchor::end}) {
        const double tx = a == Anchor::start ? x + 3 : x - 3, ty = f.y0 + 12 + 12 * row;
        const Box b = text_box(m.name, tx, ty, 10, a);
        if (!fits(b)) continue;
        placed.push_back(b);
        o << "<text x=\"" << num(tx) << "\" y=\"" << num(ty) << "\"" << (a == Anchor::end ? " text-anchor=\"end\"" : "")
          << " font-size=\"10\" fill=\"#555555\">" << esc(m.name) << "</text>\n";
        done = true;
        break;
      }
  }
  // The data stay inside the axes (the ranges cover them); the clip only
  // trims what a line's width or a marker puts past the frame.
  const std::string clip = "clip" + std::to_string(static_cast<long>(ox)) + "_" + std::to_string(static_cast<long>(oy));
  // Ids are shared by the whole SVG document, so each panel's is made from its origin to keep one
  // panel from using another's clip. The 4 px of slack leaves edge markers whole.
  o << "<clipPath id=\"" << clip << "\"><rect x=\"" << num(f.x0 - 4) << "\" y=\"" << num(f.y0 - 4) << "\" width=\""
    << num(f.w + 8) << "\" height=\"" << num(f.h + 8) << "\"/></clipPath>\n";
  o << "<g clip-path=\"url(#" << clip << ")\">\n";
  for (size_t si = 0; si < p.series.size(); ++si) {
    const Series& s = p.series[si];
    const std::string c = colour_of(si);
    const size_t n = std::min(s.x.size(), s.y.size());
    if (s.line) {
      std::string d;
      bool pen = false;
      for (size_t i = 0; i < n; ++i) {
        // A point that cannot be mapped lifts the pen, so the next good one starts a new piece
        // with M instead of bridging the gap. A lone point between two gaps shows only if the
        // series has markers.
        if (!f.inside(s.x[i], s.y[i])) {
          pen = false;
          continue;
        }
        d += (pen ? " L" : " M") + num(f.fx(s.x[i])) + "," + num(f.fy(s.y[i]));
        pen = true;
      }
      // Each piece begins with a space, and substr(1) removes the first one.
      if (!d.empty())
        o << "<path d=\"" << d.substr(1) << "\" fill=\"none\" stroke=\"" << c << "\" stroke-width=\"1.8\""
          << (s.dashed ? " stroke-dasharray=\"6,4\"" : "") << "/>\n";
    }
    if (s.markers)
      for (size_t i = 0; i < n; ++i)
        if (f.inside(s.x[i], s.y[i]))
          o << "<circle cx=\"" << num(f.fx(s.x[i])) << "\" cy=\"" << num(f.fy(s.y[i])) << "\" r=\"2.5\" fill=\"" << c
            << "\"/>\n";
  }
  // The clip ends here, so the labelled points and their text are not cut at the frame.
  o << "</g>\n";
  for (const Point& q : p.points) {
    if (!f.inside(q.x, q.y)) continue;
    const double x = f.fx(q.x), y = f.fy(q.y);
    // A 10 px square turned by 45 degrees about its centre makes the diamond.
    o << "<rect x=\"" << num(x - 5) << "\" y=\"" << num(y - 5)
      << "\" width=\"10\" height=\"10\" fill=\"black\" transform=\"rotate(45 " << num(x) << " " << num(y)
      << ")\"/>\n";
    // Right of the marker or left, above or below it, stepping away from
    // it until the label is clear (else where it first fits the area).
    double tx = x + 9, ty = y - 7;
    Anchor anchor = Anchor::start;
    bool found = false;
    // Baseline offsets run -7 and 15, then -20 and 28, and so on in steps of 13 px, on the right
    // before the left. The test of found inside the innermost loop keeps the first fit from being
    // overwritten.
    for (int step = 0; !found && step < 40; ++step)
      for (Anchor a : {Anchor::start, Anchor::end})
        for (double dy : {-7.0 - 13.0 * step, 15.0 + 13.0 * step}) {
          const double cx = a == Anchor::start ? x + 9 : x - 9;
          const Box b = text_box(q.name, cx, y + dy, 11, a);
          if (found || !fits(b)) continue;
          tx = cx, ty = y + dy, anchor = a, found = true;
        }
    // If no position was free, tx and ty still hold the starting place, so the label is drawn in
    // any case and may overlap. It is recorded as placed for the points that follow.
    placed.push_back(text_box(q.name, tx, ty, 11, anchor));
    o << "<text x=\"" << num(tx) << "\" y=\"" << num(ty) << "\"" << (anchor == Anchor::end ? " text-anchor=\"end\"" : "")
      << " font-size=\"11\">" << esc(q.name) << "</text>\n";
  }
  // The legend to the right of the plotting area, in columns.
  for (size_t k = 0; k < named.size(); ++k) {
    const Series& s = p.series[named[k]];
    // Fills a column downwards before starting the next: with 12 per column, entry 13 goes to
    // column 1, row 1, both counted from 0.
    const double xl = f.x0 + f.w + 12 + static_cast<double>(k / per_column) * legend_w;
    const double yl = f.y0 + 8 + kLegendRow * static_cast<double>(k % per_column);
    o << "<line x1=\"" << num(xl) << "\" y1=\"" << num(yl) << "\" x2=\"" << num(xl + 20) << "\" y2=\"" << num(yl)
      << "\" stroke=\"" << colour_of(named[k]) << "\" stroke-width=\"2\""
      << (s.dashed ? " stroke-dasharray=\"6,4\"" : "") << "/>\n";
    o << "<text x=\"" << num(xl + 25) << "\" y=\"" << num(yl + 4) << "\" font-size=\"11\">" << esc(s.name)
      << "</text>\n";
  }
  o << "</g>\n";
}

}  // namespace

std::string colour(int i) {
  // The double remainder brings negative numbers into range as well: 64 gives entry 0 and -1 gives
  // entry 63.
  const auto& c = palette()[static_cast<size_t>(((i % kColourCount) + kColourCount) % kColourCount)];
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", c[0], c[1], c[2]);
  return b;
}

double text_width(const std::string& text, double font_size) {
  // Advance widths of the face in em, rounded up: narrow punctuation and
  // spaces, narrow letters, lower case and digits, upper case, the
  // mathematical signs, and the widest letters; a byte of a multi-byte
  // character counts once for its character, as a wide one.
  double em = 0;
  // The classes are tested in the order below, and a character in none of them counts as a capital
  // or as an ordinary letter. "T (K)" adds up to 0.8 + 0.34 + 0.44 + 0.8 + 0.44 = 2.82 em, or 28.2
  // px at size 10.
  const std::string narrow = " .,:;|'il", slim = "!()[]{}-ftrj/\\\"*", maths = "+=<>#~^&", wide = "mwMW%@";
  for (unsigned char c : text) {
    // Continuation bytes of UTF-8 have the bits 10 at the top; skipping them counts a character
    // once, by its lead byte.
    if ((c & 0xC0) == 0x80) continue;
    if (c >= 0x80 || wide.find(static_cast<char>(c)) != std::string::npos) em += 1.0;
    else if (narrow.find(static_cast<char>(c)) != std::string::npos) em += 0.34;
    else if (slim.find(static_cast<char>(c)) != std::string::npos) em += 0.44;
    else if (maths.find(static_cast<char>(c)) != std::string::npos) em += 0.86;
    else if (c >= 'A' && c <= 'Z') em += 0.8;
    else em += 0.66;
  }
  return em * font_size;
}

// Returns the tick values and moves lo and hi outwards onto the first and last of them. On a
// logarithmic axis both must be positive on entry.
std::vector<double> ticks(double& lo, double& hi, bool log, int target) {
  std::vector<double> t;
  if (log) {
    // Takes the whole decades around the data: 3 to 500 gives exponents 0 to 3. The 1e-9 keeps a
    // limit that is already a power of ten from gaining another decade through rounding.
    double a = std::floor(std::log10(lo) + 1e-9), b = std::ceil(std::log10(hi) - 1e-9);
    if (b <= a) b = a + 1;
    // Keeps to at most eight intervals. Twenty decades give a step of 3, so the ticks run 0, 3 and
    // on to 21, and hi moves past the data to 1e21.
    const double every = std::max(1.0, std::ceil((b - a) / 8));
    // Whole steps of `every` decades from a, the last at or above b.
    for (double e = a;; e += every) {
      t.push_back(std::pow(10.0, e));
      if (e >= b - 1e-9) break;
    }
    lo = t.front();
    hi = t.back();
    return t;
  }
  // Constant data has no width to divide. It is padded by 5 percent each way, 300 becoming 285 to
  // 315, or by 1 when the value is zero.
  if (hi - lo <= 1e-12 * std::max({1e-300, std::fabs(lo), std::fabs(hi)})) {
    const double pad = lo == 0 ? 1.0 : 0.05 * std::fabs(lo);
    lo -= pad;
    hi += pad;
  }
  const double raw = (hi - lo) / std::max(1, target);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  // Picks the smallest of 1, 2, 5 and 10 times the power of ten that is no less than the raw step.
  // For 285 to 315 with a target of 5, raw is 6 and the step 10, so the axis runs from 280 to 320.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw) {
      step = m * mag;
      break;
    }
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
  const long count = std::lround((hi - lo) / step);
  // Each tick is computed from its index, so rounding errors do not add up along the axis. A value
  // that is nearly zero is set to exactly zero.
  for (long i = 0; i <= count; ++i) {
    const double v = lo + static_cast<double>(i) * step;
    t.push_back(std::fabs(v) < 1e-9 * step ? 0.0 : v);
  }
  // Takes the last tick's own value, so that tick and frame edge coincide exactly.
  hi = t.back();
  return t;
}

void write_svg(std::ostream& o, const Figure& f) {
  // At least one column and one panel are assumed, which avoids a division by zero and gives an
  // empty figure the height of one row.
  const int cols = std::max(1, f.columns);
  const size_t n = std::max<size_t>(1, f.panels.size());
  const size_t rows = (n + static_cast<size_t>(cols) - 1) / static_cast<size_t>(cols);
  const double head = f.title.empty() ? 0 : 30;
  // Each column of panels as wide as the figure's panels, or as its widest
  // legend needs.
  std::vector<double> column_w(static_cast<size_t>(cols), f.panel_width), column_x(static_cast<size_t>(cols) + 1, 0);
  for (size_t i = 0; i < f.panels.size(); ++i) {
    // Panel i belongs to column i modulo cols, and the widest need in a column sets the width for
    // all its panels. legend_of gets the same panel height here as in write_panel, so both arrive
    // at the same legend margin.
    double& w = column_w[i % static_cast<size_t>(cols)];
    w = std::max(w, kWidestTickRoom + kLeastPlotWidth + legend_of(f.panels[i], f.panel_height).right);
  }
  // Running sums of the widths: entry c is the left edge of column c, and the extra last entry is
  // the total width.
  for (size_t c = 0; c < column_w.size(); ++c) column_x[c + 1] = column_x[c] + column_w[c];
  const double width = column_x.back(), height = head + static_cast<double>(rows) * f.panel_height;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(width) << "\" height=\""
    << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height)
    << "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  // Without this rectangle the background would be transparent.
  o << "<rect x=\"0\" y=\"0\" width=\"" << num(width) << "\" height=\"" << num(height) << "\" fill=\"white\"/>\n";
  if (!f.title.empty())
    o << "<text x=\"" << num(width / 2) << "\" y=\"22\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">"
      << esc(f.title) << "</text>\n";
  for (size_t i = 0; i < f.panels.size(); ++i) {
    const size_t c = i % static_cast<size_t>(cols);
    const double oy = head + static_cast<double>(i / static_cast<size_t>(cols)) * f.panel_height;
    write_panel(o, f.panels[i], column_x[c], oy, column_w[c], f.panel_height);
  }
  o << "</svg>\n";
}

// An existing file at this path is overwritten. The result is false if the file cannot be opened
// or if the stream has recorded a failed write by the end of the drawing.
bool write_svg_file(const std::string& path, const Figure& f) {
  std::ofstream out(path);
  if (!out) return false;
  write_svg(out, f);
  return static_cast<bool>(out);
}

}  // namespace qevplot
