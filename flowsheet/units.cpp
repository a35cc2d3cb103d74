#include "units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "column.h"
#include "flowsheet.h"
#include "host.h"
#include "qev/host_services.h"
#include "refhost/thermo.h"

namespace qevfs {
namespace {

double s1() { return HOST_SCALE_SETTINGS[0]; }
double s2() { return HOST_SCALE_SETTINGS[1]; }
double s3() { return HOST_SCALE_SETTINGS[2]; }
double s5() { return HOST_SCALE_SETTINGS[4]; }

// The stream variables x(first .. first + nc - 1) as terms.
double total_flow(System& s, const Stream& st, int64_t nc) {
  double f = 0;
  for (int64_t i = 0; i < nc; ++i) f += s.value(st.first + i);
  return f;
}

// "a = b" as a row: x(a) - x(b) = 0.
HostRow equal(const std::string& name, int64_t a, int64_t b, double scale) {
  HostRow r;
  r.name = name;
  r.scale = scale;
  r.add(1.0, host_var(a)).add(-1.0, host_var(b));
  return r;
}

// The enthalpy flow of an outlet the flash block's two products recombine
// into: theirs.
void recombined_enthalpy_row(HostEquations& h, const Flowsheet& fs, const Stream& o, const FlashBlockBase& f) {
  HostRow e;
  e.name = o.name + ".ENTH";
  e.scale = s1() * s3();
  for (int64_t i = 0; i < fs.ctx.nc; ++i) e.add(1.0, host_var(o.h), host_var(o.first + i));
  e.add(-1.0, {f.index_cell(flash_arg::vapour_enthalpy), 0}).add(-1.0, {f.index_cell(flash_arg::liquid_enthalpy), 0});
  h.add(e);
}

// The outlet a flash block's two products recombine into: its component
// flows the products' sum, its enthalpy flow theirs.
void recombine_rows(HostEquations& h, const Flowsheet& fs, const Stream& o, const FlashBlockBase& f) {
  const int64_t nc = fs.ctx.nc;
  for (int64_t i = 0; i < nc; ++i) {
    HostRow r;
    r.name = o.name + "." + fs.component_id(i) + ".FLOW";
    r.scale = s1();
    r.add(1.0, host_var(o.first + i)).add(-1.0, {f.index_cell(flash_arg::vapour_flows), i}).add(-1.0, {f.index_cell(flash_arg::liquid_flows), i});
    h.add(r);
  }
  recombined_enthalpy_row(h, fs, o, f);
}

// Starting values of that outlet from the block's initialised products
// (the inlet's molar enthalpy when nothing flows).
void recombine_start(System& s, const Flowsheet& fs, const Stream& o, const FlashBlockBase& f, double h_in) {
  const int64_t v1 = f.position(flash_arg::vapour_flows), l1 = f.position(flash_arg::liquid_flows);
  for (int64_t i = 0; i < fs.ctx.nc; ++i) s.value(o.first + i) = s.value(v1 + i) + s.value(l1 + i);
  const double total = total_flow(s, o, fs.ctx.nc);
  const double hv = s.value(f.position(flash_arg::vapour_enthalpy)), hl = s.value(f.position(flash_arg::liquid_enthalpy));
  s.value(o.h) = total > 0 ? (hv + hl) / total : h_in;
}

struct PropertyKind {
  const char* code;
  Family family;
  const char* piece;
  int64_t type;
};
const PropertyKind kProperties[] = {
    {"MW", Family::mw, "MOLWT", kTypeMolecularWeight}, {"EN", Family::en, "ENTH", 6},
    {"SM", Family::sm, "ENTR", kTypeEntropy},          {"VM", Family::vm, "MVOL", 43},
    {"CP", Family::cp, "CP", kTypeHeatCapacity},       {"ENC", Family::enc, "ENTH", 6},
    {"SMC", Family::smc, "ENTR", kTypeEntropy},
};

double property_scale(int64_t type) {
  if (type == 6) return s3();
  if (type == kTypeEntropy || type == kTypeHeatCapacity) return s3() / s2();
  return 1.0;
}

// ---- feed ------------------------------------------------------------------

// A stream given by its flows and T and P (or molar enthalpy and P): every
// variable fixed, the molar enthalpy (or the temperature) from the host's
// flash of the feed.
class FeedUnit : public Unit {
 public:
  using Unit::Unit;
  void declare(Flowsheet& fs) override {
    const Stream& o = *outlets[0];
    const int64_t nc = fs.ctx.nc;
    double total = 0;
    for (int64_t i = 0; i < nc; ++i) {
      fs.sys_start(o.first + i, spec_.flows[static_cast<size_t>(i)]);
      total += spec_.flows[static_cast<size_t>(i)];
    }
    const double p = spec_.p.value_or(0.0);
    double t = spec_.t.value_or(0.0), h = spec_.enthalpy.value_or(0.0);
    if (spec_.t) {
      if (!feed_enthalpy(fs.ctx.comps, spec_.flows, fs.ctx.selector, t, p, &h))
        fs.notes.push_back("the host's flash of " + o.name +
                           " at its T and P did not converge; its enthalpy is approximate");
    } else if (p > 0 && total > 0) {
      double found = 0;
      if (feed_temperature(fs.ctx.comps, spec_.flows, fs.ctx.selector, p, h, &found)) t = found;
    }
    fs.sys_start(o.t, t);
    fs.sys_start(o.p, p);
    fs.sys_start(o.h, h);
    for (int64_t v = o.first; v < o.first + nc; ++v) fs.fix_start(v);
    fs.fix_start(o.t);
    fs.fix_start(o.p);
    fs.fix_start(o.h);
  }
  void initialise(Flowsheet&) override {}
};

// ---- units built on a flash block -------------------------------------------

// What the flash-type units share: the unit's T, P, VF and duty, an optional
// pressure drop from the inlet, the flash block, and its bounds.
class FlashBased : public Unit {
 public:
  using Unit::Unit;

