// The flowsheet feed -> flash -> vapour and liquid products, with the
// property relations attached to each product, as one equation system: the
// host's own variables, the blocks in calling order, and the passes that run
// one operation over every block from the same starting counters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "blocks.h"
#include "case.h"
#include "library.h"
#include "system.h"

namespace qevfs {

// Host-only type codes (the blocks' codes are below 50).
constexpr int64_t kTypeMolecularWeight = 90, kTypeEntropy = 91, kTypeHeatCapacity = 92;
const char* unit_of_type(int64_t code);

class Flowsheet {
 public:
  Flowsheet(const Case& c, ModelLibrary& lib, std::vector<int64_t> comps);

  // DIM, the lists, names, sparsity, host scales and bounds, mode 3 with the
  // fixed variables restored, variable types, property variables started.
  void build();

  // Passes over every block at the current values.
  void residual_pass();
  void jacobian_pass();
  // Scaled copies: residuals (SCLR and the host's factors), Jacobian values
  // (SCLJ and the host's factors), values (SCLX, or UNSX with inverse).
  std::vector<double> scaled_residuals();
  std::vector<double> scaled_jacobian();
  void scale_values(std::vector<double>& x, bool inverse);
  // Scaled residuals back to physical form (UNSR and the host's factors).
  void unscale_residuals(std::vector<double>& r);

  // One block alone, with its own counters (Jacobian check).
  void block_residuals(Block& b);
  void block_jacobian(Block& b);

  bool is_fixed(int64_t p) const { return fixed_[p - 1] != 0; }
  bool is_dropped(int64_t e) const { return dropped_[e - 1] != 0; }

  Case kase;
  Context ctx;
  System sys;
  std::vector<std::unique_ptr<Block>> blocks;
  FlashBlockBase* flash = nullptr;
  std::vector<PropertyBlock*> properties;
  int64_t nhost = 0;
  std::vector<std::string> notes;            // for the report
  std::vector<std::string> missing_families;  // not in this library
  int64_t held_slack = 0, dropped_row = 0;    // bubble / dew points

 private:
  struct HostVar {
    std::string name;
    int64_t type;
    double scale;
  };
  int64_t add_host(const std::string& name, int64_t type, double scale);
  template <class F>
  void pass(F&& f);
  std::vector<HostVar> host_vars_;
  std::vector<char> fixed_, dropped_;
};

}  // namespace qevfs
