// The flowsheet engine driven directly: a recycle's answer against plain
// successive substitution with the reference host's flash engine, design
// specifications against a bisection with the same engine, the Newton
// method's globalisation at work from far starts, and the structure
// analysis naming what is over- and under-determined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/recovery.h"
#include "flowsheet/structure.h"
#include "flowsheet_file.h"
#include "refhost/thermo.h"
#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using namespace qevfs;

const std::string kFlowsheets = QEV_SOURCE_DIR "/examples/flowsheets/";

json example(const std::string& name) { return json::parse(qevtest::slurp(kFlowsheets + name)); }

// A flowsheet built from a case, with its library and host set up.
struct Built {
  std::unique_ptr<ModelLibrary> lib;
  std::unique_ptr<Flowsheet> fs;
  FlowsheetCase kase;
  std::vector<int64_t> comps;
  int64_t var(const std::string& name) const {
    for (int64_t p = 1; p <= fs->nhost; ++p)
      if (fs->sys.var_name(p) == name) return p;
    ADD_FAILURE() << "no variable " << name;
    return 1;
  }
};

Built build(const json& j, FlashBlock block = FlashBlock::two_phase) {
  Built b;
  b.kase = qevcli::parse_flowsheet(j);
  b.kase.block = block;
  for (UnitSpec& u : b.kase.units) u.block = block;
  b.comps = install_thermo(b.kase.components, b.kase.thermo);
  b.lib = std::make_unique<ModelLibrary>(QEV_LIBRARY_PATH);
  b.fs = std::make_unique<Flowsheet>(b.kase, *b.lib, b.comps);
  b.fs->build();
  return b;
}

std::vector<double> flows(const Flowsheet& fs, const std::string& stream) {
  const Stream& s = fs.stream(stream);
  std::vector<double> f;
  for (int64_t i = 0; i < fs.ctx.nc; ++i) f.push_back(fs.sys.x[s.first + i - 1]);
  return f;
}

TEST(FlowsheetRecycle, EqualsSuccessiveSubstitutionWithTheHostFlash) {
  // The drum with its liquid recycle, converged here by going round the
  // loop: mix the feed with the recycle, flash at the drum's T and P with
  // the reference host's flash engine, split the liquid.
  const json c = example("drum-recycle.json");
  const std::vector<double> feed = c["units"][0]["flows"];
  const double t = c["units"][2]["T"], p = c["units"][2]["P"], fraction = c["units"][3]["fractions"][0];
  for (FlashBlock block : {FlashBlock::two_phase, FlashBlock::general}) {
    Built b = build(c, block);
    const SolveResult r = solve(*b.fs, 1e-12, 50);
    ASSERT_TRUE(r.converged) << r.message;

    const size_t nc = feed.size();
    std::vector<double> recycle(nc, 0.0), gas(nc), purge(nc);
    for (int k = 0; k < 200; ++k) {
      std::vector<double> m(nc);
      double total = 0;
      for (size_t i = 0; i < nc; ++i) total += (m[i] = feed[i] + recycle[i]);
      refhost::thermo::FlashRequest req;
      req.spec = refhost::thermo::FlashSpec::t_p;
      req.t = t;
      req.p = p;
      refhost::thermo::FlashResult f;
      ASSERT_TRUE(refhost::thermo::flash(b.comps.data(), m.data(), static_cast<int64_t>(nc),
                                         static_cast<int64_t>(b.kase.thermo.model), req, &f));
      double change = 0;
      for (size_t i = 0; i < nc; ++i) {
        gas[i] = total * f.vf * f.y[i];
        const double liquid = total * (1 - f.vf) * f.x[i];
        change = std::max(change, std::fabs(fraction * liquid - recycle[i]));
        recycle[i] = fraction * liquid;
        purge[i] = liquid - recycle[i];
      }
      if (change < 1e-15) break;
    }
    const std::vector<double> g = flows(*b.fs, "GAS"), pu = flows(*b.fs, "PURGE"), re = flows(*b.fs, "RECYCLE");
    for (size_t i = 0; i < nc; ++i) {
      EXPECT_NEAR(g[i], gas[i], 1e-8) << "gas " << i;
      EXPECT_NEAR(pu[i], purge[i], 1e-8) << "purge " << i;
      EXPECT_NEAR(re[i], recycle[i], 1e-8) << "recycle " << i;
    }
  }
}

