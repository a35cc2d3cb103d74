// The blocks of the flowsheet as objects that know their calls: each one
// makes its family's DIM, NAM, SPR, initialise, RES and JAC calls (through
// the family's dispatcher, or directly for the families without one), with
// the counters it is handed, and the scaling calls of the scaled system.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "equation_system.h"
#include "library.h"
#include "system.h"

namespace qevfs {

// Positions of the host's own variables and what every block shares.
struct Context {
  ModelLibrary* lib = nullptr;
  int64_t nc = 0;
  std::vector<int64_t> comps;       // host component numbers
  std::vector<int64_t> comp_words;  // two identifier words per component
  int64_t selector = 3;             // property-method selector
  std::vector<int64_t> option_record = std::vector<int64_t>(8, 0);
  double perturbation = 1e-3;       // perturbation base of the blocks
  int64_t diag = 0;                 // diagnostic level of the blocks
};

// What a flash block is connected to: the feed's first component flow and
// molar enthalpy, the pressure, the temperature, vapour fraction and duty
// (host variables), the first product component flows (host variables, or
// 0: the block's own), and the flash specification code.
struct FlashPorts {
  int64_t feed_first = 0, feed_enthalpy = 0, pressure = 0;
  int64_t temperature = 0, vapour_fraction = 0, duty = 0;
  int64_t vapour_first = 0, liquid_first = 0;
  int64_t code = 2;
};

class Block {
 public:
  Block(Context& ctx, std::string title) : ctx_(ctx), title_(std::move(title)) {}
  virtual ~Block() = default;
  const std::string& title() const { return title_; }
  virtual bool is_flash() const { return false; }

  virtual void dim(Counters& c) = 0;
  virtual void names(Counters& c, System& s) = 0;
  virtual void sparsity(Counters& c, System& s) = 0;
  // Flash blocks: mode 3. Other blocks only move the counters.
  virtual void initialise(Counters& c, System&) { skip(c); }
  virtual void residuals(Counters& c, System& s) = 0;
  virtual void jacobian(Counters& c, System& s) = 0;
  // Scaled form. Blocks that own variables transform them (SCLX / UNSX);
  // the others have nothing to do.
  virtual void scale_values(Counters& c, double* /*x*/, bool /*inverse*/) { skip(c); }
  // Residuals and Jacobian values of the block's rows (r by equation number,
  // v by non-zero position). The default divides by the host's equation
  // scales (and multiplies by the column scales).
  virtual void scale_residuals(Counters& c, const System& s, double* r, bool inverse);
  virtual void scale_jacobian(Counters& c, const System& s, double* v);
  virtual void variable_types(Counters& c, System&) { skip(c); }

  // Counters on entry and exit, from the dimension pass.
  Counters first, last;

 protected:
  void skip(Counters& c) const {
    c.eq += last.eq - first.eq;
    c.lv += last.lv - first.lv;
    c.nz += last.nz - first.nz;
  }
  void skip_nonzeros(Counters& c) const { c.nz += last.nz - first.nz; }
  Context& ctx_;
  std::string title_;
};

// The nine variable-index arguments 17..25 of a flash block's dispatcher,
// by name: T, VF, the duty, the vapour and liquid component flows (groups of
// NC from the position given), the two total flows and the two enthalpy
// flows.
namespace flash_arg {
enum : int {
  temperature = 17,
  vapour_fraction,
  duty,
  vapour_flows,
  liquid_flows,
  vapour_total,
  liquid_total,
  vapour_enthalpy,
  liquid_enthalpy,
  first = temperature,
  last = liquid_enthalpy,
};
// The component-flow groups (NC positions each).
constexpr bool is_group(int arg) { return arg == vapour_flows || arg == liquid_flows; }
}  // namespace flash_arg

// A flash block (two-phase or general) through its 42-argument dispatcher.
class FlashBlockBase : public Block {
 public:
  FlashBlockBase(Context& ctx, std::string title, std::string family, std::string label,
                 const FlashPorts& ports);
  bool is_flash() const override { return true; }
  void dim(Counters& c) override { dispatch(0, c, nullptr); }
  void names(Counters& c, System& s) override { dispatch(1, c, &s); }
  void sparsity(Counters& c, System& s) override { dispatch(2, c, &s); }
  void initialise(Counters& c, System& s) override { dispatch(3, c, &s); }
  void residuals(Counters& c, System& s) override { dispatch(4, c, &s); }
  void jacobian(Counters& c, System& s) override { dispatch(5, c, &s); }
  void scale_values(Counters& c, double* x, bool inverse) override;
  void scale_residuals(Counters& c, const System& s, double* r, bool inverse) override;
  void scale_jacobian(Counters& c, const System& s, double* v) override;
  void variable_types(Counters& c, System& s) override;

  // Variable-index arguments 17..25 (flash_arg; negative for the block's locals).
  const std::array<int64_t, 9>& indices() const { return idx_; }
  int64_t position(int arg) const;  // |index| of argument 17..25
  // Where the block keeps the index of argument 17..25 (set by DIM).
  const int64_t* index_cell(int arg) const { return &idx_[arg - 17]; }
  const std::string& label() const { return label_; }
  const FlashPorts& ports() const { return ports_; }
  // The specification code of the block's own initialising flash (mode 3
  // only reads it): a unit may initialise a block one way, then another.
  void set_initialisation_code(int64_t code) { ports_.code = code; }
  const std::string& family() const { return family_; }
  bool is_general() const { return family_ == "GFL"; }