 protected:
  // The unit's own variables; `dp_default`: a pressure drop of 0 when
  // neither P nor a pressure drop is given.
  void declare_state(Flowsheet& fs, bool dp_default) {
    const UnitSpec& u = spec_;
    const std::string& n = u.name;
    const bool drop = u.pressure_drop.has_value() || (dp_default && !u.p);
    first_var = fs.nhost + 1;
    t_ = fs.add_var(n + ".TEMP", 22, s2(), u.t.value_or(0.0), u.t.has_value());
    p_ = fs.add_var(n + ".PRES", 20, s5(), u.p.value_or(0.0), u.p.has_value());
    vf_ = fs.add_var(n + ".VFRC", 44, 1.0, u.vf.value_or(0.5), u.vf.has_value());
    q_ = fs.add_var(n + ".DUTY", 13, s3() * s1(), u.duty.value_or(0.0), u.duty.has_value());
    if (drop) dp_ = fs.add_var(n + ".PDROP", 20, s5(), u.pressure_drop.value_or(0.0), true);
    last_var = fs.nhost;
    add_quantity("T", t_);
    add_quantity("P", p_);
    add_quantity("VF", vf_);
    add_quantity("duty", q_);
    if (dp_) add_quantity("pressure_drop", dp_);
  }

  FlashBlock block_kind(const Flowsheet& fs) const { return spec_.block.value_or(fs.kase.block); }

  // The specification code from what is given (a pressure drop fixes P).
  int64_t code() const {
    const bool t = spec_.t.has_value(), p = spec_.p.has_value() || dp_ != 0;
    const bool vf = spec_.vf.has_value(), q = spec_.duty.has_value() || fixed_duty_;
    if (p && q) return 1;
    if (t && p) return 2;
    if (p && vf) return 3;
    if (t && q) return 4;
    return 5;
  }

  void pressure_drop_row(HostEquations& h, const Stream& in) {
    if (!dp_) return;
    HostRow r;
    r.name = name() + ".PDROP";
    r.scale = s5();
    r.add(1.0, host_var(p_)).add(-1.0, host_var(in.p)).add(1.0, host_var(dp_));
    h.add(r);
  }

  // Starting pressure and temperature before mode 3.
  void start_state(Flowsheet& fs, const Stream& in) {
    System& s = fs.sys;
    if (dp_) s.value(p_) = s.value(in.p) - s.value(dp_);
    else if (!fs.is_fixed(p_) && s.value(p_) <= 0) s.value(p_) = s.value(in.p);
    if (!fs.is_fixed(t_) && s.value(t_) <= 0) s.value(t_) = s.value(in.t);
  }

  // Bubble and dew points on the two-phase flash: VF exactly 0 or 1 holds
  // the matching slack at zero and drops the row that is identically zero.
  void hold_bubble_or_dew(Flowsheet& fs) {
    if (!spec_.vf || flash->is_general() || (*spec_.vf != 0.0 && *spec_.vf != 1.0)) return;
    const bool at_zero = *spec_.vf == 0.0;
    held_slack = flash->slack_held(fs.sys, at_zero);
    dropped_row = flash->row_dropped(fs.sys, at_zero);
    fs.hold(held_slack, dropped_row);
  }

  // Bounds of the unit's temperature and pressure around the initialised
  // values (the two-phase flash bounds its own temperature the same way).
  void bound_state(Flowsheet& fs) {
    check_pressure(fs);
    System& s = fs.sys;
    const double t0 = s.value(t_), p0 = s.value(p_);
    if (!fs.is_fixed(t_) && t0 > 0) {
      s.lower[t_ - 1] = 0.5 * t0;
      s.upper[t_ - 1] = 1.5 * t0;
      s.step[t_ - 1] = 0.15 * t0;
    }
    if (!fs.is_fixed(p_) && p0 > 0) {
      s.lower[p_ - 1] = 1e-3 * p0;
      s.upper[p_ - 1] = 1e3 * p0;
      s.step[p_ - 1] = 0.5 * p0;
    }
    if (!flash->is_general()) {
      s.lower[vf_ - 1] = 0.0;
      s.upper[vf_ - 1] = 1.0;
      s.step[vf_ - 1] = 1.0;
    }
  }

  // The answer of the unit's flash block is an equilibrium on the equation
  // of state's real roots, and stable.
  void verify_flash(Flowsheet& fs, std::vector<std::string>& problems) {
    System& s = fs.sys;
    const FlashPorts& f = flash->ports();
    std::vector<double> z;
    for (int64_t i = 0; i < fs.ctx.nc; ++i) z.push_back(s.value(f.feed_first + i));
    double total = 0;
    for (double v : z) total += v;
    if (!(total > 0)) return;  // nothing flows through the unit
    const std::vector<double> x = flash->composition(s, false), y = flash->composition(s, true);
    const double vf = std::clamp(flash->vapour_fraction(s), 0.0, 1.0);
    const bool saturation = spec_.vf && (*spec_.vf <= 0.0 || *spec_.vf >= 1.0);
    refhost::thermo::Verification v;
    if (!refhost::thermo::verify_equilibrium(s.value(f.temperature), s.value(f.pressure), z.data(), x.data(),
                                             y.data(), vf, saturation, fs.ctx.nc, fs.ctx.comps.data(),
                                             fs.ctx.selector, &v))
      problems.push_back("unit " + quoted_name() + ": " + v.reason);
  }

  std::string quoted_name() const { return "\"" + name() + "\""; }

  // Which way the unit may move its inlet's pressure: a valve down or not
  // at all, an expander down, a compressor and a pump up; the others take a
  // pressure above their inlet's with a note.
  enum class Direction { any, down_or_equal, down, up };
  Direction direction_ = Direction::any;

  // The unit's pressure against its inlet's at the start values: a fault of
  // the input (naming the field that gave the pressure) when the unit moves
  // it the wrong way, a note when a drum, heater or cooler lies above it.
  void check_pressure(Flowsheet& fs) const {
    if (inlets.empty() || !p_) return;
    const double p = fs.sys.value(p_), in = fs.sys.value(inlets[0]->p);
    if (!(p > 0) || !(in > 0)) return;
    char what[160];
    std::snprintf(what, sizeof what, "%.6g Pa lies %s the inlet's %.6g Pa", p, p > in ? "above" : "below", in);
    const std::string field = spec_.field + (spec_.pressure_drop    ? ".pressure_drop"
                                             : spec_.pressure_ratio ? ".pressure_ratio"
                                             : spec_.pressure_rise  ? ".pressure_rise"
                                                                    : ".P");
    // Within rounding of the inlet's (a pressure computed upstream) is equal.
    const bool above = p > in * (1 + 1e-9), below = p < in * (1 - 1e-9);
    const bool wrong = (direction_ == Direction::down_or_equal && above) || (direction_ == Direction::down && !below) ||
                       (direction_ == Direction::up && !above);
    if (wrong) {
      const char* rule = direction_ == Direction::up ? "raises" : "lowers";
      throw InputError(field + ": the outlet pressure " + (above || below ? std::string(what) : "equals the inlet's") +
                       ", and a " + type() + " " + (direction_ == Direction::down_or_equal ? "only " : "") +
                       rule + " the pressure");
    }
    if (direction_ == Direction::any && above) {
      const std::string note = "unit " + quoted_name() + ": its pressure " + what + " (a " + type() +
                               " does not raise the pressure: a pump or a compressor does)";
      if (std::find(fs.notes.begin(), fs.notes.end(), note) == fs.notes.end()) fs.notes.push_back(note);
    }
  }

