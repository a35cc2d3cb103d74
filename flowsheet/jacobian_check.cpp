#include "jacobian_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace qevfs {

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

namespace {

// The phase's component flows from `first` carry no flow, or less than a
// hundred difference steps of it.
bool phase_absent(const System& s, int64_t first, int64_t nc) {
  double flow = 0, step = 0;
  for (int64_t i = 0; i < nc; ++i) {
    flow += std::fabs(s.x[first + i - 1]);
    step = std::max(step, 1e-6 * std::max(std::fabs(s.x[first + i - 1]), s.xscale[first + i - 1]));
  }
  return flow < 100 * step;
}
}  // namespace

std::string block_key(const Flowsheet& fs, const Block& b) {
  if (fs.single) return b.title();  // one flash: its titles are its own
  for (const auto& u : fs.units)
    if (std::find(u->blocks.begin(), u->blocks.end(), &b) != u->blocks.end())
      return b.title().rfind(u->name(), 0) == 0 ? b.title() : b.title() + " of " + u->name();
  return b.title();
}

std::vector<JacobianEntry> check_jacobian(Flowsheet& fs) {
  System& s = fs.sys;
  std::vector<JacobianEntry> out;
  for (auto& bp : fs.blocks) {
    Block& b = *bp;
    fs.block_jacobian(b);
    std::map<std::pair<int64_t, int64_t>, double> analytic;
    std::set<int64_t> columns;
    for (int64_t z = b.first.nz + 1; z <= b.last.nz; ++z) {
      analytic[{s.rows[z - 1], s.cols[z - 1]}] += s.values[z - 1];
      columns.insert(s.cols[z - 1]);
    }
    std::map<std::pair<int64_t, int64_t>, double> diff;
    for (int64_t col : columns) {
      const double x0 = s.value(col);
      const double h = 1e-6 * std::max(std::fabs(x0), s.xscale[col - 1]);
      s.value(col) = x0 + h;
      fs.block_residuals(b);
      std::vector<double> plus(s.residuals.begin() + b.first.eq, s.residuals.begin() + b.last.eq);
      // A molar flow of (nearly) 0, or one on its lower bound, is
      // differenced forward: below it the relations see a negative amount
      // (the property relations normalise by the sum of magnitudes, so
      // their slopes change there) and the services a state outside their
      // domain.
      const bool forward = (x0 >= s.lower[col - 1] && x0 - h < s.lower[col - 1]) ||
                           (s.types[col - 1] == 11 && x0 >= 0 && x0 - h < 0);
      s.value(col) = forward ? x0 : x0 - h;
      fs.block_residuals(b);
      s.value(col) = x0;
      for (int64_t e = b.first.eq + 1; e <= b.last.eq; ++e) {
        const double d = (plus[e - b.first.eq - 1] - s.residuals[e - 1]) / (forward ? h : 2 * h);
        if (analytic.count({e, col})) diff[{e, col}] = d;
      }
    }
    fs.block_residuals(b);
    const auto* prop = dynamic_cast<const PropertyBlock*>(&b);
    const bool enc = prop && prop->family() == Family::enc;
    // The relation's phase carries no flow, or less than a hundred
    // difference steps of it.
    const int64_t nc = fs.ctx.nc;
    const bool absent = prop && phase_absent(s, prop->flash().position(prop->vapour() ? flash_arg::vapour_flows : flash_arg::liquid_flows), nc);
    double phase_flow = 0;
    if (prop)
      for (int64_t i = 0; i < nc; ++i) phase_flow += std::fabs(s.x[prop->flash().position(prop->vapour() ? flash_arg::vapour_flows : flash_arg::liquid_flows) + i - 1]);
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
        const double v = s.value(vf), h = 1e-6 * std::max(std::fabs(v), s.xscale[vf - 1]);
        if (std::fabs(v) <= h || std::fabs(v - 1.0) <= h) on_kink = vf;
      }
    }
    if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(&b))
      for (int phase = 0; phase < 2; ++phase) {
        const int64_t first = two->position(phase == 0 ? flash_arg::vapour_flows : flash_arg::liquid_flows);
        if (phase_absent(s, first, nc)) absent_rows.push_back({two->enthalpy_flow_row(phase == 0), first});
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
      j.error = std::fabs(a - j.difference) * to_scaled / std::max(1.0, std::fabs(j.difference) * to_scaled);
      if (!std::isfinite(j.error)) j.error = INFINITY;
      for (const FlowRow& f : absent_rows)
        if (rc.first == f.row && rc.second >= f.first && rc.second < f.first + nc) j.by_design = kAbsentPhase;
      if (flow_column && absent) j.by_design = kAbsentPhase;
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
  std::stable_sort(out.begin(), out.end(),
                   [](const JacobianEntry& a, const JacobianEntry& b) { return a.error > b.error; });
  return out;
}

}  // namespace qevfs
