// A flowsheet as one equation system: its streams and units, the host's own
// variables, the blocks in calling order, and the passes that run one
// operation over every block from the same starting counters.
//
// Building runs in stages: the units declare their variables and blocks,
// the design specifications fix and free variables, the dimension pass hands
// out the blocks' local positions, names and sparsity follow, the structure
// is analysed (degrees of freedom, a maximum matching, the Dulmage-Mendelsohn
// partition: a flowsheet that is not square and structurally regular is
// refused), and the units are initialised in stream order with the recycles
// torn, a few sequential passes around them. The Newton method (newton.h)
// then solves the whole system at once.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blocks.h"
#include "case.h"
#include "host_equations.h"
#include "library.h"
#include "system.h"
#include "units.h"

namespace qevfs {

// Host-only type codes (the blocks' codes are below 50).
constexpr int64_t kTypeMolecularWeight = 90, kTypeEntropy = 91, kTypeHeatCapacity = 92;
const char* unit_of_type(int64_t code);

// The flowsheet's structure is not one the Newton method can solve: a
// message naming the equations and variables concerned.
class StructureError : public InputError {
 public:
  using InputError::InputError;
};

// The single-flash case as a flowsheet: feed FEED -> flash FLASH (block
// label F1) -> VAPOUR, LIQUID, with every property relation on both products.
FlowsheetCase one_flash_flowsheet(const Case& c);

// The host's flow scale S1 for a case: 1 kmol/s, or for feeds of 0.1 kmol/s
// and less in total the power of ten at or above their total, and for feeds
// of 10 kmol/s and more the power of ten at or below it (the scaled total
// always between 0.1 and 10), so that the Newton method's tolerance on the
// scaled flow equations stays relative to the flows (at 1e-5 kmol/s the
// unscaled 1e-10 would be 1e-5 of them, at 1e7 kmol/s below round-off) and
// its steps and bounds are those of a flowsheet of a few kmol/s (at 999
// kmol/s unscaled, recycles failed that converge at 1 and 1e6). Set
// once per command, before any flowsheet is built: every flowsheet built
// afterwards, and the blocks, read it.
void set_flow_scale(const FlowsheetCase& c);
void set_flow_scale(const Case& c);

class Flowsheet {
 public:
  Flowsheet(const FlowsheetCase& c, ModelLibrary& lib, std::vector<int64_t> comps);
  // The single-flash case (kept for its report).
  Flowsheet(const Case& c, ModelLibrary& lib, std::vector<int64_t> comps);

  // Everything up to the Newton method: see above. InputError for a fault
  // of the flowsheet, StructureError for its structure.
  void build();

  // Passes over every block at the current values, but those whose every
  // row is set aside (set_dropped).
  void residual_pass();
  void jacobian_pass();
  // Scaled copies: residuals (SCLR and the host's factors), Jacobian values
  // (SCLJ and the host's factors), values (SCLX, or UNSX with inverse).
  std::vector<double> scaled_residuals();
  std::vector<double> scaled_jacobian();
  void scale_values(std::vector<double>& x, bool inverse);
  // Scaled residuals back to physical form (UNSR and the host's factors).
  void unscale_residuals(std::vector<double>& r);

  // What the equations alone cannot show, after the Newton method: every
  // unit's physical verification, and every mole-fraction specification on
  // a stream that carries flow. Empty when the answer stands.
  std::vector<std::string> verify();
  // The relative tolerance of the balances verify() checks: every unit's
  // component flows to this fraction of the larger of the flowsheet's feed
  // and the unit's throughput, its energy to this fraction of its largest
  // term.
  double balance_tolerance() const;
  // A flow below what the balances resolve: 1e-12 of the largest stream.
  double round_off_flow() const;
  // For a solve that failed: each unit on the two-phase block whose inlets
  // carry no flow (its equations hold for any phase compositions then, so
  // its Jacobian is singular; the general block takes such a unit).
  std::vector<std::string> unfed_two_phase_units() const;

  // The current value of a quantity a specification names (a stream's
  // total flow and mole fraction from its component flows).
  double value_of(const QuantitySpec& q) const;

  // One block alone, with its own counters.
  void block_residuals(Block& b);
  void block_jacobian(Block& b);