  FlashPorts ports_from(const Stream& in) const {
    FlashPorts f;
    f.feed_first = in.first;
    f.feed_enthalpy = in.h;
    f.pressure = p_;
    f.temperature = t_;
    f.vapour_fraction = vf_;
    f.duty = q_;
    f.code = code();
    return f;
  }

  // The property relations asked for on each product of the unit's flash
  // block (for a heater, cooler or valve the two phases it recombines).
  // single_names: the single-flash case's names (VAP.MOLWT, block VAP)
  // instead of the unit's (D1.VAP.MOLWT, F1V).
  void declare_properties(Flowsheet& fs, bool single_names = false) {
    for (const PropertyKind& k : kProperties) {
      for (bool vapour : {true, false}) {
        const auto& wanted = vapour ? spec_.report_vapour : spec_.report_liquid;
        if (std::find(wanted.begin(), wanted.end(), k.code) == wanted.end()) continue;
        if (!fs.family_available(k.family)) {
          fs.note_missing(k.code);
          continue;
        }
        const bool direct = k.family == Family::enc || k.family == Family::smc;
        const std::string id = single_names ? std::string(vapour ? "VAP" : "LIQ") + (direct ? "D" : "")
                                            : flash->label() + (vapour ? "V" : "L") + (direct ? "D" : "");
        const std::string owner = single_names ? std::string() : name() + ".";
        const int64_t var = fs.add_var(owner + (vapour ? "VAP" : "LIQ") + (direct ? "D" : "") + "." + k.piece,
                                       k.type, property_scale(k.type), 0.0, false);
        properties.push_back(&fs.add_property(this, k.family, vapour, *flash, var, id));
      }
    }
  }

  int64_t t_ = 0, p_ = 0, vf_ = 0, q_ = 0, dp_ = 0;
  bool fixed_duty_ = false;  // a valve: adiabatic
};

// The library's flash: one inlet, vapour and liquid outlets. The outlets'
// component flows are the block's product flows; their molar enthalpies
// come from the phase enthalpy relation on each product (defined for a
// vanished phase too: the incipient phase's); their T and P equal the
// unit's.
class FlashUnit : public FlashBased {
 public:
  // single_flash: the property relations keep the single-flash case's
  // names (VAP.MOLWT, block VAP) instead of the unit's (D1.VAP.MOLWT, F1V).
  FlashUnit(const UnitSpec& spec, bool single_flash) : FlashBased(spec), single_(single_flash) {}

  void declare(Flowsheet& fs) override {
    const Stream& in = *inlets[0];
    const Stream& v = *outlets[0];
    const Stream& l = *outlets[1];
    declare_state(fs, false);
    FlashPorts ports = ports_from(in);
    ports.vapour_first = v.first;
    ports.liquid_first = l.first;
    flash = &fs.add_flash(this, block_kind(fs), ports);
    const std::string& label = flash->label();
    hv_ = &fs.add_property(this, Family::en, true, *flash, v.h, label + "HV");
    hl_ = &fs.add_property(this, Family::en, false, *flash, l.h, label + "HL");
    HostEquations& h = fs.add_host_block(this, name() + " links");
    h.add(equal(v.name + ".TEMP", v.t, t_, s2()));
    h.add(equal(l.name + ".TEMP", l.t, t_, s2()));
    h.add(equal(v.name + ".PRES", v.p, p_, s5()));
    h.add(equal(l.name + ".PRES", l.p, p_, s5()));
    pressure_drop_row(h, in);
    declare_properties(fs, single_);
  }

  void after_dim(Flowsheet& fs) override { hold_bubble_or_dew(fs); }

  void initialise(Flowsheet& fs) override {
    System& s = fs.sys;
    start_state(fs, *inlets[0]);
    fs.initialise_flash(*flash);
    for (const Stream* o : outlets) {
      s.value(o->t) = s.value(t_);
      s.value(o->p) = s.value(p_);
    }
    fs.settle(*hv_);
    fs.settle(*hl_);
    for (PropertyBlock* b : properties) fs.settle(*b);
  }

  void bound(Flowsheet& fs) override { bound_state(fs); }
  void verify(Flowsheet& fs, std::vector<std::string>& problems) override { verify_flash(fs, problems); }

 private:
  bool single_;
  PropertyBlock* hv_ = nullptr;
  PropertyBlock* hl_ = nullptr;
};

// Heater, cooler and valve: a flash block whose two products the host
// recombines into one outlet, so that the outlet's phase split is known.
class RecombinedFlash : public FlashBased {
 public:
  // pressure_set: the unit's own rows set its pressure (no default drop).
  RecombinedFlash(const UnitSpec& spec, bool valve, bool pressure_set = false)
      : FlashBased(spec), pressure_set_(pressure_set) {
    fixed_duty_ = valve;
    if (valve) direction_ = Direction::down_or_equal;
  }

  void declare(Flowsheet& fs) override {
    const Stream& in = *inlets[0];
    const Stream& o = *outlets[0];
    declare_state(fs, !fixed_duty_ && !pressure_set_);
    if (fixed_duty_) fs.fix_start(q_);
    flash = &fs.add_flash(this, block_kind(fs), ports_from(in));
    HostEquations& h = fs.add_host_block(this, name() + " outlet");
    recombine_rows(h, fs, o, *flash);
    h.add(equal(o.name + ".TEMP", o.t, t_, s2()));
    h.add(equal(o.name + ".PRES", o.p, p_, s5()));
    pressure_drop_row(h, in);
    declare_properties(fs);
  }

  void after_dim(Flowsheet& fs) override { hold_bubble_or_dew(fs); }

