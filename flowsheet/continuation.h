// Continuation over the values a case's specification fixes: each new point
// starts Newton from the last converged answer, never from a fresh
// initialisation, so a phase that appears or vanishes on the way is carried
// by the flash block's own variables (the two-phase block's slacks, the
// general block's relaxed vapour fraction) without a restart. A point that
// fails is approached again in smaller steps from the last good answer.
//
// The specification may change shape between points (a bubble point of the
// two-phase block holds a slack and drops a row; a curve traced in P and then
// in T changes the flash specification code; a flowsheet's mole-fraction or
// total-flow specification is a row whose coefficients hold the value): every
// shape keeps its own built flowsheet, and the answer moves between them,
// since they share one layout.
//
// Two kinds of case: the single flash (Case) and a flowsheet
// (FlowsheetCase); on a flowsheet every flash-type unit has its phase state
// and its answer verified. What a point's answer is written as (the
// command's and the API's JSON) is the caller's: it reads the flowsheet of
// the point's last attempt (last_flowsheet()) before the next solve.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flowsheet/case.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/library.h"
#include "flowsheet/newton.h"
#include "flowsheet/recovery.h"
#include "flowsheet/verification.h"

namespace qevfs {

// A feed as the host's flash last evaluated it: its molar enthalpy at T and
// P, or its temperature at P and a given enthalpy.
struct FeedState {
  std::vector<double> flows;
  std::optional<double> t;
  double p = 0;
  std::optional<double> h_given;
  double t_value = 0, h = 0;
};

struct PointAnswer {
  bool converged = false;
  // Per flash-type unit in unit order (the single flash: one, named "").
  std::vector<std::pair<std::string, PhaseState>> phases;
  SolveResult solve;           // of the last attempt (the point itself)
  int attempts = 0;            // Newton solves spent on the point (sub-steps included)
  int iterations = 0;          // Newton iterations over those attempts
  bool fresh = false;          // solved from an initialisation (the first point, or a restart)
  PhaseState phase = PhaseState::unknown;
  AnswerCheck check;           // the physical verification of the last converged attempt
};

template <class C>
class BasicContinuation {
 public:
  BasicContinuation(ModelLibrary& lib, std::vector<int64_t> comps);

  // Solves the case `target` from the last good answer. A failed attempt is
  // retried as a path of smaller steps from the last good case towards
  // `target` along `path(fraction)`, halving the step down to 1/64 of it.
  // `path` gives the case at a fraction 0..1 of the way (fraction 1 is
  // `target`); with none, the target alone is tried. When that fails too
  // and `restart_failed` is set, the point is solved from its own
  // initialisation (PointAnswer::fresh tells).
  PointAnswer solve(const C& target, const std::function<C(double)>& path = {}, bool restart_failed = false);

  // The last good answer's case and flowsheet (null before the first).
  bool has_answer() const { return good_ != nullptr; }
  const C& good_case() const { return good_case_; }
  Flowsheet* good_flowsheet() const { return good_.get(); }
  // The flowsheet of the last attempt: the one a point's answer (PointAnswer::solve
  // and, when converged, its values) was read from, until the next solve.
  Flowsheet* last_flowsheet() const { return last_.get(); }

  // The last good state, to come back to after a detour (locating a phase
  // boundary between two points).
  struct Snapshot {
    std::shared_ptr<Flowsheet> fs;
    C kase;
    std::vector<double> x;
    std::vector<std::pair<std::vector<double>, std::vector<double>>> line = {};
  };
  Snapshot snapshot() const;
  void restore(const Snapshot& s);

  // Added to the shape of every case solved from now on: a value the
  // built flowsheets cannot take in place (a column's stages or feed
  // stage) makes each new value a shape of its own, built again while
  // Newton still starts from the last answer.
  std::string salt;

  // Where the next target lies in the swept values (set by the caller
  // before each solve; empty: unknown). When the last answers' places and
  // the target's lie on one line, the start is the polynomial through the
  // last three answers (two at first) extrapolated to the target (a
  // predictor), which leaves Newton an error of the third order in the
  // spacing; a start so predicted that fails is tried again from the last
  // answer itself.
  std::vector<double> at;

  int solves() const { return solves_; }
  // Newton solves of a fresh initialisation (built flowsheets started from
  // mode 3), for the cost accounting of a sweep.
  int fresh_starts() const { return fresh_; }

 private:
  bool attempt(const C& c, PointAnswer& a, bool predict = false);
  // The predictor's weights on the answers of `line_` (empty: none).
  std::vector<double> predictor_weights() const;
  bool fresh_attempt(const C& c, PointAnswer& a);
  bool finish_attempt(const std::shared_ptr<Flowsheet>& fs, const C& c, PointAnswer& a);
  // A built flowsheet, with its values as built: its fixed variables hold
  // what its case gives, which an answer copied in must not overwrite.
  struct Shape {
    std::shared_ptr<Flowsheet> fs;
    std::vector<double> built;
  };
  const Shape& shape_for(const C& c);
  void put_values(Flowsheet& fs, const C& c);

  ModelLibrary& lib_;
  std::vector<int64_t> comps_;
  std::map<std::string, Shape> shapes_;
  std::shared_ptr<Flowsheet> good_;
  std::shared_ptr<Flowsheet> last_;  // of the last attempt
  C good_case_;
  std::vector<double> good_x_;
  // The last good answers on the swept line, each with its place (the
  // last good answer last; empty when its place is not known).
  std::vector<std::pair<std::vector<double>, std::vector<double>>> line_;
  std::vector<double> placed_;  // the place of the case being solved (empty: off the line)
  // The last feed state evaluated by the host's flash, per feed unit (the
  // single flash: its one feed).
  std::map<size_t, FeedState> feeds_;
  int solves_ = 0, fresh_ = 0;
};

using Continuation = BasicContinuation<Case>;
using FlowsheetContinuation = BasicContinuation<FlowsheetCase>;

// Where the phase state changes between two places of the swept values,
// `from` (whose answer has the phase states `before`) and `to`: by
// bisection of the segment between them, twelve halvings, each midpoint
// solved from the last answer (`case_at` gives the case at a place, and
// sets the continuation's salt for it where the case needs one). The
// continuation comes back to its last good state on entry.
struct PhaseChange {
  std::vector<double> at;  // the middle of the last bracket
  bool located = true;     // false: a midpoint failed (`at`: the bracket so far)
  int attempts = 0;        // Newton solves spent
};
template <class C>
PhaseChange locate_phase_change(BasicContinuation<C>& cont, const std::vector<double>& from,
                                const std::vector<double>& to,
                                const std::vector<std::pair<std::string, PhaseState>>& before,
                                const std::function<C(const std::vector<double>&)>& case_at);

// Newton from a warm start: the flash and everything upstream first, the
// property relations on the products set aside; then each property variable
// settled on its relation, and the whole system.
SolveResult solve_in_stages(Flowsheet& fs, double tolerance, int max_iterations);

}  // namespace qevfs
