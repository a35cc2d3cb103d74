#include "flowsheet.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "host.h"
#include "qev/host_services.h"

namespace qevfs {
namespace {

double s1() { return HOST_SCALE_SETTINGS[0]; }
double s2() { return HOST_SCALE_SETTINGS[1]; }
double s3() { return HOST_SCALE_SETTINGS[2]; }
double s5() { return HOST_SCALE_SETTINGS[4]; }

std::string number_text(double v) {
  std::ostringstream o;
  o.precision(10);
  o << v;
  return o.str();
}

struct PropertyKind {
  Family family;
  const char* piece;
  int64_t type;
};
const PropertyKind kProperties[] = {
    {Family::mw, "MOLWT", kTypeMolecularWeight}, {Family::en, "ENTH", 6},
    {Family::sm, "ENTR", kTypeEntropy},          {Family::vm, "MVOL", 43},
    {Family::cp, "CP", kTypeHeatCapacity},       {Family::enc, "ENTH", 6},
    {Family::smc, "ENTR", kTypeEntropy},
};

bool family_present(ModelLibrary& lib, Family f) {
  switch (f) {
    case Family::enc: return lib.has("QEV_ENCDIM") && lib.has("QEV_ENCJAC");
    case Family::smc: return lib.has("QEV_SMCDIM") && lib.has("QEV_SMCJAC");
    default: return lib.has(std::string("QEV_") + family_code(f) + "SET");
  }
}

}  // namespace

const char* unit_of_type(int64_t code) {
  switch (code) {
    case 6: return "J/kmol";
    case 11: return "kmol/s";
    case 12: return "m3/s";
    case 13: return "W";
    case 20: return "Pa";
    case 22: return "K";
    case 43: return "m3/kmol";
    case 44: return "";
    case kTypeMolecularWeight: return "kg/kmol";
    case kTypeEntropy: return "J/(kmol K)";
    case kTypeHeatCapacity: return "J/(kmol K)";
    default: return "";
  }
}

Flowsheet::Flowsheet(const Case& c, ModelLibrary& lib, std::vector<int64_t> comps) : kase(c) {
  ctx.lib = &lib;
  ctx.nc = static_cast<int64_t>(comps.size());
  ctx.comps = std::move(comps);
  ctx.comp_words.assign(static_cast<size_t>(2 * ctx.nc), 0);
  for (int64_t i = 0; i < ctx.nc; ++i)
    identifier_words(kase.components[static_cast<size_t>(i)].id, &ctx.comp_words[2 * i], 2);
  ctx.selector = static_cast<int64_t>(kase.thermo.model);
  ctx.option_record[0] = ctx.selector;
  ctx.perturbation = kase.solver.perturbation;
  ctx.code = kase.flash.code();

  // The host's own variables.
  for (int64_t i = 0; i < ctx.nc; ++i) {
    const int64_t p = add_host("FEED." + kase.components[static_cast<size_t>(i)].id + ".FLOW", 11, s1());
    if (i == 0) ctx.feed_first = p;
  }
  ctx.feed_enthalpy = add_host("FEED.ENTH", 6, s3());
  ctx.pressure = add_host("FLASH.PRES", 20, s5());
  ctx.temperature = add_host("FLASH.TEMP", 22, s2());
  ctx.vapour_fraction = add_host("FLASH.VFRC", 44, 1.0);
  ctx.duty = add_host("FLASH.DUTY", 13, s3() * s1());

  const std::string label = "F1";
  if (kase.flash.block == FlashBlock::general) {
    if (!lib.has("QEV_GFLSET")) throw LibraryError("the model library has no general flash (QEV_GFLSET)");
    blocks.push_back(std::make_unique<GeneralFlash>(ctx, label));
  } else {
    if (!lib.has("QEV_2FLSET")) throw LibraryError("the model library has no two-phase flash (QEV_2FLSET)");
    blocks.push_back(std::make_unique<TwoPhaseFlash>(ctx, label));
  }
  flash = static_cast<FlashBlockBase*>(blocks.back().get());

  // Property relations on both products (those this library has).
  for (const PropertyKind& k : kProperties) {
    if (!family_present(lib, k.family)) {
      missing_families.push_back(family_code(k.family));
      continue;
    }
    for (bool vapour : {true, false}) {
      const bool direct = k.family == Family::enc || k.family == Family::smc;
      const std::string id = std::string(vapour ? "VAP" : "LIQ") + (direct ? "D" : "");
      double scale = 1.0;
      if (k.type == 6) scale = s3();
      if (k.type == kTypeEntropy || k.type == kTypeHeatCapacity) scale = s3() / s2();
      const int64_t var = add_host(id + "." + k.piece, k.type, scale);
      blocks.push_back(std::make_unique<PropertyBlock>(ctx, k.family, vapour, *flash, var, id));
      properties.push_back(static_cast<PropertyBlock*>(blocks.back().get()));
    }
  }
}

int64_t Flowsheet::add_host(const std::string& name, int64_t type, double scale) {
  host_vars_.push_back({name, type, scale});
  nhost = static_cast<int64_t>(host_vars_.size());
  return nhost;
}

template <class F>
void Flowsheet::pass(F&& f) {
  // Every block starts from the counters the dimension pass gave it (mode 3
  // moves no non-zero counter, so a plain running count would drift).
  for (auto& b : blocks) {
    Counters k = b->first;
    f(*b, k);
    if (k.eq != b->first.eq && k.eq != b->last.eq)
      throw std::logic_error("equation counter out of step after " + b->title());
  }
}

void Flowsheet::build() {
  // Mode 0: dimensions, local indices handed out after the host's variables.
  Counters c{0, nhost, 0};
  for (auto& b : blocks) {
    b->first = c;
    b->dim(c);
    b->last = c;
  }
  sys.allocate(c.lv, c.eq, c.nz);
  fixed_.assign(static_cast<size_t>(sys.nvar), 0);
  dropped_.assign(static_cast<size_t>(sys.neq), 0);

  // The host's values, names, types, scales and bounds.
  const FeedSpec& feed = kase.feed;
  const FlashSpec& fs = kase.flash;
  double sum = 0;
  for (int64_t i = 0; i < ctx.nc; ++i) {
    sys.value(ctx.feed_first + i) = feed.flows[static_cast<size_t>(i)];
    sum += feed.flows[static_cast<size_t>(i)];
  }
  double hf = 0;
  if (feed.enthalpy) {
    hf = *feed.enthalpy;
  } else if (!feed_enthalpy(ctx.comps, feed.flows, ctx.selector, *feed.t, *feed.p, &hf)) {
    notes.push_back("the host's flash of the feed at its T and P did not converge; its enthalpy is approximate");
  }
  sys.value(ctx.feed_enthalpy) = hf;
  sys.value(ctx.pressure) = fs.p ? *fs.p : 0.0;        // 0: no starting guess
  sys.value(ctx.temperature) = fs.t ? *fs.t : (feed.t ? *feed.t : 0.0);
  sys.value(ctx.vapour_fraction) = fs.vf ? *fs.vf : 0.5;
  sys.value(ctx.duty) = fs.duty ? *fs.duty : 0.0;
  for (int64_t p = 1; p <= nhost; ++p) {
    const HostVar& h = host_vars_[static_cast<size_t>(p - 1)];
    sys.set_var_name(p, h.name);
    sys.types[p - 1] = h.type;
    sys.xscale[p - 1] = h.scale;
  }
  for (int64_t i = 0; i < ctx.nc; ++i) fixed_[ctx.feed_first + i - 1] = 1;
  fixed_[ctx.feed_enthalpy - 1] = 1;
  if (fs.t) fixed_[ctx.temperature - 1] = 1;
  if (fs.p) fixed_[ctx.pressure - 1] = 1;
  if (fs.vf) fixed_[ctx.vapour_fraction - 1] = 1;
  if (fs.duty) fixed_[ctx.duty - 1] = 1;
  if (kase.flash.block == FlashBlock::two_phase) {
    sys.lower[ctx.vapour_fraction - 1] = 0.0;
    sys.upper[ctx.vapour_fraction - 1] = 1.0;
    sys.step[ctx.vapour_fraction - 1] = 1.0;
  }
  for (PropertyBlock* b : properties) sys.rscale[b->last.eq - 1] = sys.xscale[b->variable() - 1];

  // Mode 1 and mode 2.
  pass([&](Block& b, Counters& k) { b.names(k, sys); });
  pass([&](Block& b, Counters& k) { b.sparsity(k, sys); });

  // Mode 3: the flash block initialises its locals (and maybe ours).
  const std::vector<double> before = sys.x;
  pass([&](Block& b, Counters& k) { b.initialise(k, sys); });
  for (int64_t p = 1; p <= nhost; ++p) {
    if (!is_fixed(p)) continue;
    const double was = before[p - 1], now = sys.x[p - 1];
    if (now != was && !(std::isnan(now) && std::isnan(was))) {
      if (std::fabs(now - was) > 1e-12 * std::max(1.0, std::fabs(was)))
        notes.push_back("initialisation moved " + sys.var_name(p) + " from " + number_text(was) +
                        " to " + number_text(now) + "; restored");
      sys.x[p - 1] = was;
    }
  }

  // Bounds of the host's temperature and pressure around the initialised
  // values (the two-phase flash bounds its own temperature the same way).
  const double t0 = sys.value(ctx.temperature), p0 = sys.value(ctx.pressure);
  if (!is_fixed(ctx.temperature) && t0 > 0) {
    sys.lower[ctx.temperature - 1] = 0.5 * t0;
    sys.upper[ctx.temperature - 1] = 1.5 * t0;
    sys.step[ctx.temperature - 1] = 0.15 * t0;
  }
  if (!is_fixed(ctx.pressure) && p0 > 0) {
    sys.lower[ctx.pressure - 1] = 1e-3 * p0;
    sys.upper[ctx.pressure - 1] = 1e3 * p0;
    sys.step[ctx.pressure - 1] = 0.5 * p0;
  }

  // Bubble and dew points on the two-phase flash: VF exactly 0 or 1 holds
  // the matching slack at zero and drops the row that is identically zero.
  if (fs.vf && kase.flash.block == FlashBlock::two_phase && (*fs.vf == 0.0 || *fs.vf == 1.0)) {
    const bool at_zero = *fs.vf == 0.0;
    held_slack = flash->slack_held(sys, at_zero);
    dropped_row = flash->row_dropped(sys, at_zero);
    sys.value(held_slack) = 0.0;
    fixed_[held_slack - 1] = 1;
    dropped_[dropped_row - 1] = 1;
  }

  // Variable types of the block's locals.
  if (ctx.lib->has("QEV_" + flash->family() + "XPP")) {
    Counters k = flash->first;
    flash->variable_types(k, sys);
  }

  // Property variables start at what their relations give.
  residual_pass();
  for (PropertyBlock* b : properties) {
    const double r = sys.residuals[b->last.eq - 1];
    if (std::isfinite(r)) sys.value(b->variable()) += r;
  }
}

void Flowsheet::residual_pass() {
  pass([&](Block& b, Counters& k) { b.residuals(k, sys); });
}

void Flowsheet::jacobian_pass() {
  pass([&](Block& b, Counters& k) { b.jacobian(k, sys); });
}

std::vector<double> Flowsheet::scaled_residuals() {
  std::vector<double> r = sys.residuals;
  pass([&](Block& b, Counters& k) { b.scale_residuals(k, sys, r.data(), false); });
  return r;
}

void Flowsheet::unscale_residuals(std::vector<double>& r) {
  pass([&](Block& b, Counters& k) { b.scale_residuals(k, sys, r.data(), true); });
}

std::vector<double> Flowsheet::scaled_jacobian() {
  std::vector<double> v = sys.values;
  pass([&](Block& b, Counters& k) { b.scale_jacobian(k, sys, v.data()); });
  return v;
}

void Flowsheet::scale_values(std::vector<double>& x, bool inverse) {
  for (int64_t p = 1; p <= nhost; ++p) {
    const double f = sys.xscale[p - 1];
    x[p - 1] = inverse ? x[p - 1] * f : x[p - 1] / f;
  }
  pass([&](Block& b, Counters& k) { b.scale_values(k, x.data(), inverse); });
}

void Flowsheet::block_residuals(Block& b) {
  Counters k = b.first;
  b.residuals(k, sys);
}

void Flowsheet::block_jacobian(Block& b) {
  Counters k = b.first;
  b.jacobian(k, sys);
}

}  // namespace qevfs
