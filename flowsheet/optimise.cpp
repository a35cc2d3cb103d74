#include "optimise.h"

#include <IpIpoptApplication.hpp>
#include <IpSolveStatistics.hpp>
#include <IpTNLP.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace qevfs {

namespace {

double monomial(const Monomial& m, const std::vector<double>& x) {
  double v = m.coefficient;
  for (int64_t p : m.factors) v *= x[static_cast<size_t>(p - 1)];
  return v;
}

double polynomial(const std::vector<Monomial>& ms, const std::vector<double>& x) {
  double v = 0;
  for (const Monomial& m : ms) v += monomial(m, x);
  return v;
}

// Adds w * d(polynomial)/dx into g.
void add_polynomial_gradient(const std::vector<Monomial>& ms, const std::vector<double>& x, double w,
                             std::vector<double>& g) {
  for (const Monomial& m : ms)
    for (size_t k = 0; k < m.factors.size(); ++k) {
      double d = w * m.coefficient;
      for (size_t l = 0; l < m.factors.size(); ++l)
        if (l != k) d *= x[static_cast<size_t>(m.factors[l] - 1)];
      g[static_cast<size_t>(m.factors[k] - 1)] += d;
    }
}

}  // namespace

int64_t Quantity::variable() const {
  if (!denominator.empty() || numerator.size() != 1 || numerator.front().factors.size() != 1 ||
      numerator.front().coefficient != 1.0)
    return 0;
  return numerator.front().factors.front();
}

double Quantity::value(const std::vector<double>& x) const {
  const double n = polynomial(numerator, x);
  return denominator.empty() ? n : n / polynomial(denominator, x);
}

void Quantity::add_gradient(const std::vector<double>& x, double weight, std::vector<double>& g) const {
  if (denominator.empty()) {
    add_polynomial_gradient(numerator, x, weight, g);
    return;
  }
  const double n = polynomial(numerator, x), d = polynomial(denominator, x);
  add_polynomial_gradient(numerator, x, weight / d, g);
  add_polynomial_gradient(denominator, x, -weight * n / (d * d), g);
}

