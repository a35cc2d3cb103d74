/*
 * Drives the library's flash blocks and property relations on the arrays of a System. Dimensioning
 * has to come first: it moves the shared counters and hands out the positions of the variables a
 * flash keeps for itself, and later passes (names, sparsity, residuals, Jacobian, scaling) use
 * those positions and the block's first and last counters. A property relation owns no phase data;
 * it asks its flash for flow positions and, when the phase has practically no flow, for a
 * composition. Positions and rows count from one, the C++ arrays from zero, hence the many "- 1".
 */
#include "blocks.h"

#include <cmath>
#include <cstring>

#include "qev/host_services.h"

namespace qevfs {
namespace {

int64_t nw_words = kWordsPerName;
// Targets for array arguments while there is no System, as in dimensioning. They hold four
// elements and are shared by the blocks here, so they suit only calls that leave those arguments
// alone or touch a few elements.
double dummy_real[4];
int64_t dummy_int[4];

double* reals(System* s, std::vector<double> System::*member) {
  return s ? (s->*member).data() : dummy_real;
}
int64_t* ints(System* s, std::vector<int64_t> System::*member) {
  return s ? (s->*member).data() : dummy_int;
}

// The families without dispatcher and name operation.
bool is_direct(Family f) { return f == Family::enc || f == Family::smc; }

// Spreads the identifier over two 8-byte words, four characters at the start of each and blanks
// behind them. "PROD1" puts P, R, O, D in bytes 0 to 3 and the 1 in byte 8. Characters after the
// eighth are dropped.
void set_block_id(const std::string& id) {
  char bytes[16];
  std::memset(bytes, ' ', sizeof bytes);
  for (size_t i = 0; i < id.size() && i < 8; ++i) bytes[(i / 4) * 8 + i % 4] = id[i];
  std::memcpy(HOST_BLOCK_ID, bytes, sizeof bytes);
}

}  // namespace

// ---- host-side scaling of the rows a block does not scale itself ----------

void Block::scale_residuals(Counters& c, const System& s, double* r, bool inverse) {
  // first.eq is the count of rows before the block, so its own rows start one later. With a factor
  // of 10 a residual of 5 becomes 0.5, and the inverse gives 5 back.
  for (int64_t e = first.eq + 1; e <= last.eq; ++e) {
    const double f = s.rscale[e - 1];
    r[e - 1] = inverse ? r[e - 1] * f : r[e - 1] / f;
  }
  skip(c);
}

void Block::scale_jacobian(Counters& c, const System& s, double* v) {
  // The chain rule for scaled rows and columns: d(r / fr) / d(x / fx) = v * fx / fr. With fx = 100
  // and fr = 10 an entry of 2 becomes 20. The row and column come from the sparsity, which must be
  // filled before.
  for (int64_t k = first.nz + 1; k <= last.nz; ++k)
    v[k - 1] *= s.xscale[s.cols[k - 1] - 1] / s.rscale[s.rows[k - 1] - 1];
  skip(c);
}

// ---- flash blocks ----------------------------------------------------------

FlashBlockBase::FlashBlockBase(Context& ctx, std::string title, std::string family,
                               std::string label, const FlashPorts& ports)
    : Block(ctx, std::move(title)), family_(std::move(family)), label_(std::move(label)),
      ports_(ports) {
  // Temperature, vapour fraction and duty are the host's variables, the
  // product component flows too when the ports name them; the rest become
  // the block's own (index 0).
  idx_[0] = ports.temperature;
  idx_[1] = ports.vapour_fraction;
  idx_[2] = ports.duty;
  idx_[3] = ports.vapour_first;
  idx_[4] = ports.liquid_first;
  // The library reads exactly four characters and no terminator: "F1" is padded with two blanks, a
  // longer label is cut.
  std::memset(label_chars_, ' ', 4);
  std::memcpy(label_chars_, label_.data(), std::min<size_t>(4, label_.size()));
  work_v_.assign(static_cast<size_t>(ctx.nc) + 1, 0.0);
  work_l_.assign(static_cast<size_t>(ctx.nc) + 1, 0.0);
  // Equal fractions as a starting composition; the extra last element of each work vector stays
  // zero.
  for (int64_t i = 0; i < ctx.nc; ++i) work_v_[i] = work_l_[i] = 1.0 / static_cast<double>(ctx.nc);
}

// arg is the place in the two-phase dispatcher's argument list, where idx_[0] is number 17: 18 is
// the vapour fraction, 20 and 21 the first vapour and liquid component flows. Block-owned
// positions are stored negated, so the absolute value serves both owners.
int64_t FlashBlockBase::position(int arg) const { return std::llabs(idx_[arg - 17]); }

// The idx_ entries go in by address because dimensioning changes them: a 0 comes back as the
// negated position of a variable the block now owns. Later modes need those values, so idx_ must
// not be reset in between.
void FlashBlockBase::dispatch(int64_t mode, Counters& c, System* s) {
  const bool general = is_general();
  double pert = ctx_.perturbation;
  // The general dispatcher takes the label's length after its declared
  // arguments; the two-phase one takes the label as exactly four characters
  // with no length argument.
  if (general) {
    QEV_ROUTINE(*ctx_.lib, QEV_GFLSET)(
        &ctx_.nc, ctx_.option_record.data(), &stream_descriptor_, ctx_.comps.data(), &nw_words,
        label_chars_, ctx_.comp_words.data(), &ports_.feed_first, &ports_.feed_enthalpy,
        &ports_.pressure, &ctx_.diag, &setting_, &flash_int_, &ports_.code, &mode, &option_word_,
        &idx_[0], &idx_[1], &idx_[2], &idx_[3], &idx_[4], &idx_[5], &idx_[6], &idx_[7], &idx_[8],
        reals(s, &System::x), reals(s, &System::xscale), &c.eq, &c.lv, &c.nz, work_v_.data(),
        work_l_.data(), ints(s, &System::var_names), ints(s, &System::eq_names),
        ints(s, &System::rows), ints(s, &System::cols), reals(s, &System::upper),
        reals(s, &System::lower), reals(s, &System::step), reals(s, &System::rscale),
        reals(s, &System::residuals), reals(s, &System::values), int64_t{4});
  } else {
    QEV_ROUTINE(*ctx_.lib, QEV_2FLSET)(
        &ctx_.nc, &ctx_.selector, &stream_descriptor_, ctx_.comps.data(), &nw_words, label_chars_,
        ctx_.comp_words.data(), &ports_.feed_first, &ports_.feed_enthalpy, &ports_.pressure, &ctx_.diag,
        &pert, &flash_int_, &ports_.code, &mode, &option_word_, &idx_[0], &idx_[1], &idx_[2],
        &idx_[3], &idx_[4], &idx_[5], &idx_[6], &idx_[7], &idx_[8], reals(s, &System::x),
        reals(s, &System::xscale), &c.eq, &c.lv, &c.nz, work_v_.data(), work_l_.data(),
        ints(s, &System::var_names), ints(s, &System::eq_names), ints(s, &System::rows),
        ints(s, &System::cols), reals(s, &System::upper), reals(s, &System::lower),
        reals(s, &System::step), reals(s, &System::rscale), reals(s, &System::residuals),
        reals(s, &System::values));
  }
}

void FlashBlockBase::scale_values(Counters& c, double* x, bool inverse) {
  ModelLibrary& lib = *ctx_.lib;
  // The scaling routines of both flashes take the same arguments, so one generic lambda serves all
  // four.
  auto call = [&](auto routine) {
    routine(&ctx_.nc, &option_word_, &idx_[0], &idx_[1], &idx_[2], &idx_[3], &idx_[4], &idx_[5],
            &idx_[6], &idx_[7], &idx_[8], &c.lv, x);
  };
  if (is_general())
    inverse ? call(QEV_ROUTINE(lib, QEV_GFLUNSX)) : call(QEV_ROUTINE(lib, QEV_GFLSCLX));
  else
    inverse ? call(QEV_ROUTINE(lib, QEV_2FLUNSX)) : call(QEV_ROUTINE(lib, QEV_2FLSCLX));
}

void FlashBlockBase::scale_residuals(Counters& c, const System&, double* r, bool inverse) {
  ModelLibrary& lib = *ctx_.lib;
  auto call = [&](auto routine) { routine(&ctx_.nc, &option_word_, &c.eq, r); };
  if (is_general()) {
    inverse ? call(QEV_ROUTINE(lib, QEV_GFLUNSR)) : call(QEV_ROUTINE(lib, QEV_GFLSCLR));
    // The general block leaves its first row, the products' volume rate
    // (m3/s), at factor 1; the host divides it by its flow scale as well, so
    // that the row's tolerance stays relative to the flows (at 1e6 kmol/s
    // its round-off alone would exceed an unscaled tolerance).
    double& v = r[first.eq];
    // The zero-based index first.eq is the block's first row. With a flow scale of 1000 a residual
    // of 5 becomes 0.005. The same factor must be applied in scale_jacobian, or this row's
    // residual and derivatives would no longer match.
    v = inverse ? v * HOST_SCALE_SETTINGS[0] : v / HOST_SCALE_SETTINGS[0];
  } else {
    inverse ? call(QEV_ROUTINE(lib, QEV_2FLUNSR)) : call(QEV_ROUTINE(lib, QEV_2FLSCLR));
  }
}

void FlashBlockBase::scale_jacobian(Counters& c, const System& s, double* v) {
  auto call = [&](auto routine) {
    // The column scales go in whole, since the block's entries also refer to feed, pressure and
    // other host variables outside its own range.
    routine(&ctx_.nc, &ports_.feed_first, &ports_.feed_enthalpy, &ports_.pressure, &option_word_,
            &idx_[0], &idx_[1], &idx_[2], &idx_[3], &idx_[4], &idx_[5], &idx_[6], &idx_[7],
            &idx_[8], s.xscale.data(), &c.eq, &c.lv, &c.nz, v);
  };
  if (is_general()) {
    call(QEV_ROUTINE(*ctx_.lib, QEV_GFLSCLJ));
    // The volume-rate row's host factor (see scale_residuals).
    for (int64_t k = first.nz + 1; k <= last.nz; ++k)
      if (s.rows[k - 1] == first.eq + 1) v[k - 1] /= HOST_SCALE_SETTINGS[0];
  } else {
    call(QEV_ROUTINE(*ctx_.lib, QEV_2FLSCLJ));
  }
  // The two-phase flash leaves the local-variable counter after its last
  // local, the general flash leaves it alone: continue after the block.
  c.lv = first.lv + (last.lv - first.lv);
}

void FlashBlockBase::variable_types(Counters& c, System& s) {
  auto call = [&](auto routine) {
    routine(&ctx_.nc, &option_word_, &idx_[0], &idx_[1], &idx_[2], &idx_[3], &idx_[4], &idx_[5],
            &idx_[6], &idx_[7], &idx_[8], &c.lv, s.types.data());
  };
  if (is_general()) call(QEV_ROUTINE(*ctx_.lib, QEV_GFLXPP));
  else call(QEV_ROUTINE(*ctx_.lib, QEV_2FLXPP));
}

double FlashBlockBase::vapour_fraction(System& s) const { return s.value(position(18)); }

// ---- two-phase flash -----------------------------------------------------

int64_t TwoPhaseFlash::phi() const {
  // Counts the variables the block owns, which are the negative entries; the two component-flow
  // entries stand for nc variables each. With three components and only temperature, vapour
  // fraction and duty held by the host, that is 3 + 3 + 4 = 10, and the result is first.lv + 11.
  // Valid only after dimensioning.
  int64_t own = 0;
  for (int a = 0; a < 9; ++a)
    if (idx_[a] < 0) own += (a == 3 || a == 4) ? ctx_.nc : 1;
  return first.lv + own + 1;
}

// Negative amounts (a round-off residue of a component without feed, a
// vanished phase's flow of the wrong sign) count as none.
std::vector<double> normalised_fractions(std::vector<double> z) {
  double sum = 0;
  for (double& v : z) {
    // Written as a negated comparison so that a NaN also counts as none.
    if (!(v > 0)) v = 0;
    sum += v;
  }
  // {2, -1e-12, 6} gives {0.25, 0, 0.75}. When nothing is positive the fractions are equal, which
  // avoids a division by zero.
  for (double& v : z) v = sum > 0 ? v / sum : 1.0 / static_cast<double>(z.size());
  return z;
}

// Works from the feed flows and not the product flows, so a phase without any flow still gets a
// composition. A factor common to all components cancels in the normalisation, and a component
// without feed gets zero.
std::vector<double> TwoPhaseFlash::composition(System& s, bool vapour) const {
  const int64_t nc = ctx_.nc;
  std::vector<double> z(static_cast<size_t>(nc));
  for (int64_t i = 1; i <= nc; ++i) {
    const double f = s.value(ports_.feed_first + i - 1) * s.value(r(i));
    z[i - 1] = vapour ? f * s.value(k(i)) : f;
  }
  return normalised_fractions(std::move(z));
}

// The choice depends on at_zero alone. With three components it is phi() + 8 at zero and phi() + 7
// otherwise. It pairs with row_dropped: one variable held and one row dropped leave as many
// unknowns as equations, so both must be asked with the same at_zero.
int64_t TwoPhaseFlash::slack_held(System&, bool at_zero) const {
  return at_zero ? phi() + 2 * ctx_.nc + 2 : phi() + 2 * ctx_.nc + 1;
}

// With three components these are the block's rows 18 (at zero) and 17, counted from one.
int64_t TwoPhaseFlash::row_dropped(System&, bool at_zero) const {
  return first.eq + 4 * ctx_.nc + (at_zero ? 6 : 5);
}

// ---- general flash -----------------------------------------------------------

GeneralFlash::Layout GeneralFlash::layout() const {
  int64_t flag = 1, water = 0, extra = 0;
  // The indices and the counter are passed as copies, so that asking for the layout changes
  // neither idx_ nor a running pass. Starting the counter at first.lv makes the positions agree
  // with those from dimensioning.
  int64_t a[9];
  for (int i = 0; i < 9; ++i) a[i] = idx_[i];
  int64_t out[38];
  int64_t counter = first.lv;
  // This routine takes the temperature index a[0] after the other eight, unlike the dispatcher,
  // which takes it first.
  QEV_ROUTINE(*ctx_.lib, QEV_GFLPNT)( &ctx_.nc, &flag, &water, &extra, &a[1], &a[2], &a[3], &a[4], &a[5],
                 &a[6], &a[7], &a[8], &a[0], &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                 &out[6], &out[7], &out[8], &out[9], &out[10], &out[11], &out[12], &out[13],
                 &out[14], &out[15], &out[16], &out[17], &out[18], &out[19], &out[20], &out[21],
                 &out[22], &out[23], &out[24], &out[25], &out[26], &out[27], &out[28], &out[29],
                 &out[30], &out[31], &out[32], &out[33], &out[34], &out[35], &out[36], &out[37],
                 &counter);
  Layout l;
  // Thirteen arguments precede the outputs, so output n is out[n - 14]: 23 is out[9] and 28 is
  // out[14].
  l.b = out[9];    // output 23: volumetric flow
  l.p = out[14];   // output 28: last product mole fraction
  return l;
}

std::vector<double> GeneralFlash::composition(System& s, bool vapour) const {
  const int64_t nc = ctx_.nc;
  const int64_t first_pos = vapour ? layout().y1() : x1();
  std::vector<double> z(static_cast<size_t>(nc));
  // Reads nc consecutive variables as they stand; normalising makes them sum to one even while
  // Newton has not converged.
  for (int64_t i = 0; i < nc; ++i) z[i] = s.value(first_pos + i);
  return normalised_fractions(std::move(z));
}

// ---- property relations ----------------------------------------------------

const char* family_code(Family f) {
  switch (f) {
    case Family::mw: return "MW";
    case Family::en: return "EN";
    case Family::sm: return "SM";
    case Family::vm: return "VM";
    case Family::cp: return "CP";
    case Family::enc: return "ENC";
    case Family::smc: return "SMC";
  }
  // The switch has no default, so a compiler can warn when a new family is left out; only a value
  // outside the enumeration gets here.
  return "?";
}

const char* property_noun(Family f) {
  switch (f) {
    case Family::mw: return "molecular weight";
    case Family::en: return "enthalpy";
    case Family::sm: return "entropy";
    case Family::vm: return "molar volume";
    case Family::cp: return "heat capacity";
    case Family::enc: return "enthalpy (direct call)";
    case Family::smc: return "entropy (direct call)";
  }
  return "?";
}

PropertyBlock::PropertyBlock(Context& ctx, Family family, bool vapour, const FlashBlockBase& flash,
                             int64_t variable, std::string id)
    : Block(ctx, std::string(vapour ? "vapour " : "liquid ") + property_noun(family) + " (" +
                     family_code(family) + ")"),
      family_(family), vapour_(vapour), flash_(flash), variable_(variable), id_(std::move(id)) {
  comp_.assign(static_cast<size_t>(ctx.nc) + 1, 0.0);
  work_.assign(static_cast<size_t>(ctx.nc) + 1, 0.0);
}

bool PropertyBlock::on_incipient_phase(const System& s) const {
  const int64_t first_flow = flash_.position(vapour_ ? 20 : 21);
  const int64_t feed = flash_.ports().feed_first;
  double phase = 0, total = 0;
  // Negative phase flows count as zero, so round-off of the wrong sign cannot cancel real flow.
  // Feed flows count by magnitude.
  for (int64_t i = 0; i < ctx_.nc; ++i) {
    phase += std::max(0.0, s.x[first_flow + i - 1]);
    total += std::fabs(s.x[feed + i - 1]);
  }
  // The first test is relative to the feed. The second is an absolute floor for a feed of zero,
  // where a flow of 1e-40 would pass the first. The negated form also treats a NaN total as
  // incipient.
  return !(phase > kIncipientFlow * total) || !(phase > 1e-30);
}

double* PropertyBlock::fill_composition(System& s) {
  const int64_t first_flow = flash_.position(vapour_ ? 20 : 21);
  // The relations normalise what they are given, so plain flows will do while the phase exists.
  // Near zero flow their sum is no usable divisor, and the flash's own fractions, which sum to
  // one, take their place. The returned pointer is to comp_, which the next call overwrites.
  if (!on_incipient_phase(s)) {
    for (int64_t i = 0; i < ctx_.nc; ++i) comp_[i] = s.value(first_flow + i);
  } else {
    const std::vector<double> z = flash_.composition(s, vapour_);
    for (int64_t i = 0; i < ctx_.nc; ++i) comp_[i] = z[i];
  }
  return comp_.data();
}

void PropertyBlock::set_mode(int64_t mode, Counters& c, System* s) {
  // Without a System there is nothing to read, and comp_ goes in as it is. Otherwise it is
  // refreshed on each call, so residuals and Jacobian follow the current flows.
  double* comp = s ? fill_composition(*s) : comp_.data();
  int64_t xi = flash_.position(vapour_ ? 20 : 21), pi = flash_.ports().pressure,
          ti = flash_.ports().temperature, yi = variable_;
  double* y = s ? &s->value(variable_) : dummy_real;
  double* p = s ? &s->value(pi) : dummy_real;
  double* t = s ? &s->value(ti) : dummy_real;
  int64_t phase = phase_flag();
  double cx = HOST_SCALE_SETTINGS[0], cp = HOST_SCALE_SETTINGS[4], ct = HOST_SCALE_SETTINGS[1];
  double base = ctx_.perturbation;
  // The library builds the row name from the host's shared block identifier, so this block's must
  // be in place before the naming call; another block may have set its own since.
  if (mode == 1) set_block_id(id_);
  int64_t* names = ints(s, &System::eq_names);
  int64_t* rows = ints(s, &System::rows);
  int64_t* cols = ints(s, &System::cols);
  double* res = reals(s, &System::residuals);
  double* val = reals(s, &System::values);
  switch (family_) {
    // Molecular weight depends on composition alone, so this dispatcher takes no phase, model,
    // pressure or temperature.
    case Family::mw:
      QEV_ROUTINE(*ctx_.lib, QEV_MWSET)(&ctx_.nc, ctx_.comps.data(), comp, y, &xi, &yi, &nw_words, &mode,
                     &c.eq, &c.lv, &c.nz, work_.data(), dummy_int, dummy_int, names, rows, cols, res,
                     val);
      break;
    case Family::cp:
      // Heat capacity needs one more scale, ct, in its argument list, which keeps it from sharing
      // the call below.
      QEV_ROUTINE(*ctx_.lib, QEV_CPSET)(&ctx_.nc, &phase, &ctx_.selector, ctx_.comps.data(), comp, p, t,
                     y, &xi, &pi, &ti, &yi, &base, &cx, &cp, &ct, &ctx_.diag, &nw_words, &mode,
                     &c.eq, &c.lv, &c.nz, work_.data(), dummy_int, dummy_int, names, rows, cols, res,
                     val);
      break;
    // Enthalpy, entropy and molar volume share one argument list. The direct families must not get
    // here, as the last branch would send them to the molar-volume routine; the callers test
    // is_direct first.
    default: {
      auto call = [&](auto routine) {
        routine(&ctx_.nc, &phase, &ctx_.selector, ctx_.comps.data(), comp, p, t, y, &xi, &pi, &ti,
                &yi, &base, &cx, &cp, &ctx_.diag, &nw_words, &mode, &c.eq, &c.lv, &c.nz,
                work_.data(), dummy_int, dummy_int, names, rows, cols, res, val);
      };
      ModelLibrary& lib = *ctx_.lib;
      if (family_ == Family::en) call(QEV_ROUTINE(lib, QEV_ENSET));
      else if (family_ == Family::sm) call(QEV_ROUTINE(lib, QEV_SMSET));
      else call(QEV_ROUTINE(lib, QEV_VMSET));
      break;
    }
  }
}

// The direct-call families: op 0 DIM, 2 SPR, 3 RES, 4 JAC.
void PropertyBlock::direct(int op, Counters& c, System* s) {
  int64_t xi = flash_.position(vapour_ ? 20 : 21), pi = flash_.ports().pressure,
          ti = flash_.ports().temperature, yi = variable_;
  int64_t phase = phase_flag();
  double cp = HOST_SCALE_SETTINGS[4];
  ModelLibrary& lib = *ctx_.lib;
  const bool enthalpy = family_ == Family::enc;
  // Only op 0 may come with a null System; the others dereference it. There is no op 1, since
  // names() writes the name itself.
  switch (op) {
    case 0: {
      auto call = [&](auto routine) { routine(&ctx_.nc, &c.eq, &c.lv, &c.nz); };
      enthalpy ? call(QEV_ROUTINE(lib, QEV_ENCDIM)) : call(QEV_ROUTINE(lib, QEV_SMCDIM));
      break;
    }
    case 2: {
      auto call = [&](auto routine) {
        routine(&ctx_.nc, &xi, &pi, &ti, &yi, &c.eq, &c.lv, &c.nz, s->rows.data(), s->cols.data());
      };
      enthalpy ? call(QEV_ROUTINE(lib, QEV_ENCSPR)) : call(QEV_ROUTINE(lib, QEV_SMCSPR));
      break;
    }
    case 3: {
      auto call = [&](auto routine) {
        routine(&ctx_.nc, &phase, &ctx_.selector, ctx_.comps.data(), dummy_real, &s->value(pi),
                &s->value(ti), &s->value(yi), &ctx_.diag, &c.eq, &c.lv, &c.nz,
                fill_composition(*s), s->residuals.data());
      };
      enthalpy ? call(QEV_ROUTINE(lib, QEV_ENCRES)) : call(QEV_ROUTINE(lib, QEV_SMCRES));
      break;
    }
    case 4: {
      // These routines take the finished step, while the dispatchers take the perturbation as it
      // is: a perturbation of 1e-3 gives a step of 1e-6 here.
      cell_ = 0.001 * ctx_.perturbation;
      auto call = [&](auto routine) {
        routine(&ctx_.nc, &phase, &ctx_.selector, ctx_.comps.data(), dummy_real, &s->value(pi),
                &s->value(ti), dummy_real, &ctx_.diag, &cell_, dummy_real, &cp, &c.eq, &c.lv,
                &c.nz, fill_composition(*s), s->values.data());
      };
      enthalpy ? call(QEV_ROUTINE(lib, QEV_ENCJAC)) : call(QEV_ROUTINE(lib, QEV_SMCJAC));
      break;
    }
  }
}

void PropertyBlock::dim(Counters& c) {
  if (is_direct(family_)) direct(0, c, nullptr);
  else set_mode(0, c, nullptr);
}

void PropertyBlock::names(Counters& c, System& s) {
  if (!is_direct(family_)) {
    set_mode(1, c, &s);
    return;
  }
  // No name operation in these families: the host names the row itself in
  // the style of the others.
  const char* piece = family_ == Family::enc ? (vapour_ ? "VAPENTH" : "LIQENTH")
                                             : (vapour_ ? "VAPENTR" : "LIQENTR");
  // c.eq counts the rows before this one, hence the + 1. A vapour enthalpy relation with id P1 is
  // named P1.BLKEQN.VAPENTH.
  s.set_eq_name(c.eq + 1, id_ + ".BLKEQN." + piece);
  skip(c);
}

// The order of entries fixed here is the one the Jacobian values follow, and Block::scale_jacobian
// finds each entry's row and column through it.
void PropertyBlock::sparsity(Counters& c, System& s) {
  if (is_direct(family_)) direct(2, c, &s);
  else set_mode(2, c, &s);
}

void PropertyBlock::residuals(Counters& c, System& s) {
  if (is_direct(family_)) direct(3, c, &s);
  else set_mode(3, c, &s);
}

void PropertyBlock::jacobian(Counters& c, System& s) {
  if (is_direct(family_)) direct(4, c, &s);
  else set_mode(4, c, &s);
}

}  // namespace qevfs
