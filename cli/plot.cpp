#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace qevplot {

std::string escape_xml(const std::string& s) {
  std::string o;
  o.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&apos;"; break;
      case '\t': case '\n': case '\r': o += c; break;
      default:
        // No other control character may stand in an XML document, not even
        // as a reference: shown as the replacement character.
        if (static_cast<unsigned char>(c) < 0x20) o += "\xEF\xBF\xBD";
        else o += c;
    }
  }
  return o;
}

namespace {

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];
constexpr double kLeft = 78, kTop = 34, kBottom = 52;  // panel margins

std::string esc(const std::string& s) { return escape_xml(s); }

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::string tick_text(double v, double step, bool log) {
  char b[32];
  if (log) {
    const int e = static_cast<int>(std::lround(std::log10(v)));
    if (e >= -3 && e <= 4) std::snprintf(b, sizeof b, "%g", v);
    else std::snprintf(b, sizeof b, "1e%d", e);
    return b;
  }
  if (std::fabs(v) < 1e-12 * std::max(1.0, step)) return "0";
  const double a = std::max(std::fabs(v), step);
  if (a >= 1e5 || a < 1e-3) std::snprintf(b, sizeof b, "%.3g", v);
  else {
    const int digits = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    std::snprintf(b, sizeof b, "%.*f", digits, v);
  }
  return b;
}