  void initialise(Flowsheet& fs) override {
    System& s = fs.sys;
    const Stream& in = *inlets[0];
    const Stream& o = *outlets[0];
    start_state(fs, in);
    fs.initialise_flash(*flash);
    recombine_start(s, fs, o, *flash, s.value(in.h));
    s.value(o.t) = s.value(t_);
    s.value(o.p) = s.value(p_);
    for (PropertyBlock* b : properties) fs.settle(*b);
  }

  void bound(Flowsheet& fs) override { bound_state(fs); }
  void verify(Flowsheet& fs, std::vector<std::string>& problems) override { verify_flash(fs, problems); }

 private:
  bool pressure_set_;
};

#include "pressure_changers.inc"
#include "three_phase.inc"
#include "reactors.inc"

// ---- component splitter ----------------------------------------------------

// An idealised separation: fraction f_i of each component's inlet flow to
// the first outlet, the rest to the second, both outlets at the given T and
// P. Each outlet is a flash block on the outlet's own flows at T and P whose
// feed enthalpy is the inlet's molar enthalpy, so its duty is the heat that
// outlet takes in; the host recombines the block's products into the
// outlet's molar enthalpy.
class ComponentSplitter : public FlashBased {
 public:
  using FlashBased::FlashBased;
  void declare(Flowsheet& fs) override {
    const Stream& in = *inlets[0];
    const int64_t nc = fs.ctx.nc;
    const std::string& n = name();
    first_var = fs.nhost + 1;
    t_ = fs.add_var(n + ".TEMP", 22, s2(), spec_.t.value_or(0.0), true);
    p_ = fs.add_var(n + ".PRES", 20, s5(), spec_.p.value_or(0.0), true);
    for (size_t k = 0; k < 2; ++k) {
      const std::string j = std::to_string(k + 1);
      vfs_[k] = fs.add_var(n + ".VFRC" + j, 44, 1.0, 0.5, false);
      duties_[k] = fs.add_var(n + ".DUTY" + j, 13, s3() * s1(), 0.0, false);
    }
    last_var = fs.nhost;
    add_quantity("T", t_);
    add_quantity("P", p_);
    for (size_t k = 0; k < 2; ++k) add_quantity("VF" + std::to_string(k + 1), vfs_[k]);
    for (size_t k = 0; k < 2; ++k) add_quantity("duty" + std::to_string(k + 1), duties_[k]);
    HostEquations& h = fs.add_host_block(this, n + " split");
    const Stream& a = *outlets[0];
    const Stream& b = *outlets[1];
    for (int64_t i = 0; i < nc; ++i) {
      HostRow r;
      r.name = a.name + "." + fs.component_id(i) + ".FLOW";
      r.scale = s1();
      r.add(1.0, host_var(a.first + i)).add(-spec_.fractions[static_cast<size_t>(i)], host_var(in.first + i));
      h.add(r);
      HostRow rest;
      rest.name = b.name + "." + fs.component_id(i) + ".FLOW";
      rest.scale = s1();
      rest.add(1.0, host_var(b.first + i)).add(1.0, host_var(a.first + i)).add(-1.0, host_var(in.first + i));
      h.add(rest);
    }
    for (size_t k = 0; k < 2; ++k) {
      const Stream& o = *outlets[k];
      FlashPorts f;
      f.feed_first = o.first;
      f.feed_enthalpy = in.h;
      f.pressure = p_;
      f.temperature = t_;
      f.vapour_fraction = vfs_[k];
      f.duty = duties_[k];
      f.code = 2;
      flashes_[k] = &fs.add_flash(this, block_kind(fs), f);
      recombined_enthalpy_row(h, fs, o, *flashes_[k]);
      h.add(equal(o.name + ".TEMP", o.t, t_, s2()));
      h.add(equal(o.name + ".PRES", o.p, p_, s5()));
    }
    flash = flashes_[0];
  }

  std::vector<int64_t> duties() const override { return {duties_[0], duties_[1]}; }

  void initialise(Flowsheet& fs) override {
    System& s = fs.sys;
    const Stream& in = *inlets[0];
    const int64_t nc = fs.ctx.nc;
    for (int64_t i = 0; i < nc; ++i) {
      const double f = spec_.fractions[static_cast<size_t>(i)] * s.value(in.first + i);
      s.value(outlets[0]->first + i) = f;
      s.value(outlets[1]->first + i) = s.value(in.first + i) - f;
    }
    for (size_t k = 0; k < 2; ++k) {
      const Stream& o = *outlets[k];
      fs.initialise_flash(*flashes_[k]);
      const double f = total_flow(s, o, nc);
      const double hv = s.value(flashes_[k]->position(flash_arg::vapour_enthalpy)), hl = s.value(flashes_[k]->position(flash_arg::liquid_enthalpy));
      s.value(o.h) = f > 0 ? (hv + hl) / f : s.value(in.h);
      s.value(o.t) = s.value(t_);
      s.value(o.p) = s.value(p_);
    }
  }

  void bound(Flowsheet& fs) override {
    for (size_t k = 0; k < 2; ++k) {
      if (flashes_[k]->is_general()) continue;
      fs.sys.lower[vfs_[k] - 1] = 0.0;
      fs.sys.upper[vfs_[k] - 1] = 1.0;
      fs.sys.step[vfs_[k] - 1] = 1.0;
    }
  }

  void verify(Flowsheet& fs, std::vector<std::string>& problems) override {
    for (FlashBlockBase* f : flashes_) {
      flash = f;
      verify_flash(fs, problems);
    }
    flash = flashes_[0];
  }

 private:
  FlashBlockBase* flashes_[2] = {nullptr, nullptr};
  int64_t vfs_[2] = {0, 0}, duties_[2] = {0, 0};
};

// ---- heat exchanger --------------------------------------------------------

// Two streams, hot (inlet and outlet 1) and cold (2), each through a
// heater-like flash block at its inlet's pressure less the side's pressure
// drop: the cold side takes in the duty Q, the hot side -Q. One of Q, the
// hot outlet's T, the cold outlet's T and the minimum approach is given.
// After the solve the temperature profile is evaluated in zones of equal
// duty by the host's own flashes of each side, giving the minimum approach
// and UA; a crossover inside the exchanger is a problem of the answer,
// whatever its outlet temperatures.
//
// The minimum approach is the least of the zones' sections, a function of Q
// that is not smooth where the pinch moves from one section to another, so
// it is no row of the Newton method: Q stays a fixed variable, set from the
// profile of the current inlets (the root of least(Q) = given, which falls
// as Q grows, bracketed between no duty and the duty that brings one
// outlet to the other side's inlet temperature), and after each converged
// solve set again from the answer's inlets, until the answer's least
// approach is the given one (adjust_outer).
class HeatExchanger : public FlashBased {
 public:
  using FlashBased::FlashBased;
  static constexpr int kZones = 20;