std::vector<int64_t> Quantity::positions() const {
  std::vector<int64_t> out;
  for (const auto* ms : {&numerator, &denominator})
    for (const Monomial& m : *ms) out.insert(out.end(), m.factors.begin(), m.factors.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

const char* status_name(OptimiseStatus s) {
  switch (s) {
    case OptimiseStatus::optimal: return "optimal";
    case OptimiseStatus::infeasible: return "infeasible";
    case OptimiseStatus::unbounded: return "unbounded";
    case OptimiseStatus::iteration_limit: return "iteration limit";
    case OptimiseStatus::failed: return "failed";
  }
  return "failed";
}

const char* activity_name(Activity a) {
  switch (a) {
    case Activity::inactive: return "inactive";
    case Activity::lower: return "lower";
    case Activity::upper: return "upper";
  }
  return "inactive";
}

namespace {

using Ipopt::Index;
using Ipopt::Number;

constexpr double kInfinity = 1e19;   // the solver's "no bound"
constexpr double kModelInfinity = 1e29;  // a block bound this large is none

// A complementarity row of a two-phase flash: the residual slack * (1 - VF)
// (upper) or slack * VF (lower).
struct ComplementarityRow {
  int64_t equation = 0, vf = 0, slack = 0;
  bool upper = true;
};

// What the solver returned at the end of a stage.
struct StageResult {
  Ipopt::ApplicationReturnStatus status = Ipopt::Internal_Error;
  int iterations = 0;
  std::vector<double> x, z_lower, z_upper, lambda;
};

// The flowsheet as a nonlinear program in the scaled variables.
class FlowsheetProgram : public Ipopt::TNLP {
 public:
  FlowsheetProgram(Flowsheet& fs, const Problem& p) : fs_(fs), p_(p) { setup(); }

  double relaxation = 1e-8;
  std::vector<IterationPoint>* history = nullptr;
  int stage = 0, iteration_offset = 0;
  StageResult result;
  // Starting multipliers for a warm start (empty: none).
  std::vector<double> start_z_lower, start_z_upper, start_lambda;

  bool has_complementarity() const { return !comps_.empty(); }
  int complementarity_rows() const { return static_cast<int>(comps_.size()); }
  Index columns() const { return static_cast<Index>(cols_.size()); }
  Index rows() const { return static_cast<Index>(eq_rows_.size() + p_.limits.size()); }
  Index equality_rows() const { return static_cast<Index>(eq_rows_.size()); }
  int64_t column_position(Index j) const { return cols_[static_cast<size_t>(j)]; }
  int64_t row_equation(Index i) const { return eq_rows_[static_cast<size_t>(i)]; }
  bool is_complementarity_row(Index i) const { return comp_of_row_[static_cast<size_t>(i)] >= 0; }
  double factor(int64_t p) const { return factor_[static_cast<size_t>(p - 1)]; }
  double lower_bound(Index j) const { return xl_[static_cast<size_t>(j)]; }
  double upper_bound(Index j) const { return xu_[static_cast<size_t>(j)]; }
  double objective_value(const std::vector<double>& x) const {
    double f = 0;
    for (const ObjectiveTerm& t : p_.objective) f += t.weight * t.quantity.value(x);
    return f;
  }

  // Scaled values of the program's variables from the flowsheet's values.
  std::vector<double> scaled_point() const {
    std::vector<double> x(cols_.size());
    for (size_t j = 0; j < cols_.size(); ++j) x[j] = fs_.sys.x[cols_[j] - 1] * factor(cols_[j]);
    return x;
  }
  void put(const Number* x) {
    for (size_t j = 0; j < cols_.size(); ++j) fs_.sys.x[cols_[j] - 1] = x[j] / factor(cols_[j]);
  }

  bool get_nlp_info(Index& n, Index& m, Index& nnz_jac, Index& nnz_h, IndexStyleEnum& style) override {
    n = columns();
    m = rows();
    nnz_jac = static_cast<Index>(jac_rows_.size());
    nnz_h = 0;
    style = C_STYLE;
    return true;
  }

  bool get_bounds_info(Index n, Number* xl, Number* xu, Index m, Number* gl, Number* gu) override {
    for (Index j = 0; j < n; ++j) {
      xl[j] = xl_[static_cast<size_t>(j)];
      xu[j] = xu_[static_cast<size_t>(j)];
    }
    for (Index i = 0; i < m; ++i) {
      if (i < equality_rows()) {
        gl[i] = is_complementarity_row(i) ? -kInfinity : 0.0;
        gu[i] = is_complementarity_row(i) ? relaxation : 0.0;
      } else {
        const Limit& l = p_.limits[static_cast<size_t>(i - equality_rows())];
        gl[i] = l.lower ? *l.lower : -kInfinity;
        gu[i] = l.upper ? *l.upper : kInfinity;
      }
    }
    return true;
  }

  bool get_scaling_parameters(Number& obj_scaling, bool& use_x, Index, Number*, bool& use_g, Index m,
                              Number* g_scaling) override {
    obj_scaling = (p_.maximise ? -1.0 : 1.0) / objective_scale_;
    use_x = false;
    use_g = true;
    for (Index i = 0; i < m; ++i)
      g_scaling[i] = i < equality_rows() ? 1.0 : 1.0 / limit_scale_[static_cast<size_t>(i - equality_rows())];
    return true;
  }

  bool get_starting_point(Index n, bool init_x, Number* x, bool init_z, Number* zl, Number* zu, Index m,
                          bool init_lambda, Number* lambda) override {
    if (init_x) {
      const std::vector<double> s = scaled_point();
      std::copy(s.begin(), s.end(), x);
    }
    if (init_z) {
      if (start_z_lower.size() != static_cast<size_t>(n)) return false;
      std::copy(start_z_lower.begin(), start_z_lower.end(), zl);
      std::copy(start_z_upper.begin(), start_z_upper.end(), zu);
    }
    if (init_lambda) {
      if (start_lambda.size() != static_cast<size_t>(m)) return false;
      std::copy(start_lambda.begin(), start_lambda.end(), lambda);
    }
    return true;
  }

  bool eval_f(Index, const Number* x, bool, Number& f) override {
    put(x);
    f = objective_value(fs_.sys.x);
    return std::isfinite(f);
  }

  bool eval_grad_f(Index n, const Number* x, bool, Number* g) override {
    put(x);
    std::fill(grad_.begin(), grad_.end(), 0.0);
    for (const ObjectiveTerm& t : p_.objective) t.quantity.add_gradient(fs_.sys.x, t.weight, grad_);
    for (Index j = 0; j < n; ++j) g[j] = grad_[static_cast<size_t>(cols_[static_cast<size_t>(j)] - 1)] / factor(cols_[static_cast<size_t>(j)]);
    return true;
  }

  bool eval_g(Index, const Number* x, bool, Index, Number* g) override {
    put(x);
    fs_.residual_pass();
    const std::vector<double> r = fs_.scaled_residuals();
    for (size_t i = 0; i < eq_rows_.size(); ++i) {
      g[i] = r[static_cast<size_t>(eq_rows_[i] - 1)];
      if (!std::isfinite(g[i])) return false;
    }
    for (size_t k = 0; k < p_.limits.size(); ++k) {
      g[eq_rows_.size() + k] = p_.limits[k].quantity.value(fs_.sys.x);
      if (!std::isfinite(g[eq_rows_.size() + k])) return false;
    }
    return true;
  }

  bool eval_jac_g(Index, const Number* x, bool, Index, Index nele, Index* ir, Index* jc, Number* v) override {
    if (!v) {
      for (Index k = 0; k < nele; ++k) {
        ir[k] = jac_rows_[static_cast<size_t>(k)];
        jc[k] = jac_cols_[static_cast<size_t>(k)];
      }
      return true;
    }
    put(x);
    fs_.jacobian_pass();
    exact_complementarity_derivatives();
    const std::vector<double> s = fs_.scaled_jacobian();
    std::fill(v, v + nele, 0.0);
    for (int64_t z = 1; z <= fs_.sys.nnz; ++z) {
      const int k = entry_of_nz_[static_cast<size_t>(z)];
      if (k < 0) continue;
      const double d = s[static_cast<size_t>(z - 1)];
      if (!std::isfinite(d)) return false;
      v[k] += d;
    }
    for (size_t l = 0; l < p_.limits.size(); ++l) {
      std::fill(grad_.begin(), grad_.end(), 0.0);
      p_.limits[l].quantity.add_gradient(fs_.sys.x, 1.0, grad_);
      for (const auto& [k, p] : limit_entries_[l]) v[k] += grad_[static_cast<size_t>(p - 1)] / factor(p);
    }
    return true;
  }

  void finalize_solution(Ipopt::SolverReturn, Index n, const Number* x, const Number* zl, const Number* zu,
                         Index m, const Number*, const Number* lambda, Number, const Ipopt::IpoptData*,
                         Ipopt::IpoptCalculatedQuantities*) override {
    result.x.assign(x, x + n);
    result.z_lower.assign(zl, zl + n);
    result.z_upper.assign(zu, zu + n);
    result.lambda.assign(lambda, lambda + m);
    put(x);
  }

  bool intermediate_callback(Ipopt::AlgorithmMode, Index iter, Number obj, Number inf_pr, Number, Number,
                             Number, Number, Number, Number, Index, const Ipopt::IpoptData*,
                             Ipopt::IpoptCalculatedQuantities*) override {
    // A later stage's iteration 0 is the point the stage before ended at.
    if (history && (iter > 0 || stage == 1)) history->push_back({iteration_offset + iter, stage, obj, inf_pr});
    return true;
  }

 private:
  void setup();
  void exact_complementarity_derivatives();

  Flowsheet& fs_;
  const Problem& p_;
  std::vector<int64_t> cols_, eq_rows_;
  std::vector<int> col_of_;            // by position: program column or -1
  std::vector<int> comp_of_row_;       // by program row: index into comps_ or -1
  std::vector<ComplementarityRow> comps_;
  std::vector<double> factor_, xl_, xu_, grad_;
  std::vector<Index> jac_rows_, jac_cols_;
  std::vector<int> entry_of_nz_;       // by non-zero position: program entry or -1
  std::vector<std::vector<std::pair<Index, int64_t>>> limit_entries_;  // (entry, position)
  std::vector<double> limit_scale_;
  double objective_scale_ = 1;
};

void FlowsheetProgram::setup() {
  System& s = fs_.sys;
  const auto nvar = static_cast<size_t>(s.nvar);
  // Scale factors by position: what SCLX and the host's factors make of 1.
  factor_.assign(nvar + 1, 1.0);
  fs_.scale_values(factor_, false);
  grad_.assign(nvar + 1, 0.0);

  // The property relations whose variable appears in their own row only
  // (the product properties of a flash) are left out: they constrain
  // nothing, and on
  // a vanishing phase their rows follow the incipient composition, which
  // is not smooth where the phase's flows reach zero. The Newton method
  // that verifies the answer solves them.
  std::vector<char> output_var(nvar + 1, 0), output_row(static_cast<size_t>(s.neq) + 1, 0);
  for (const auto& blk : fs_.blocks) {
    const auto* b = dynamic_cast<const PropertyBlock*>(blk.get());
    if (!b) continue;
    bool alone = true;  // the variable is in no other block's rows
    for (int64_t z = 1; z <= s.nnz; ++z)
      if (s.cols[z - 1] == b->variable() && (s.rows[z - 1] <= b->first.eq || s.rows[z - 1] > b->last.eq)) alone = false;
    if (!alone) continue;
    output_var[static_cast<size_t>(b->variable())] = 1;
    for (int64_t e = b->first.eq + 1; e <= b->last.eq; ++e) output_row[static_cast<size_t>(e)] = 1;
  }

  // The general flash bounds its phase mole fractions by +-1e30 only; the
  // program keeps them between 0 and 1, as every solution of the block
  // does, so that the interior-point steps stay among states the block can
  // evaluate. (Its flows are left free: beyond a phase boundary the block's
  // relaxed vapour fraction carries them through zero.)
  std::vector<double> lower(s.lower), upper(s.upper);
  for (const auto& b : fs_.blocks) {
    const auto* gf = dynamic_cast<const GeneralFlash*>(b.get());
    if (!gf) continue;
    const int64_t nc = fs_.ctx.nc;
    for (int64_t first : {gf->layout().y1(), gf->x1()})
      for (int64_t i = 0; i < nc; ++i) {
        lower[static_cast<size_t>(first + i - 1)] = 0.0;
        upper[static_cast<size_t>(first + i - 1)] = 1.0;
      }
  }

  // A mixer's or a splitter's outlet flows are host variables no block
  // bounds: the program keeps them at zero or above, as every physical
  // answer has them (a recycle's flows would otherwise be free to turn
  // negative). A flash's products stay as the blocks bound them (see above).
  for (const Stream& st : fs_.streams)
    for (int64_t i = 0; i < fs_.ctx.nc; ++i) {
      if (!st.source || (st.source->type() != "mixer" && st.source->type() != "splitter")) continue;
      double& lo = lower[static_cast<size_t>(st.first + i - 1)];
      lo = std::max(lo, 0.0);
    }

  // Columns: the Newton method's unknowns and the released decisions.
  std::vector<char> decision(nvar + 1, 0);
  for (const Decision& d : p_.decisions) decision[static_cast<size_t>(d.position)] = 1;
  col_of_.assign(nvar + 1, -1);
  for (int64_t p = 1; p <= s.nvar; ++p) {
    if (output_var[static_cast<size_t>(p)]) continue;
    if (fs_.is_fixed(p) && !decision[static_cast<size_t>(p)]) continue;
    col_of_[static_cast<size_t>(p)] = static_cast<int>(cols_.size());
    cols_.push_back(p);
    double lo = lower[static_cast<size_t>(p - 1)], hi = upper[static_cast<size_t>(p - 1)];
    for (const Decision& d : p_.decisions)
      if (d.position == p) lo = d.lower, hi = d.upper;
    const double f = factor(p);
    xl_.push_back(lo <= -kModelInfinity || !std::isfinite(lo) ? -kInfinity : lo * f);
    xu_.push_back(hi >= kModelInfinity || !std::isfinite(hi) ? kInfinity : hi * f);
  }

  // The complementarity rows of every two-phase flash.
  for (const auto& b : fs_.blocks) {
    const auto* tp = dynamic_cast<const TwoPhaseFlash*>(b.get());
    if (!tp) continue;
    const int64_t nc = fs_.ctx.nc, e0 = tp->first.eq, vf = tp->position(18);
    const int64_t u = tp->r(nc) + 1, w = tp->r(nc) + 2;
    comps_.push_back({e0 + 4 * nc + 5, vf, u, true});
    comps_.push_back({e0 + 4 * nc + 6, vf, w, false});
  }
  std::map<int64_t, int> comp_of_equation;
  for (size_t k = 0; k < comps_.size(); ++k) comp_of_equation[comps_[k].equation] = static_cast<int>(k);

  std::vector<int> row_of(static_cast<size_t>(s.neq) + 1, -1);
  for (int64_t e = 1; e <= s.neq; ++e) {
    if (fs_.is_dropped(e) || output_row[static_cast<size_t>(e)]) continue;
    row_of[static_cast<size_t>(e)] = static_cast<int>(eq_rows_.size());
    eq_rows_.push_back(e);
    auto it = comp_of_equation.find(e);
    comp_of_row_.push_back(it == comp_of_equation.end() ? -1 : it->second);
  }

  // Jacobian pattern: the blocks' non-zeros on the program's rows and
  // columns (repeated pairs share one entry), then the limits' gradients.
  std::map<std::pair<int, int>, int> entry;
  entry_of_nz_.assign(static_cast<size_t>(s.nnz) + 1, -1);
  for (int64_t z = 1; z <= s.nnz; ++z) {
    const int i = row_of[static_cast<size_t>(s.rows[z - 1])], j = col_of_[static_cast<size_t>(s.cols[z - 1])];
    if (i < 0 || j < 0) continue;
    auto [it, fresh] = entry.try_emplace({i, j}, static_cast<int>(jac_rows_.size()));
    if (fresh) {
      jac_rows_.push_back(i);
      jac_cols_.push_back(j);
    }
    entry_of_nz_[static_cast<size_t>(z)] = it->second;
  }
  limit_entries_.resize(p_.limits.size());
  limit_scale_.resize(p_.limits.size());
  for (size_t l = 0; l < p_.limits.size(); ++l) {
    const Index i = equality_rows() + static_cast<Index>(l);
    for (int64_t p : p_.limits[l].quantity.positions()) {
      const int j = col_of_[static_cast<size_t>(p)];
      if (j < 0) continue;
      limit_entries_[l].push_back({static_cast<Index>(jac_rows_.size()), p});
      jac_rows_.push_back(i);
      jac_cols_.push_back(j);
    }
    const Limit& lim = p_.limits[l];
    double scale = std::fabs(lim.quantity.value(s.x));
    if (lim.lower) scale = std::max(scale, std::fabs(*lim.lower));
    if (lim.upper) scale = std::max(scale, std::fabs(*lim.upper));
    limit_scale_[l] = std::isfinite(scale) && scale > 1e-12 ? scale : 1.0;
  }
  const double f0 = std::fabs(objective_value(s.x));
  objective_scale_ = std::isfinite(f0) && f0 > 1e-12 ? f0 : 1.0;
}

// The library's Jacobian of the complementarity rows carries a small
// regularising term that keeps the square Newton matrix regular at a phase
// boundary; the program constrains the residuals themselves, so it is given
// their exact derivatives.
void FlowsheetProgram::exact_complementarity_derivatives() {
  System& s = fs_.sys;
  for (const ComplementarityRow& c : comps_) {
    const double vf = s.x[c.vf - 1], slack = s.x[c.slack - 1];
    for (int64_t z = 1; z <= s.nnz; ++z) {
      if (s.rows[z - 1] != c.equation) continue;
      if (s.cols[z - 1] == c.vf) s.values[z - 1] = c.upper ? -slack : slack;
      else if (s.cols[z - 1] == c.slack) s.values[z - 1] = c.upper ? 1.0 - vf : vf;
    }
  }
}

Ipopt::SmartPtr<Ipopt::IpoptApplication> make_solver(const OptimiseSettings& st, int iterations_left, bool warm,
                                                     double relaxation) {
  Ipopt::SmartPtr<Ipopt::IpoptApplication> app = IpoptApplicationFactory();
  Ipopt::OptionsList& o = *app->Options();
  o.SetIntegerValue("print_level", 0);
  o.SetStringValue("sb", "yes");
  o.SetStringValue("hessian_approximation", "limited-memory");
  o.SetStringValue("nlp_scaling_method", "user-scaling");
  o.SetNumericValue("tol", st.tolerance);
  o.SetNumericValue("constr_viol_tol", 1e-2 * st.tolerance);
  o.SetIntegerValue("max_iter", std::max(iterations_left, 0));
  // The solver widens every bound by this factor; the relaxed complementarity
  // limit must not be widened beyond the stage's own relaxation.
  o.SetNumericValue("bound_relax_factor", std::min(1e-10, std::max(1e-14, 1e-2 * relaxation)));
  // The start is a converged simulation: keep it where it is.
  o.SetNumericValue("bound_push", 1e-8);
  o.SetNumericValue("bound_frac", 1e-8);
  o.SetNumericValue("slack_bound_push", 1e-8);
  o.SetNumericValue("slack_bound_frac", 1e-8);
  if (warm) {
    o.SetStringValue("warm_start_init_point", "yes");
    o.SetNumericValue("warm_start_bound_push", 1e-9);
    o.SetNumericValue("warm_start_bound_frac", 1e-9);
    o.SetNumericValue("warm_start_slack_bound_push", 1e-9);
    o.SetNumericValue("warm_start_slack_bound_frac", 1e-9);
    o.SetNumericValue("warm_start_mult_bound_push", 1e-9);
    o.SetNumericValue("mu_init", std::max(1e-9, 0.1 * relaxation));
  } else {
    o.SetNumericValue("mu_init", 1e-2);
  }
  std::istringstream none;
  app->Initialize(none);
  return app;
}

// Largest scaled violation of any equation or limit at the current values.
struct Violation {
  std::string equation;
  double equation_residual = 0;
  int limit = -1;
  double limit_scaled = 0;
};

// The flowsheet built anew from its units' own initialisation, with the
// decisions' current values as its specifications.
void restart_at_decisions(Flowsheet& fs, const Problem& problem) {
  std::vector<double> values;
  for (const Decision& d : problem.decisions) values.push_back(fs.sys.x[d.position - 1]);
  for (size_t k = 0; k < problem.decisions.size(); ++k) fs.sys_start(problem.decisions[k].position, values[k]);
  fs.notes.clear();
  fs.build();
}

// A flash's vapour fraction within kIncipientFlow of 0 or 1 is a phase that
// has vanished (the Newton method clears its flows the same way): set to
// exactly 0 or 1 where the equations still hold, so the physical check
// sees one phase, not two with a trace of one.
void settle_vanished_phases(Flowsheet& fs, double tolerance) {
  const std::vector<double> before = fs.sys.x;
  for (const auto& b : fs.blocks) {
    const auto* f = dynamic_cast<const FlashBlockBase*>(b.get());
    if (!f || !f->ports().vapour_fraction) continue;
    double& vf = fs.sys.x[static_cast<size_t>(f->ports().vapour_fraction - 1)];
    if (std::fabs(vf) <= kIncipientFlow) vf = 0.0;
    else if (std::fabs(1.0 - vf) <= kIncipientFlow) vf = 1.0;
  }
  if (fs.sys.x == before) return;
  fs.residual_pass();
  const std::vector<double> r = fs.scaled_residuals();
  double worst = 0;
  for (size_t e = 0; e < std::min(r.size(), static_cast<size_t>(fs.sys.neq)); ++e)
    if (!fs.is_dropped(static_cast<int64_t>(e) + 1)) worst = std::max(worst, std::isfinite(r[e]) ? std::fabs(r[e]) : INFINITY);
  if (worst < tolerance) return;
  fs.sys.x = before;
  fs.residual_pass();
}

// Every limit's value and violation at x, the most violated one; true when
// each is met to 1e-6 relative.
bool measure_limits(const Problem& problem, const std::vector<double>& x, OptimiseResult& out) {
  bool met = true;
  double worst = 0;
  out.most_violated = -1;
  out.limits.resize(problem.limits.size());
  for (size_t l = 0; l < problem.limits.size(); ++l) {
    const Limit& lim = problem.limits[l];
    LimitResult& r = out.limits[l];
    r.value = lim.quantity.value(x);
    const double scale = std::max({std::fabs(r.value), lim.lower ? std::fabs(*lim.lower) : 0.0,
                                   lim.upper ? std::fabs(*lim.upper) : 0.0, 1e-12});
    r.violation = 0;
    if (lim.lower && r.value < *lim.lower) r.violation = *lim.lower - r.value;
    if (lim.upper && r.value > *lim.upper) r.violation = r.value - *lim.upper;
    if (!std::isfinite(r.value)) r.violation = INFINITY;
    if (r.violation > 1e-6 * scale) met = false;
    if (r.violation / scale > worst) worst = r.violation / scale, out.most_violated = static_cast<int>(l);
  }
  return met;
}

// A stream's component flow below zero by more than the round-off the
// Newton method clears (kIncipientFlow of the flowsheet's feed): named,
// or empty.
std::string negative_flow(Flowsheet& fs) {
  const double allowed = kIncipientFlow * std::max(fs.feed_total(), 1e-300);
  for (const Stream& st : fs.streams)
    for (int64_t i = 0; i < fs.ctx.nc; ++i) {
      const double v = fs.sys.x[static_cast<size_t>(st.first + i - 1)];
      if (v < -allowed)
        return "stream " + st.name + " carries a negative flow of " + fs.component_id(i) + " (" + std::to_string(v) +
               " kmol/s)";
    }
  return "";
}

// The decisions' values simulated as a case of their own: the flowsheet
// from its units' initialisation, solved by the Newton method, must give
// the answer the optimiser verified (every stream and unit quantity to
// 1e-6 of its size); else what differs most. Where that solve does not
// converge, `note` says so. The verified point is kept either way.
std::string same_as_a_simulation(Flowsheet& fs, const Problem& problem, std::string& note) {
  const std::vector<double> verified = fs.sys.x;
  restart_at_decisions(fs, problem);
  const SolveResult again = solve(fs, problem.settings.newton_tolerance, problem.settings.newton_iterations);
  std::string why;
  if (!again.converged) {
    // No other answer found: the verified point stands, and the report says
    // a simulation of these decisions needs a start near it.
    note = "the flowsheet solved from its own initialisation at these decisions does not converge (" +
           again.message + "): a simulation of them needs a start near this answer";
  } else {
    // What a report shows: the streams' flows, T, P and enthalpy and the
    // units' quantities (flows to 1e-9 of the flowsheet's feed). A stream
    // without flow in both has no state of its own to compare (its
    // enthalpy is an incipient phase's, which the flows do not fix).
    std::vector<std::pair<int64_t, double>> shown;  // position, smallest size that counts
    const double feed = std::max(fs.feed_total(), 1e-300);
    for (const Stream& st : fs.streams) {
      double flowing = 0;
      for (int64_t i = 0; i < fs.ctx.nc; ++i) {
        shown.push_back({st.first + i, 1e-3 * feed});
        flowing = std::max({flowing, std::fabs(fs.sys.x[static_cast<size_t>(st.first + i - 1)]),
                            std::fabs(verified[static_cast<size_t>(st.first + i - 1)])});
      }
      if (flowing > kIncipientFlow * feed)
        for (int64_t p : {st.t, st.p, st.h}) shown.push_back({p, 1.0});
    }
    for (const auto& u : fs.units)
      for (const Unit::Quantity& q : u->quantities())
        if (q.var) shown.push_back({q.var, 1e-3});
    double worst = 0;
    int64_t at = 0;
    for (const auto& [p, floor] : shown) {
      const double a = fs.sys.x[static_cast<size_t>(p - 1)], b = verified[static_cast<size_t>(p - 1)];
      const double d = std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), floor});
      if (d > worst) worst = d, at = p;
    }
    if (worst > 1e-6)
      why = "the flowsheet solved from its own initialisation at the optimal decisions gives another answer (" +
            fs.sys.var_name(at) + " " + std::to_string(fs.sys.x[static_cast<size_t>(at - 1)]) + " against " +
            std::to_string(verified[static_cast<size_t>(at - 1)]) + "): the optimum is not the flowsheet's";
  }
  fs.sys.x = verified;
  fs.residual_pass();
  return why;
}

