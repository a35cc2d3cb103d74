#include "column.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "flowsheet.h"
#include "host.h"
#include "qev/host_services.h"
#include "refhost/thermo.h"

namespace qevfs {
namespace {

namespace thermo = refhost::thermo;

double s1() { return HOST_SCALE_SETTINGS[0]; }
double s2() { return HOST_SCALE_SETTINGS[1]; }
double s3() { return HOST_SCALE_SETTINGS[2]; }
double s5() { return HOST_SCALE_SETTINGS[4]; }

std::string num(double v) {
  std::ostringstream o;
  o.precision(6);
  o << v;
  return o.str();
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

const std::set<std::string> kQuantities = {"reflux_ratio",   "boilup_ratio",  "distillate_rate",
                                           "bottoms_rate",   "condenser_duty", "reboiler_duty",
                                           "mole_fraction", "recovery"};

std::vector<double> normalised(std::vector<double> v) {
  double sum = 0;
  for (double& d : v) {
    d = std::max(d, 0.0);
    sum += d;
  }
  for (double& d : v) d = sum > 0 ? d / sum : 1.0 / static_cast<double>(v.size());
  return v;
}

// The host's own property evaluations the initialisation uses.
struct HostView {
  const std::vector<int64_t>* comps = nullptr;
  int64_t selector = 0, nc = 0;

  // Temperature at which z boils (vf 0) or condenses (vf 1) at p; false
  // when the host's flash does not converge.
  bool saturation(const std::vector<double>& z, double p, double vf, double guess, double* t,
                  std::vector<double>* other = nullptr) const {
    thermo::FlashRequest req;
    req.spec = thermo::FlashSpec::p_vf;
    req.p = p;
    req.vf = vf;
    req.t = guess;
    thermo::FlashResult r;
    ++initialisation_clock().flashes;
    const bool ok = thermo::flash(comps->data(), z.data(), nc, selector, req, &r);
    if (!ok || !std::isfinite(r.t) || r.t <= 0) return false;
    *t = r.t;
    if (other) other->assign(vf < 0.5 ? r.y : r.x, (vf < 0.5 ? r.y : r.x) + nc);
    return true;
  }
  // The bubble point of liquid x at p by Newton's method on ln sum K x = 0
  // from `guess` (the host's K-values and their temperature derivatives,
  // the vapour at K x): a few K-value calls where the host's flash runs its
  // stability tests and verification. False when it does not settle, or
  // settles on the trivial K = 1 (then the caller asks the host's flash).
  bool bubble_point(const std::vector<double>& x, double p, double guess, double* t, std::vector<double>* y) const {
    const auto ncs = static_cast<size_t>(nc);
    std::vector<double> k(ncs), dk(ncs), yy(ncs);
    double tt = guess;
    if (!(tt > 0)) return false;
    // The vapour starts as the ideal-solution one (K from the liquid alone
    // would need a vapour): K x with K at y = x, renormalised each step.
    if (!thermo::kvalues(tt, p, x.data(), x.data(), nc, comps->data(), selector, k.data(), nullptr)) return false;
    for (size_t i = 0; i < ncs; ++i) yy[i] = k[i] * x[i];
    yy = normalised(yy);
    for (int it = 0; it < 30; ++it) {
      if (!thermo::kvalues(tt, p, x.data(), yy.data(), nc, comps->data(), selector, k.data(), dk.data())) return false;
      double sum = 0, dsum = 0, spread = 0;
      for (size_t i = 0; i < ncs; ++i) {
        if (!std::isfinite(k[i]) || !std::isfinite(dk[i])) return false;
        sum += k[i] * x[i];
        dsum += dk[i] * x[i];
        if (x[i] > 0) spread = std::max(spread, std::fabs(std::log(k[i])));
      }
      if (!(sum > 0) || !(dsum > 0) || spread < 1e-3) return false;
      const double f = std::log(sum), dt = std::clamp(-f * sum / dsum, -0.1 * tt, 0.1 * tt);
      for (size_t i = 0; i < ncs; ++i) yy[i] = k[i] * x[i] / sum;
      tt += dt;
      if (std::fabs(dt) < 1e-7 * tt && std::fabs(f) < 1e-8) {
        *t = tt;
        if (y) *y = yy;
        return true;
      }
    }
    return false;
  }
  std::vector<double> kvalues(double t, double p, const std::vector<double>& x,
                              const std::vector<double>& y) const {
    std::vector<double> k(static_cast<size_t>(nc), 1.0);
    if (!thermo::kvalues(t, p, x.data(), y.data(), nc, comps->data(), selector, k.data(), nullptr))
      std::fill(k.begin(), k.end(), 1.0);
    for (double& v : k)
      if (!std::isfinite(v) || v <= 0) v = 1.0;
    return k;
  }
  double enthalpy(bool vapour, double t, double p, const std::vector<double>& z) const {
    thermo::StateProperties sp;
    const bool ok = thermo::state_properties(vapour ? refhost::Phase::vapour : refhost::Phase::liquid, t, p,
                                             z.data(), nc, comps->data(), selector, &sp);
    return ok && std::isfinite(sp.h) ? sp.h : 0.0;
  }
};

class ColumnUnit : public Unit {
 public:
  explicit ColumnUnit(const UnitSpec& spec) : Unit(spec), cs_(*spec.column) {}

  void declare(Flowsheet& fs) override;
  void after_dim(Flowsheet& fs) override;
  void initialise(Flowsheet& fs) override;
  void bound(Flowsheet& fs) override;
  bool take_values(Flowsheet& fs, const UnitSpec& spec) override;
  void verify(Flowsheet& fs, std::vector<std::string>& notes) override;
  std::vector<int64_t> duties() const override {
    std::vector<int64_t> q;
    for (const Stage& st : stages_) q.push_back(st.q);
    return q;
  }

  ColumnProfile profile(Flowsheet& fs) const;
  ColumnBalance balance(Flowsheet& fs) const;

 private:
  struct Stage {
    int64_t feed = 0, h = 0, p = 0, t = 0, vf = 0, q = 0;  // host variables
    HostEquations* rows = nullptr;
    FlashBlockBase* flash = nullptr;
  };
  // Local variables of a stage's flash block: vapour and liquid component
  // flows (member i from 0), totals and enthalpy flows.
  VarRef vap(size_t s, int64_t i) const { return {stages_[s].flash->index_cell(flash_arg::vapour_flows), i}; }
  VarRef liq(size_t s, int64_t i) const { return {stages_[s].flash->index_cell(flash_arg::liquid_flows), i}; }
  VarRef vap_total(size_t s) const { return {stages_[s].flash->index_cell(flash_arg::vapour_total), 0}; }
  VarRef liq_total(size_t s) const { return {stages_[s].flash->index_cell(flash_arg::liquid_total), 0}; }
  VarRef vap_enthalpy(size_t s) const { return {stages_[s].flash->index_cell(flash_arg::vapour_enthalpy), 0}; }
  VarRef liq_enthalpy(size_t s) const { return {stages_[s].flash->index_cell(flash_arg::liquid_enthalpy), 0}; }

  void relax_adiabatic(const HostView& host, const std::vector<std::vector<double>>& f,
                       const std::vector<double>& fh, const std::vector<double>& pressure,
                       const std::vector<double>& ul, const std::vector<double>& uv, double total,
                       std::vector<double>& lo, std::vector<double>& vo, std::vector<double>& t,
                       std::vector<std::vector<double>>& x, std::vector<std::vector<double>>& y,
                       const std::optional<double>& reboiler_vf, const std::optional<double>& reboiler_duty) const;
  void validate(const Flowsheet& fs) const;
  void check_feasible(const Flowsheet& fs, const std::vector<double>& feed, double total) const;
  const Stream& distillate() const { return *outlets[0]; }
  const Stream& bottoms() const { return *outlets[1]; }
  const Stream& draw_stream(size_t k) const { return *outlets[2 + k]; }
  int64_t component_index(const Flowsheet& fs, const std::string& id) const {
    for (int64_t i = 0; i < fs.ctx.nc; ++i)
      if (fs.component_id(i) == id) return i;
    return -1;
  }
  // A product's stream row: its component flows as terms.
  void product_rows(Flowsheet& fs, HostEquations& h, const Stream& out, size_t s, bool vapour, int64_t split);
  void mixer_rows(Flowsheet& fs, size_t s);
  void specification_rows(Flowsheet& fs);
  bool constant_k(const Flowsheet& fs) const { return fs.kase.thermo.model == Model::constant_k; }
  bool total_condenser() const { return cs_.condenser == Condenser::total; }
  bool condenser() const { return cs_.condenser != Condenser::none; }
  bool reboiler() const { return cs_.reboiler; }

  const ColumnSpec& cs_;
  std::vector<Stage> stages_;
  int64_t split_ = 0;              // distillate fraction of the condensate (total condenser)
  std::vector<int64_t> draw_split_;  // fraction of the phase drawn off, per side draw
  HostEquations* spec_rows_ = nullptr;
  std::vector<int64_t> spec_vars_;  // one per specification
  double traffic_ = 1.0;            // the column's feed (kmol/s), for bounds
  std::vector<std::pair<const Stream*, PropertyBlock*>> product_enthalpy_;
};

void ColumnUnit::validate(const Flowsheet& fs) const {
  const std::string& f = spec_.field;
  const int64_t n = cs_.stages;
  if (n < 2) throw InputError(f + ".stages: a column needs at least two stages (condenser and reboiler), not " +
                              std::to_string(n));
  if (!(cs_.top_pressure > 0)) throw InputError(f + ".top_pressure: must be positive");
  if (!(cs_.pressure_drop >= 0)) throw InputError(f + ".pressure_drop: must not be negative");
  for (size_t k = 0; k < cs_.feed_stages.size(); ++k) {
    const int64_t st = cs_.feed_stages[k];
    if (st < 1 || st > n)
      throw InputError(f + ".feeds[" + std::to_string(k) + "].stage: stage " + std::to_string(st) +
                       " is outside the column (1 to " + std::to_string(n) + ")");
  }
  for (const ColumnDrawSpec& d : cs_.draws) {
    if (d.stage < 2 || d.stage > n - 1)
      throw InputError(d.field + ".stage: a side draw leaves a stage between condenser and reboiler (2 to " +
                       std::to_string(n - 1) + "), not " + std::to_string(d.stage));
    if (d.rate && !(*d.rate > 0)) throw InputError(d.field + ".rate: must be positive");
    if (d.fraction && !(*d.fraction > 0 && *d.fraction < 1))
      throw InputError(d.field + ".fraction: must be between 0 and 1 (exclusive)");
    if (d.rate.has_value() == d.fraction.has_value())
      throw InputError(d.field + ": give either rate or fraction");
  }
  // With K-values that do not depend on temperature each stage's phase
  // split follows from its composition alone: the duties move only the
  // temperatures, never the flows, and two flow specifications leave the
  // column's equations singular.
  if (constant_k(fs))
    throw InputError(f + ".type: a column needs K-values that depend on temperature; with the constant-k model "
                     "the duties cannot move the stage flows (use ideal, wilson or peng-robinson)");
  const size_t wanted = (condenser() ? 1 : 0) + (reboiler() ? 1 : 0);
  if (cs_.specs.size() != wanted)
    throw InputError(f + ".specifications: this column takes " + std::to_string(wanted) +
                     " specification" + (wanted == 1 ? "" : "s") + " (one for each of its condenser and reboiler), not " +
                     std::to_string(cs_.specs.size()));
  std::set<std::string> seen;
  for (const ColumnSpecItem& s : cs_.specs) {
    if (!kQuantities.count(s.quantity))
      throw InputError(s.field + ".quantity: unknown column specification " + quoted(s.quantity) +
                       " (reflux_ratio, boilup_ratio, distillate_rate, bottoms_rate, condenser_duty, "
                       "reboiler_duty, mole_fraction, recovery)");
    const bool composition = s.quantity == "mole_fraction" || s.quantity == "recovery";
    if (!condenser() && (s.quantity == "reflux_ratio" || s.quantity == "condenser_duty"))
      throw InputError(s.field + ".quantity: " + s.quantity + " needs a condenser (this column has none)");
    if (!reboiler() && (s.quantity == "boilup_ratio" || s.quantity == "reboiler_duty"))
      throw InputError(s.field + ".quantity: " + s.quantity + " needs a reboiler (this column has none)");
    if (composition) {
      if (s.product != "distillate" && s.product != "bottoms")
        throw InputError(s.field + ".product: " + quoted(s.product) + " is not a product (distillate, bottoms)");
      if (component_index(fs, s.component) < 0)
        throw InputError(s.field + ".component: unknown component " + quoted(s.component));
      if (!(s.value > 0 && s.value < 1))
        throw InputError(s.field + ".value: a " + (s.quantity == "recovery" ? "recovery" : "mole fraction") +
                         " of " + num(s.value) + " cannot be reached (it lies between 0 and 1, exclusive)");
    } else if (s.quantity == "condenser_duty") {
      if (!(s.value < 0)) throw InputError(s.field + ".value: a condenser duty removes heat: it must be negative");
    } else if (s.quantity == "reboiler_duty") {
      if (!(s.value > 0)) throw InputError(s.field + ".value: a reboiler duty adds heat: it must be positive");
    } else if (!(s.value > 0)) {
      throw InputError(s.field + ".value: " + s.quantity + " must be positive");
    }
    const std::string key = s.quantity + (composition ? "/" + s.product + "/" + s.component : "");
    if (!seen.insert(key).second)
      throw InputError(s.field + ".quantity: " + s.quantity + " is specified twice");
  }
  if (seen.count("distillate_rate") && seen.count("bottoms_rate") && cs_.draws.empty())
    throw InputError(cs_.specs[1].field + ".quantity: distillate_rate and bottoms_rate fix the same quantity "
                     "(they add up to the column's feed)");
}

void ColumnUnit::declare(Flowsheet& fs) {
  validate(fs);
  const int64_t nc = fs.ctx.nc;
  const auto n = static_cast<size_t>(cs_.stages);
  const std::string& u = name();
  first_var = fs.nhost + 1;
  stages_.resize(n);
  for (size_t s = 0; s < n; ++s) {
    Stage& st = stages_[s];
    const std::string p = u + ".S" + std::to_string(s + 1);
    for (int64_t i = 0; i < nc; ++i) {
      const int64_t v = fs.add_var(p + ".FEED." + fs.component_id(i) + ".FLOW", 11, s1(), 0.0, false);
      if (i == 0) st.feed = v;
    }
    st.h = fs.add_var(p + ".FEED.ENTH", 6, s3(), 0.0, false);
    st.p = fs.add_var(p + ".PRES", 20, s5(), cs_.top_pressure + static_cast<double>(s) * cs_.pressure_drop, true);
    const bool heated = (s == 0 && condenser()) || (s + 1 == n && reboiler());
    st.t = fs.add_var(p + ".TEMP", 22, s2(), 0.0, false);
    const bool bubble = s == 0 && total_condenser();
    st.vf = fs.add_var(p + ".VFRC", 44, 1.0, bubble ? 0.0 : 0.5, bubble);
    st.q = fs.add_var(p + ".DUTY", 13, s3() * s1(), 0.0, !heated);
  }
  if (total_condenser()) split_ = fs.add_var(u + ".DIST.FRAC", 44, 1.0, 0.5, false);
  for (size_t k = 0; k < cs_.draws.size(); ++k) {
    const ColumnDrawSpec& d = cs_.draws[k];
    draw_split_.push_back(fs.add_var(u + ".DRAW" + std::to_string(k + 1) + ".FRAC", 44, 1.0,
                                     d.fraction.value_or(0.1), d.fraction.has_value()));
  }
  for (const ColumnSpecItem& c : cs_.specs) {
    const bool duty = c.quantity == "condenser_duty" || c.quantity == "reboiler_duty";
    const bool rate = c.quantity == "distillate_rate" || c.quantity == "bottoms_rate";
    const std::string id = c.quantity + (c.product.empty() ? "" : "." + c.product + "." + c.component);
    spec_vars_.push_back(fs.add_var(u + ".SPEC." + id, duty ? 13 : rate ? 11 : 44,
                                    duty ? s3() * s1() : rate ? s1() : 1.0, c.value, true));
  }
  last_var = fs.nhost;
  if (condenser()) add_quantity("condenser_duty", stages_.front().q);
  if (reboiler()) add_quantity("reboiler_duty", stages_.back().q);
  for (size_t k = 0; k < cs_.specs.size(); ++k) {
    const ColumnSpecItem& c = cs_.specs[k];
    if (c.quantity == "condenser_duty" || c.quantity == "reboiler_duty") continue;
    add_quantity(c.quantity + (c.product.empty() ? "" : "." + c.product + "." + c.component), spec_vars_[k]);
  }

  // Stage by stage: the host's rows, then the flash block, so that the
  // Jacobian stays banded.
  for (size_t s = 0; s < n; ++s) {
    Stage& st = stages_[s];
    st.rows = &fs.add_host_block(this, u + " stage " + std::to_string(s + 1));
    FlashPorts f;
    f.feed_first = st.feed;
    f.feed_enthalpy = st.h;
    f.pressure = st.p;
    f.temperature = st.t;
    f.vapour_fraction = st.vf;
    f.duty = st.q;
    f.code = 2;  // each block initialises at its stage temperature
    st.flash = &fs.add_flash(this, spec_.block.value_or(fs.kase.block), f);
    // The products' molar enthalpies from the phase enthalpy relation
    // (defined for a phase without flow too: the incipient phase's).
    auto enthalpy = [&](const Stream& o, bool vapour) {
      product_enthalpy_.emplace_back(
          &o, &fs.add_property(this, Family::en, vapour, *st.flash, o.h, st.flash->label() + (vapour ? "HV" : "HL")));
    };
    if (s == 0) enthalpy(distillate(), !total_condenser());
    if (s + 1 == n) enthalpy(bottoms(), false);
    for (size_t k = 0; k < cs_.draws.size(); ++k)
      if (static_cast<size_t>(cs_.draws[k].stage) == s + 1) enthalpy(draw_stream(k), cs_.draws[k].vapour);
  }
  for (size_t s = 0; s < n; ++s) mixer_rows(fs, s);
  specification_rows(fs);
}

// A product of stage s: component flows (all of the phase, or the fraction
// `split` of it), T, P and molar enthalpy of the phase.
void ColumnUnit::product_rows(Flowsheet& fs, HostEquations& h, const Stream& out, size_t s, bool vapour,
                              int64_t split) {
  const int64_t nc = fs.ctx.nc;
  for (int64_t i = 0; i < nc; ++i) {
    HostRow r;
    r.name = out.name + "." + fs.component_id(i) + ".FLOW";
    r.scale = s1();
    r.add(1.0, host_var(out.first + i));
    if (split) r.add(-1.0, host_var(split), vapour ? vap(s, i) : liq(s, i));
    else r.add(-1.0, vapour ? vap(s, i) : liq(s, i));
    h.add(r);
  }
  HostRow t;
  t.name = out.name + ".TEMP";
  t.scale = s2();
  t.add(1.0, host_var(out.t)).add(-1.0, host_var(stages_[s].t));
  h.add(t);
  HostRow p;
  p.name = out.name + ".PRES";
  p.scale = s5();
  p.add(1.0, host_var(out.p)).add(-1.0, host_var(stages_[s].p));
  h.add(p);
}

// Stage s's feed: the liquid from above less what left it (distillate,
// liquid side draws), the vapour from below less its side draws, and the
// column feeds on this stage; then the stage's own products.
void ColumnUnit::mixer_rows(Flowsheet& fs, size_t s) {
  const int64_t nc = fs.ctx.nc;
  const size_t n = stages_.size();
  HostEquations& h = *stages_[s].rows;
  const Stage& st = stages_[s];
  const std::string p = name() + ".S" + std::to_string(s + 1);
  std::vector<const Stream*> feeds;
  for (size_t k = 0; k < inlets.size(); ++k)
    if (static_cast<size_t>(cs_.feed_stages[k]) == s + 1) feeds.push_back(inlets[k]);
  // Streams leaving the neighbours besides the flow between the stages.
  std::vector<const Stream*> off_above, off_below;
  if (s >= 1) {
    if (s == 1 && total_condenser()) off_above.push_back(&distillate());
    for (size_t k = 0; k < cs_.draws.size(); ++k)
      if (!cs_.draws[k].vapour && static_cast<size_t>(cs_.draws[k].stage) == s) off_above.push_back(&draw_stream(k));
  }
  if (s + 1 < n)
    for (size_t k = 0; k < cs_.draws.size(); ++k)
      if (cs_.draws[k].vapour && static_cast<size_t>(cs_.draws[k].stage) == s + 2) off_below.push_back(&draw_stream(k));

  for (int64_t i = 0; i < nc; ++i) {
    HostRow r;
    r.name = p + "." + fs.component_id(i) + ".BAL";
    r.scale = s1();
    r.add(1.0, host_var(st.feed + i));
    if (s >= 1) r.add(-1.0, liq(s - 1, i));
    for (const Stream* o : off_above) r.add(1.0, host_var(o->first + i));
    if (s + 1 < n) r.add(-1.0, vap(s + 1, i));
    for (const Stream* o : off_below) r.add(1.0, host_var(o->first + i));
    for (const Stream* f : feeds) r.add(-1.0, host_var(f->first + i));
    h.add(r);
  }
  HostRow e;
  e.name = p + ".ENTH.BAL";
  e.scale = s1() * s3();
  for (int64_t i = 0; i < nc; ++i) e.add(1.0, host_var(st.h), host_var(st.feed + i));
  if (s >= 1) e.add(-1.0, liq_enthalpy(s - 1));
  if (s + 1 < n) e.add(-1.0, vap_enthalpy(s + 1));
  for (const Stream* o : off_above)
    for (int64_t i = 0; i < nc; ++i) e.add(1.0, host_var(o->h), host_var(o->first + i));
  for (const Stream* o : off_below)
    for (int64_t i = 0; i < nc; ++i) e.add(1.0, host_var(o->h), host_var(o->first + i));
  for (const Stream* f : feeds)
    for (int64_t i = 0; i < nc; ++i) e.add(-1.0, host_var(f->h), host_var(f->first + i));
  h.add(e);

  // The products of this stage.
  if (s == 0) product_rows(fs, h, distillate(), 0, !total_condenser(), split_);
  if (s + 1 == n) product_rows(fs, h, bottoms(), s, false, 0);
  for (size_t k = 0; k < cs_.draws.size(); ++k) {
    const ColumnDrawSpec& d = cs_.draws[k];
    if (static_cast<size_t>(d.stage) != s + 1) continue;
    product_rows(fs, h, draw_stream(k), s, d.vapour, draw_split_[k]);
    if (d.rate) {
      HostRow r;
      r.name = draw_stream(k).name + ".RATE";
      r.scale = s1();
      r.constant = -*d.rate;
      for (int64_t i = 0; i < nc; ++i) r.add(1.0, host_var(draw_stream(k).first + i));
      h.add(r);
    }
  }
}

// Each specification a row against its value variable.
void ColumnUnit::specification_rows(Flowsheet& fs) {
  const int64_t nc = fs.ctx.nc;
  spec_rows_ = &fs.add_host_block(this, name() + " specifications");
  const size_t last = stages_.size() - 1;
  auto product = [&](const std::string& which) -> const Stream& {
    return which == "distillate" ? distillate() : bottoms();
  };
  for (size_t k = 0; k < cs_.specs.size(); ++k) {
    const ColumnSpecItem& c = cs_.specs[k];
    const VarRef value = host_var(spec_vars_[k]);
    HostRow r;
    r.scale = s1();
    const std::string& q = c.quantity;
    if (q == "reflux_ratio") {
      // Reflux over distillate: the condensate less the distillate (total),
      // all of the condenser's liquid (partial).
      r.name = name() + ".SPEC.REFLUX";
      r.add(1.0, liq_total(0));
      if (!total_condenser()) {
        r.add(-1.0, value, vap_total(0));
      } else {
        for (int64_t i = 0; i < nc; ++i) {
          r.add(-1.0, host_var(distillate().first + i));
          r.add(-1.0, value, host_var(distillate().first + i));
        }
      }
    } else if (q == "boilup_ratio") {
      r.name = name() + ".SPEC.BOILUP";
      r.add(1.0, vap_total(last)).add(-1.0, value, liq_total(last));
    } else if (q == "distillate_rate" || q == "bottoms_rate") {
      const Stream& o = q == "distillate_rate" ? distillate() : bottoms();
      r.name = name() + ".SPEC." + (q == "distillate_rate" ? "DIST" : "BOTT") + ".RATE";
      r.add(-1.0, value);
      for (int64_t i = 0; i < nc; ++i) r.add(1.0, host_var(o.first + i));
    } else if (q == "condenser_duty" || q == "reboiler_duty") {
      r.name = name() + ".SPEC." + (q == "condenser_duty" ? "QCOND" : "QREB");
      r.scale = s1() * s3();
      r.add(1.0, host_var(q == "condenser_duty" ? stages_.front().q : stages_.back().q)).add(-1.0, value);
    } else if (q == "mole_fraction") {
      const Stream& o = product(c.product);
      const int64_t i0 = component_index(fs, c.component);
      r.name = name() + ".SPEC." + o.name + "." + c.component + ".MOLFRAC";
      for (int64_t i = 0; i < nc; ++i) r.add(-1.0, value, host_var(o.first + i));
      r.add(1.0, host_var(o.first + i0));
    } else {  // recovery: of the component's flow in all the feeds
      const Stream& o = product(c.product);
      const int64_t i0 = component_index(fs, c.component);
      r.name = name() + ".SPEC." + o.name + "." + c.component + ".RECOVERY";
      r.add(1.0, host_var(o.first + i0));
      for (const Stream* f : inlets) r.add(-1.0, value, host_var(f->first + i0));
    }
    spec_rows_->add(r);
  }
}

// The specifications' values are fixed variables of their rows: a new value
// is put in place once it passes the checks a build gives it (against the
// feeds as they stand). A specification of another quantity, product or
// component changes the rows: that needs a build.
bool ColumnUnit::take_values(Flowsheet& fs, const UnitSpec& spec) {
  if (!spec.column || spec.column->specs.size() != cs_.specs.size()) return false;
  for (size_t k = 0; k < cs_.specs.size(); ++k) {
    const ColumnSpecItem &a = cs_.specs[k], &b = spec.column->specs[k];
    if (a.quantity != b.quantity || a.product != b.product || a.component != b.component) return false;
  }
  // cs_ is this flowsheet's own copy of the case (Flowsheet::kase).
  auto& own = const_cast<std::vector<ColumnSpecItem>&>(cs_.specs);
  const std::vector<ColumnSpecItem> before = own;
  for (size_t k = 0; k < own.size(); ++k) own[k].value = spec.column->specs[k].value;
  try {
    validate(fs);
    std::vector<double> z(static_cast<size_t>(fs.ctx.nc), 0.0);
    double total = 0;
    for (const Stream* in : inlets)
      for (int64_t i = 0; i < fs.ctx.nc; ++i) {
        const double v = std::max(0.0, fs.sys.value(in->first + i));
        z[static_cast<size_t>(i)] += v;
        total += v;
      }
    if (total > 0) check_feasible(fs, z, total);
  } catch (...) {
    own = before;
    throw;
  }
  // (A value a design specification freed is the answer's to keep.)
  for (size_t k = 0; k < own.size(); ++k)
    if (fs.is_fixed(spec_vars_[k])) fs.sys.value(spec_vars_[k]) = own[k].value;
  return true;
}

void ColumnUnit::after_dim(Flowsheet& fs) {
  // A total condenser on the two-phase block: at the bubble point the lower
  // slack is held at zero and the row that vanishes there is dropped.
  FlashBlockBase& top = *stages_.front().flash;
  if (!total_condenser() || top.is_general()) return;
  held_slack = top.slack_held(fs.sys, true);
  dropped_row = top.row_dropped(fs.sys, true);
  fs.hold(held_slack, dropped_row);
}

// Specifications that no column can meet with the feed it has.
void ColumnUnit::check_feasible(const Flowsheet& fs, const std::vector<double>& feed, double total) const {
  std::map<std::string, double> rate;
  double draws = 0;
  for (const ColumnDrawSpec& d : cs_.draws) draws += d.rate.value_or(0.0);
  for (const ColumnSpecItem& c : cs_.specs)
    if (c.quantity == "distillate_rate" || c.quantity == "bottoms_rate") {
      if (c.value + draws >= total)
        throw InputError(c.field + ".value: " + c.quantity + " " + num(c.value) +
                         " kmol/s is not below the column's feed of " + num(total) + " kmol/s" +
                         (draws > 0 ? " less its side draws" : ""));
      rate[c.quantity == "distillate_rate" ? "distillate" : "bottoms"] = c.value;
    }
  for (const ColumnSpecItem& c : cs_.specs) {
    if (c.quantity != "mole_fraction" && c.quantity != "recovery") continue;
    auto it = rate.find(c.product);
    if (it == rate.end()) continue;
    // The component's flow in the product that the two specifications fix.
    const double fc = feed[static_cast<size_t>(component_index(fs, c.component))];
    const double need = c.quantity == "mole_fraction" ? c.value * it->second : c.value * fc;
    if (c.quantity == "mole_fraction" && need > fc)
      throw InputError(c.field + ".value: a mole fraction " + num(c.value) + " of " + c.component + " in " +
                       num(it->second) + " kmol/s of " + c.product + " needs " + num(need) +
                       " kmol/s of it; the feeds bring " + num(fc));
    if (c.quantity == "recovery" && need > it->second)
      throw InputError(c.field + ".value: a recovery " + num(c.value) + " of " + c.component + " puts " + num(need) +
                       " kmol/s into " + num(it->second) + " kmol/s of " + c.product);
  }
}

// Gauss-Seidel sweeps, down the column and up again, of every stage's
// adiabatic flash on the host: the stage's feed is the column feeds on it,
// the liquid from the stage above and the vapour from the stage below at
// their last estimates (a reboiler flashed at its vapour fraction or its
// duty instead, when given). Stops when the temperatures and flows settle.
void ColumnUnit::relax_adiabatic(const HostView& host, const std::vector<std::vector<double>>& f,
                                 const std::vector<double>& fh, const std::vector<double>& pressure,
                                 const std::vector<double>& ul, const std::vector<double>& uv, double total,
                                 std::vector<double>& lo, std::vector<double>& vo, std::vector<double>& t,
                                 std::vector<std::vector<double>>& x, std::vector<std::vector<double>>& y,
                                 const std::optional<double>& reboiler_vf,
                                 const std::optional<double>& reboiler_duty) const {
  const size_t n = lo.size(), ncs = static_cast<size_t>(host.nc);
  std::vector<double> hl(n), hv(n);
  for (size_t s = 0; s < n; ++s) {
    hl[s] = host.enthalpy(false, t[s], pressure[s], x[s]);
    hv[s] = host.enthalpy(true, t[s], pressure[s], y[s]);
  }
  // The host's flash of the mixture m (its enthalpy flow energy) at p: at
  // the vapour fraction vf when given, else at the duty; and the stage s
  // set to its products.
  auto flash_mixture = [&](const std::vector<double>& m, double flow, double energy, double p, double t0,
                           const std::optional<double>& vf, double duty, thermo::FlashResult* r) {
    thermo::FlashRequest req;
    req.spec = thermo::FlashSpec::p_duty;
    req.p = p;
    req.t = t0;
    req.feed_h = energy / flow;
    req.duty = duty;
    req.flow = flow;
    if (vf) {
      req.spec = thermo::FlashSpec::p_vf;
      req.vf = *vf;
    }
    const std::vector<double> z = normalised(m);
    ++initialisation_clock().flashes;
    return thermo::flash(host.comps->data(), z.data(), host.nc, host.selector, req, r) && std::isfinite(r->t) &&
           r->t > 0;
  };
  auto take = [&](size_t s, const thermo::FlashResult& r, double vf, double flow) {
    t[s] = r.t;
    x[s].assign(r.x, r.x + ncs);
    y[s].assign(r.y, r.y + ncs);
    hl[s] = r.hl;
    hv[s] = r.hv;
    lo[s] = std::max(0.0, (1 - vf) * flow - ul[s]);
    vo[s] = std::max(0.0, vf * flow - uv[s]);
  };
  auto flash_stage = [&](size_t s) {
    std::vector<double> m(ncs, 0.0);
    double flow = 0, energy = fh[s];
    for (size_t i = 0; i < ncs; ++i) {
      m[i] = f[s][i] + (s >= 1 ? lo[s - 1] * x[s - 1][i] : 0.0) + (s + 1 < n ? vo[s + 1] * y[s + 1][i] : 0.0);
      flow += m[i];
    }
    if (s >= 1) energy += lo[s - 1] * hl[s - 1];
    if (s + 1 < n) energy += vo[s + 1] * hv[s + 1];
    if (!(flow > 0)) return 0.0;
    const bool bottom = s + 1 == n;
    thermo::FlashResult r;
    if (!flash_mixture(m, flow, energy, pressure[s], t[s], bottom ? reboiler_vf : std::nullopt,
                       bottom && !reboiler_vf && reboiler_duty ? *reboiler_duty : 0.0, &r))
      return 0.0;
    const double vf = std::clamp(r.vf, 0.0, 1.0);
    const double change = std::fabs(r.t - t[s]) / r.t + std::fabs(vf * flow - vo[s] - uv[s]) / total;
    take(s, r, vf, flow);
    return change;
  };
  // Without a reboiler, every stage starts at the adiabatic flash of all the
  // column's feeds together: the long middle of an absorber pinches near
  // that state, and the sweeps that carried a temperature front from the
  // bubble-point profile through the stages (about one stage per eight
  // sweeps) are spared; the profile of every stage then settles at once.
  // (A feed that is one phase as a whole keeps the bubble-point start.)
  if (!reboiler_vf && !reboiler_duty) {
    std::vector<double> m(ncs, 0.0);
    double flow = 0, energy = 0;
    for (size_t s = 0; s < n; ++s) {
      for (size_t i = 0; i < ncs; ++i) m[i] += f[s][i], flow += f[s][i];
      energy += fh[s];
    }
    thermo::FlashResult r;
    if (flash_mixture(m, flow, energy, 0.5 * (pressure.front() + pressure.back()), t[n / 2], std::nullopt, 0.0,
                      &r) &&
        r.vf > 0 && r.vf < 1)
      for (size_t s = 0; s < n; ++s) take(s, r, r.vf, flow);
  }
  // A long column fed at its two ends alone (an absorber) starts from the
  // relaxed profile of a column of kShort stages, its ends' stages kept and
  // its middle stage repeated between them: the long middle pinches near
  // that state, so a few sweeps of the long column (to a change of 1e-4,
  // from which the Newton method converges) stand for hundreds.
  constexpr size_t kShort = 30;
  bool ends_only = n >= 2 * kShort && !reboiler_vf && !reboiler_duty;
  for (size_t s = 1; ends_only && s + 1 < n; ++s)
    for (size_t i = 0; i < ncs; ++i) ends_only = ends_only && f[s][i] == 0;
  for (size_t s = 0; ends_only && s < n; ++s) ends_only = fh[s] == 0 || s == 0 || s + 1 == n;
  for (size_t s = 0; ends_only && s < n; ++s) ends_only = ul[s] == 0 && uv[s] == 0;
  if (ends_only) {
    const size_t half = kShort / 2;
    auto of = [&](size_t k) { return k < half ? k : n - kShort + k; };  // the long column's stage of k
    std::vector<std::vector<double>> fk(kShort), xk(kShort), yk(kShort);
    std::vector<double> fhk(kShort), pk(kShort), zero(kShort, 0.0), lk(kShort), vk(kShort), tk(kShort);
    for (size_t k = 0; k < kShort; ++k) {
      const size_t s = of(k);
      fk[k] = f[s];
      fhk[k] = fh[s];
      pk[k] = pressure[s];
      lk[k] = lo[s];
      vk[k] = vo[s];
      tk[k] = t[s];
      xk[k] = x[s];
      yk[k] = y[s];
    }
    relax_adiabatic(host, fk, fhk, pk, zero, zero, total, lk, vk, tk, xk, yk, std::nullopt, std::nullopt);
    for (size_t s = 0; s < n; ++s) {
      const size_t k = s < half ? s : (s >= n - half ? s - (n - kShort) : half - 1);
      lo[s] = lk[k];
      vo[s] = vk[k];
      t[s] = tk[k];
      x[s] = xk[k];
      y[s] = yk[k];
      hl[s] = host.enthalpy(false, t[s], pressure[s], x[s]);
      hv[s] = host.enthalpy(true, t[s], pressure[s], y[s]);
    }
  }
  for (int sweep = 0; sweep < 400; ++sweep) {
    double change = 0;
    for (size_t s = 0; s < n; ++s) change = std::max(change, flash_stage(s));
    for (size_t s = n; s-- > 0;) change = std::max(change, flash_stage(s));
    if (change < (ends_only ? 1e-4 : 1e-6)) break;
  }
}

// ---- initialisation ----------------------------------------------------------

void ColumnUnit::initialise(Flowsheet& fs) {
  System& sys = fs.sys;
  const int64_t nc = fs.ctx.nc;
  const auto ncs = static_cast<size_t>(nc);
  const size_t n = stages_.size();
  HostView host{&fs.ctx.comps, fs.ctx.selector, nc};
  InitialisationParts parts("column: feed conditions and product estimates");

  // Feeds by stage, their liquid fraction, the total.
  std::vector<std::vector<double>> f(n, std::vector<double>(ncs, 0.0));
  std::vector<double> fq(n, 0.0), fv(n, 0.0), fh(n, 0.0);  // liquid, vapour, enthalpy flows
  std::vector<double> z(ncs, 0.0);
  double total = 0, t_feed = 0;
  for (size_t k = 0; k < inlets.size(); ++k) {
    const Stream& in = *inlets[k];
    const size_t s = static_cast<size_t>(cs_.feed_stages[k] - 1);
    std::vector<double> flows(ncs);
    double ft = 0;
    for (int64_t i = 0; i < nc; ++i) {
      flows[i] = std::max(0.0, sys.value(in.first + i));
      f[s][i] += flows[i];
      z[i] += flows[i];
      ft += flows[i];
    }
    // The feed's thermal condition at the stage pressure: q, the liquid it
    // adds below, from its enthalpy between the saturated liquid's and the
    // saturated vapour's (above 1 subcooled, below 0 superheated).
    double q = 1;
    const double pst = sys.value(stages_[s].p);
    const std::vector<double> zf = normalised(flows);
    double tb = 0, td = 0;
    if (ft > 0 && !constant_k(fs) && host.saturation(zf, pst, 0.0, sys.value(in.t), &tb) &&
        host.saturation(zf, pst, 1.0, sys.value(in.t), &td)) {
      const double hl = host.enthalpy(false, tb, pst, zf), hv = host.enthalpy(true, td, pst, zf);
      if (hv > hl) q = std::clamp((hv - sys.value(in.h)) / (hv - hl), -5.0, 6.0);
    } else {
      double vf = 0;
      if (ft > 0 && !stream_vapour_fraction(fs.ctx.comps, flows, fs.ctx.selector, sys.value(in.t), sys.value(in.p), &vf))
        vf = 0;
      q = 1 - std::clamp(vf, 0.0, 1.0);
    }
    fq[s] += q * ft;
    fv[s] += (1 - q) * ft;
    fh[s] += ft * sys.value(in.h);
    total += ft;
    t_feed += ft * sys.value(in.t);
  }
  if (!(total > 0)) throw InputError(spec_.field + ".feeds: the column's feeds carry no flow");
  check_feasible(fs, z, total);
  t_feed /= total;
  traffic_ = total;
  z = normalised(z);
  std::vector<double> pressure(n);
  for (size_t s = 0; s < n; ++s) pressure[s] = sys.value(stages_[s].p);
  const double p_mid = 0.5 * (pressure.front() + pressure.back());

  // The feed's boiling point and K-values there; the latent heat.
  double t_bubble = t_feed;
  std::vector<double> y_bubble = z;
  const bool isothermal = constant_k(fs);
  if (!isothermal) host.saturation(z, p_mid, 0.0, t_feed, &t_bubble, &y_bubble);
  const std::vector<double> kf = host.kvalues(t_bubble, p_mid, z, normalised(y_bubble));
  double latent = host.enthalpy(true, t_bubble, p_mid, z) - host.enthalpy(false, t_bubble, p_mid, z);
  if (!(latent > 0)) latent = 0;

  // Side draw rates (a fraction: of the feed, as a first estimate).
  std::vector<double> draw_l(n, 0.0), draw_v(n, 0.0);
  double draws = 0;
  for (const ColumnDrawSpec& d : cs_.draws) {
    const double r = d.rate.value_or(d.fraction.value_or(0.0) * 0.5 * total);
    (d.vapour ? draw_v : draw_l)[static_cast<size_t>(d.stage - 1)] += r;
    draws += r;
  }
  const double avail = total - draws;
  double vapour_feed = 0;
  for (size_t s = 0; s < n; ++s) vapour_feed += fv[s];

  // Distillate rate and vapour traffic from the specifications, by constant
  // molar overflow: V(top) = V(bottom) + vapour fed, V(top) = (R + 1) D with
  // a condenser (D without), V(bottom) = Rb B with a reboiler (0 without).
  std::optional<double> d_rate, v_top, v_bot, reflux, boilup;
  auto split_of = [&](const std::string& comp, bool lighter) {
    const int64_t c = component_index(fs, comp);
    double sum = 0;
    for (size_t i = 0; i < ncs; ++i)
      if (lighter ? kf[i] > kf[c] : kf[i] < kf[c]) sum += z[i] * total;
    return std::pair<double, double>(sum, z[c] * total);
  };
  for (const ColumnSpecItem& c : cs_.specs) {
    const bool top = c.product == "distillate";
    if (c.quantity == "distillate_rate") d_rate = c.value;
    if (c.quantity == "bottoms_rate") d_rate = avail - c.value;
    if (c.quantity == "reflux_ratio") reflux = c.value;
    if (c.quantity == "boilup_ratio") boilup = c.value;
    if (c.quantity == "condenser_duty" && latent > 0) v_top = -c.value / latent;
    if (c.quantity == "reboiler_duty" && latent > 0) v_bot = c.value / latent;
    if ((c.quantity == "recovery" || c.quantity == "mole_fraction") && !d_rate) {
      // A sharp split about the component: those more volatile go up.
      const auto [beyond, own] = split_of(c.component, top);
      const double prod = c.quantity == "recovery" ? beyond + c.value * own
                          : c.value >= 0.5         ? beyond + 0.98 * own
                                                   : beyond / (1 - c.value);
      d_rate = top ? prod : avail - prod;
    }
  }
  if (!reboiler()) v_bot = 0.0;
  if (v_top && !v_bot) v_bot = *v_top - vapour_feed;
  if (v_bot && !v_top) v_top = *v_bot + vapour_feed;
  if (!d_rate) {
    if (!condenser() && v_top) d_rate = *v_top;
    else if (!condenser() && boilup) d_rate = (*boilup * avail + vapour_feed) / (1 + *boilup);
    else if (reflux && boilup) d_rate = (*boilup * avail + vapour_feed) / (*reflux + 1 + *boilup);
    else if (reflux && v_top) d_rate = *v_top / (*reflux + 1);
    else if (boilup && v_bot) d_rate = avail - *v_bot / *boilup;
    else d_rate = 0.5 * avail;
  }
  const double dist = std::clamp(*d_rate, 0.02 * avail, 0.98 * avail);
  const double bott = avail - dist;
  double r_top = 0.0;
  if (condenser()) {
    r_top = 2.0;
    if (reflux) r_top = *reflux;
    else if (v_top) r_top = *v_top / dist - 1;
    else if (boilup) r_top = (*boilup * bott + vapour_feed) / dist - 1;
    r_top = std::clamp(r_top, 0.05, 1e4);
  }

  // Flows by constant molar overflow: liquid down from each stage (lo),
  // vapour up (vo), liquid and vapour drawn off (ul, uv).
  std::vector<double> lo(n), vo(n, 0.0), ul = draw_l, uv = draw_v;
  const double tiny = 1e-6 * total;
  lo[0] = std::max(tiny, r_top * dist + (condenser() ? 0.0 : fq[0]));
  if (total_condenser()) ul[0] = dist;
  else vo[0] = dist;
  if (n >= 2) vo[1] = std::max(tiny, lo[0] + ul[0] + vo[0] - (fq[0] + fv[0]));
  for (size_t s = 1; s + 1 < n; ++s) {
    lo[s] = std::max(tiny, lo[s - 1] + fq[s] - ul[s]);
    vo[s + 1] = std::max(tiny, vo[s] + uv[s] - fv[s]);
  }
  lo[n - 1] = bott;
  vo[n - 1] = reboiler() ? std::max(tiny, lo[n - 2] + fq[n - 1] + fv[n - 1] - bott) : std::max(tiny, fv[n - 1]);

  // First split: Fenske-like distribution by the feed's K-values over half
  // the stages, scaled to the distillate rate.
  std::vector<double> x_top(ncs), x_bot(ncs);
  {
    const int64_t kref = static_cast<int64_t>(std::max_element(z.begin(), z.end()) - z.begin());
    const double m = 0.5 * static_cast<double>(n);
    auto dist_of = [&](double ln_theta, std::vector<double>* d) {
      double sum = 0;
      for (size_t i = 0; i < ncs; ++i) {
        const double a = ln_theta + m * std::log(kf[i] / kf[kref]);
        const double share = 1.0 / (1.0 + std::exp(-std::clamp(a, -700.0, 700.0)));
        if (d) (*d)[i] = share * z[i] * total;
        sum += share * z[i] * total;
      }
      return sum;
    };
    double lo_t = -200, hi_t = 200;
    for (int it = 0; it < 200; ++it) {
      const double mid = 0.5 * (lo_t + hi_t);
      (dist_of(mid, nullptr) < dist ? lo_t : hi_t) = mid;
    }
    std::vector<double> d(ncs);
    dist_of(0.5 * (lo_t + hi_t), &d);
    for (size_t i = 0; i < ncs; ++i) {
      x_top[i] = d[i];
      x_bot[i] = z[i] * total - d[i];
    }
    x_top = normalised(x_top);
    x_bot = normalised(x_bot);
  }

  parts.to("column: first profile (product boiling points)");
  // Temperatures between the products' boiling points (the distillate's
  // dew point for a vapour distillate); the constant-k column is isothermal.
  double t_top = t_bubble, t_bot = t_bubble;
  if (!isothermal) {
    if (!host.saturation(x_top, pressure.front(), total_condenser() ? 0.0 : 1.0, t_bubble, &t_top)) t_top = t_bubble;
    if (!host.saturation(x_bot, pressure.back(), 0.0, t_bubble, &t_bot)) t_bot = t_bubble;
  } else {
    t_top = t_bot = t_feed;
  }
  std::vector<double> t(n);
  std::vector<std::vector<double>> x(n), y(n), k(n);
  for (size_t s = 0; s < n; ++s) {
    const double w = n > 1 ? static_cast<double>(s) / static_cast<double>(n - 1) : 0.0;
    t[s] = t_top + w * (t_bot - t_top);
    x[s].resize(ncs);
    for (size_t i = 0; i < ncs; ++i) x[s][i] = (1 - w) * x_top[i] + w * x_bot[i];
    y[s] = x[s];
  }

  // Bubble-point passes: stage K-values from the host, the tridiagonal
  // component balances with these flows, stage temperatures at the new
  // liquids' bubble points (on Peng-Robinson Newton's method on the host's
  // K-values, the host's flash where that does not settle). On
  // Peng-Robinson with a condenser and a reboiler the vapour and liquid
  // flows then follow from each adiabatic stage's energy balance at the
  // new temperatures and compositions, the condenser's traffic and the
  // products held: constant molar overflow
  // leaves a long column's stages far off their energy balances (a vapour
  // feed, components of different latent heats), and the Newton method's
  // first steps from there backtrack further the longer the column. The
  // passes stop when the temperatures and flows settle.
  parts.to("column: bubble-point passes");
  // A column whose stages run nearly dry or flooded (a hot vapour feed
  // and a cold liquid one, little reflux and boil-up) is left at constant
  // molar overflow: there the energy balances of stages taken as boiling
  // liquids ask for flows the blocks' own phase states do not give.
  std::vector<double> f_total(n, 0.0), cumulative(n, 0.0);
  for (size_t s = 0; s < n; ++s) {
    for (size_t i = 0; i < ncs; ++i) f_total[s] += f[s][i];
    cumulative[s] = (s ? cumulative[s - 1] : -vo[0]) + f_total[s] - ul[s] - uv[s];
  }
  // Peng-Robinson's flash runs stability tests and verifies its answer: the
  // stage bubble points there are Newton's method on the K-values instead
  // (the other models' flash costs about what that costs). The ideal and
  // Wilson models keep constant molar overflow: from their energy-balance
  // profile, next to the answer, a benzene-toluene column's first Newton
  // step leaves it (the blocks' Rachford-Rice rows, started off 0).
  const bool newton_bubble = fs.kase.thermo.model == Model::peng_robinson;
  const auto cmo_lo = lo, cmo_vo = vo;
  const auto start_t = t;
  const auto start_x = x, start_y = y;
  bool energy_flows = condenser() && reboiler() && n >= 3 && newton_bubble && !fs.constant_molar_overflow;
  auto nearly_dry = [&] {
    for (size_t s = 0; s < n; ++s)
      if (lo[s] < 0.05 * cmo_lo[s] || vo[s] < 0.05 * cmo_vo[s]) return true;
    return false;
  };
  for (int pass = 0; pass < 40; ++pass) {
    const std::vector<double> t_before = t, v_before = vo;
    for (size_t s = 0; s < n; ++s) {
      k[s] = host.kvalues(t[s], pressure[s], x[s], y[s]);
      if (pass == 0) {
        for (size_t i = 0; i < ncs; ++i) y[s][i] = k[s][i] * x[s][i];
        y[s] = normalised(y[s]);
        k[s] = host.kvalues(t[s], pressure[s], x[s], y[s]);
      }
    }
    std::vector<std::vector<double>> xs(n, std::vector<double>(ncs));
    for (size_t i = 0; i < ncs; ++i) {
      std::vector<double> a(n, 0.0), b(n), c(n, 0.0), r(n);
      for (size_t s = 0; s < n; ++s) {
        if (s >= 1) a[s] = lo[s - 1];
        b[s] = -(lo[s] + ul[s] + (vo[s] + uv[s]) * k[s][i]);
        if (s + 1 < n) c[s] = vo[s + 1] * k[s + 1][i];
        r[s] = -f[s][i];
      }
      // Thomas algorithm.
      for (size_t s = 1; s < n; ++s) {
        const double m = a[s] / b[s - 1];
        b[s] -= m * c[s - 1];
        r[s] -= m * r[s - 1];
      }
      std::vector<double> v(n);
      v[n - 1] = r[n - 1] / b[n - 1];
      for (size_t s = n - 1; s-- > 0;) v[s] = (r[s] - c[s] * v[s + 1]) / b[s];
      for (size_t s = 0; s < n; ++s) xs[s][i] = std::isfinite(v[s]) ? std::max(v[s], 0.0) : 0.0;
    }
    for (size_t s = 0; s < n; ++s) {
      x[s] = normalised(xs[s]);
      for (size_t i = 0; i < ncs; ++i) y[s][i] = k[s][i] * x[s][i];
      y[s] = normalised(y[s]);
      double tb = t[s];
      std::vector<double> yb;
      if (!isothermal && ((newton_bubble && host.bubble_point(x[s], pressure[s], t[s], &tb, &yb)) ||
                          host.saturation(x[s], pressure[s], 0.0, t[s], &tb, &yb))) {
        t[s] = tb;
        y[s] = normalised(yb);
      }
    }
    if (energy_flows && pass > 0) {
      std::vector<double> hl(n), hv(n), lnew = lo, vnew = vo;
      for (size_t s = 0; s < n; ++s) {
        hl[s] = host.enthalpy(false, t[s], pressure[s], x[s]);
        hv[s] = host.enthalpy(true, t[s], pressure[s], y[s]);
      }
      // Stage s's energy balance with L(s) = V(s+1) + cumulative(s), the
      // material balance over the stages above it, gives V(s+1).
      bool ok = true;
      for (size_t s = 1; s + 1 < n && ok; ++s) {
        const double num = (cumulative[s] + ul[s]) * hl[s] + (vnew[s] + uv[s]) * hv[s] - lnew[s - 1] * hl[s - 1] - fh[s];
        const double den = hv[s + 1] - hl[s];
        vnew[s + 1] = den > 0 ? num / den : NAN;
        lnew[s] = vnew[s + 1] + cumulative[s];
        ok = std::isfinite(vnew[s + 1]) && vnew[s + 1] > tiny && lnew[s] > tiny;
      }
      if (ok) {
        lo = lnew;
        vo = vnew;
      }
    }
    double change = 0;
    for (size_t s = 0; s < n; ++s)
      change = std::max({change, std::fabs(t[s] - t_before[s]) / t[s], std::fabs(vo[s] - v_before[s]) / total});
    if (pass >= 5 && change < 1e-4) pass = 40;
    if (pass >= 39 && energy_flows && nearly_dry()) {
      // Again from the first profile, at constant molar overflow.
      energy_flows = false;
      lo = cmo_lo;
      vo = cmo_vo;
      t = start_t;
      x = start_x;
      y = start_y;
      pass = -1;
    }
  }

  if (energy_flows) ++fs.energy_balance_starts;

  // Without a condenser every stage above the reboiler is adiabatic, and
  // the bubble-point temperatures can lie far from the answer (an
  // absorber's liquid holds light gas that boils far below the stage
  // temperature; a stripper's cold feed condenses the vapour that reaches
  // it, and the stages below carry the cold liquid alone): there the stages
  // are relaxed to their steady state by sweeps of the host's adiabatic
  // flash, each stage fed by its neighbours' last products, a reboiler at
  // its specified duty, else at the vapour fraction of its boil-up (the
  // specified ratio Rb: Rb / (1 + Rb); else of its estimated traffic).
  if (!condenser()) {
    parts.to("column: adiabatic relaxation (host flashes)");
    std::optional<double> reboiler_vf, reboiler_duty;
    if (reboiler()) {
      for (const ColumnSpecItem& c : cs_.specs)
        if (c.quantity == "reboiler_duty") reboiler_duty = c.value;
      const double up = vo[n - 1], down = lo[n - 1];
      if (boilup) reboiler_vf = *boilup / (1 + *boilup);
      else if (!reboiler_duty) reboiler_vf = up + down > 0 ? up / (up + down) : 0.5;
    }
    relax_adiabatic(host, f, fh, pressure, ul, uv, total, lo, vo, t, x, y, reboiler_vf, reboiler_duty);
  }

  // What leaves the stages besides the flows between them: the distillate
  // share of a total condenser's liquid, the side draws' shares.
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::vector<double> off_l(n, 0.0), off_v(n, 0.0);  // fraction of the phase leaving
  if (split_) {
    off_l[0] = std::clamp(ratio(dist, dist + lo[0]), 1e-6, 1.0);
    sys.value(split_) = off_l[0];
  }
  for (size_t d = 0; d < cs_.draws.size(); ++d) {
    const ColumnDrawSpec& dr = cs_.draws[d];
    const auto s = static_cast<size_t>(dr.stage - 1);
    double frac = sys.value(draw_split_[d]);
    if (!dr.fraction) {
      const double phase = dr.vapour ? vo[s] + uv[s] : lo[s] + ul[s];
      frac = std::clamp(ratio(*dr.rate, phase), 1e-6, 0.9);
      sys.value(draw_split_[d]) = frac;
    }
    (dr.vapour ? off_v : off_l)[s] += frac;
  }

  // Every stage's feed from its neighbours' estimated products, then the
  // stage's flash block: adiabatic stages flash their feed at their duty
  // (so the block finds its own phase state), the condenser and reboiler at
  // the vapour fraction of their estimated traffic (at their temperatures a
  // flash of the estimated feed may leave one phase out, and a block that
  // starts at a bound of its vapour fraction with a zero slack starts on a
  // singular Jacobian).
  parts.to("column: stage blocks' own initialisations");
  std::vector<double> hl(n), hv(n);
  for (size_t s = 0; s < n; ++s) {
    hl[s] = host.enthalpy(false, t[s], pressure[s], x[s]);
    hv[s] = host.enthalpy(true, t[s], pressure[s], y[s]);
  }
  for (size_t s = 0; s < n; ++s) {
    const Stage& st = stages_[s];
    double sum = 0, energy = fh[s];
    for (size_t i = 0; i < ncs; ++i) {
      double v = f[s][i];
      if (s >= 1) v += lo[s - 1] * x[s - 1][i];
      if (s + 1 < n) v += vo[s + 1] * y[s + 1][i];
      sys.value(st.feed + static_cast<int64_t>(i)) = v;
      sum += v;
    }
    if (s >= 1) energy += lo[s - 1] * hl[s - 1];
    if (s + 1 < n) energy += vo[s + 1] * hv[s + 1];
    sys.value(st.h) = sum > 0 ? energy / sum : hl[s];
    sys.value(st.t) = t[s];
    if (!fs.is_fixed(st.vf)) {
      const double up = vo[s] + uv[s], down = lo[s] + ul[s];
      sys.value(st.vf) = up + down > 0 ? up / (up + down) : 0.5;
    }
    st.flash->set_initialisation_code(fs.is_fixed(st.q) ? 1 : 3);
  }
  auto flash_stage = [&](size_t s) {
    // (An adiabatic stage's duty and a total condenser's VF are put back
    // quietly.)
    fs.initialise_flash(*stages_[s].flash, false);
  };
  for (size_t s = 0; s < n; ++s) {
    flash_stage(s);
    double stage_feed = 0;
    for (int64_t i = 0; i < nc; ++i) stage_feed += sys.value(stages_[s].feed + i);
    traffic_ = std::max(traffic_, stage_feed);
  }
  for (const Stage& st : stages_) st.flash->set_initialisation_code(2);

  // The products from the blocks' own answers.
  auto settle = [&](const Stream& o, size_t s, bool vapour, double frac) {
    const FlashBlockBase& b = *stages_[s].flash;
    const int64_t first = b.position(vapour ? flash_arg::vapour_flows : flash_arg::liquid_flows);
    for (int64_t i = 0; i < nc; ++i) sys.value(o.first + i) = frac * sys.value(first + i);
    sys.value(o.t) = sys.value(stages_[s].t);
    sys.value(o.p) = sys.value(stages_[s].p);
    sys.value(o.h) = vapour ? hv[s] : hl[s];
  };
  settle(distillate(), 0, !total_condenser(), split_ ? off_l[0] : 1.0);
  settle(bottoms(), n - 1, false, 1.0);
  for (size_t d = 0; d < cs_.draws.size(); ++d) {
    const ColumnDrawSpec& dr = cs_.draws[d];
    settle(draw_stream(d), static_cast<size_t>(dr.stage - 1), dr.vapour, sys.value(draw_split_[d]));
  }
  for (auto& [stream, relation] : product_enthalpy_) fs.settle(*relation);
}

void ColumnUnit::bound(Flowsheet& fs) {
  System& s = fs.sys;
  for (const Stage& st : stages_) {
    const double t0 = s.value(st.t);
    if (!fs.is_fixed(st.t) && t0 > 0) {
      s.lower[st.t - 1] = 0.5 * t0;
      s.upper[st.t - 1] = 1.5 * t0;
      s.step[st.t - 1] = 0.1 * t0;
    }
    if (!st.flash->is_general() && !fs.is_fixed(st.vf)) {
      s.lower[st.vf - 1] = 0.0;
      s.upper[st.vf - 1] = 1.0;
      s.step[st.vf - 1] = 1.0;
    }
    for (int64_t i = 0; i < fs.ctx.nc; ++i) s.lower[st.feed + i - 1] = 0.0;
    // The blocks bound their product flows by their own feed at the start;
    // a stage's traffic may grow from almost nothing (a stage that starts
    // dry or flooded), so the column's traffic sets the flows' bounds.
    const FlashBlockBase& b = *st.flash;
    // The two-phase block's Rachford-Rice value and slacks are flows too
    // (sums of feed flows): their bounds follow the traffic as well.
    if (const auto* two = dynamic_cast<const TwoPhaseFlash*>(&b)) {
      const int64_t phi = two->phi(), u = two->upper_slack(), w = two->lower_slack();
      for (int64_t v : {phi, u, w}) {
        if (fs.is_fixed(v)) continue;
        s.upper[v - 1] = std::max(s.upper[v - 1], 1000.0 * traffic_);
        s.step[v - 1] = std::max(s.step[v - 1], 0.5 * traffic_);
      }
      s.lower[phi - 1] = std::min(s.lower[phi - 1], -1000.0 * traffic_);
    }
    for (int arg : {flash_arg::vapour_enthalpy, flash_arg::liquid_enthalpy}) {
      const int64_t v = b.position(arg);
      if (fs.is_fixed(v)) continue;
      const double e = std::max(traffic_, s1()) * s3();
      s.upper[v - 1] = std::max(s.upper[v - 1], 1000.0 * e);
      s.lower[v - 1] = std::min(s.lower[v - 1], -1000.0 * e);
      s.step[v - 1] = std::max(s.step[v - 1], 0.1 * e);
    }
    for (int arg : {flash_arg::vapour_flows, flash_arg::liquid_flows, flash_arg::vapour_total, flash_arg::liquid_total}) {
      const int64_t count = flash_arg::is_group(arg) ? fs.ctx.nc : 1;
      for (int64_t i = 0; i < count; ++i) {
        const int64_t v = b.position(arg) + i;
        if (fs.is_fixed(v)) continue;
        s.upper[v - 1] = std::max(s.upper[v - 1], 1000.0 * traffic_);
        s.step[v - 1] = std::max(s.step[v - 1], 0.5 * traffic_);
      }
    }
  }
  if (split_) {
    s.lower[split_ - 1] = 0.0;
    s.upper[split_ - 1] = 1.0;
  }
  for (int64_t v : draw_split_) {
    s.lower[v - 1] = 0.0;
    s.upper[v - 1] = 1.0;
  }
}

// ---- answers -------------------------------------------------------------------

ColumnProfile ColumnUnit::profile(Flowsheet& fs) const {
  System& s = fs.sys;
  ColumnProfile p;
  p.name = name();
  p.condenser = cs_.condenser;
  p.reboiler = cs_.reboiler;
  p.feed_stages = cs_.feed_stages;
  p.block = stages_.empty() ? "" : (stages_.front().flash->is_general() ? "general" : "two-phase");
  for (size_t j = 0; j < stages_.size(); ++j) {
    const Stage& st = stages_[j];
    const FlashBlockBase& b = *st.flash;
    StageState g;
    g.stage = static_cast<int64_t>(j + 1);
    g.t = s.value(st.t);
    g.p = s.value(st.p);
    g.vapour = s.value(b.position(flash_arg::vapour_total));
    g.liquid = s.value(b.position(flash_arg::liquid_total));
    g.duty = s.value(st.q);
    g.vf = b.vapour_fraction(s);
    g.x = b.composition(s, false);
    g.y = b.composition(s, true);
    if (j == 0 && total_condenser()) g.phase = "bubble point";
    else if (g.vf <= 1e-12) g.phase = "liquid";
    else if (g.vf >= 1 - 1e-12) g.phase = "vapour";
    else g.phase = "two-phase";
    p.stages.push_back(std::move(g));
  }
  p.condenser_duty = p.stages.front().duty;
  p.reboiler_duty = p.stages.back().duty;
  double dsum = 0, bsum = 0;
  for (int64_t i = 0; i < fs.ctx.nc; ++i) {
    dsum += s.value(distillate().first + i);
    bsum += s.value(bottoms().first + i);
  }
  const double reflux = total_condenser() ? p.stages.front().liquid - dsum : p.stages.front().liquid;
  p.reflux_ratio = condenser() && dsum > 0 ? reflux / dsum : 0.0;
  p.boilup_ratio = reboiler() && bsum > 0 ? p.stages.back().vapour / bsum : 0.0;
  return p;
}

ColumnBalance ColumnUnit::balance(Flowsheet& fs) const {
  System& s = fs.sys;
  const int64_t nc = fs.ctx.nc;
  ColumnBalance b;
  b.component.assign(static_cast<size_t>(nc), 0.0);
  double e_in = 0, e_out = 0, scale = 0;
  auto enthalpy_flow = [&](const Stream& st) {
    double f = 0;
    for (int64_t i = 0; i < nc; ++i) f += s.value(st.first + i);
    return f * s.value(st.h);
  };
  for (int64_t i = 0; i < nc; ++i) {
    double in = 0, out = 0;
    for (const Stream* st : inlets) in += s.value(st->first + i);
    for (const Stream* st : outlets) out += s.value(st->first + i);
    b.component[static_cast<size_t>(i)] = in > 0 ? (in - out) / in : (in - out);
  }
  for (const Stream* st : inlets) {
    const double h = enthalpy_flow(*st);
    e_in += h;
    scale = std::max(scale, std::fabs(h));
  }
  for (const Stream* st : outlets) {
    const double h = enthalpy_flow(*st);
    e_out += h;
    scale = std::max(scale, std::fabs(h));
  }
  for (const Stage& st : stages_) {
    const double q = s.value(st.q);
    e_in += q;
    scale = std::max(scale, std::fabs(q));
  }
  b.energy = scale > 0 ? (e_in - e_out) / scale : 0.0;
  return b;
}

void ColumnUnit::verify(Flowsheet& fs, std::vector<std::string>& notes) {
  System& s = fs.sys;
  const ColumnProfile p = profile(fs);
  for (size_t j = 0; j < stages_.size(); ++j) {
    const Stage& st = stages_[j];
    const StageState& g = p.stages[j];
    std::vector<double> z(static_cast<size_t>(fs.ctx.nc));
    for (int64_t i = 0; i < fs.ctx.nc; ++i) z[static_cast<size_t>(i)] = s.value(st.feed + i);
    // A stage the profile shows with one phase is checked as one phase.
    const double vf = g.phase == "liquid" ? 0.0 : g.phase == "vapour" ? 1.0 : std::clamp(g.vf, 0.0, 1.0);
    const bool saturation = g.phase == "bubble point";
    thermo::Verification v;
    if (!thermo::verify_equilibrium(g.t, g.p, z.data(), g.x.data(), g.y.data(), vf, saturation, fs.ctx.nc,
                                    fs.ctx.comps.data(), fs.ctx.selector, &v))
      notes.push_back(name() + " stage " + std::to_string(j + 1) + ": " + v.reason);
  }
}

}  // namespace

std::unique_ptr<Unit> make_column(const UnitSpec& spec) {
  if (!spec.column) throw InputError(spec.field + ": a column needs its stages and specifications");
  return std::make_unique<ColumnUnit>(spec);
}

bool is_column(const Unit& u) { return dynamic_cast<const ColumnUnit*>(&u) != nullptr; }

ColumnProfile column_profile(Flowsheet& fs, const Unit& column) {
  return static_cast<const ColumnUnit&>(column).profile(fs);
}

ColumnBalance column_balance(Flowsheet& fs, const Unit& column) {
  return static_cast<const ColumnUnit&>(column).balance(fs);
}

}  // namespace qevfs