  // Phase composition (mole fractions) at the current values; for a phase
  // without flow it is the incipient phase in equilibrium with the other.
  virtual std::vector<double> composition(System& s, bool vapour) const = 0;
  // Relaxed vapour fraction carried by the block (the general flash's own).
  virtual double vapour_fraction(System& s) const;
  // The variables a bubble- or dew-point specification holds at zero and
  // the equation it drops (0: none).
  virtual int64_t slack_held(System&, bool) const { return 0; }
  virtual int64_t row_dropped(System&, bool) const { return 0; }
  // The block's complementarity rows with their slack and vapour fraction
  // (none for a block whose phase split carries none).
  virtual std::vector<ComplementarityPair> complementarity_pairs() const { return {}; }

 protected:
  void dispatch(int64_t mode, Counters& c, System* s);
  std::string family_, label_;
  FlashPorts ports_;
  char label_chars_[4];
  std::array<int64_t, 9> idx_{0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> work_v_, work_l_;
  int64_t stream_descriptor_ = 1, flash_int_ = 50, option_word_ = 0;
  double setting_ = 0.0;
};

class TwoPhaseFlash : public FlashBlockBase {
 public:
  TwoPhaseFlash(Context& ctx, const std::string& label, const FlashPorts& ports)
      : FlashBlockBase(ctx, "two-phase flash " + label, "2FL", label, ports) {}
  std::vector<double> composition(System& s, bool vapour) const override;
  int64_t slack_held(System& s, bool at_zero) const override;
  int64_t row_dropped(System& s, bool at_zero) const override;
  // U (1 − VF) = 0 and W VF = 0.
  std::vector<ComplementarityPair> complementarity_pairs() const override;
  // Positions of the internal variables (layout rule of the block): PHI,
  // the K-values, the reciprocal denominators, then the slacks U and W.
  int64_t phi() const;
  int64_t k(int64_t i) const { return phi() + i; }
  int64_t r(int64_t i) const { return phi() + ctx_.nc + i; }
  int64_t upper_slack() const { return phi() + 2 * ctx_.nc + 1; }
  int64_t lower_slack() const { return phi() + 2 * ctx_.nc + 2; }
  // Equation numbers of the rows U (1 − VF) = 0 and W VF = 0 (after the
  // 4 NC component rows and the phase balance, total balance, PHI and
  // slack rows).
  int64_t upper_row() const { return first.eq + 4 * ctx_.nc + 5; }
  int64_t lower_row() const { return first.eq + 4 * ctx_.nc + 6; }
  // The rows of the vapour and liquid enthalpy flows (after U and W's).
  int64_t enthalpy_flow_row(bool vapour) const { return first.eq + 4 * ctx_.nc + (vapour ? 7 : 8); }
};

class GeneralFlash : public FlashBlockBase {
 public:
  GeneralFlash(Context& ctx, const std::string& label, const FlashPorts& ports)
      : FlashBlockBase(ctx, "general flash " + label, "GFL", label, ports) {}
  std::vector<double> composition(System& s, bool vapour) const override;
  // Positions from the block's own layout routine (QEV_GFLPNT).
  struct Layout {
    int64_t b = 0, p = 0;  // volumetric flow; last product mole fraction
    int64_t y1() const { return p + 5; }
  };
  Layout layout() const;
  int64_t x1() const { return layout().p + 2 * ctx_.nc + 10; }
};

enum class Family { mw, en, sm, vm, cp, enc, smc };

// A phase flow below this fraction of its flash block's feed is no amount
// the balances resolve: the phase is taken as the incipient one.
constexpr double kIncipientFlow = 1e-10;

// Mole fractions from amounts, negative ones counted as none: never
// negative, summing to 1 (uniform when nothing is left).
std::vector<double> normalised_fractions(std::vector<double> amounts);
const char* family_code(Family f);
const char* property_noun(Family f);

// A property relation attached to one product phase of a flash block: its
// composition columns are the phase's component flows, its temperature and
// pressure the flash block's.
class PropertyBlock : public Block {
 public:
  PropertyBlock(Context& ctx, Family family, bool vapour, const FlashBlockBase& flash,
                int64_t variable, std::string id);
  void dim(Counters& c) override;
  void names(Counters& c, System& s) override;
  void sparsity(Counters& c, System& s) override;
  void residuals(Counters& c, System& s) override;
  void jacobian(Counters& c, System& s) override;

  Family family() const { return family_; }
  bool vapour() const { return vapour_; }
  // The phase carries (almost) no flow: below kIncipientFlow of the flash
  // block's feed (a vanished phase, or one of a round-off residue, perhaps
  // of the wrong sign). The relation then describes the incipient phase:
  // its composition is the one in equilibrium with the other phase.
  bool on_incipient_phase(const System& s) const;
  int64_t variable() const { return variable_; }
  // The flash block whose product the relation describes.
  const FlashBlockBase& flash() const { return flash_; }

 private:
  int64_t phase_flag() const { return vapour_ ? 1 : 2; }
  // The composition handed to the block: the phase's flows, or the incipient
  // composition when the phase carries no flow.
  double* fill_composition(System& s);
  void set_mode(int64_t mode, Counters& c, System* s);
  void direct(int op, Counters& c, System* s);

  Family family_;
  bool vapour_;
  const FlashBlockBase& flash_;
  int64_t variable_;
  std::string id_;
  std::vector<double> comp_, work_;
  double cell_ = 0;
};

}  // namespace qevfs
