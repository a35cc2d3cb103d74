/*
 * Compares a flowsheet's Jacobian with finite differences of its residuals, reports the result as
 * text, and draws the sparsity pattern as an SVG. check_jacobian works block by block on the
 * shared System, shifting one variable at a time and putting it back, and returns its entries
 * worst first. write_jacobian_check takes that list and relies on its order; it sets aside the
 * entries tagged with a by-design reason and returns how many of the rest exceed the tolerance.
 * write_spy is independent of both and reads only the structure of the system. Equation, variable
 * and non-zero numbers count from 1 throughout, while the vectors behind them count from 0, hence
 * the many "- 1" offsets.
 */
#include "tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plot.h"

namespace qevcli {

namespace {
// These reason texts double as tags: an entry points at one of them, and the report groups entries
// by comparing the pointers, not the words. A new reason must also join the list that
// write_jacobian_check loops over; otherwise its entries are left out of the count and printed
// nowhere.
const char* const kDirectEnthalpy =
    "the direct-call enthalpy relation's composition columns differ by the phase's total flow\n"
    "  (it differentiates by normalised mole fractions, the command hands it the phase's flows)";
const char* const kAbsentPhase =
    "flow columns of a property relation, or of a two-phase flash's enthalpy-flow row, on a\n"
    "  phase with (almost) no flow: its composition switches to the incipient phase's at zero\n"
    "  flow, and a difference step larger than the flows is no derivative";
const char* const kOnKink =
    "the vapour-fraction column of a general flash whose relaxed vapour fraction sits on 0 or 1\n"
    "  (within a difference step): the property-model library's terms change form there, the\n"
    "  Jacobian gives the two-phase side's slope and a central difference the mean of both sides'";

const char* const kTie =
    "a row that takes the least of its inputs (a mixer's outlet pressure) where two of them tie\n"
    "  (within a difference step): the row has a kink there, the Jacobian takes one input's slope\n"
    "  and a central difference the mean of both";
const char* const kTrace =
    "flow columns of a trace component (a flow below a hundred difference steps) in a property\n"
    "  relation or a flash: the blocks' own one-sided differences of their K-values and\n"
    "  enthalpies take steps of the flow scale, a large part of such a flow or across zero";

// The phase's component flows from `first` carry no flow, or less than a
// hundred difference steps of it.
bool phase_absent(const System& s, int64_t first, int64_t nc) {
  // The step is the largest of the phase's difference steps. As the total flow is at least its
  // largest component, big flows never pass the test; in effect it asks whether the total is under
  // 1e-4 of the largest column scale. With scales of 1, a total of 5e-5 counts as absent and 2e-4
  // does not.
  double flow = 0, step = 0;
  for (int64_t i = 0; i < nc; ++i) {
    flow += std::fabs(s.x[first + i - 1]);
    step = std::max(step, 1e-6 * std::max(std::fabs(s.x[first + i - 1]), s.xscale[first + i - 1]));
  }
  return flow < 100 * step;
}
// A block by its title and the unit it belongs to ("vapour enthalpy (EN)
// of DRUM"), so that blocks of one title are told apart.
std::string block_key(const Flowsheet& fs, const Block& b) {
  // Otherwise the block is looked up by address in the units' lists. A title that already starts
  // with the unit's name is kept as it is, and a block that belongs to no unit falls through to
  // its bare title.
  if (fs.single) return b.title();  // one flash: its titles are its own
  for (const auto& u : fs.units)
    if (std::find(u->blocks.begin(), u->blocks.end(), &b) != u->blocks.end())
      return b.title().rfind(u->name(), 0) == 0 ? b.title() : b.title() + " of " + u->name();
  return b.title();
}
}  // namespace

// Returns one entry per distinct row and column of each block's pattern, largest error first.
// Needs a flowsheet whose variables already hold the point to test. The variables come back
// unchanged, but the Jacobian values and residuals in the System are overwritten on the way.
std::vector<JacobianEntry> check_jacobian(Flowsheet& fs) {
  System& s = fs.sys;
  std::vector<JacobianEntry> out;
  for (auto& bp : fs.blocks) {
    Block& b = *bp;
    fs.block_jacobian(b);
    std::map<std::pair<int64_t, int64_t>, double> analytic;
    std::set<int64_t> columns;
    for (int64_t z = b.first.nz + 1; z <= b.last.nz; ++z) {
      // Non-zeros are summed because a pattern may list the same row and column more than once,
      // and the entry's value is then the total: 2 and 3 at one place are compared as 5.
      analytic[{s.rows[z - 1], s.cols[z - 1]}] += s.values[z - 1];
      columns.insert(s.cols[z - 1]);
    }
    std::map<std::pair<int64_t, int64_t>, double> diff;
    for (int64_t col : columns) {
      const double x0 = s.value(col);
      // The step follows the variable's size but never drops below 1e-6 of its scale, so a
      // variable at 0 still moves. A value of 300 with scale 1 moves by 3e-4; a value of 0 with
      // scale 100 moves by 1e-4.
      const double h = 1e-6 * std::max(std::fabs(x0), s.xscale[col - 1]);
      s.value(col) = x0 + h;
      fs.block_residuals(b);
      // Copied out because the second evaluation overwrites the residuals. Element 0 is the
      // block's first equation, b.first.eq + 1.
      std::vector<double> plus(s.residuals.begin() + b.first.eq, s.residuals.begin() + b.last.eq);
      // A molar flow of (nearly) 0, or one on its lower bound, is
      // differenced forward: below it the relations see a negative amount
      // (the property relations normalise by the sum of magnitudes, so
      // their slopes change there) and the services a state outside their
      // domain.
      const bool forward = (x0 >= s.lower[col - 1] && x0 - h < s.lower[col - 1]) ||
                           (s.types[col - 1] == 11 && x0 >= 0 && x0 - h < 0);
      // In the forward case the second evaluation is at x0 itself, so the span between the two
      // points is h rather than 2h; the divisor below must make the same choice.
      s.value(col) = forward ? x0 : x0 - h;
      fs.block_residuals(b);
      // Restored from the saved value rather than by adding h back, so no rounding error builds up
      // from column to column.
      s.value(col) = x0;
      for (int64_t e = b.first.eq + 1; e <= b.last.eq; ++e) {
        const double d = (plus[e - b.first.eq - 1] - s.residuals[e - 1]) / (forward ? h : 2 * h);
        // Only places in the block's pattern are kept, so the check covers the values of declared
        // entries, not whether the pattern is complete.
        if (analytic.count({e, col})) diff[{e, col}] = d;
      }
    }
    // The last evaluation above may have been at a shifted point; this one makes the block's
    // residuals match the restored variables again.
    fs.block_residuals(b);
    const auto* prop = dynamic_cast<const PropertyBlock*>(&b);
    const bool enc = prop && prop->family() == Family::enc;
    // The relation's phase carries no flow, or less than a hundred
    // difference steps of it.
    const int64_t nc = fs.ctx.nc;
    // Position 20 or 21 gives the first of the nc consecutive component flows of the vapour or the
    // liquid phase.
    const bool absent = prop && phase_absent(s, prop->flash().position(prop->vapour() ? 20 : 21), nc);
    double phase_flow = 0;
    if (prop)
      for (int64_t i = 0; i < nc; ++i) phase_flow += std::fabs(s.x[prop->flash().position(prop->vapour() ? 20 : 21) + i - 1]);
    // A two-phase flash's enthalpy-flow rows (4NC+7 vapour, 4NC+8 liquid)
    // read their phase's composition from its flows the same way.
    struct FlowRow {
      int64_t row = 0, first = 0;
    };
    std::vector<FlowRow> absent_rows;
    int64_t on_kink = 0;  // a general flash's vapour fraction on a kink
    if (const auto* general = dynamic_cast<const GeneralFlash*>(&b)) {
      const int64_t vf = general->ports().vapour_fraction;
      if (vf > 0) {
        // Uses the same step as the differencing above, so the test asks whether the two
        // evaluations reach across 0 or 1. With scale 1, a fraction of 0.9999995 is 5e-7 from 1,
        // inside the step of 1e-6, and counts as on the kink.
        const double v = s.value(vf), h = 1e-6 * std::max(std::fabs(v), s.xscale[vf - 1]);
        if (std::fabs(v) <= h || std::fabs(v - 1.0) <= h) on_kink = vf;
      }
    }
    if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(&b))
      for (int phase = 0; phase < 2; ++phase) {
        const int64_t first = two->position(phase == 0 ? 20 : 21);
        // With nc = 3 and b.first.eq = 10, the vapour row is 29 and the liquid row 30.
        if (phase_absent(s, first, nc)) absent_rows.push_back({b.first.eq + 4 * nc + 7 + phase, first});
      }
    // Rows of the least of their inputs whose inputs tie: those columns.
    std::set<std::pair<int64_t, int64_t>> ties;
    if (const auto* host = dynamic_cast<const HostEquations*>(&b))
      for (size_t i = 0; i < host->size(); ++i) {
        const HostRow& r = host->row(i);
        if (r.min_of.size() < 2) continue;
        double least = INFINITY;
        for (const VarRef& v : r.min_of) least = std::min(least, s.value(v.position()));
        std::vector<int64_t> near;
        for (const VarRef& v : r.min_of) {
          const int64_t p = v.position();
          // The margin is twice the difference step. With a scale of 1e5, inputs of 100000 and
          // 100000.1 tie, as the margin is about 0.2. The least input always passes, so a tie
          // needs at least two in the list.
          if (s.value(p) - least <= 2e-6 * std::max(std::fabs(s.value(p)), s.xscale[p - 1])) near.push_back(p);
        }
        if (near.size() < 2) continue;
        const int64_t e = b.first.eq + 1 + static_cast<int64_t>(i);
        for (int64_t p : near) ties.insert({e, p});
      }
    const std::string key = block_key(fs, b);
    const bool flash_block = dynamic_cast<const FlashBlockBase*>(&b) != nullptr;
    for (const auto& [rc, a] : analytic) {
      JacobianEntry j;
      j.block = key;
      j.row = rc.first;
      j.col = rc.second;
      j.analytic = a;
      j.difference = diff[rc];
      // What remains of a property relation's columns once pressure, temperature and the
      // relation's own variable are taken out: the ones it depends on through composition.
      const bool flow_column = prop && rc.second != prop->flash().ports().pressure &&
                               rc.second != prop->flash().ports().temperature && rc.second != prop->variable();
      // A relation's flow column is measured on the scale of its phase's
      // flow where that is smaller than the column's own: the relation
      // differentiates the phase's mole fractions, so its entries grow as
      // one over the phase flow, and so does the error of its own
      // one-sided differences.
      const double col_scale = flow_column ? std::min(s.xscale[j.col - 1], std::max(phase_flow, 1e-300))
                                           : s.xscale[j.col - 1];
      // Scaled, and relative to the entry where the scaled entry is above 1.
      const double to_scaled = col_scale / s.rscale[j.row - 1];
      // Absolute for small entries, relative for large ones. With to_scaled = 10, 0.002 against
      // 0.001 gives 0.01 / 1 = 0.01, while 2 against 1.999 gives 0.01 / 19.99, about 5e-4.
      j.error = std::fabs(a - j.difference) * to_scaled / std::max(1.0, std::fabs(j.difference) * to_scaled);
      // A NaN would break the ordering the sort below needs; as infinity it sorts to the front and
      // counts as above any finite tolerance.
      if (!std::isfinite(j.error)) j.error = INFINITY;
      for (const FlowRow& f : absent_rows)
        if (rc.first == f.row && rc.second >= f.first && rc.second < f.first + nc) j.by_design = kAbsentPhase;
      if (flow_column && absent) j.by_design = kAbsentPhase;
      // The order of these tests sets which reason wins: the kink, then the direct enthalpy
      // relation, both replacing an absent phase set above. The empty branch keeps that earlier
      // tag, so a tie or a trace flow is considered only for entries that have no reason yet.
      if (on_kink && rc.second == on_kink) j.by_design = kOnKink;
      else if (flow_column && enc) j.by_design = kDirectEnthalpy;
      else if (j.by_design) {
      } else if (ties.count(rc)) j.by_design = kTie;
      else if ((flow_column || flash_block) && s.types[rc.second - 1] == 11 &&
               std::fabs(s.value(rc.second)) < 100 * 1e-6 * s.xscale[rc.second - 1])
        j.by_design = kTrace;
      out.push_back(j);
    }
  }
  // A stable sort leaves equal errors in block order, then by row and column, so the report does
  // not shuffle between runs.
  std::stable_sort(out.begin(), out.end(),
                   [](const JacobianEntry& a, const JacobianEntry& b) { return a.error > b.error; });
  return out;
}