// The program solved and its answer verified; shadow prices as the
// solver's multipliers make them, whatever the status.
OptimiseResult solve_program(Flowsheet& fs, const Problem& problem) {
  OptimiseResult out;
  Ipopt::SmartPtr<FlowsheetProgram> nlp = new FlowsheetProgram(fs, problem);
  nlp->history = &out.history;

  StageResult last;
  Ipopt::ApplicationReturnStatus status = Ipopt::Internal_Error;
  int used = 0;
  // Without complementarity rows (the general flash) one stage is the whole
  // program.
  out.complementarity_rows = nlp->complementarity_rows();
  const size_t stages = nlp->has_complementarity() ? problem.settings.relaxation.size() : 1;
  for (size_t k = 0; k < stages; ++k) {
    const bool warm = k > 0;
    nlp->relaxation = nlp->has_complementarity() ? problem.settings.relaxation[k] : problem.settings.relaxation.back();
    nlp->stage = static_cast<int>(k) + 1;
    nlp->iteration_offset = used;
    if (warm) {
      nlp->start_z_lower = last.z_lower;
      nlp->start_z_upper = last.z_upper;
      nlp->start_lambda = last.lambda;
    }
    auto app = make_solver(problem.settings, problem.settings.max_iterations - used, warm, nlp->relaxation);
    status = app->OptimizeTNLP(Ipopt::SmartPtr<Ipopt::TNLP>(GetRawPtr(nlp)));
    const int its = Ipopt::IsValid(app->Statistics()) ? app->Statistics()->IterationCount() : 0;
    used += its;
    nlp->result.status = status;
    nlp->result.iterations = its;
    last = nlp->result;
    out.stages = static_cast<int>(k) + 1;
    if (status != Ipopt::Solve_Succeeded && status != Ipopt::Solved_To_Acceptable_Level) break;
  }
  out.iterations = used;

  // Multipliers into shadow prices. The solver minimises s f (s = -1 to
  // maximise, given as the objective's scaling factor) and hands back the
  // multipliers of f itself, grad f + J' lambda - z_L + z_U = 0, so for
  // either sense the optimal f moves by -lambda per unit of an active
  // limit, by z_L per unit of an active lower bound and by -z_U per unit of
  // an active upper bound (bounds in scaled units: times the factor).
  const std::vector<double>& x = fs.sys.x;
  out.objective = nlp->objective_value(x);
  const Index neq = nlp->equality_rows();
  for (size_t l = 0; l < problem.limits.size(); ++l) {
    const Limit& lim = problem.limits[l];
    LimitResult r;
    r.value = lim.quantity.value(x);
    const double lambda = last.lambda.empty() ? 0.0 : last.lambda[static_cast<size_t>(neq) + l];
    const double scale = std::max({std::fabs(r.value), lim.lower ? std::fabs(*lim.lower) : 0.0,
                                   lim.upper ? std::fabs(*lim.upper) : 0.0, 1e-12});
    const double near = 1e-6 * scale;
    if (lim.lower && r.value <= *lim.lower + near) r.activity = Activity::lower;
    if (lim.upper && r.value >= *lim.upper - near) r.activity = Activity::upper;
    if (r.activity != Activity::inactive) r.shadow_price = -lambda;
    if (lim.lower && r.value < *lim.lower) r.violation = *lim.lower - r.value;
    if (lim.upper && r.value > *lim.upper) r.violation = r.value - *lim.upper;
    out.limits.push_back(r);
  }
  for (const Decision& d : problem.decisions) {
    DecisionResult r;
    r.value = x[d.position - 1];
    const double scale = std::max({std::fabs(r.value), std::isfinite(d.lower) ? std::fabs(d.lower) : 0.0,
                                   std::isfinite(d.upper) ? std::fabs(d.upper) : 0.0, 1e-12});
    Index j = -1;
    for (Index c = 0; c < nlp->columns(); ++c)
      if (nlp->column_position(c) == d.position) j = c;
    const double f = nlp->factor(d.position);
    if (std::isfinite(d.lower) && r.value <= d.lower + 1e-6 * scale) {
      r.activity = Activity::lower;
      if (j >= 0 && !last.z_lower.empty()) r.shadow_price = last.z_lower[static_cast<size_t>(j)] * f;
    }
    if (std::isfinite(d.upper) && r.value >= d.upper - 1e-6 * scale) {
      r.activity = Activity::upper;
      if (j >= 0 && !last.z_upper.empty()) r.shadow_price = -last.z_upper[static_cast<size_t>(j)] * f;
    }
    out.decisions.push_back(r);
  }

  // Model bounds at the answer (not a decision's, not a physical zero or the
  // vapour fraction's 0 and 1).
  for (Index c = 0; c < nlp->columns(); ++c) {
    const int64_t p = nlp->column_position(c);
    bool is_decision = false;
    for (const Decision& d : problem.decisions) is_decision |= d.position == p;
    if (is_decision) continue;
    const double v = x[p - 1] * nlp->factor(p), lo = nlp->lower_bound(c), hi = nlp->upper_bound(c);
    const double tol = 1e-6 * std::max(1.0, std::fabs(v));
    const bool physical_lo = lo == 0.0, physical_hi = hi / nlp->factor(p) == 1.0 && fs.sys.types[p - 1] == 44;
    if ((lo > -kInfinity && v <= lo + tol && !physical_lo) || (hi < kInfinity && v >= hi - tol && !physical_hi))
      out.model_bounds_active.push_back(fs.sys.var_name(p));
  }

  switch (status) {
    case Ipopt::Solve_Succeeded:
    case Ipopt::Solved_To_Acceptable_Level: out.status = OptimiseStatus::optimal; break;
    case Ipopt::Infeasible_Problem_Detected: out.status = OptimiseStatus::infeasible; break;
    case Ipopt::Diverging_Iterates: out.status = OptimiseStatus::unbounded; break;
    case Ipopt::Maximum_Iterations_Exceeded: out.status = OptimiseStatus::iteration_limit; break;
    default: out.status = OptimiseStatus::failed; break;
  }

  // The worst equation and the most violated limit at the last point.
  {
    fs.residual_pass();
    const std::vector<double> r = fs.scaled_residuals();
    for (Index i = 0; i < neq; ++i) {
      const int64_t e = nlp->row_equation(i);
      double v = std::fabs(r[static_cast<size_t>(e - 1)]);
      if (nlp->is_complementarity_row(i)) v = std::max(0.0, v);
      if (!std::isfinite(v)) v = INFINITY;
      if (v > out.worst_residual || out.worst_equation.empty()) {
        out.worst_residual = v;
        out.worst_equation = fs.sys.eq_name(e);
      }
    }
    double worst = 0;
    for (size_t l = 0; l < out.limits.size(); ++l) {
      const Limit& lim = problem.limits[l];
      const double scale = std::max({lim.lower ? std::fabs(*lim.lower) : 0.0, lim.upper ? std::fabs(*lim.upper) : 0.0, 1e-12});
      const double v = out.limits[l].violation / scale;
      if (v > worst) worst = v, out.most_violated = static_cast<int>(l);
    }
  }

  switch (out.status) {
    case OptimiseStatus::optimal: break;
    case OptimiseStatus::infeasible:
      out.message = "the limits cannot all be met: the solver ended at a point of locally least infeasibility";
      break;
    case OptimiseStatus::unbounded: out.message = "the objective is unbounded: the iterates diverge"; break;
    case OptimiseStatus::iteration_limit:
      out.message = "the solver stopped at its iteration limit (" + std::to_string(problem.settings.max_iterations) +
                    " iterations) without an optimum";
      break;
    case OptimiseStatus::failed:
      out.message = "the solver stopped without an optimum (status " + std::to_string(static_cast<int>(status)) + ")";
      break;
  }
  // Model bounds: an objective held only by them has no optimum of its own.
  if (out.status == OptimiseStatus::optimal && !out.model_bounds_active.empty()) {
    out.status = OptimiseStatus::unbounded;
    out.message = "the objective is limited only by the model's own bound on " + out.model_bounds_active.front();
  }
  if (out.status != OptimiseStatus::optimal && out.status != OptimiseStatus::infeasible) return out;

  // Verify: the Newton method on the exact equations at the decisions the
  // solver ended with (the flowsheet still holds them fixed), from its
  // point. An infeasible answer is so made a flowsheet that converges, whose
  // missed limits are then the limits' own.
  out.verification = solve(fs, problem.settings.newton_tolerance, problem.settings.newton_iterations);
  if (!out.verification.converged) {
    // From the blocks' own initialisation at those decisions instead, as a
    // simulation of them would start.
    restart_at_decisions(fs, problem);
    out.verification = solve(fs, problem.settings.newton_tolerance, problem.settings.newton_iterations);
  }
  if (!out.verification.converged) {
    out.verified = false;
    if (out.status == OptimiseStatus::infeasible) return out;
    out.verification_message = "the flowsheet equations do not converge at the optimal decisions: " +
                               out.verification.message;
    out.status = OptimiseStatus::failed;
    out.message = out.verification_message;
    return out;
  }
  settle_vanished_phases(fs, problem.settings.newton_tolerance);
  const bool limits_met = measure_limits(problem, x, out);
  out.objective = nlp->objective_value(x);
  for (size_t k = 0; k < problem.decisions.size(); ++k) out.decisions[k].value = x[problem.decisions[k].position - 1];
  if (out.status == OptimiseStatus::infeasible) return out;
  std::string why = limits_met ? "" : "a limit is missed at the verified point by more than 1e-6 relative";
  if (why.empty()) why = negative_flow(fs);
  if (why.empty()) why = same_as_a_simulation(fs, problem, out.message);
  out.verified = why.empty();
  if (!out.verified) {
    out.verification_message = why;
    out.status = OptimiseStatus::failed;
    out.message = why;
  }
  return out;
}

}  // namespace

