// Continuation over the values a case's specification fixes: each new point
// starts Newton from the last converged answer, never from a fresh
// initialisation, so a phase that appears or vanishes on the way is carried
// by the flash block's own variables (the two-phase block's slacks, the
// general block's relaxed vapour fraction) without a restart. A point that
// fails is approached again in smaller steps from the last good answer.
//
// The specification may change shape between points (a bubble point of the
// two-phase block holds a slack and drops a row; a curve traced in P and then
// in T changes the flash specification code): every shape keeps its own built
// flowsheet, and the answer moves between them, since they share one layout.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/library.h"
#include "flowsheet/newton.h"
#include "verify.h"

namespace qevcli {

// Where a point lies: one phase or two.
enum class PhaseState { liquid, two_phase, vapour, unknown };
const char* phase_state_name(PhaseState s);

struct PointAnswer {
  bool converged = false;
  SolveResult solve;           // of the last attempt (the point itself)
  int attempts = 0;            // Newton solves spent on the point (sub-steps included)
  int iterations = 0;          // Newton iterations over those attempts
  bool fresh = false;          // solved from an initialisation (the first point, or a restart)
  PhaseState phase = PhaseState::unknown;
  AnswerCheck check;           // the physical verification of the last converged attempt
  nlohmann::ordered_json result;  // the solve's JSON (as `qev solve --json`)
};

class Continuation {
 public:
  Continuation(ModelLibrary& lib, std::vector<int64_t> comps);

  // Solves the case `target` from the last good answer. A failed attempt is
  // retried as a path of smaller steps from the last good case towards
  // `target` along `path(fraction)`, halving the step down to 1/64 of it.
  // `path` gives the case at a fraction 0..1 of the way (fraction 1 is
  // `target`); with none, the target alone is tried. When that fails too
  // and `restart_failed` is set, the point is solved from its own
  // initialisation (PointAnswer::fresh tells).
  PointAnswer solve(const Case& target, const std::function<Case(double)>& path = {}, bool restart_failed = false);

  // The last good answer's case and flowsheet (null before the first).
  bool has_answer() const { return good_ != nullptr; }
  const Case& good_case() const { return good_case_; }
  Flowsheet* good_flowsheet() const { return good_; }

  // The last good state, to come back to after a detour (locating a phase
  // boundary between two points).
  struct Snapshot {
    Flowsheet* fs = nullptr;
    Case kase;
    std::vector<double> x;
  };
  Snapshot snapshot() const;
  void restore(const Snapshot& s);

  int solves() const { return solves_; }
  // Newton solves of a fresh initialisation (built flowsheets started from
  // mode 3), for the cost accounting of a sweep.
  int fresh_starts() const { return fresh_; }

 private:
  bool attempt(const Case& c, PointAnswer& a);
  bool fresh_attempt(const Case& c, PointAnswer& a);
  bool finish_attempt(Flowsheet& fs, const Case& c, PointAnswer& a);
  Flowsheet& flowsheet_for(const Case& c, bool* built);
  void put_values(Flowsheet& fs, const Case& c);

  ModelLibrary& lib_;
  std::vector<int64_t> comps_;
  std::map<std::string, std::unique_ptr<Flowsheet>> shapes_;
  Flowsheet* good_ = nullptr;
  Flowsheet* last_ = nullptr;  // of the last attempt
  std::unique_ptr<Flowsheet> spare_;  // a fresh start that failed (last_ may point to it)
  Case good_case_;
  std::vector<double> good_x_;
  // The feed enthalpy of the last feed state evaluated (host flash).
  struct FeedState {
    std::vector<double> flows;
    std::optional<double> t;
    double p = 0;
    std::optional<double> h_given;
    double t_value = 0, h = 0;
  } feed_;
  int solves_ = 0, fresh_ = 0;
};

// Newton from a warm start: the flash and everything upstream first, the
// property relations on the products set aside; then each property variable
// settled on its relation, and the whole system.
SolveResult solve_in_stages(Flowsheet& fs, double tolerance, int max_iterations);

// Phase state of the answer in a built flowsheet.
PhaseState phase_of(Flowsheet& fs);

}  // namespace qevcli