  void declare(Flowsheet& fs) override {
    const std::string& n = name();
    first_var = fs.nhost + 1;
    const bool duty_fixed = spec_.duty.has_value() || spec_.min_approach.has_value();
    q_ = fs.add_var(n + ".DUTY", 13, s3() * s1(), spec_.duty.value_or(0.0), duty_fixed);
    for (int k = 0; k < 2; ++k) {
      Side& d = side_[k];
      const std::string w = k == 0 ? "HOT" : "COLD";
      const std::optional<double>& t = k == 0 ? spec_.hot_t : spec_.cold_t;
      const std::optional<double>& dp = k == 0 ? spec_.hot_pressure_drop : spec_.cold_pressure_drop;
      d.t = fs.add_var(n + "." + w + ".TEMP", 22, s2(), t.value_or(0.0), t.has_value());
      d.p = fs.add_var(n + "." + w + ".PRES", 20, s5(), 0.0, false);
      d.vf = fs.add_var(n + "." + w + ".VFRC", 44, 1.0, 0.5, false);
      d.q = k == 0 ? fs.add_var(n + ".HOT.DUTY", 13, s3() * s1(), -spec_.duty.value_or(0.0), false) : q_;
      if (dp) d.dp = fs.add_var(n + "." + w + ".PDROP", 20, s5(), *dp, true);
    }
    approach_ = fs.add_var(n + ".MINAPP", 22, s2(), 0.0, true);
    ua_ = fs.add_var(n + ".UA", 13, s3() * s1() / s2(), 0.0, true);
    results_ = {approach_, ua_};
    last_var = fs.nhost;
    add_quantity("duty", q_);
    add_quantity("hot_T", side_[0].t);
    add_quantity("cold_T", side_[1].t);
    add_quantity("hot_VF", side_[0].vf);
    add_quantity("cold_VF", side_[1].vf);
    add_quantity("min_approach", approach_);
    add_quantity("UA", ua_);
    if (side_[0].dp) add_quantity("hot_pressure_drop", side_[0].dp);
    if (side_[1].dp) add_quantity("cold_pressure_drop", side_[1].dp);
    HostEquations& h = fs.add_host_block(this, n + " sides");
    HostRow shared;
    shared.name = n + ".DUTIES";
    shared.scale = s3() * s1();
    shared.add(1.0, host_var(side_[0].q)).add(1.0, host_var(q_));
    h.add(shared);
    for (int k = 0; k < 2; ++k) {
      Side& d = side_[k];
      const Stream& in = *inlets[static_cast<size_t>(k)];
      const Stream& o = *outlets[static_cast<size_t>(k)];
      FlashPorts f;
      f.feed_first = in.first;
      f.feed_enthalpy = in.h;
      f.pressure = d.p;
      f.temperature = d.t;
      f.vapour_fraction = d.vf;
      f.duty = d.q;
      f.code = (k == 0 ? spec_.hot_t : spec_.cold_t).has_value() ? 2 : 1;
      d.f = &fs.add_flash(this, block_kind(fs), f);
      HostRow pres = equal(n + "." + (k == 0 ? "HOT" : "COLD") + ".PRES", d.p, in.p, s5());
      if (d.dp) pres.add(1.0, host_var(d.dp));
      h.add(pres);
      recombine_rows(h, fs, o, *d.f);
      h.add(equal(o.name + ".TEMP", o.t, d.t, s2()));
      h.add(equal(o.name + ".PRES", o.p, d.p, s5()));
    }
    flash = side_[0].f;
  }

  std::vector<int64_t> duties() const override { return {side_[0].q, q_}; }

  void initialise(Flowsheet& fs) override {
    System& s = fs.sys;
    for (int k = 0; k < 2; ++k) {
      const Stream& in = *inlets[static_cast<size_t>(k)];
      s.value(side_[k].p) = s.value(in.p) - (side_[k].dp ? s.value(side_[k].dp) : 0.0);
      if (!fs.is_fixed(side_[k].t) && s.value(side_[k].t) <= 0) s.value(side_[k].t) = s.value(in.t);
    }
    // A given minimum approach: the duty that gives it on these inlets, the
    // fixed value from here on.
    if (spec_.min_approach) {
      const double q = duty_for_approach(fs);
      if (std::isfinite(q)) {
        s.value(q_) = q;
        fs.sys_start(q_, q);
      }
      s.value(side_[0].q) = -s.value(q_);
    }
    // The side whose outlet temperature is given first (at that start value
    // when a specification frees it): its duty is Q.
    const int first = spec_.cold_t ? 1 : 0;
    for (int k : {first, 1 - first}) {
      fs.initialise_flash(*side_[k].f);
      if (k == 0) s.value(q_) = -s.value(side_[0].q);
      else s.value(side_[0].q) = -s.value(q_);
      const Stream& in = *inlets[static_cast<size_t>(k)];
      const Stream& o = *outlets[static_cast<size_t>(k)];
      recombine_start(s, fs, o, *side_[k].f, s.value(in.h));
      s.value(o.t) = s.value(side_[k].t);
      s.value(o.p) = s.value(side_[k].p);
    }
  }