// Expects the entries as check_jacobian returns them, worst first, since it prints the leading
// ones without sorting. The count limits the worst list and each by-design group separately; the
// summary per block and the returned number cover all untagged entries.
size_t write_jacobian_check(std::ostream& out, Flowsheet& fs, const std::vector<JacobianEntry>& e,
                            size_t count, double tolerance) {
  std::map<std::string, std::pair<double, size_t>> per_block;
  size_t over = 0;
  for (const JacobianEntry& j : e) {
    if (j.by_design) continue;
    auto& [worst, n] = per_block[j.block];
    worst = std::max(worst, j.error);
    ++n;
    // Written as a negated <= so that a NaN would count as over the tolerance too.
    if (!(j.error <= tolerance)) ++over;
  }
  auto entry = [&](const JacobianEntry& j) {
    char line[512];
    std::snprintf(line, sizeof line, "  %12.3e  %14.6e %14.6e  %s / %s\n", j.error, j.analytic, j.difference,
                  fs.sys.eq_name(j.row).c_str(), fs.sys.var_name(j.col).c_str());
    out << line;
  };
  out << "Jacobian check: JAC against central differences of RES at the starting point\n";
  out << "  (error = |JAC - difference| times the column scale over the row scale)\n\n";
  out << "  block                                   entries   worst scaled error\n";
  std::set<std::string> listed;
  for (auto& bp : fs.blocks) {
    const std::string name = block_key(fs, *bp);
    auto it = per_block.find(name);
    // Walking the blocks gives flowsheet order instead of the map's alphabetical one. A block
    // whose entries are all by design has no line, and blocks that share a key share a single
    // line.
    if (it == per_block.end() || !listed.insert(name).second) continue;
    char line[256];
    std::snprintf(line, sizeof line, "  %-38s %8zu   %12.3e\n", name.c_str(), it->second.second, it->second.first);
    out << line;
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
    // The reason is tested first, so only matching entries use up the count.
    for (const JacobianEntry& j : e)
      if (j.by_design == reason && shown++ < count) entry(j);
  }
  char verdict[160];
  std::snprintf(verdict, sizeof verdict, "\n  %zu entr%s above the tolerance %.3g\n", over, over == 1 ? "y" : "ies",
                tolerance);
  out << verdict;
  return over;
}