  // The total flow of every feed unit's outlet.
  double feed_total() const;

  bool is_fixed(int64_t p) const { return fixed_[p - 1] != 0; }
  bool is_dropped(int64_t e) const { return dropped_[e - 1] != 0; }
  // Free or fix a variable (an optimiser's decision variables, a design
  // specification); counts as a change of structure.
  void set_fixed(int64_t p, bool fixed) { fixed_[p - 1] = fixed ? 1 : 0; }
  // Set an equation aside (or take it back): a solve of part of the system.
  void set_dropped(int64_t e, bool dropped) { dropped_[e - 1] = dropped ? 1 : 0; }
  bool set_aside(const Block& b) const;
  // Per equation e (at e; 0 unused): 1 for a row named ..._UPRES, 2 for
  // ..._LORES (a two-phase flash's complementarity rows), else 0; read from
  // the names once per build.
  const std::vector<char>& complementarity_row_kinds();

  // ---- used by the units while they declare and initialise --------------
  int64_t add_var(const std::string& name, int64_t type, double scale, double value, bool fixed);
  // Starting value and fixing of a host variable before the system exists.
  void sys_start(int64_t p, double value);
  void fix_start(int64_t p);
  // A variable held at zero and a row dropped (bubble and dew points).
  void hold(int64_t var, int64_t row);
  const std::string& component_id(int64_t i) const;  // i from 0
  bool family_available(Family f);
  void note_missing(const std::string& code);
  HostEquations& add_host_block(Unit* owner, const std::string& title);
  FlashBlockBase& add_flash(Unit* owner, FlashBlock kind, const FlashPorts& ports);
  PropertyBlock& add_property(Unit* owner, Family f, bool vapour, const FlashBlockBase& flash,
                              int64_t var, const std::string& id);
  // Mode 3 of one flash block, every fixed variable put back afterwards
  // (with a note for the report unless the caller expects it).
  void initialise_flash(FlashBlockBase& b, bool note_moves = true);
  // A property variable (or any variable its relation's row solves for
  // with the derivative -1) set to what its relation gives.
  void settle(PropertyBlock& b);
  // Every property relation on an incipient phase (on_incipient_phase) whose
  // variable is free and used by no other row, settled: its composition
  // follows the flash block's equilibrium variables (K-values, the other
  // phase), which are no columns of its row, so a Newton step cannot see how
  // it moves (and a line search stalls on the row); settled at each
  // evaluation, the row holds exactly and nothing else depends on it.
  void settle_incipient_properties();
  std::vector<PropertyBlock*> incipient_properties();  // those it settles
  const Stream& stream(const std::string& name) const;

  FlowsheetCase kase;
  std::optional<Case> single;  // the single-flash case this was built from
  Context ctx;
  System sys;
  std::deque<Stream> streams;
  std::vector<std::unique_ptr<Unit>> units;
  std::vector<std::unique_ptr<Block>> blocks;
  HostEquations* specification_block = nullptr;
  int64_t nhost = 0;
  std::vector<std::string> notes;             // for the report
  std::vector<std::string> missing_families;  // not in this library
  std::vector<Unit*> order;                   // initialisation order
  std::vector<const Stream*> tears;           // torn recycle streams
  std::vector<int64_t> freed;                 // variables specifications freed, in their order

  // The single-flash view (first flash-type unit) for its report.
  Unit* flash_unit() const;
  FlashBlockBase* flash = nullptr;
  std::vector<PropertyBlock*> properties;
  int64_t held_slack = 0, dropped_row = 0;

 private:
  struct HostVar {
    std::string name;
    int64_t type;
    double scale;
    double value;
    bool fixed;
  };
  template <class F>
  void pass(F&& f);
  void connect();
  void check_fed() const;
  void check_specifications_move() const;
  void name_blocks_by_unit();
  void apply_specifications();
  void plan_order();
  void initialise_units();
  std::vector<HostVar> host_vars_;
  std::vector<char> fixed_, dropped_;
  std::vector<char> complementarity_kinds_;  // empty: not yet read
  std::vector<char> terminal_;  // by block: a property relation whose variable no other row uses
  int flash_count_ = 0;
  bool declared_ = false;
};

}  // namespace qevfs