  // What the streams cannot do is a fault of the input, named by the field
  // that asked for it: the hot inlet must be the hotter, the given outlet
  // temperature must lie between the inlets', and the outlets at the start
  // values (the given duty's) must not cross at the exchanger's ends.
  void bound(Flowsheet& fs) override {
    System& s = fs.sys;
    const double th = s.value(inlets[0]->t), tc = s.value(inlets[1]->t);
    const double to_h = s.value(side_[0].t), to_c = s.value(side_[1].t);
    char buf[240];
    if (!(th > tc)) {
      std::snprintf(buf, sizeof buf, "the hot inlet at %.6g K is not hotter than the cold inlet at %.6g K", th, tc);
      throw InputError(spec_.field + ".inlets: " + buf);
    }
    for (const Side& d : side_)
      if (d.dp && !(s.value(d.p) > 0)) {
        const bool hot = &d == &side_[0];
        std::snprintf(buf, sizeof buf, ": the drop of %.6g Pa is not below the %s inlet's pressure of %.6g Pa",
                      s.value(d.dp), hot ? "hot" : "cold", s.value(inlets[hot ? 0 : 1]->p));
        throw InputError(spec_.field + (hot ? ".hot_pressure_drop" : ".cold_pressure_drop") + buf);
      }
    if (spec_.min_approach) {
      if (!fs.is_fixed(q_))
        throw InputError(spec_.field + ".min_approach: a design specification frees the duty that the minimum "
                         "approach sets; give the exchanger a duty or an outlet temperature instead");
      if (!(*spec_.min_approach < th - tc)) {
        std::snprintf(buf, sizeof buf, ": %.6g K is not below the inlets' difference of %.6g K (hot %.6g K, cold %.6g K)",
                      *spec_.min_approach, th - tc, th, tc);
        throw InputError(spec_.field + ".min_approach" + buf);
      }
    }
    const std::string field = spec_.field + (spec_.hot_t          ? ".hot_T"
                                             : spec_.cold_t       ? ".cold_T"
                                             : spec_.min_approach ? ".min_approach"
                                                                  : ".duty");
    const bool cross = spec_.co_current ? !(to_h > to_c) : !(to_h > tc && th > to_c);
    // The heat must go from the hot side to the cold; by temperature only
    // where no side boils or condenses at a falling pressure (a pure fluid
    // boiling along a pressure drop leaves colder than it came in).
    const bool wrong_way = !(s.value(q_) > 0) || (!side_[0].dp && !(to_h < th)) || (!side_[1].dp && !(to_c > tc));
    if (cross || wrong_way) {
      std::snprintf(buf, sizeof buf,
                    ": the streams cannot exchange this duty (%.6g W): the hot side would leave at %.6g K "
                    "and the cold at %.6g K, between inlets at %.6g K and %.6g K (%s)",
                    s.value(q_), to_h, to_c, th, tc, spec_.co_current ? "co-current" : "counter-current");
      throw InputError(field + buf);
    }
    for (const Side& d : side_) {
      const double t0 = s.value(d.t);
      if (!fs.is_fixed(d.t) && t0 > 0) {
        s.lower[d.t - 1] = 0.5 * t0;
        s.upper[d.t - 1] = 1.5 * t0;
        s.step[d.t - 1] = 0.15 * t0;
      }
      if (!d.f->is_general()) {
        s.lower[d.vf - 1] = 0.0;
        s.upper[d.vf - 1] = 1.0;
        s.step[d.vf - 1] = 1.0;
      }
    }
  }

  void verify(Flowsheet& fs, std::vector<std::string>& problems) override {
    for (const Side& d : side_) {
      flash = d.f;
      verify_flash(fs, problems);
    }
    flash = side_[0].f;
    zones(fs, problems);
  }

  // A given minimum approach: the duty that gives it on the answer's inlets,
  // and how far that moves the duty (relative). Zero when the answer's least
  // approach is the given one to kApproachTolerance.
  double adjust_outer(Flowsheet& fs, bool first) override {
    if (!spec_.min_approach || !fs.is_fixed(q_)) return 0.0;
    if (first) outer_ = {};
    System& s = fs.sys;
    const Profile now = profile(fs, s.value(q_));
    if (now.ok && std::fabs(now.least - *spec_.min_approach) <= kApproachTolerance) return 0.0;
    const double old = s.value(q_), mapped = duty_for_approach(fs);
    if (!std::isfinite(mapped)) return NAN;
    // The duty the answer's inlets ask for moves those inlets again where
    // the exchanger lies in a loop (a cold side that its own hot outlet
    // feeds): a secant step on mapped(Q) - Q over the last two solves, the
    // mapped duty itself where that step is not in between.
    double q = mapped;
    const double gap = mapped - old;
    if (outer_.valid && gap != outer_.gap && old != outer_.duty) {
      const double secant = old - gap * (old - outer_.duty) / (gap - outer_.gap);
      if (secant > 0 && std::fabs(secant - old) <= 4 * std::fabs(gap)) q = secant;
    }
    outer_ = {true, old, gap};
    s.value(q_) = q;
    s.value(side_[0].q) = -q;
    return std::fabs(q - old) / std::max(std::fabs(q), 1e-300);
  }

 private:
  // How near the answer's least approach comes to a given one (K).
  static constexpr double kApproachTolerance = 1e-6;

  struct Side {
    int64_t t = 0, p = 0, vf = 0, q = 0, dp = 0;
    FlashBlockBase* f = nullptr;
  };

  // The temperature of one side after it has taken in `heat` (W) of its
  // whole duty `whole` from its inlet: the host's flash of the inlet's
  // flows at the pressure reached (the pressure drop taken in proportion to
  // the heat exchanged).
  bool side_temperature(Flowsheet& fs, int k, double heat, double whole, double* t) const {
    System& s = fs.sys;
    const Stream& in = *inlets[static_cast<size_t>(k)];
    std::vector<double> flows;
    for (int64_t i = 0; i < fs.ctx.nc; ++i) flows.push_back(s.value(in.first + i));
    const double f = total_flow(s, in, fs.ctx.nc);
    if (!(f > 0)) return false;
    const double drop = side_[k].dp ? s.value(side_[k].dp) : 0.0;
    const double p = s.value(in.p) - (whole != 0 ? drop * heat / whole : 0.0);
    return feed_temperature(fs.ctx.comps, flows, fs.ctx.selector, p, s.value(in.h) + heat / f, t);
  }

  // The approach hot minus cold at kZones + 1 sections of equal duty, from
  // the hot inlet's end, at a duty q; UA the sum of each zone's duty over
  // its log-mean temperature difference.
  struct Profile {
    bool ok = false;
    double least = INFINITY, at = 0, ua = 0;
  };
  Profile profile(Flowsheet& fs, double q) const {
    Profile r;
    double previous = 0;
    for (int j = 0; j <= kZones; ++j) {
      const double released = q * j / kZones;
      const double cold_heat = spec_.co_current ? released : q - released;
      double th = 0, tc = 0;
      if (!side_temperature(fs, 0, -released, -q, &th) || !side_temperature(fs, 1, cold_heat, q, &tc)) return r;
      const double dt = th - tc;
      if (dt < r.least) r.least = dt, r.at = static_cast<double>(j) / kZones;
      if (j > 0 && dt > 0 && previous > 0) {
        const double lmtd = std::fabs(dt - previous) < 1e-9 * dt ? dt : (dt - previous) / std::log(dt / previous);
        r.ua += q / kZones / lmtd;
      }
      previous = dt;
    }
    r.ok = true;
    return r;
  }