// Writes one complete SVG image. Later shapes paint over earlier ones, so the order matters:
// background and tints first, then the non-zeros, and the outer frame last. Label positions are
// settled before the header, because the image size depends on them.
void write_spy(std::ostream& out, const Flowsheet& fs) {
  const System& s = fs.sys;
  // Aims at 720 units for the longer side, within limits on the cell: 72 variables give cells of
  // 10, 30 are held at 12, and 1000 are held at 2, which makes the image 2000 wide plus margins.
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
    // Takes the unit's blocks to be stored in row order and next to each other, so the first and
    // last of them bound its rows.
    const int64_t r0 = u->blocks.front()->first.eq, r1 = u->blocks.back()->last.eq;
    std::string t = "unit " + u->name() + " (" + u->type() + "): rows " + std::to_string(r0 + 1) + "-" + std::to_string(r1);
    if (u->last_var >= u->first_var && u->first_var > 0)
      t += ", host columns " + std::to_string(u->first_var) + "-" + std::to_string(u->last_var);
    units.push_back({top + cell * static_cast<double>(r0), t});
  }
  double bottom = top + h;
  // Sets each label's y, lowers the image's bottom edge if the stack runs past the matrix, and
  // returns the widest text. Labels must come in row order. With rows at 40 and 44, the first
  // label sits at 50 and the second, which would sit at 54, is pushed to 63.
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
  // The block labels must be stacked first, as their widest text decides where the unit column
  // starts.
  const double x1 = left + w + 14, x2 = x1 + stack(blocks) + 24;
  const double width = x2 + stack(units) + 10;
  const std::string heading = "Jacobian sparsity: " + std::to_string(s.neq) + " equations, " + std::to_string(s.nvar) +
                              " variables, " + std::to_string(s.nnz) + " non-zeros";
  const double image_w = std::max(width, left + qevplot::text_width(heading, font) + 10);
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"%.0f\">\n",
                std::ceil(image_w), std::ceil(bottom + 30), font);
  out << buf;
  out << "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out << "<text x=\"" << left << "\" y=\"16\">" << heading << "</text>\n";
  const char* colours[] = {"#dde8f7", "#f7e6d5", "#e0f2dc", "#efe0f4"};
  // The host's own columns.
  std::snprintf(buf, sizeof buf,
                "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f2f2f2\" stroke=\"#999\"/>\n"
                "<text x=\"%.2f\" y=\"%.2f\">host variables 1-%lld</text>\n",
                left, top, cell * static_cast<double>(fs.nhost), h, left, top - 8, static_cast<long long>(fs.nhost));
  out << buf;
  size_t i = 0;
  for (const auto& b : fs.blocks) {
    const double y0 = top + cell * static_cast<double>(b->first.eq);
    const double bh = cell * static_cast<double>(b->last.eq - b->first.eq);
    // Four tints take turns, so neighbouring blocks differ; each band spans the full width of the
    // matrix.
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" fill-opacity=\"0.6\"/>\n",
                  left, y0, w, bh, colours[i % 4]);
    out << buf;
    if (b->last.lv > b->first.lv) {
      // The columns of the block's own variables are outlined over the full height, so entries of
      // other blocks in those columns show up too.
      const double x0 = left + cell * static_cast<double>(b->first.lv);
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#c33\" "
                    "stroke-dasharray=\"4,2\"/>\n",
                    x0, top, cell * static_cast<double>(b->last.lv - b->first.lv), h);
      out << buf;
    }
    ++i;
  }
  // Covers what XML needs in element text. Quotes are left alone, so a result placed inside an
  // attribute would need more.
  auto escaped = [](const std::string& t) {
    std::string o;
    for (char c : t) o += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
    return o;
  };
  auto write_labels = [&](const std::vector<Label>& labels, double x, const char* fill) {
    for (const Label& l : labels) {
      // Draws the leader line only for a label that was pushed down: one at its natural place lies
      // 10 below its rows, under the threshold of 12.
      if (l.y > l.at + font + 1) {
        std::snprintf(buf, sizeof buf,
                      "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"0.6\"/>\n",
                      x - 10, l.at + 1, x - 2, l.y - 4, fill);
        out << buf;
      }
      std::snprintf(buf, sizeof buf, "<text x=\"%.2f\" y=\"%.2f\" fill=\"%s\">", x, l.y, fill);
      // The text is streamed rather than formatted into buf, so its length is not bound by the
      // buffer.
      out << buf << escaped(l.text) << "</text>\n";
    }
  };
  write_labels(blocks, x1, "#000000");
  // Each unit: its rows (those of its blocks) framed on the left, its own
  // host columns framed on top.
  for (const auto& u : fs.units) {
    if (u->blocks.empty()) continue;
    const int64_t r0 = u->blocks.front()->first.eq, r1 = u->blocks.back()->last.eq;
    const double y0 = top + cell * static_cast<double>(r0), uh = cell * static_cast<double>(r1 - r0);
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#264\" "
                  "stroke-width=\"1.5\"><title>unit %s</title></rect>\n",
                  left - 6, y0, 4.0, uh, escaped(u->name()).c_str());
    out << buf;
    if (u->last_var >= u->first_var && u->first_var > 0) {
      const double x0 = left + cell * static_cast<double>(u->first_var - 1);
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#264\"/>\n",
                    x0, top - 4, cell * static_cast<double>(u->last_var - u->first_var + 1), 3.0);
      out << buf;
    }
  }
  write_labels(units, x2, "#226644");
  // One square per stored non-zero, a tenth smaller than the cell so that neighbours stay apart;
  // repeated places simply overlap.
  for (int64_t z = 1; z <= s.nnz; ++z) {
    std::snprintf(buf, sizeof buf, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#123\"/>\n",
                  left + cell * static_cast<double>(s.cols[z - 1] - 1), top + cell * static_cast<double>(s.rows[z - 1] - 1),
                  cell * 0.9, cell * 0.9);
    out << buf;
  }
  std::snprintf(buf, sizeof buf,
                "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#333\"/>\n", left,
                top, w, h);
  out << buf << "</svg>\n";
}

}  // namespace qevcli