// Poor tear guesses, Newton straight from them (no sequential passes): the
// plain Newton method ends on a singular Jacobian, the globalised one
// converges. With the blocks' own complementarity rows: the active set
// alone brings the methane-rich recycle home with full steps.
struct FarStart {
  const char* what;
  FlashBlock block;
  std::vector<double> flows;
  double t;
};

TEST(FlowsheetNewton, PoorTearGuessesNeedTheStepBoundsAndTheLineSearch) {
  const FarStart starts[] = {
      {"methane-rich recycle", FlashBlock::two_phase, {3.0, 0.1, 0.1, 0.1}, 240.0},
      {"hot recycle", FlashBlock::general, {0.5, 0.2, 0.2, 0.1}, 400.0},
      {"butane recycle", FlashBlock::general, {0.01, 0.01, 0.01, 3.0}, 240.0},
  };
  for (const FarStart& f : starts) {
    json c = example("drum-recycle.json");
    c["streams"] = {{{"name", "RECYCLE"}, {"guess", {{"flows", f.flows}, {"T", f.t}}}}};
    c["solver"] = {{"passes", 0}};
    json near = example("drum-recycle.json");
    Built reference = build(near, f.block);
    ASSERT_TRUE(solve(*reference.fs, 1e-10, 50).converged);
    // The careful steps alone, and with the flowsheet's watchdog.
    for (NewtonOptions o : {NewtonOptions{}, NewtonOptions::for_flowsheets()}) {
      o.active_set = false;
      const std::string what = std::string(f.what) + (o.watchdog ? " (watchdog)" : "");
      Built with = build(c, f.block);
      const SolveResult r = solve(*with.fs, 1e-10, 50, o);
      ASSERT_TRUE(r.converged) << what << ": " << r.message;
      bool shortened = false;
      for (const IterationRecord& h : r.history) shortened |= h.step > 0 && h.step < 1;
      EXPECT_TRUE(shortened) << what << ": every step was a full one";
      // The same answer as from the sequential passes.
      const std::vector<double> a = flows(*with.fs, "GAS"), b = flows(*reference.fs, "GAS");
      for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << what << " " << i;
    }

    Built without = build(c, f.block);
    NewtonOptions bare;
    bare.step_bounds = bare.line_search = bare.active_set = false;
    const SolveResult plain = solve(*without.fs, 1e-10, 50, bare);
    EXPECT_FALSE(plain.converged) << f.what << ": converged without the globalisation in " << plain.iterations;
  }
}

// Far starts a flowsheet meets: a design specification far from the base
// case, a recycle of most of the liquid (its tear far from the answer after
// the sequential passes), a freed valve pressure whose effect runs through
// the whole train. The flowsheet's globalisation (step bounds that widen,
// the line search, the watchdog's full steps) reaches a verified answer;
// the plain Newton method, or the careful steps alone, do not where marked
// (with the blocks' own complementarity rows: the active set takes the plain
// method through the 95 % recycle).
struct Far {
  const char* what;
  const char* file;
  FlashBlock block;
  std::function<void(json&)> change;
  bool plain_fails, careful_fails;
};

json fix_free(const json& fix, double value, const json& free) { return {{"fix", fix}, {"value", value}, {"free", free}}; }