  // The duty whose least approach on the current inlets is the given one:
  // Illinois regula falsi between no duty (the inlets' difference) and the
  // duty that takes one side to the other's inlet temperature at its outlet
  // pressure (an approach of zero at that end, or less inside); NaN when a
  // flash of the host fails or the given approach lies outside.
  double duty_for_approach(Flowsheet& fs) const {
    System& s = fs.sys;
    const double target = *spec_.min_approach;
    double most = INFINITY;
    for (int k = 0; k < 2; ++k) {
      const Stream& in = *inlets[static_cast<size_t>(k)];
      const Stream& other = *inlets[static_cast<size_t>(1 - k)];
      std::vector<double> flows;
      for (int64_t i = 0; i < fs.ctx.nc; ++i) flows.push_back(s.value(in.first + i));
      const double f = total_flow(s, in, fs.ctx.nc);
      double h = 0;
      const double p = s.value(in.p) - (side_[k].dp ? s.value(side_[k].dp) : 0.0);
      if (!(f > 0) || !feed_enthalpy(fs.ctx.comps, flows, fs.ctx.selector, s.value(other.t), p, &h)) return NAN;
      most = std::min(most, k == 0 ? f * (s.value(in.h) - h) : f * (h - s.value(in.h)));
    }
    if (!(most > 0)) return NAN;
    auto gap = [&](double q) {
      const Profile r = profile(fs, q);
      return r.ok ? r.least - target : NAN;
    };
    double a = 0, b = most, ga = gap(a), gb = gap(b);
    if (!(ga > 0) || !(gb < 0)) return NAN;
    int side = 0;
    double q = b;
    for (int k = 0; k < 100; ++k) {
      q = (a * gb - b * ga) / (gb - ga);
      const double g = gap(q);
      if (!std::isfinite(g)) return NAN;
      if (std::fabs(g) <= 1e-3 * kApproachTolerance || b - a <= 1e-15 * most) break;
      if (g < 0) {
        b = q, gb = g;
        if (side == -1) ga *= 0.5;
        side = -1;
      } else {
        a = q, ga = g;
        if (side == 1) gb *= 0.5;
        side = 1;
      }
    }
    return q;
  }

  void zones(Flowsheet& fs, std::vector<std::string>& problems) {
    System& s = fs.sys;
    const Profile r = profile(fs, s.value(q_));
    if (!r.ok) {
      problems.push_back("unit " + quoted_name() + ": the host's flash of a zone of the exchanger failed, so its "
                         "temperature profile is unknown");
      return;
    }
    const double least = r.least, at = r.at;
    s.value(approach_) = least;
    s.value(ua_) = least > 0 ? r.ua : NAN;
    if (!(least > 0)) {
      char buf[240];
      std::snprintf(buf, sizeof buf,
                    ": the temperatures cross inside the exchanger: the hot side lies %.6g K %s the cold at %.0f%% "
                    "of the duty from the hot inlet's end",
                    std::fabs(least), least < 0 ? "below" : "level with", 100 * at);
      problems.push_back("unit " + quoted_name() + buf);
    }
  }

  Side side_[2];
  int64_t approach_ = 0, ua_ = 0;
  // The last outer step: the duty solved with and mapped minus it.
  struct OuterStep {
    bool valid = false;
    double duty = 0, gap = 0;
  } outer_;
};

// ---- mixer and splitter -----------------------------------------------------

// Any number of inlets, one outlet: component and enthalpy balances, the
// outlet pressure the lowest inlet pressure unless given, and the outlet
// temperature from an adiabatic flash block on the outlet itself (so its
// phase split is known).
class MixerUnit : public Unit {
 public:
  using Unit::Unit;
  void declare(Flowsheet& fs) override {
    const Stream& o = *outlets[0];
    const int64_t nc = fs.ctx.nc;
    first_var = fs.nhost + 1;
    vf_ = fs.add_var(name() + ".VFRC", 44, 1.0, 0.5, false);
    q_ = fs.add_var(name() + ".DUTY", 13, s3() * s1(), 0.0, true);
    last_var = fs.nhost;
    add_quantity("VF", vf_);
    add_quantity("T", o.t);
    add_quantity("P", o.p);
    if (spec_.p) {
      fs.sys_start(o.p, *spec_.p);
      fs.fix_start(o.p);
    }
    HostEquations& h = fs.add_host_block(this, name() + " balances");
    for (int64_t i = 0; i < nc; ++i) {
      HostRow r;
      r.name = o.name + "." + fs.component_id(i) + ".FLOW";
      r.scale = s1();
      r.add(1.0, host_var(o.first + i));
      for (const Stream* in : inlets) r.add(-1.0, host_var(in->first + i));
      h.add(r);
    }
    HostRow e;
    e.name = o.name + ".ENTH";
    e.scale = s1() * s3();
    for (int64_t i = 0; i < nc; ++i) e.add(1.0, host_var(o.h), host_var(o.first + i));
    for (const Stream* in : inlets)
      for (int64_t i = 0; i < nc; ++i) e.add(-1.0, host_var(in->h), host_var(in->first + i));
    h.add(e);
    if (!spec_.p) {
      HostRow r;
      r.name = o.name + ".PRES";
      r.scale = s5();
      r.out = host_var(o.p);
      for (const Stream* in : inlets) r.min_of.push_back(host_var(in->p));
      h.add(r);
    }
    FlashPorts f;
    f.feed_first = o.first;
    f.feed_enthalpy = o.h;
    f.pressure = o.p;
    f.temperature = o.t;
    f.vapour_fraction = vf_;
    f.duty = q_;
    f.code = 1;
    flash = &fs.add_flash(this, spec_.block.value_or(fs.kase.block), f);
  }

