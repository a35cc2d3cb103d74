#include "tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "flowsheet/text_format.h"
#include "plot.h"

namespace qevcli {

using qevfs::format_text;

size_t write_jacobian_check(std::ostream& out, Flowsheet& fs, const std::vector<JacobianEntry>& e,
                            size_t count, double tolerance) {
  std::map<std::string, std::pair<double, size_t>> per_block;
  size_t over = 0;
  for (const JacobianEntry& j : e) {
    if (j.by_design) continue;
    auto& [worst, n] = per_block[j.block];
    worst = std::max(worst, j.error);
    ++n;
    if (!(j.error <= tolerance)) ++over;
  }
  auto entry = [&](const JacobianEntry& j) {
    out << format_text("  %12.3e  %14.6e %14.6e  ", j.error, j.analytic, j.difference) << fs.sys.eq_name(j.row)
        << " / " << fs.sys.var_name(j.col) << "\n";
  };
  out << "Jacobian check: JAC against central differences of RES at the starting point\n";
  out << "  (error = |JAC - difference| times the column scale over the row scale)\n\n";
  out << "  block                                   entries   worst scaled error\n";
  std::set<std::string> listed;
  for (auto& bp : fs.blocks) {
    const std::string name = block_key(fs, *bp);
    auto it = per_block.find(name);
    if (it == per_block.end() || !listed.insert(name).second) continue;
    out << format_text("  %-38s %8zu   %12.3e\n", name.c_str(), it->second.second, it->second.first);
  }
  out << "\n  worst entries:\n";
  out << "  scaled error   JAC            difference     equation / variable\n";
  size_t shown = 0;
  for (const JacobianEntry& j : e) {
    if (j.by_design) continue;
    if (shown++ == count) break;
    entry(j);
  }
  for (const char* reason : {kDirectEnthalpy, kAbsentPhase, kOnKink, kTie, kTrace}) {
    size_t n = 0;
    for (const JacobianEntry& j : e) n += j.by_design == reason;
    if (n == 0) continue;
    out << "\n  known by design (" << n << (n == 1 ? " entry" : " entries") << ", not counted): " << reason << "\n";
    shown = 0;
    for (const JacobianEntry& j : e)
      if (j.by_design == reason && shown++ < count) entry(j);
  }
  out << format_text("\n  %zu entr%s above the tolerance %.3g\n", over, over == 1 ? "y" : "ies", tolerance);
  return over;
}

void write_spy(std::ostream& out, const Flowsheet& fs) {
  const System& s = fs.sys;
  const double cell = std::clamp(720.0 / static_cast<double>(std::max(s.nvar, s.neq)), 2.0, 12.0);
  const double left = 20, top = 40, font = 11, line = 13;
  const double w = cell * static_cast<double>(s.nvar), h = cell * static_cast<double>(s.neq);
  // Labels beside the matrix: the blocks' rows in one column, the units'
  // in a second right of the widest first; each at its rows, or pushed
  // down below the label above it (a thin line leads back to the rows).
  struct Label {
    double at;  // the rows' first y
    std::string text;
    double y = 0;
  };
  std::vector<Label> blocks, units;
  for (const auto& b : fs.blocks) {
    std::string t = "rows " + std::to_string(b->first.eq + 1) + "-" + std::to_string(b->last.eq) + ": " + b->title();
    if (b->last.lv > b->first.lv)
      t += ", columns " + std::to_string(b->first.lv + 1) + "-" + std::to_string(b->last.lv);
    blocks.push_back({top + cell * static_cast<double>(b->first.eq), t});
  }
  for (const auto& u : fs.units) {
    if (u->blocks.empty()) continue;
    const int64_t r0 = u->blocks.front()->first.eq, r1 = u->blocks.back()->last.eq;
    std::string t = "unit " + u->name() + " (" + u->type() + "): rows " + std::to_string(r0 + 1) + "-" + std::to_string(r1);
    if (u->last_var >= u->first_var && u->first_var > 0)
      t += ", host columns " + std::to_string(u->first_var) + "-" + std::to_string(u->last_var);
    units.push_back({top + cell * static_cast<double>(r0), t});
  }
  double bottom = top + h;
  auto stack = [&](std::vector<Label>& labels) {
    double next = top;
    double widest = 0;
    for (Label& l : labels) {
      l.y = std::max(l.at + font - 1, next);
      next = l.y + line;
      bottom = std::max(bottom, l.y + 4);
      widest = std::max(widest, qevplot::text_width(l.text, font));
    }
    return widest;
  };
  const double x1 = left + w + 14, x2 = x1 + stack(blocks) + 24;
  const double width = x2 + stack(units) + 10;
  const std::string heading = "Jacobian sparsity: " + std::to_string(s.neq) + " equations, " + std::to_string(s.nvar) +
                              " variables, " + std::to_string(s.nnz) + " non-zeros";
  const double image_w = std::max(width, left + qevplot::text_width(heading, font) + 10);
  qevplot::begin_svg(out, std::ceil(image_w), std::ceil(bottom + 30),
                     format_text("font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"%.0f\"", font));
  out << "<text x=\"" << left << "\" y=\"16\">" << heading << "</text>\n";
  const char* colours[] = {"#dde8f7", "#f7e6d5", "#e0f2dc", "#efe0f4"};
  // The host's own columns.
  out << format_text(
      "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f2f2f2\" stroke=\"#999\"/>\n"
      "<text x=\"%.2f\" y=\"%.2f\">host variables 1-%lld</text>\n",
      left, top, cell * static_cast<double>(fs.nhost), h, left, top - 8, static_cast<long long>(fs.nhost));
  size_t i = 0;
  for (const auto& b : fs.blocks) {
    const double y0 = top + cell * static_cast<double>(b->first.eq);
    const double bh = cell * static_cast<double>(b->last.eq - b->first.eq);
    out << format_text(
        "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" fill-opacity=\"0.6\"/>\n", left, y0,
        w, bh, colours[i % 4]);
    if (b->last.lv > b->first.lv) {
      const double x0 = left + cell * static_cast<double>(b->first.lv);
      out << format_text(
          "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#c33\" "
          "stroke-dasharray=\"4,2\"/>\n",
          x0, top, cell * static_cast<double>(b->last.lv - b->first.lv), h);
    }
    ++i;
  }
  auto write_labels = [&](const std::vector<Label>& labels, double x, const char* fill) {
    for (const Label& l : labels) {
      if (l.y > l.at + font + 1)
        out << format_text(
            "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"0.6\"/>\n", x - 10,
            l.at + 1, x - 2, l.y - 4, fill);
      out << format_text("<text x=\"%.2f\" y=\"%.2f\" fill=\"%s\">", x, l.y, fill) << qevplot::escape_xml(l.text)
          << "</text>\n";
    }
  };
  write_labels(blocks, x1, "#000000");
  // Each unit: its rows (those of its blocks) framed on the left, its own
  // host columns framed on top.
  for (const auto& u : fs.units) {
    if (u->blocks.empty()) continue;
    const int64_t r0 = u->blocks.front()->first.eq, r1 = u->blocks.back()->last.eq;
    const double y0 = top + cell * static_cast<double>(r0), uh = cell * static_cast<double>(r1 - r0);
    out << format_text(
               "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#264\" "
               "stroke-width=\"1.5\"><title>unit ",
               left - 6, y0, 4.0, uh)
        << qevplot::escape_xml(u->name()) << "</title></rect>\n";
    if (u->last_var >= u->first_var && u->first_var > 0) {
      const double x0 = left + cell * static_cast<double>(u->first_var - 1);
      out << format_text(
          "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#264\"/>\n", x0,
          top - 4, cell * static_cast<double>(u->last_var - u->first_var + 1), 3.0);
    }
  }
  write_labels(units, x2, "#226644");
  for (int64_t z = 1; z <= s.nnz; ++z)
    out << format_text("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#123\"/>\n",
                       left + cell * static_cast<double>(s.cols[z - 1] - 1),
                       top + cell * static_cast<double>(s.rows[z - 1] - 1), cell * 0.9, cell * 0.9);
  out << format_text("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#333\"/>\n",
                     left, top, w, h);
  qevplot::end_svg(out);
}

}  // namespace qevcli
