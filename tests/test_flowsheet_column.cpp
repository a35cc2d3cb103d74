// Distillation columns through the flowsheet engine: balances, both flash
// blocks to the same answer, the Fenske limit at high reflux, stages that
// dry up and come back as a specification moves, and bad column input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flowsheet/column.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/newton.h"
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
  col.column = cs;
  f.units = {feed, col};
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

TEST(Column, BenzeneTolueneSolvesWithClosedBalances) {
  const Solved s = solve_column(benzene_toluene());
  ASSERT_TRUE(s.result.converged) << s.result.message;
  const ColumnProfile p = s.profile();
  ASSERT_EQ(p.stages.size(), 15u);
  EXPECT_NEAR(p.reflux_ratio, 2.0, 1e-9);
  EXPECT_GT(p.stages.front().x[0], 0.9);  // benzene at the top
  EXPECT_LT(p.stages.back().x[0], 0.1);
  for (size_t j = 1; j < p.stages.size(); ++j) EXPECT_GE(p.stages[j].t, p.stages[j - 1].t - 1e-9);
  const ColumnBalance b = column_balance(*s.fs, *s.column);
  for (double r : b.component) EXPECT_LT(std::fabs(r), 1e-10);
  EXPECT_LT(std::fabs(b.energy), 1e-10);
  EXPECT_LT(p.condenser_duty, 0);
  EXPECT_GT(p.reboiler_duty, 0);
}

}  // namespace
namespace {
TEST(ColumnScratch, Print) {
  for (auto blk : {qevfs::FlashBlock::two_phase, qevfs::FlashBlock::general}) {
    ColumnCase c = benzene_toluene();
    c.block = blk;
    const Solved s = solve_column(c);
    std::printf("converged %d iters %d msg %s nnzJ %lld nnzLU %lld\n", s.result.converged, s.result.iterations, s.result.message.c_str(),
                (long long)s.result.jacobian_nonzeros, (long long)s.result.factor_nonzeros);
    const ColumnProfile p = s.profile();
    for (auto& g : p.stages) std::printf("%2lld %8.3f %9.5f %9.5f x %.6f y %.6f %s Q %.4g\n", (long long)g.stage, g.t, g.vapour, g.liquid, g.x[0], g.y[0], g.phase.c_str(), g.duty);
    for (auto& n : s.fs->notes) std::printf("note %s\n", n.c_str());
  }
}
}