struct Range {
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  void add(double v, bool log) {
    if (!std::isfinite(v) || (log && v <= 0)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return !(lo <= hi); }
};

// Maps data to pixels inside one panel.
struct Frame {
  double x0, y0, w, h;  // plotting area
  double xlo, xhi, ylo, yhi;
  bool xlog, ylog;
  double fx(double v) const {
    const double t = xlog ? (std::log10(v) - std::log10(xlo)) / (std::log10(xhi) - std::log10(xlo))
                          : (v - xlo) / (xhi - xlo);
    return x0 + t * w;
  }
  double fy(double v) const {
    const double t = ylog ? (std::log10(v) - std::log10(ylo)) / (std::log10(yhi) - std::log10(ylo))
                          : (v - ylo) / (yhi - ylo);
    return y0 + h - t * h;
  }
  bool inside(double x, double y) const {
    return std::isfinite(x) && std::isfinite(y) && (!xlog || x > 0) && (!ylog || y > 0);
  }
};

void write_panel(std::ostream& o, const Panel& p, double ox, double oy, double pw, double ph) {
  Range xr, yr;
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
  for (const Mark& m : p.marks) xr.add(m.x, p.x.log);
  if (xr.empty()) xr = {p.x.log ? 1.0 : 0.0, p.x.log ? 10.0 : 1.0};
  if (yr.empty()) yr = {p.y.log ? 1.0 : 0.0, p.y.log ? 10.0 : 1.0};
  double xlo = xr.lo, xhi = xr.hi, ylo = yr.lo, yhi = yr.hi;
  const std::vector<double> xt = ticks(xlo, xhi, p.x.log), yt = ticks(ylo, yhi, p.y.log);
  // Room on the right for a legend when a series has a name.
  const bool legend = std::any_of(p.series.begin(), p.series.end(), [](const Series& s) { return !s.name.empty(); });
  const double right = legend ? 150 : 24;
  const Frame f{ox + kLeft, oy + kTop, pw - kLeft - right, ph - kTop - kBottom, xlo, xhi, ylo, yhi, p.x.log,
                p.y.log};

  o << "<g>\n";
  if (!p.title.empty())
    o << "<text x=\"" << num(f.x0 + f.w / 2) << "\" y=\"" << num(oy + 20)
      << "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" << esc(p.title) << "</text>\n";
  o << "<rect x=\"" << num(f.x0) << "\" y=\"" << num(f.y0) << "\" width=\"" << num(f.w) << "\" height=\""
    << num(f.h) << "\" fill=\"white\" stroke=\"black\" stroke-width=\"1\"/>\n";
  const double xstep = xt.size() > 1 ? xt[1] - xt[0] : 1, ystep = yt.size() > 1 ? yt[1] - yt[0] : 1;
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
  const double ly = f.y0 + f.h / 2, lx = ox + 18;
  o << "<text x=\"" << num(lx) << "\" y=\"" << num(ly) << "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 "
    << num(lx) << " " << num(ly) << ")\">" << esc(p.y.label()) << "</text>\n";

  // Marks behind the data, series, then labelled points on top.
  int nmark = 0;
  for (const Mark& m : p.marks) {
    if (!f.inside(m.x, f.ylog ? f.ylo : 0.0)) continue;
    const double label_y = f.y0 + 12 + 12 * (nmark++ % 3);
    const double x = f.fx(m.x);
    o << "<line x1=\"" << num(x) << "\" y1=\"" << num(f.y0) << "\" x2=\"" << num(x) << "\" y2=\""
      << num(f.y0 + f.h) << "\" stroke=\"#888888\" stroke-width=\"1\" stroke-dasharray=\"5,3\"/>\n";
    if (!m.name.empty())
      o << "<text x=\"" << num(x + 3) << "\" y=\"" << num(label_y) << "\" font-size=\"10\" fill=\"#555555\">"
        << esc(m.name) << "</text>\n";
  }
  o << "<clipPath id=\"clip" << static_cast<long>(ox) << "_" << static_cast<long>(oy) << "\"><rect x=\""
    << num(f.x0) << "\" y=\"" << num(f.y0) << "\" width=\"" << num(f.w) << "\" height=\"" << num(f.h)
    << "\"/></clipPath>\n";
  o << "<g clip-path=\"url(#clip" << static_cast<long>(ox) << "_" << static_cast<long>(oy) << ")\">\n";
  for (size_t si = 0; si < p.series.size(); ++si) {
    const Series& s = p.series[si];
    const char* colour = kColours[si % kColourCount];
    const size_t n = std::min(s.x.size(), s.y.size());
    if (s.line) {
      std::string d;
      bool pen = false;
      for (size_t i = 0; i < n; ++i) {
        if (!f.inside(s.x[i], s.y[i])) {
          pen = false;
          continue;
        }
        d += (pen ? " L" : " M") + num(f.fx(s.x[i])) + "," + num(f.fy(s.y[i]));
        pen = true;
      }
      if (!d.empty())
        o << "<path d=\"" << d.substr(1) << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.8\""
          << (s.dashed ? " stroke-dasharray=\"6,4\"" : "") << "/>\n";
    }
    if (s.markers)
      for (size_t i = 0; i < n; ++i)
        if (f.inside(s.x[i], s.y[i]))
          o << "<circle cx=\"" << num(f.fx(s.x[i])) << "\" cy=\"" << num(f.fy(s.y[i])) << "\" r=\"2.5\" fill=\""
            << colour << "\"/>\n";
  }
  o << "</g>\n";
  std::vector<std::pair<double, double>> labels;  // placed so far, to keep them apart
  for (const Point& q : p.points) {
    if (!f.inside(q.x, q.y)) continue;
    const double x = f.fx(q.x), y = f.fy(q.y);
    double ly = y - 7;
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [px, py] : labels)
        if (std::fabs(px - (x + 9)) < 90 && std::fabs(py - ly) < 12) {
          ly = py + 13;
          moved = true;
        }
    }
    labels.emplace_back(x + 9, ly);
    o << "<rect x=\"" << num(x - 5) << "\" y=\"" << num(y - 5)
      << "\" width=\"10\" height=\"10\" fill=\"black\" transform=\"rotate(45 " << num(x) << " " << num(y)
      << ")\"/>\n";
    o << "<text x=\"" << num(x + 9) << "\" y=\"" << num(ly) << "\" font-size=\"11\">" << esc(q.name)
      << "</text>\n";
  }
  // Legend to the right of the plotting area.
  double yl = f.y0 + 8;
  for (size_t si = 0; si < p.series.size(); ++si) {
    const Series& s = p.series[si];
    if (s.name.empty()) continue;
    const double xl = f.x0 + f.w + 12;
    o << "<line x1=\"" << num(xl) << "\" y1=\"" << num(yl) << "\" x2=\"" << num(xl + 20) << "\" y2=\"" << num(yl)
      << "\" stroke=\"" << kColours[si % kColourCount] << "\" stroke-width=\"2\""
      << (s.dashed ? " stroke-dasharray=\"6,4\"" : "") << "/>\n";
    o << "<text x=\"" << num(xl + 25) << "\" y=\"" << num(yl + 4) << "\" font-size=\"11\">" << esc(s.name)
      << "</text>\n";
    yl += 16;
  }
  o << "</g>\n";
}

}  // namespace