namespace {

// The flowsheet simulated at these decision values from its units' own
// initialisation, as `qev solve` would run it.
SolveResult simulate_at(Flowsheet& fs, const Problem& problem, const std::vector<double>& decisions) {
  for (size_t k = 0; k < problem.decisions.size(); ++k)
    fs.sys.x[static_cast<size_t>(problem.decisions[k].position - 1)] = decisions[k];
  restart_at_decisions(fs, problem);
  return solve(fs, problem.settings.newton_tolerance, problem.settings.newton_iterations);
}

// Every flash of the flowsheet with both phases present.
bool all_two_phase(Flowsheet& fs) {
  for (const auto& b : fs.blocks) {
    const auto* f = dynamic_cast<const FlashBlockBase*>(b.get());
    if (!f || !f->ports().vapour_fraction) continue;
    const double vf = fs.sys.x[static_cast<size_t>(f->ports().vapour_fraction - 1)];
    if (!(vf > 0.0 && vf < 1.0)) return false;
  }
  return true;
}

// Decision values across their box (fraction t of each finite range; a
// decision with an open bound stays at the base case's value).
std::vector<double> across_the_box(const Problem& problem, const std::vector<double>& base, double t) {
  std::vector<double> v;
  for (size_t k = 0; k < problem.decisions.size(); ++k) {
    const Decision& d = problem.decisions[k];
    v.push_back(std::isfinite(d.lower) && std::isfinite(d.upper) ? d.lower + t * (d.upper - d.lower) : base[k]);
  }
  return v;
}

double scaled_violation(const Problem& problem, const OptimiseResult& r) {
  if (r.most_violated < 0) return 0.0;
  const Limit& lim = problem.limits[static_cast<size_t>(r.most_violated)];
  const double size = std::max({lim.lower ? std::fabs(*lim.lower) : 0.0, lim.upper ? std::fabs(*lim.upper) : 0.0, 1e-12});
  return r.limits[static_cast<size_t>(r.most_violated)].violation / size;
}

// The largest scaled residual of the flowsheet's equations at its values.
void measure_residual(Flowsheet& fs, OptimiseResult& r) {
  fs.residual_pass();
  const std::vector<double> res = fs.scaled_residuals();
  r.worst_residual = 0;
  r.worst_equation.clear();
  for (size_t e = 0; e < std::min(res.size(), static_cast<size_t>(fs.sys.neq)); ++e) {
    if (fs.is_dropped(static_cast<int64_t>(e) + 1)) continue;
    const double v = std::isfinite(res[e]) ? std::fabs(res[e]) : INFINITY;
    if (v > r.worst_residual || r.worst_equation.empty()) {
      r.worst_residual = v;
      r.worst_equation = fs.sys.eq_name(static_cast<int64_t>(e) + 1);
    }
  }
}

// "Infeasible" from one start is the solver's local verdict: it stopped
// where the limits' violation is locally least, and from a base case with
// a phase missing the program may see no way to a feasible point (the
// vanished phase's complementarity holds its vapour fraction at a bound).
// So the program is tried again from a feasibility phase (the limits and
// the equations without the objective) started at the base case, and from
// starts across the decisions' box where every flash has two phases. The
// first optimum found is the answer; if none, the least infeasible of the
// points whose flowsheet equations hold (converged by the Newton method),
// the base case at worst.
OptimiseResult restore(Flowsheet& fs, const Problem& problem, const std::vector<double>& base_decisions,
                       OptimiseResult first) {
  int iterations = first.iterations;
  const bool infeasible = first.status == OptimiseStatus::infeasible;
  const std::vector<double> first_x = fs.sys.x;
  std::vector<double> first_decisions;
  for (const Decision& d : problem.decisions) first_decisions.push_back(fs.sys.x[static_cast<size_t>(d.position - 1)]);
  std::optional<OptimiseResult> least;
  std::vector<double> least_x, least_decisions;
  auto consider = [&](OptimiseResult r) {
    iterations += r.iterations;
    if (r.status == OptimiseStatus::optimal) return std::optional<OptimiseResult>(std::move(r));
    if (r.status == OptimiseStatus::infeasible && r.verification.converged &&
        (!least || scaled_violation(problem, r) < scaled_violation(problem, *least))) {
      least_x = fs.sys.x;
      least_decisions.clear();
      for (const Decision& d : problem.decisions) least_decisions.push_back(fs.sys.x[static_cast<size_t>(d.position - 1)]);
      least = std::move(r);
    }
    return std::optional<OptimiseResult>();
  };
  int tries = 0, two_phase_starts = 0;
  auto done = [&](OptimiseResult r) {
    r.iterations = iterations;
    r.restarts = tries;
    return r;
  };
  if (infeasible) consider(first);

  // The feasibility phase from the base case, then the program from the
  // feasible point it finds.
  if (simulate_at(fs, problem, base_decisions).converged) {
    ++tries;
    Problem feasibility = problem;
    feasibility.objective.clear();
    OptimiseResult f = solve_program(fs, feasibility);
    iterations += f.iterations;
    if (f.status == OptimiseStatus::optimal)
      if (auto r = consider(solve_program(fs, problem))) return done(std::move(*r));
  }
  // Two-phase starts across the box.
  for (double t : {0.5, 0.25, 0.75, 0.1, 0.9}) {
    const SolveResult s = simulate_at(fs, problem, across_the_box(problem, base_decisions, t));
    if (!s.converged || !all_two_phase(fs)) continue;
    ++tries;
    ++two_phase_starts;
    if (auto r = consider(solve_program(fs, problem))) return done(std::move(*r));
  }

  // No optimum: the first verdict stands where it was not "infeasible";
  // else the least infeasible point whose equations hold.
  OptimiseResult out;
  if (!infeasible) {
    simulate_at(fs, problem, first_decisions);
    fs.sys.x = first_x;
    fs.residual_pass();
    first.iterations = iterations;
    first.restarts = tries;
    return first;
  }
  if (least) {
    out = std::move(*least);
    simulate_at(fs, problem, least_decisions);
    fs.sys.x = least_x;
  } else {
    out.verification = simulate_at(fs, problem, base_decisions);
    out.decisions.resize(problem.decisions.size());
    for (size_t k = 0; k < problem.decisions.size(); ++k) out.decisions[k].value = base_decisions[k];
    out.objective = 0;
    for (const ObjectiveTerm& t : problem.objective) out.objective += t.weight * t.quantity.value(fs.sys.x);
    measure_limits(problem, fs.sys.x, out);
  }
  out.status = OptimiseStatus::infeasible;
  out.message = "the limits cannot all be met: from the base case, " +
                std::string(tries > two_phase_starts ? "a feasibility phase from it" : "no feasibility phase (the base case does not converge again)") +
                " and " + std::to_string(two_phase_starts) + " two-phase " + (two_phase_starts == 1 ? "start" : "starts") +
                " within the decisions' bounds the solver found no feasible point; shown is the least infeasible point "
                "at which the flowsheet converges";
  measure_residual(fs, out);
  return done(std::move(out));
}

}  // namespace

