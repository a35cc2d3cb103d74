// Distillation columns through the flowsheet engine: balances, both flash
// blocks to the same answer, the Fenske limit at high reflux, stages that
// dry up and come back as a specification moves, and bad column input.
#include <gtest/gtest.h>
#include <Eigen/Dense>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
  std::vector<double> flows2;  // a second feed, when given
  double feed2_t = 300;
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
  if (std::getenv("SVD")) {
    Flowsheet& fs = *s.fs;
    fs.jacobian_pass();
    std::vector<double> v = fs.scaled_jacobian();
    std::vector<int> col(fs.sys.nvar + 1, -1), row(fs.sys.neq + 1, -1);
    std::vector<int64_t> cols, rows;
    for (int64_t p = 1; p <= fs.sys.nvar; ++p) if (!fs.is_fixed(p)) { col[p] = cols.size(); cols.push_back(p); }
    for (int64_t e = 1; e <= fs.sys.neq; ++e) if (!fs.is_dropped(e)) { row[e] = rows.size(); rows.push_back(e); }
    Eigen::MatrixXd J = Eigen::MatrixXd::Zero(rows.size(), cols.size());
    for (int64_t z = 1; z <= fs.sys.nnz; ++z) { int i = row[fs.sys.rows[z-1]], j = col[fs.sys.cols[z-1]]; if (i >= 0 && j >= 0) J(i, j) += v[z-1]; }
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(J, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const auto& sv = svd.singularValues();
    if (const char* blk = std::getenv("DUMP")) {
      for (int64_t p = 1; p <= fs.sys.nvar; ++p) { std::string nm = fs.sys.var_name(p); if (nm.find(std::string("BLK.") + blk + "_") == 0 || nm.find(std::string("C1.S") + (blk + 1) + ".") == 0) std::printf("   %s = %.6g [%g, %g] step %g%s\n", nm.c_str(), fs.sys.x[p-1], fs.sys.lower[p-1], fs.sys.upper[p-1], fs.sys.step[p-1], fs.is_fixed(p) ? " fixed" : ""); }
    }
    if (std::getenv("FD")) {
      fs.residual_pass();
      const std::vector<double> r0 = fs.scaled_residuals();
      for (size_t j = 0; j < cols.size(); ++j) {
        const int64_t p = cols[j];
        const double x0 = fs.sys.x[p - 1];
        const double h = 1e-7 * std::max(std::fabs(x0), fs.sys.xscale[p - 1]);
        fs.sys.x[p - 1] = x0 + h;
        fs.residual_pass();
        const std::vector<double> r1 = fs.scaled_residuals();
        fs.sys.x[p - 1] = x0;
        for (size_t i = 0; i < rows.size(); ++i) {
          const double fd = (r1[rows[i] - 1] - r0[rows[i] - 1]) / h * fs.sys.xscale[p - 1];
          const double an = J(i, j);
          if (std::fabs(fd - an) > 1e-3 * std::max(1.0, std::fabs(fd)))
            std::printf("  jac %s / %s: analytic %.6g fd %.6g\n", fs.sys.eq_name(rows[i]).c_str(), fs.sys.var_name(p).c_str(), an, fd);
        }
      }
      fs.residual_pass();
    }
    std::printf("sigma max %g min %g %g %g\n", sv(0), sv(sv.size()-1), sv(sv.size()-2), sv(sv.size()-3));
    Eigen::VectorXd nv = svd.matrixV().col(sv.size()-1), nu = svd.matrixU().col(sv.size()-1);
    std::vector<int> idx(nv.size()); for (int k = 0; k < (int)idx.size(); ++k) idx[k] = k;
    std::sort(idx.begin(), idx.end(), [&](int a, int b){ return std::fabs(nv(a)) > std::fabs(nv(b)); });
    for (int k = 0; k < 8; ++k) std::printf("  null var %s %.3f\n", fs.sys.var_name(cols[idx[k]]).c_str(), nv(idx[k]));
    std::sort(idx.begin(), idx.end(), [&](int a, int b){ return std::fabs(nu(a)) > std::fabs(nu(b)); });
    for (int k = 0; k < 8; ++k) std::printf("  left row %s %.3f\n", fs.sys.eq_name(rows[idx[k]]).c_str(), nu(idx[k]));
  }
  s.result = solve(*s.fs, 1e-10, std::getenv("ITER") ? std::atoi(std::getenv("ITER")) : 60);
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
    EXPECT_LT(p.condenser_duty, 0);
    EXPECT_GT(p.reboiler_duty, 0);
    for (size_t j = 1; j < p.stages.size(); ++j) EXPECT_GT(p.stages[j].t, p.stages[j - 1].t - 1e-6) << "stage " << j + 1;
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

namespace {
void print(const char* title, ColumnCase c) {
  for (auto blk : {qevfs::FlashBlock::two_phase, qevfs::FlashBlock::general}) {
    c.block = blk;
    const Solved s = solve_column(c);
    std::printf("%s: converged %d iters %d msg %s nnzJ %lld nnzLU %lld\n", title, s.result.converged, s.result.iterations, s.result.message.c_str(),
                (long long)s.result.jacobian_nonzeros, (long long)s.result.factor_nonzeros);
    if (!s.column) continue;
    const ColumnProfile p = s.profile();
    for (auto& g : p.stages) {
      std::printf("%2lld %8.3f %9.5f %9.5f vf %8.5f", (long long)g.stage, g.t, g.vapour, g.liquid, g.vf);
      for (double v : g.x) std::printf(" %.4f", v);
      std::printf(" %s Q %.4g\n", g.phase.c_str(), g.duty);
    }
    for (auto& h : s.result.history) std::printf("  it %d max %.3e step %.3g\n", h.iteration, h.max_residual, h.step);
    std::vector<std::string> notes;
    for (auto& u : s.fs->units) u->verify(*s.fs, notes);
    for (auto& n : notes) std::printf("verify: %s\n", n.c_str());
    if (!s.result.converged) {
      for (auto& e : worst_residuals(*s.fs, 6)) std::printf("  worst %s %.3e\n", s.fs->sys.eq_name(e.equation).c_str(), e.scaled);
      for (auto v : variables_on_bounds(*s.fs)) std::printf("  on bound %s = %.6g\n", s.fs->sys.var_name(v).c_str(), s.fs->sys.x[v-1]);
    }
  }
}
TEST(ColumnScratch, Print) {
  const char* which = std::getenv("CASE");
  std::string w = which ? which : "";
  if (w == "bt") print("bt", benzene_toluene());
  if (w == "deprop") {
    ColumnCase c;
    c.ids = {"ETHANE", "PROPANE", "IBUTANE", "NBUTANE", "NPENTANE"};
    c.model = Model::peng_robinson;
    c.flows = {0.05, 0.30, 0.15, 0.30, 0.20};
    c.feed_t = 350; c.feed_p = 1.7e6;
    c.stages = 20; c.feed_stage = 10; c.top_p = 1.6e6; c.dp = 1e3;
    c.specs = {spec("reflux_ratio", 2.5), spec("recovery", 0.98, "distillate", "PROPANE")};
    print("deprop", c);
  }
  if (w == "subcooled") {
    ColumnCase c = benzene_toluene();
    c.feed_t = 300;
    print("subcooled", c);
  }
  auto env = [](const char* n, double d) { return std::getenv(n) ? std::atof(std::getenv(n)) : d; };
  if (w == "dry") {
    ColumnCase c = benzene_toluene();
    c.condenser = Condenser::partial;
    c.stages = 10; c.feed_stage = 5; c.feed_t = env("T1", 500);
    c.flows = {0.5, 0.5};
    c.flows2 = {0.2, 0.3}; c.feed2_t = env("T2", 300); c.feed2_stage = (int64_t)env("S2", 6);
    c.specs = {spec("reflux_ratio", env("R", 0.1)), spec("boilup_ratio", env("RB", 0.5))};
    print("dry", c);
  }
  if (w == "fenske") {
    ColumnCase c;
    c.ids = {"BENZENE", "TOLUENE"};
    c.flows = {0.5, 0.5};
    c.feed_t = 360;
    c.condenser = Condenser::partial;
    c.stages = 8; c.feed_stage = 4;
    c.specs = {spec("reflux_ratio", env("R", 10)), spec("distillate_rate", 0.5)};
    print("fenske", c);
    const Solved s = solve_column(c);
    const ColumnProfile p = s.profile();
    double prod = 1;
    for (auto& g : p.stages) { double k[2]; refhost::thermo::kvalues(g.t, g.p, g.x.data(), g.y.data(), 2, s.fs->ctx.comps.data(), s.fs->ctx.selector, k, nullptr); prod *= k[0] / k[1]; }
    const auto& top = p.stages.front(); const auto& bot = p.stages.back();
    const double sep = (top.y[0] / top.y[1]) * (bot.x[1] / bot.x[0]);
    std::printf("S %.6g prod alpha %.6g ratio %.6g\n", sep, prod, sep / prod);
  }
  if (w == "stripper") {
    ColumnCase c = benzene_toluene();
    c.condenser = Condenser::none;
    c.stages = 8; c.feed_stage = 1;
    c.feed_t = 330;
    c.specs = {spec("boilup_ratio", std::atof(std::getenv("RB") ? std::getenv("RB") : "1.0"))};
    print("stripper", c);
  }
}
}