std::vector<double> ticks(double& lo, double& hi, bool log, int target) {
  std::vector<double> t;
  if (log) {
    double a = std::floor(std::log10(lo) + 1e-9), b = std::ceil(std::log10(hi) - 1e-9);
    if (b <= a) b = a + 1;
    const double every = std::max(1.0, std::ceil((b - a) / 8));
    // a, b and every are whole numbers: the exponents exactly.
    for (int k = 0; a + k * every <= b + 1e-9; ++k) t.push_back(std::pow(10.0, a + k * every));
    lo = t.front();
    hi = t.back();
    return t;
  }
  if (hi - lo <= 1e-12 * std::max({1e-300, std::fabs(lo), std::fabs(hi)})) {
    const double pad = lo == 0 ? 1.0 : 0.05 * std::fabs(lo);
    lo -= pad;
    hi += pad;
  }
  const double raw = (hi - lo) / std::max(1, target);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw) {
      step = m * mag;
      break;
    }
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
  const long count = std::lround((hi - lo) / step);
  for (long i = 0; i <= count; ++i) {
    const double v = lo + static_cast<double>(i) * step;
    t.push_back(std::fabs(v) < 1e-9 * step ? 0.0 : v);
  }
  hi = t.back();
  return t;
}

void begin_svg(std::ostream& o, double width, double height, const std::string& attributes) {
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(width) << "\" height=\""
    << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height) << "\""
    << (attributes.empty() ? "" : " ") << attributes << ">\n";
  o << "<rect x=\"0\" y=\"0\" width=\"" << num(width) << "\" height=\"" << num(height) << "\" fill=\"white\"/>\n";
}

void end_svg(std::ostream& o) { o << "</svg>\n"; }

void write_svg(std::ostream& o, const Figure& f) {
  const int cols = std::max(1, f.columns);
  const size_t n = std::max<size_t>(1, f.panels.size());
  const size_t rows = (n + static_cast<size_t>(cols) - 1) / static_cast<size_t>(cols);
  const double head = f.title.empty() ? 0 : 30;
  const double width = cols * f.panel_width, height = head + static_cast<double>(rows) * f.panel_height;
  begin_svg(o, width, height, "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"");
  if (!f.title.empty())
    o << "<text x=\"" << num(width / 2) << "\" y=\"22\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">"
      << esc(f.title) << "</text>\n";
  for (size_t i = 0; i < f.panels.size(); ++i) {
    const size_t row = i / static_cast<size_t>(cols), column = i % static_cast<size_t>(cols);
    const double ox = static_cast<double>(column) * f.panel_width;
    const double oy = head + static_cast<double>(row) * f.panel_height;
    write_panel(o, f.panels[i], ox, oy, f.panel_width, f.panel_height);
  }
  end_svg(o);
}

bool write_svg_file(const std::string& path, const Figure& f) {
  std::ofstream out(path);
  if (!out) return false;
  write_svg(out, f);
  return static_cast<bool>(out);
}

}  // namespace qevplot