OptimiseResult optimise(Flowsheet& fs, const Problem& problem) {
  std::vector<double> base;
  for (const Decision& d : problem.decisions) base.push_back(fs.sys.x[static_cast<size_t>(d.position - 1)]);
  const bool base_two_phase = all_two_phase(fs);
  OptimiseResult out = solve_program(fs, problem);
  // Verdicts of the solver from this one start that another start may
  // overturn: infeasible, an objective held by a bound the model set
  // around the base case, the solver stopped without a verdict, or at its
  // iteration limit from a base case with a phase missing (the program
  // can wander along the phase boundary there; a two-phase start reaches
  // the optimum).
  const bool local = out.status == OptimiseStatus::infeasible ||
                     (out.status == OptimiseStatus::iteration_limit && !base_two_phase) ||
                     (out.status == OptimiseStatus::unbounded && !out.model_bounds_active.empty()) ||
                     (out.status == OptimiseStatus::failed && out.verification_message.empty());
  if (local) out = restore(fs, problem, base, std::move(out));
  // Without an optimum the multipliers are those of a point that is not one
  // (of least infeasibility, or wherever the solver stopped): no shadow
  // prices.
  if (out.status != OptimiseStatus::optimal) {
    for (DecisionResult& d : out.decisions) d.shadow_price = 0;
    for (LimitResult& l : out.limits) l.shadow_price = 0;
  }
  return out;
}

}  // namespace qevfs