  void initialise(Flowsheet& fs) override {
    System& s = fs.sys;
    const Stream& o = *outlets[0];
    const int64_t nc = fs.ctx.nc;
    double energy = 0, tsum = 0, fsum = 0, pmin = INFINITY;
    for (int64_t i = 0; i < nc; ++i) s.value(o.first + i) = 0;
    for (const Stream* in : inlets) {
      const double f = total_flow(s, *in, nc);
      for (int64_t i = 0; i < nc; ++i) s.value(o.first + i) += s.value(in->first + i);
      energy += f * s.value(in->h);
      tsum += f * s.value(in->t);
      fsum += f;
      pmin = std::min(pmin, s.value(in->p));
    }
    if (fsum > 0) {
      s.value(o.h) = energy / fsum;
      s.value(o.t) = tsum / fsum;
    }
    if (!fs.is_fixed(o.p)) s.value(o.p) = pmin;
    fs.initialise_flash(*flash);
  }

  void bound(Flowsheet& fs) override {
    System& s = fs.sys;
    const Stream& o = *outlets[0];
    const double t0 = s.value(o.t);
    if (t0 > 0) {
      s.lower[o.t - 1] = 0.5 * t0;
      s.upper[o.t - 1] = 1.5 * t0;
      s.step[o.t - 1] = 0.15 * t0;
    }
    if (!flash->is_general()) {
      s.lower[vf_ - 1] = 0.0;
      s.upper[vf_ - 1] = 1.0;
      s.step[vf_ - 1] = 1.0;
    }
  }

 private:
  int64_t vf_ = 0, q_ = 0;
};

// One inlet, two or more outlets at the inlet's state; a split fraction per
// outlet but the last, which takes the rest.
class SplitterUnit : public Unit {
 public:
  using Unit::Unit;
  void declare(Flowsheet& fs) override {
    const Stream& in = *inlets[0];
    const int64_t nc = fs.ctx.nc;
    first_var = fs.nhost + 1;
    for (size_t k = 0; k + 1 < outlets.size(); ++k) {
      const std::string q = "fraction" + std::to_string(k + 1);
      fractions_.push_back(fs.add_var(name() + ".FRAC" + std::to_string(k + 1), 44, 1.0,
                                      spec_.fractions[k], true));
      add_quantity(q, fractions_.back());
    }
    last_var = fs.nhost;
    HostEquations& h = fs.add_host_block(this, name() + " split");
    for (size_t k = 0; k < outlets.size(); ++k) {
      const Stream& o = *outlets[k];
      for (int64_t i = 0; i < nc; ++i) {
        HostRow r;
        r.name = o.name + "." + fs.component_id(i) + ".FLOW";
        r.scale = s1();
        r.add(1.0, host_var(o.first + i));
        if (k + 1 < outlets.size()) {
          r.add(-1.0, host_var(fractions_[k]), host_var(in.first + i));
        } else {
          r.add(-1.0, host_var(in.first + i));
          for (size_t j = 0; j + 1 < outlets.size(); ++j) r.add(1.0, host_var(outlets[j]->first + i));
        }
        h.add(r);
      }
      h.add(equal(o.name + ".TEMP", o.t, in.t, s2()));
      h.add(equal(o.name + ".PRES", o.p, in.p, s5()));
      h.add(equal(o.name + ".ENTH", o.h, in.h, s3()));
    }
  }

  void initialise(Flowsheet& fs) override {
    System& s = fs.sys;
    const Stream& in = *inlets[0];
    const int64_t nc = fs.ctx.nc;
    for (int64_t i = 0; i < nc; ++i) {
      double rest = s.value(in.first + i);
      for (size_t k = 0; k < outlets.size(); ++k) {
        const double f = k + 1 < outlets.size() ? s.value(fractions_[k]) * s.value(in.first + i) : rest;
        s.value(outlets[k]->first + i) = f;
        rest -= f;
      }
    }
    for (const Stream* o : outlets) {
      s.value(o->t) = s.value(in.t);
      s.value(o->p) = s.value(in.p);
      s.value(o->h) = s.value(in.h);
    }
  }

  void bound(Flowsheet& fs) override {
    for (int64_t f : fractions_) {
      fs.sys.lower[f - 1] = 0.0;
      fs.sys.upper[f - 1] = 1.0;
    }
  }

 private:
  std::vector<int64_t> fractions_;
};

}  // namespace

int64_t Unit::quantity(const std::string& name) const {
  for (const Quantity& q : quantities_)
    if (q.name == name) return q.var;
  return 0;
}

Connections connections_of(const std::string& type) {
  if (type == "feed") return {0, 1};
  if (type == "mixer") return {-1, 1};
  if (type == "splitter") return {1, -2};
  if (type == "component_splitter") return {1, 2};
  if (type == "heat_exchanger") return {2, 2};  // hot, cold
  if (type == "flash") return {1, 2};
  if (type == "three-phase") return {1, 3};  // vapour, liquid 1, liquid 2
  if (type == "column") return {-1, -2};  // feeds; distillate, bottoms, side draws
  return {1, 1};  // heater, cooler, valve
}

std::unique_ptr<Unit> make_unit(const UnitSpec& spec, bool single_flash) {
  const std::string& t = spec.type;
  if (t == "feed") return std::make_unique<FeedUnit>(spec);
  if (t == "mixer") return std::make_unique<MixerUnit>(spec);
  if (t == "splitter") return std::make_unique<SplitterUnit>(spec);
  if (t == "component_splitter") return std::make_unique<ComponentSplitter>(spec);
  if (t == "heat_exchanger") return std::make_unique<HeatExchanger>(spec);
  if (t == "flash") return std::make_unique<FlashUnit>(spec, single_flash);
  if (t == "three-phase") return std::make_unique<ThreePhaseFlash>(spec);
  if (t == "heater" || t == "cooler") return std::make_unique<RecombinedFlash>(spec, false);
  if (t == "valve") return std::make_unique<RecombinedFlash>(spec, true);
  if (t == "column") return make_column(spec);
  if (t == "compressor") return std::make_unique<PressureChanger>(spec, PressureChanger::Kind::compressor);
  if (t == "expander") return std::make_unique<PressureChanger>(spec, PressureChanger::Kind::expander);
  if (t == "pump") return std::make_unique<PressureChanger>(spec, PressureChanger::Kind::pump);
  if (t == "stoichiometric_reactor") return std::make_unique<Reactor>(spec, false);
  if (t == "equilibrium_reactor") return std::make_unique<Reactor>(spec, true);
  throw InputError(spec.field + ".type: unknown unit type \"" + t +
                   "\" (feed, mixer, splitter, component_splitter, heat_exchanger, flash, three-phase, heater, cooler, valve, column, "
                   "compressor, expander, pump, stoichiometric_reactor, equilibrium_reactor)");
}

}  // namespace qevfs