TEST(FlowsheetNewton, FarStartsReachAVerifiedAnswer) {
  const json purity = {{"stream", "GAS"}, {"quantity", "mole_fraction"}, {"component", "METHANE"}};
  const json lp_gas = {{"stream", "LP-GAS"}, {"quantity", "total_flow"}};
  const Far cases[] = {
      {"purity from a drum at 300 K", "drum-recycle.json", FlashBlock::two_phase,
       [&](json& c) {
         c["units"][2]["T"] = 300.0;
         c["specifications"] = {fix_free(purity, 0.88, {{"unit", "DRUM"}, {"quantity", "T"}})};
       },
       true, false},
      {"95 % of the liquid recycled", "drum-recycle.json", FlashBlock::two_phase,
       [](json& c) { c["units"][3]["fractions"] = {0.95}; }, true, true},
      {"90 % of the liquid recycled", "drum-recycle.json", FlashBlock::general,
       [](json& c) { c["units"][3]["fractions"] = {0.9}; }, true, false},
      {"valve pressure for the gas", "two-stage-train.json", FlashBlock::two_phase,
       [&](json& c) { c["specifications"] = {fix_free(lp_gas, 0.1, {{"unit", "VALVE"}, {"quantity", "P"}})}; },
       false, true},
      {"valve pressure for the gas", "two-stage-train.json", FlashBlock::general,
       [&](json& c) { c["specifications"] = {fix_free(lp_gas, 0.1, {{"unit", "VALVE"}, {"quantity", "P"}})}; },
       false, true},
  };
  for (const Far& f : cases) {
    const std::string what = std::string(f.what) + " (" + block_name(f.block) + ")";
    json c = example(f.file);
    f.change(c);
    auto reaches = [&](const NewtonOptions& o, int* iterations = nullptr) {
      Built b = build(c, f.block);
      const SolveResult r = solve(*b.fs, 1e-10, 50, o);
      if (iterations) *iterations = r.iterations;
      return r.converged && b.fs->verify().empty();
    };
    int iterations = 0;
    EXPECT_TRUE(reaches(NewtonOptions::for_flowsheets(), &iterations)) << what;
    EXPECT_LT(iterations, 40) << what;  // over every attempt
    NewtonOptions plain, careful;
    plain.step_bounds = plain.line_search = plain.active_set = careful.active_set = false;
    if (f.plain_fails) {
      EXPECT_FALSE(reaches(plain)) << what << ": reached by the plain Newton method";
    }
    if (f.careful_fails) {
      EXPECT_FALSE(reaches(careful)) << what << ": reached by careful steps alone";
    }
  }
}

// Design specifications against answers found here without the engine: the
// freed variable searched by bisection, each trial evaluated with the
// reference host's flash engine (around the recycle by plain successive
// substitution), the freed duty then from the overall energy balance.
refhost::thermo::FlashResult host_flash(const Built& b, const std::vector<double>& z,
                                        const refhost::thermo::FlashRequest& req) {
  refhost::thermo::FlashResult f;
  EXPECT_TRUE(refhost::thermo::flash(b.comps.data(), z.data(), static_cast<int64_t>(z.size()),
                                     static_cast<int64_t>(b.kase.thermo.model), req, &f));
  return f;
}

refhost::thermo::FlashRequest at_t_p(double t, double p) {
  refhost::thermo::FlashRequest req;
  req.spec = refhost::thermo::FlashSpec::t_p;
  req.t = t;
  req.p = p;
  return req;
}

double total(const std::vector<double>& f) {
  double s = 0;
  for (double v : f) s += v;
  return s;
}

