// Distillation columns through the flowsheet engine: balances, both flash
// blocks to the same answer, stages that carry one phase at the answer, the
// Fenske limit at high reflux, warm starts after a specification moves, and
// bad column input.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flowsheet/column.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/recovery.h"
#include "refhost/thermo.h"

namespace {

using namespace qevfs;

ModelLibrary& library() {
  static ModelLibrary lib(QEV_LIBRARY_PATH);
  return lib;
}

struct ColumnCase {
  std::vector<std::string> ids;
  Model model = Model::ideal;
  std::vector<double> k;  // constant-k
  std::vector<double> flows;
  double feed_t = 360, feed_p = 101325;
  std::vector<double> flows2;  // a second feed, when given
  double feed2_t = 300;
  double feed2_p = 0;  // 0: the first feed's
  int64_t feed2_stage = 0;
  int64_t stages = 15, feed_stage = 8;
  Condenser condenser = Condenser::total;
  bool reboiler = true;
  double top_p = 101325, dp = 0;
  std::vector<ColumnSpecItem> specs;
  std::vector<ColumnDrawSpec> draws;
  FlashBlock block = FlashBlock::two_phase;
};

ColumnSpecItem spec(const std::string& q, double v, const std::string& product = "", const std::string& comp = "") {
  ColumnSpecItem s;
  s.quantity = q;
  s.value = v;
  s.product = product;
  s.component = comp;
  return s;
}

FlowsheetCase flowsheet_of(const ColumnCase& c) {
  FlowsheetCase f;
  for (const std::string& id : c.ids) {
    ComponentSpec s;
    s.id = id;
    s.table_number = refhost::thermo::find_component(id);
    f.components.push_back(s);
  }
  f.thermo.model = c.model;
  f.thermo.k = c.k;
  f.block = c.block;
  std::vector<std::string> names = {"FEED", "D", "B"};
  if (!c.flows2.empty()) names.push_back("FEED2");
  for (size_t k = 0; k < c.draws.size(); ++k) names.push_back(c.draws[k].stream);
  for (const std::string& n : names) {
    StreamSpec s;
    s.name = n;
    s.field = "streams";
    f.streams.push_back(s);
  }
  UnitSpec feed;
  feed.name = "FEED";
  feed.type = "feed";
  feed.field = "units[0]";
  feed.outlets = {"FEED"};
  feed.flows = c.flows;
  feed.t = c.feed_t;
  feed.p = c.feed_p;
  UnitSpec col;
  col.name = "C1";
  col.type = "column";
  col.field = "units[1]";
  col.inlets = {"FEED"};
  col.outlets = {"D", "B"};
  ColumnSpec cs;
  cs.stages = c.stages;
  cs.feed_stages = {c.feed_stage};
  cs.condenser = c.condenser;
  cs.reboiler = c.reboiler;
  cs.top_pressure = c.top_p;
  cs.pressure_drop = c.dp;
  cs.specs = c.specs;
  for (size_t k = 0; k < cs.specs.size(); ++k)
    cs.specs[k].field = "units[1].specifications[" + std::to_string(k) + "]";
  cs.draws = c.draws;
  for (size_t k = 0; k < cs.draws.size(); ++k) {
    cs.draws[k].field = "units[1].side_draws[" + std::to_string(k) + "]";
    col.outlets.push_back(cs.draws[k].stream);
  }
  if (!c.flows2.empty()) {
    cs.feed_stages.push_back(c.feed2_stage);
    col.inlets.push_back("FEED2");
  }
  col.column = cs;
  f.units = {feed, col};
  if (!c.flows2.empty()) {
    UnitSpec feed2 = feed;
    feed2.name = "FEED2";
    feed2.field = "units[2]";
    feed2.outlets = {"FEED2"};
    feed2.flows = c.flows2;
    feed2.t = c.feed2_t;
    if (c.feed2_p > 0) feed2.p = c.feed2_p;
    f.units.push_back(feed2);
  }
  return f;
}

struct Solved {
  std::unique_ptr<Flowsheet> fs;
  SolveResult result;
  const Unit* column = nullptr;
  ColumnProfile profile() const { return column_profile(*fs, *column); }
};

Solved solve_column(const ColumnCase& c) {
  Solved s;
  const FlowsheetCase f = flowsheet_of(c);
  std::vector<int64_t> comps = install_thermo(f.components, f.thermo);
  s.fs = std::make_unique<Flowsheet>(f, library(), comps);
  s.fs->build();
  s.result = solve(*s.fs, 1e-10, 60);
  for (const auto& u : s.fs->units)
    if (is_column(*u)) s.column = u.get();
  return s;
}

ColumnCase benzene_toluene() {
  ColumnCase c;
  c.ids = {"BENZENE", "TOLUENE"};
  c.flows = {0.5, 0.5};
  c.specs = {spec("reflux_ratio", 2.0), spec("distillate_rate", 0.5)};
  return c;
}

ColumnCase depropanizer() {
  ColumnCase c;
  c.ids = {"ETHANE", "PROPANE", "IBUTANE", "NBUTANE", "NPENTANE"};
  c.model = Model::peng_robinson;
  c.flows = {0.05, 0.30, 0.15, 0.30, 0.20};
  c.feed_t = 350;
  c.feed_p = 1.7e6;
  c.stages = 20;
  c.feed_stage = 10;
  c.top_p = 1.6e6;
  c.dp = 1e3;
  c.specs = {spec("reflux_ratio", 2.5), spec("recovery", 0.98, "distillate", "PROPANE")};
  return c;
}

// Lean oil on the top stage takes propane out of a gas fed to stage 5; the
// three stages below the gas inlet carry the rich oil alone, compressed by
// the pressure drop (one phase at the answer).
ColumnCase absorber() {
  ColumnCase c;
  c.ids = {"METHANE", "PROPANE", "NHEXANE", "NOCTANE"};
  c.model = Model::peng_robinson;
  c.flows = {0, 0, 0.05, 0.25};
  c.feed_t = 320;
  c.feed_p = 1e6;
  c.flows2 = {0.7, 0.3, 0, 0};
  c.feed2_t = 400;
  c.feed2_p = 1.05e6;
  c.feed2_stage = 5;
  c.stages = 8;
  c.feed_stage = 1;
  c.condenser = Condenser::none;
  c.reboiler = false;
  c.top_p = 1e6;
  c.dp = 5000;
  c.specs = {};
  return c;
}

struct NamedCase {
  const char* name;
  ColumnCase c;
};

std::vector<NamedCase> example_columns() {
  std::vector<NamedCase> out;
  out.push_back({"benzene-toluene", benzene_toluene()});
  out.push_back({"depropanizer", depropanizer()});
  ColumnCase sub = benzene_toluene();
  sub.feed_t = 300;  // 60 K below the feed's bubble point
  sub.specs = {spec("boilup_ratio", 3.0), spec("mole_fraction", 0.95, "distillate", "BENZENE")};
  out.push_back({"subcooled feed, boil-up and purity", sub});
  ColumnCase partial = benzene_toluene();
  partial.condenser = Condenser::partial;
  partial.stages = 12;
  partial.feed_stage = 6;
  partial.dp = 700;
  partial.specs = {spec("condenser_duty", -3.5e7), spec("bottoms_rate", 0.45)};
  out.push_back({"partial condenser, duty and bottoms rate", partial});
  ColumnCase draw = benzene_toluene();
  draw.draws = {ColumnDrawSpec{"S", 4, false, 0.1, std::nullopt, ""}};
  draw.specs = {spec("reflux_ratio", 3.0), spec("recovery", 0.9, "bottoms", "TOLUENE")};
  out.push_back({"liquid side draw, recovery", draw});
  ColumnCase two = benzene_toluene();
  two.condenser = Condenser::partial;
  two.stages = 10;
  two.feed_stage = 5;
  two.feed_t = 500;  // superheated vapour
  two.flows2 = {0.2, 0.3};
  two.feed2_t = 300;  // subcooled liquid, one stage lower
  two.feed2_stage = 6;
  two.specs = {spec("reflux_ratio", 0.5), spec("boilup_ratio", 0.5)};
  out.push_back({"two feeds, superheated vapour and subcooled liquid", two});
  out.push_back({"absorber, liquid alone below the gas inlet", absorber()});
  ColumnCase splitter;  // the condenser's and reboiler's own flashes at
                        // their temperatures would leave a phase out
  splitter.ids = {"PROPANE", "IBUTANE", "NBUTANE"};
  splitter.model = Model::peng_robinson;
  splitter.flows = {0.4, 0.3, 0.3};
  splitter.feed_t = 320;
  splitter.feed_p = 1.8e6;
  splitter.stages = 40;
  splitter.feed_stage = 20;
  splitter.condenser = Condenser::partial;
  splitter.top_p = 1.6e6;
  splitter.dp = 700;
  splitter.specs = {spec("reboiler_duty", 3e7), spec("recovery", 0.95, "bottoms", "IBUTANE")};
  out.push_back({"C3/C4 splitter, partial condenser, reboiler duty and recovery", splitter});
  return out;
}

// Stage temperatures and compositions of two answers.
double largest_difference(const ColumnProfile& a, const ColumnProfile& b) {
  double d = 0;
  for (size_t j = 0; j < a.stages.size(); ++j) {
    d = std::max(d, std::fabs(a.stages[j].t - b.stages[j].t) / a.stages[j].t);
    for (size_t i = 0; i < a.stages[j].x.size(); ++i) {
      d = std::max(d, std::fabs(a.stages[j].x[i] - b.stages[j].x[i]));
      d = std::max(d, std::fabs(a.stages[j].y[i] - b.stages[j].y[i]));
    }
  }
  return d;
}

TEST(Column, ExamplesSolveOnBothBlocksToOneAnswerWithClosedBalances) {
  for (NamedCase& n : example_columns()) {
    SCOPED_TRACE(n.name);
    std::vector<ColumnProfile> answers;
    for (FlashBlock b : {FlashBlock::two_phase, FlashBlock::general}) {
      n.c.block = b;
      const Solved s = solve_column(n.c);
      ASSERT_TRUE(s.result.converged) << block_name(b) << ": " << s.result.message;
      const ColumnBalance bal = column_balance(*s.fs, *s.column);
      for (double r : bal.component) EXPECT_LT(std::fabs(r), 1e-10) << block_name(b);
      EXPECT_LT(std::fabs(bal.energy), 1e-10) << block_name(b);
      std::vector<std::string> notes;
      for (const auto& u : s.fs->units) u->verify(*s.fs, notes);
      EXPECT_TRUE(notes.empty()) << block_name(b) << ": " << (notes.empty() ? "" : notes.front());
      answers.push_back(s.profile());
    }
    EXPECT_LT(largest_difference(answers[0], answers[1]), 1e-8);
    const ColumnProfile& p = answers[0];
    for (size_t j = 0; j < p.stages.size(); ++j)
      EXPECT_EQ(p.stages[j].phase, answers[1].stages[j].phase) << "stage " << j + 1;
    if (n.c.condenser != Condenser::none) EXPECT_LT(p.condenser_duty, 0);
    if (n.c.reboiler) EXPECT_GT(p.reboiler_duty, 0);
    if (n.c.flows2.empty())  // one feed: the temperature rises down the column
      for (size_t j = 1; j < p.stages.size(); ++j) EXPECT_GT(p.stages[j].t, p.stages[j - 1].t - 1e-6) << "stage " << j + 1;
  }
}

// The stages below an absorber's gas inlet hold the rich oil alone. Both
// blocks carry them (the two-phase block by its complementarity slacks, the
// general block by its relaxed vapour fraction) to verified answers, and
// the profile marks them.
TEST(Column, StagesWithOnePhaseAtTheAnswerAreCarriedAndMarked) {
  for (FlashBlock b : {FlashBlock::two_phase, FlashBlock::general}) {
    SCOPED_TRACE(block_name(b));
    ColumnCase c = absorber();
    c.block = b;
    const Solved s = solve_column(c);
    ASSERT_TRUE(s.result.converged) << s.result.message;
    const ColumnProfile p = s.profile();
    for (size_t j = 0; j < p.stages.size(); ++j) {
      SCOPED_TRACE("stage " + std::to_string(j + 1));
      EXPECT_EQ(p.stages[j].phase, j < 5 ? "two-phase" : "liquid");
      if (j >= 5) {
        EXPECT_LT(p.stages[j].vapour, 1e-12);
        EXPECT_NEAR(p.stages[j].liquid, p.stages[4].liquid, 1e-12);
      }
    }
    std::vector<std::string> notes;
    for (const auto& u : s.fs->units) u->verify(*s.fs, notes);
    EXPECT_TRUE(notes.empty()) << (notes.empty() ? "" : notes.front());
  }
}

TEST(Column, SpecificationsHoldAtTheAnswer) {
  ColumnCase c = benzene_toluene();
  c.specs = {spec("reflux_ratio", 2.5), spec("mole_fraction", 0.02, "bottoms", "BENZENE")};
  const Solved s = solve_column(c);
  ASSERT_TRUE(s.result.converged) << s.result.message;
  const ColumnProfile p = s.profile();
  EXPECT_NEAR(p.reflux_ratio, 2.5, 1e-9);
  EXPECT_NEAR(p.stages.back().x[0], 0.02, 1e-9);  // the bottoms is the reboiler's liquid
}

// Fenske: at total reflux the separation factor of a binary over N
// equilibrium stages is the product of the stages' relative volatilities
// (alpha^N for a constant alpha). A partial condenser is a stage of its own.
TEST(Column, SeparationApproachesTheFenskeLimitAsRefluxGrows) {
  ColumnCase c = benzene_toluene();
  c.condenser = Condenser::partial;
  c.stages = 8;
  c.feed_stage = 4;
  double previous = 0;
  for (double reflux : {3.0, 10.0, 100.0, 1000.0}) {
    SCOPED_TRACE(reflux);
    c.specs = {spec("reflux_ratio", reflux), spec("distillate_rate", 0.5)};
    const Solved s = solve_column(c);
    ASSERT_TRUE(s.result.converged) << s.result.message;
    const ColumnProfile p = s.profile();
    double limit = 1;
    for (const StageState& g : p.stages) {
      double k[2];
      ASSERT_TRUE(refhost::thermo::kvalues(g.t, g.p, g.x.data(), g.y.data(), 2, s.fs->ctx.comps.data(),
                                           s.fs->ctx.selector, k, nullptr));
      limit *= k[0] / k[1];
    }
    const StageState& top = p.stages.front();
    const StageState& bottom = p.stages.back();
    const double ratio = (top.y[0] / top.y[1]) * (bottom.x[1] / bottom.x[0]) / limit;
    EXPECT_GT(ratio, previous);
    EXPECT_LT(ratio, 1.0 + 1e-9);
    previous = ratio;
  }
  EXPECT_GT(previous, 0.99);
}

// The factorisation of a column's Jacobian grows with the stages, not with
// their square: the stages couple only to their neighbours.
TEST(Column, FactorisationFillStaysLinearInTheStages) {
  std::vector<double> per_stage;
  for (int64_t n : {10, 40}) {
    ColumnCase c = benzene_toluene();
    c.stages = n;
    c.feed_stage = n / 2;
    const Solved s = solve_column(c);
    ASSERT_TRUE(s.result.converged) << s.result.message;
    ASSERT_GT(s.result.factor_nonzeros, 0);
    EXPECT_LT(s.result.factor_nonzeros, 4 * s.result.jacobian_nonzeros);
    per_stage.push_back(static_cast<double>(s.result.factor_nonzeros) / static_cast<double>(n));
  }
  EXPECT_LT(per_stage[1], 1.3 * per_stage[0]);
}

// A solved column started again from its answer after a specification
// moves: the value variables change, nothing is initialised again.
TEST(Column, ChangedSpecificationSolvesFromThePreviousAnswer) {
  ColumnCase c = benzene_toluene();
  Solved s = solve_column(c);
  ASSERT_TRUE(s.result.converged);
  const int64_t reflux = s.column->quantity("reflux_ratio");
  ASSERT_GT(reflux, 0);
  for (double r : {3.0, 6.0, 1.5}) {
    s.fs->sys.value(reflux) = r;
    const SolveResult again = solve(*s.fs, 1e-10, 60);
    ASSERT_TRUE(again.converged) << again.message;
    EXPECT_NEAR(s.profile().reflux_ratio, r, 1e-9);
  }
}

// Stages that carry one phase stay carried when the feeds move: the
// absorber's gas and oil flows change and each answer starts from the last.
TEST(Column, StagesWithOnePhaseStayCarriedFromThePreviousAnswer) {
  for (FlashBlock b : {FlashBlock::two_phase, FlashBlock::general}) {
    SCOPED_TRACE(block_name(b));
    ColumnCase c = absorber();
    c.block = b;
    Solved s = solve_column(c);
    ASSERT_TRUE(s.result.converged) << s.result.message;
    const int64_t gas = s.fs->stream("FEED2").first, oil = s.fs->stream("FEED").first;
    for (const auto& [g, o] : {std::pair{1.3, 1.0}, {1.3, 1.4}, {0.8, 1.4}, {1.0, 1.0}}) {
      SCOPED_TRACE(std::to_string(g) + " gas, " + std::to_string(o) + " oil");
      s.fs->sys.value(gas) = 0.7 * g;
      s.fs->sys.value(gas + 1) = 0.3 * g;
      s.fs->sys.value(oil + 2) = 0.05 * o;
      s.fs->sys.value(oil + 3) = 0.25 * o;
      const SolveResult again = solve(*s.fs, 1e-10, 60);
      ASSERT_TRUE(again.converged) << again.message;
      const ColumnProfile p = s.profile();
      for (size_t j = 5; j < 8; ++j) EXPECT_EQ(p.stages[j].phase, "liquid") << "stage " << j + 1;
      const ColumnBalance bal = column_balance(*s.fs, *s.column);
      for (double r : bal.component) EXPECT_LT(std::fabs(r), 1e-10);
    }
  }
}

// Superheated vapour on stage 5, cold liquid on stage 6 (benzene and
// toluene, ten stages, partial condenser).
ColumnCase two_feeds(double reflux, double boilup) {
  ColumnCase c = benzene_toluene();
  c.condenser = Condenser::partial;
  c.stages = 10;
  c.feed_stage = 5;
  c.feed_t = 500;
  c.flows2 = {0.25, 0.25};
  c.feed2_t = 300;
  c.feed2_stage = 6;
  c.specs = {spec("reflux_ratio", reflux), spec("boilup_ratio", boilup)};
  return c;
}

// An answer's balances closed and its stages verified.
void expect_sound(const Solved& s) {
  const ColumnBalance bal = column_balance(*s.fs, *s.column);
  for (double r : bal.component) EXPECT_LT(std::fabs(r), 1e-10);
  EXPECT_LT(std::fabs(bal.energy), 1e-10);
  std::vector<std::string> notes;
  for (const auto& u : s.fs->units) u->verify(*s.fs, notes);
  EXPECT_TRUE(notes.empty()) << (notes.empty() ? "" : notes.front());
}

// The case solved on each block, every answer converged and sound: the
// two profiles (none when a solve fails).
std::vector<ColumnProfile> on_both_blocks(ColumnCase c) {
  std::vector<ColumnProfile> out;
  for (FlashBlock block : {FlashBlock::two_phase, FlashBlock::general}) {
    SCOPED_TRACE(block_name(block));
    c.block = block;
    const Solved s = solve_column(c);
    EXPECT_TRUE(s.result.converged) << s.result.message;
    if (!s.result.converged) return {};
    expect_sound(s);
    out.push_back(s.profile());
  }
  return out;
}

// As the boil-up falls the cold liquid condenses all the vapour that
// reaches it, and the stages from 6 down to the reboiler lose their
// vapour; raised again, they regain it. Each answer starts from the last
// one, nothing is initialised again, and both blocks give one answer at
// every point (the two-phase block crosses by its slacks' active set; the
// general block, whose Newton method stalls where a relaxed vapour
// fraction crosses 0, takes a failed step through the two-phase block's
// answer).
TEST(Column, StagesCrossAPhaseBoundaryAndBackFromThePreviousAnswer) {
  const std::vector<double> boilups = {0.4, 0.3, 0.2, 0.15, 0.1, 0.05, 0.1, 0.2, 0.3, 0.5};
  std::vector<std::vector<ColumnProfile>> answers(2);
  for (FlashBlock block : {FlashBlock::two_phase, FlashBlock::general}) {
    SCOPED_TRACE(block_name(block));
    ColumnCase c = two_feeds(2.0, 0.5);
    c.block = block;
    Solved s = solve_column(c);
    ASSERT_TRUE(s.result.converged) << s.result.message;
    const ColumnProfile first = s.profile();
    for (const StageState& g : first.stages) ASSERT_EQ(g.phase, "two-phase") << "stage " << g.stage;
    const int64_t boilup = s.column->quantity("boilup_ratio");
    for (double b : boilups) {
      SCOPED_TRACE("boil-up ratio " + std::to_string(b));
      s.fs->sys.value(boilup) = b;
      const SolveResult again = solve(*s.fs, 1e-10, 60);
      ASSERT_TRUE(again.converged) << again.message;
      const ColumnProfile p = s.profile();
      EXPECT_NEAR(p.boilup_ratio, b, 1e-9);
      expect_sound(s);
      if (b == 0.05)
        for (size_t j = 5; j < 9; ++j) {
          EXPECT_EQ(p.stages[j].phase, "liquid") << "stage " << j + 1;
          EXPECT_LT(p.stages[j].vapour, 1e-12) << "stage " << j + 1;
        }
      answers[block == FlashBlock::general].push_back(p);
    }
    const ColumnProfile& last = answers[block == FlashBlock::general].back();
    for (const StageState& g : last.stages) EXPECT_EQ(g.phase, "two-phase") << "stage " << g.stage;
    EXPECT_LT(largest_difference(first, last), 1e-8);
  }
  for (size_t k = 0; k < boilups.size(); ++k) {
    EXPECT_LT(largest_difference(answers[0][k], answers[1][k]), 1e-8) << "boil-up ratio " << boilups[k];
    for (size_t j = 0; j < answers[0][k].stages.size(); ++j)
      EXPECT_EQ(answers[0][k].stages[j].phase, answers[1][k].stages[j].phase) << boilups[k] << ", stage " << j + 1;
  }
}

// From the column's own initialisation, at a reflux ratio of 0.5 and a
// boil-up ratio of 0.2: the superheat of the vapour feed vaporises nearly
// all the reflux on stage 5, the cold liquid condenses all the vapour
// reaching stage 6, and stages 6 to 9 carry liquid alone, neighbours of a
// stage with almost no liquid. The initialisation starts stage 5 all vapour
// and stage 6 all liquid with no flow between them; the blocks' pass over
// that start, and on the general block the two-phase block's answer, bring
// both blocks to one answer.
TEST(Column, NeighbouringStagesThatLoseAPhaseFromTheInitialisation) {
  const std::vector<ColumnProfile> answers = on_both_blocks(two_feeds(0.5, 0.2));
  ASSERT_EQ(answers.size(), 2u);
  for (const ColumnProfile& p : answers) {
    SCOPED_TRACE(p.block);
    for (size_t j = 0; j < p.stages.size(); ++j)
      EXPECT_EQ(p.stages[j].phase, j >= 5 && j < 9 ? "liquid" : "two-phase") << "stage " << j + 1;
    EXPECT_GT(p.stages[4].liquid, 0);
    EXPECT_LT(p.stages[4].liquid, 1e-3);
  }
  EXPECT_LT(largest_difference(answers[0], answers[1]), 1e-8);
}

// A stripper (no condenser, a reboiler) with a cold liquid feed on its top
// stage. At a boil-up ratio of 0.5 every stage carries two phases; at 0.2
// the cold feed condenses all the vapour that reaches it: stages 1 to 9
// carry the liquid alone (1 to 8 at the feed's 300 K) and the overhead has
// no flow. The initialisation relaxes the stages by sweeps of their
// adiabatic flashes, the reboiler at the vapour fraction of its boil-up;
// both blocks converge from it to one answer.
TEST(Column, ColdFeedStripperFromTheInitialisation) {
  for (double boilup : {0.5, 0.2}) {
    SCOPED_TRACE("boil-up ratio " + std::to_string(boilup));
    ColumnCase c = benzene_toluene();
    c.feed_t = 300;
    c.feed_stage = 1;
    c.stages = 10;
    c.condenser = Condenser::none;
    c.specs = {spec("boilup_ratio", boilup)};
    const std::vector<ColumnProfile> answers = on_both_blocks(c);
    ASSERT_EQ(answers.size(), 2u);
    for (const ColumnProfile& p : answers) {
      SCOPED_TRACE(p.block);
      for (size_t j = 0; j < p.stages.size(); ++j)
        EXPECT_EQ(p.stages[j].phase, boilup < 0.3 && j < 9 ? "liquid" : "two-phase") << "stage " << j + 1;
      if (boilup < 0.3) {
        EXPECT_LT(p.stages[0].vapour, 1e-12);
        EXPECT_NEAR(p.stages[0].t, 300, 1e-6);
      }
    }
    EXPECT_LT(largest_difference(answers[0], answers[1]), 1e-8);
  }
}

struct BadColumn {
  const char* what;
  void (*edit)(ColumnCase&);
  const char* field;  // the message starts with it
  const char* says;   // and contains this
};

TEST(Column, BadInputNamesTheField) {
  const BadColumn table[] = {
      {"one stage", [](ColumnCase& c) { c.stages = 1; c.feed_stage = 1; }, "units[1].stages", "at least two stages"},
      {"feed below the column", [](ColumnCase& c) { c.feed_stage = 16; }, "units[1].feeds[0].stage", "outside the column"},
      {"feed stage zero", [](ColumnCase& c) { c.feed_stage = 0; }, "units[1].feeds[0].stage", "outside the column"},
      {"two reflux ratios", [](ColumnCase& c) { c.specs = {spec("reflux_ratio", 2), spec("reflux_ratio", 3)}; },
       "units[1].specifications[1].quantity", "specified twice"},
      {"distillate and bottoms rates",
       [](ColumnCase& c) { c.specs = {spec("distillate_rate", 0.5), spec("bottoms_rate", 0.5)}; },
       "units[1].specifications[1].quantity", "same quantity"},
      {"pure distillate", [](ColumnCase& c) { c.specs[1] = spec("mole_fraction", 1.0, "distillate", "BENZENE"); },
       "units[1].specifications[1].value", "cannot be reached"},
      {"purity the feed cannot give",
       [](ColumnCase& c) { c.specs[0] = spec("mole_fraction", 0.99, "distillate", "BENZENE"); c.specs[1] = spec("distillate_rate", 0.8); },
       "units[1].specifications[0].value", "the feeds bring"},
      {"distillate above the feed", [](ColumnCase& c) { c.specs[1] = spec("distillate_rate", 1.0); },
       "units[1].specifications[1].value", "not below the column's feed"},
      {"one specification", [](ColumnCase& c) { c.specs.pop_back(); }, "units[1].specifications", "takes 2"},
      {"unknown component", [](ColumnCase& c) { c.specs[1] = spec("recovery", 0.9, "distillate", "XYLENE"); },
       "units[1].specifications[1].component", "unknown component"},
      {"reflux without condenser", [](ColumnCase& c) { c.condenser = Condenser::none; c.specs.pop_back(); },
       "units[1].specifications[0].quantity", "needs a condenser"},
      {"constant-k", [](ColumnCase& c) { c.model = Model::constant_k; c.k = {2, 1}; }, "units[1].type", "constant-k"},
  };
  for (const BadColumn& b : table) {
    SCOPED_TRACE(b.what);
    ColumnCase c = benzene_toluene();
    b.edit(c);
    try {
      solve_column(c);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(b.field, 0), 0u) << m;
      EXPECT_NE(m.find(b.says), std::string::npos) << m;
    }
  }
}

}  // namespace