// The root of g, which changes sign between lo and hi.
double bisect(double lo, double hi, const std::function<double(double)>& g) {
  const double glo = g(lo);
  EXPECT_LT(glo * g(hi), 0) << "no root between " << lo << " and " << hi;
  for (int k = 0; k < 100 && hi - lo > 1e-13 * std::fabs(hi); ++k) {
    const double mid = 0.5 * (lo + hi);
    ((g(mid) < 0) == (glo < 0) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The independent answer of a design specification: the freed variable's
// value and that of another variable the search gives.
struct Answer {
  double freed, other;
};

// The feed unit's flows, T, P and molar enthalpy (units[0] of every case here).
struct Feed {
  std::vector<double> flows;
  double t, p, h;
};

Feed feed_of(const Built& b, const json& c) {
  Feed f{c["units"][0]["flows"], c["units"][0]["T"], c["units"][0]["P"], 0.0};
  f.h = host_flash(b, f.flows, at_t_p(f.t, f.p)).h;
  return f;
}

// The methane fraction of the vapour (one phase: a vapour's y is the feed's,
// a liquid's the incipient vapour's, so none) or of the liquid.
double methane_vapour(const refhost::thermo::FlashResult& f) {
  return f.phases == 2 || f.phase == refhost::Phase::vapour ? f.y[1] : 0.0;
}
double methane_liquid(const refhost::thermo::FlashResult& f) {
  return f.phases == 2 || f.phase == refhost::Phase::liquid ? f.x[1] : 0.0;
}

// purity-spec.json and recycle-purity-spec.json: the chiller and adiabatic
// drum at the drum's T, half the drum's liquid returned to the chiller's
// inlet when `recycled`. The gas methane fraction, and the chiller's duty
// from the overall energy balance (gas and purge out, feed in).
Answer chilled_drum(const Built& b, const Feed& feed, double t, bool recycled) {
  const size_t nc = feed.flows.size();
  std::vector<double> recycle(nc, 0.0);
  refhost::thermo::FlashResult f;
  double mix = 0;
  for (int k = 0; k < 400; ++k) {
    std::vector<double> m(nc);
    for (size_t i = 0; i < nc; ++i) m[i] = feed.flows[i] + recycle[i];
    mix = total(m);
    f = host_flash(b, m, at_t_p(t, feed.p));
    if (!recycled) break;
    double change = 0;
    for (size_t i = 0; i < nc; ++i) {
      const double r = 0.5 * mix * (1 - f.vf) * f.x[i];
      change = std::max(change, std::fabs(r - recycle[i]));
      recycle[i] = r;
    }
    if (change < 1e-16) break;
  }
  const double gas = mix * f.vf, liquid_out = mix * (1 - f.vf) - total(recycle);
  return {gas * f.hv + liquid_out * f.hl - total(feed.flows) * feed.h, methane_vapour(f)};
}

Answer purity_by_chiller_duty(const Built& b, const json& c) {
  const Feed feed = feed_of(b, c);
  const double target = c["specifications"][0]["value"];
  const bool recycled = c["units"].size() > 3;
  auto purity = [&](double t) { return chilled_drum(b, feed, t, recycled).other - target; };
  double t = feed.t;  // down from the feed's T to the first too pure gas
  while (purity(t) < 0 && t > 100) t -= 2;
  const double answer = bisect(t, t + 2, purity);
  return {chilled_drum(b, feed, answer, recycled).freed, answer};
}

// two-stage-train.json with the low-pressure gas flow fixed at 0.1 kmol/s
// by the valve's pressure. The heater's phases after its drop are the
// drum's products; the drum's liquid expands through the valve at duty 0
// and the low-pressure drum takes the valve's phases as they are.
Answer gas_flow_by_valve_pressure(const Built& b, const json& c) {
  const Feed feed = feed_of(b, c);
  const double hp = feed.p - double(c["units"][1]["pressure_drop"]);
  const refhost::thermo::FlashResult h = host_flash(b, feed.flows, at_t_p(c["units"][1]["T"], hp));
  const double liquid = total(feed.flows) * (1 - h.vf);
  const std::vector<double> x(h.x, h.x + feed.flows.size());
  auto expand = [&](double pv) {
    refhost::thermo::FlashRequest req;
    req.spec = refhost::thermo::FlashSpec::p_duty;
    req.p = pv;
    req.feed_h = h.hl;
    req.flow = liquid;
    return host_flash(b, x, req);
  };
  auto gas = [&](double pv) { return liquid * expand(pv).vf - 0.1; };
  double pv = hp;  // down from the drum's P to the first valve that flashes too much
  while (gas(pv) < 0 && pv > 1e5) pv *= 0.8;
  const double answer = bisect(pv, pv / 0.8, gas);
  return {answer, expand(answer).t};
}

// stripper-recycle.json at the heater's T: the drum's liquid heated and
// flashed again, the stripped gas returned to the drum's inlet, converged
// by going round the loop. The bottoms' methane fraction, and the heater's
// duty from its own inlet and outlet.
Answer stripper(const Built& b, const Feed& feed, double t_drum, double t) {
  const size_t nc = feed.flows.size();
  std::vector<double> recycle(nc, 0.0), liquid(nc);
  refhost::thermo::FlashResult d, s;
  for (int k = 0; k < 400; ++k) {
    std::vector<double> m(nc);
    for (size_t i = 0; i < nc; ++i) m[i] = feed.flows[i] + recycle[i];
    const double mix = total(m);
    d = host_flash(b, m, at_t_p(t_drum, feed.p));
    for (size_t i = 0; i < nc; ++i) liquid[i] = mix * (1 - d.vf) * d.x[i];
    s = host_flash(b, liquid, at_t_p(t, feed.p));
    double change = 0;
    for (size_t i = 0; i < nc; ++i) {
      const double r = total(liquid) * s.vf * s.y[i];
      change = std::max(change, std::fabs(r - recycle[i]));
      recycle[i] = r;
    }
    if (change < 1e-16) break;
  }
  return {total(liquid) * (s.h - d.hl), methane_liquid(s)};
}

Answer bottoms_by_heater_t(const Built& b, const json& c) {
  const Feed feed = feed_of(b, c);
  const double target = c["specifications"][0]["value"], t_drum = c["units"][2]["T"];
  auto methane = [&](double t) { return stripper(b, feed, t_drum, t).other - target; };
  double t = t_drum + 5;  // up from the drum's T to the first bottoms too lean in methane
  while (methane(t) > 0 && t < 500) t += 5;
  const double answer = bisect(t - 5, t, methane);
  return {answer, stripper(b, feed, t_drum, answer).freed};
}

TEST(FlowsheetSpecification, FreedVariableEqualsTheBisectionWithTheHostFlash) {
  struct Case {
    const char* file;
    const char* freed;  // the freed variable
    const char* other;  // another variable the search gives
    std::function<Answer(const Built&, const json&)> independent;
  };
  // A liquid returned to the drum it came from leaves the products as they
  // are (recycle-purity-spec.json has the answer of purity-spec.json, only
  // the flows inside the loop differ); the stripper's gas, flashed at
  // another T, moves them.
  const Case cases[] = {
      {"purity-spec.json", "CHILLER.DUTY", "DRUM.TEMP", purity_by_chiller_duty},
      {"recycle-purity-spec.json", "CHILLER.DUTY", "DRUM.TEMP", purity_by_chiller_duty},
      {"two-stage-train.json", "VALVE.PRES", "LP.TEMP", gas_flow_by_valve_pressure},
      {"stripper-recycle.json", "HEATER.TEMP", "HEATER.DUTY", bottoms_by_heater_t},
  };
  for (const Case& k : cases) {
    json c = example(k.file);
    if (std::string(k.file) == "two-stage-train.json")
      c["specifications"] = {fix_free({{"stream", "LP-GAS"}, {"quantity", "total_flow"}}, 0.1,
                                      {{"unit", "VALVE"}, {"quantity", "P"}})};
    Answer a{};
    for (FlashBlock block : {FlashBlock::two_phase, FlashBlock::general}) {
      const std::string what = std::string(k.file) + " (" + block_name(block) + ")";
      Built b = build(c, block);
      const SolveResult r = solve(*b.fs, 1e-12, 50, NewtonOptions::for_flowsheets());
      ASSERT_TRUE(r.converged) << what << ": " << r.message;
      ASSERT_TRUE(b.fs->verify().empty()) << what;
      if (block == FlashBlock::two_phase) a = k.independent(b, c);
      EXPECT_NEAR(b.fs->sys.x[b.var(k.freed) - 1], a.freed, 1e-7 * std::fabs(a.freed)) << what << " " << k.freed;
      EXPECT_NEAR(b.fs->sys.x[b.var(k.other) - 1], a.other, 1e-7 * std::fabs(a.other)) << what << " " << k.other;
    }
  }
}

TEST(FlowsheetStructure, NamesTheOverAndUnderDeterminedParts) {
  Built b = build(example("drum-recycle.json"));
  Flowsheet& fs = *b.fs;
  ASSERT_TRUE(analyse(fs).regular());

  // The purge's temperature fixed as well: its link to the liquid's has no
  // unknown left.
  const int64_t purge_t = b.var("PURGE.TEMP");
  fs.set_fixed(purge_t, true);
  Structure s = analyse(fs);
  EXPECT_EQ(s.unknowns + 1, s.equations);
  std::string m = structure_message(fs, s);
  EXPECT_NE(m.find("over-specified"), std::string::npos) << m;
  EXPECT_NE(m.find("over-determined: the equations"), std::string::npos) << m;
  bool named = false;
  for (int64_t e : s.over_rows) named |= fs.sys.eq_name(e) == "PURGE.TEMP";
  EXPECT_TRUE(named) << m;
  fs.set_fixed(purge_t, false);

  // The split fraction freed: one degree of freedom, and the fraction named
  // first (a host variable of a unit) among the under-determined unknowns.
  const int64_t frac = b.var("SPLIT.FRAC1");
  fs.set_fixed(frac, false);
  s = analyse(fs);
  EXPECT_EQ(s.unknowns, s.equations + 1);
  m = structure_message(fs, s);
  EXPECT_NE(m.find("under-specified"), std::string::npos) << m;
  EXPECT_NE(m.find("(1 degrees of freedom)"), std::string::npos) << m;
  ASSERT_FALSE(s.under_cols.empty());
  EXPECT_TRUE(std::find(s.under_cols.begin(), s.under_cols.end(), frac) != s.under_cols.end()) << m;
  fs.set_fixed(frac, true);
  EXPECT_TRUE(analyse(fs).regular());
}

// The host's named layout of the two-phase block (its rows, slacks and
// argument slots) against the names the block itself gives its rows and
// variables: a layout the host re-derived wrongly would name another row.
TEST(FlowsheetLayout, TheTwoPhaseBlocksNamedRowsAndSlotsAreTheBlocksOwn) {
  const Built b = build(example("two-stage-train.json"));
  const System& sys = b.fs->sys;
  auto ends = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  int blocks = 0;
  for (const auto& block : b.fs->blocks) {
    const auto* two = dynamic_cast<const TwoPhaseFlash*>(block.get());
    if (!two) continue;
    ++blocks;
    const std::pair<int64_t, const char*> rows[] = {{two->upper_row(), "UPRES"},
                                                    {two->lower_row(), "LORES"},
                                                    {two->enthalpy_flow_row(true), "VAPENFL"},
                                                    {two->enthalpy_flow_row(false), "LIQENFL"}};
    for (const auto& [row, name] : rows) EXPECT_TRUE(ends(sys.eq_name(row), name)) << sys.eq_name(row) << " " << name;
    const std::pair<int64_t, const char*> vars[] = {
        {two->upper_slack(), "UBND"}, {two->lower_slack(), "LBND"}, {two->phi(), "PHI"}};
    for (const auto& [var, name] : vars) EXPECT_TRUE(ends(sys.var_name(var), name)) << sys.var_name(var) << " " << name;
    // The block's own argument slots (negative indices) carry its names.
    const std::pair<int, const char*> slots[] = {
        {flash_arg::temperature, "TFLS"},     {flash_arg::vapour_fraction, "VFRC"}, {flash_arg::duty, "DUTY"},
        {flash_arg::vapour_flows, "FVAP"},    {flash_arg::liquid_flows, "FLIQ"},    {flash_arg::vapour_total, "FVAP"},
        {flash_arg::liquid_total, "FLIQ"},    {flash_arg::vapour_enthalpy, "ENFLOV"},
        {flash_arg::liquid_enthalpy, "ENFLOL"}};
    for (const auto& [arg, name] : slots)
      if (*two->index_cell(arg) < 0) {
        EXPECT_NE(sys.var_name(two->position(arg)).find(name), std::string::npos)
            << sys.var_name(two->position(arg)) << " " << name;
      }
    const std::vector<ComplementarityPair> pairs = two->complementarity_pairs();
    ASSERT_EQ(pairs.size(), 2u);
    for (const ComplementarityPair& c : pairs) {
      EXPECT_EQ(c.vf, two->position(flash_arg::vapour_fraction));
      EXPECT_EQ(c.slack, c.upper ? two->upper_slack() : two->lower_slack());
      EXPECT_EQ(c.row, c.upper ? two->upper_row() : two->lower_row());
    }
  }
  EXPECT_EQ(blocks, 4);
}

}  // namespace
