// The flowsheet engine as a library: build a flowsheet from a case (a file,
// JSON text, or unit by unit in code), solve it, read any quantity by name,
// change a fixed value and solve again from the last answer, sweep a value,
// optimise. Results are values, never printed text; every fault is a typed
// result whose code is the one the qev command exits with:
//
//   0 ok            converged and verified (an optimum: verified optimal)
//   1 not_converged the solve (or the optimisation) did not reach a
//                   verified answer; the message says why
//   2 bad_input     a fault of the case or of a name or value given; the
//                   message names the field ("units[2].T: must lie ...")
//   3 cannot_run    the model library or the component table cannot be used
//
//   #include <qev/engine.h>
//   auto made = qev::engine::Flowsheet::from_file("drum-recycle.json");
//   if (!made) { std::cerr << made.error().message << "\n"; return int(made.error().code); }
//   qev::engine::Flowsheet& fs = made.value();
//   const qev::engine::Solution s = fs.solve();
//   double t = fs.value("GAS.T").value();          // the names of `qev sweep --output`
//   fs.set("DRUM.T", 250.0);                       // the names of `qev sweep --vary`
//   fs.solve();                                    // from the last answer
//
// Link qev::engine (CMake) or `pkg-config --libs qev-engine`. The engine
// loads libqev.so from its own folder and uses the reference host's
// thermodynamics; like the library it is not reentrant: one call at a time
// in a process. Several Flowsheet objects may live side by side (each puts
// its own components and property model in force before it works).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// What the engine's shared library exports (everything else is hidden).
#if defined(__GNUC__)
#define QEV_ENGINE_API __attribute__((visibility("default")))
#else
#define QEV_ENGINE_API
#endif

namespace qev::engine {

enum class Code : int { ok = 0, not_converged = 1, bad_input = 2, cannot_run = 3 };
QEV_ENGINE_API const char* code_name(Code c);

struct Error {
  Code code = Code::bad_input;
  std::string message;  // one line; names the field for bad input
};

// A value or the error that stopped it.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error e) : v_(std::move(e)) {}      // NOLINT
  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }
  Code code() const { return ok() ? Code::ok : std::get<Error>(v_).code; }
  // The value; std::bad_variant_access when there is none.
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  const Error& error() const { return std::get<Error>(v_); }

 private:
  std::variant<T, Error> v_;
};

// A step that returns no value: ok, or the error.
struct Status {
  Code code = Code::ok;
  std::string message;
  bool ok() const { return code == Code::ok; }
  explicit operator bool() const { return ok(); }
};

// What a solve gave.
struct Solution {
  Code code = Code::not_converged;  // ok, not_converged, bad_input, cannot_run
  bool converged = false;           // solved to tolerance and physically verified
  std::string message;              // why not, when not converged
  int iterations = 0;               // Newton iterations (over every attempt)
  double residual_norm = 0;         // largest scaled residual at the end
  bool warm = false;                // started from the last answer (after set())
  std::vector<std::string> notes;   // what the command's report notes
};

struct StreamState {
  std::string name, source, sink;  // sink empty: a product
  double T = 0, P = 0;             // K, Pa
  double VF = 0;                   // the host flash's vapour fraction (NaN: none)
  double flow = 0;                 // kmol/s
  double enthalpy = 0;             // J/kmol
  std::vector<double> flows;           // kmol/s, one per component
  std::vector<double> mole_fractions;  // one per component
};

struct UnitState {
  std::string name, type, block;  // block: flash-type units
  std::vector<std::pair<std::string, double>> quantities;  // "T", "P", "VF", "duty", ...
  std::vector<std::string> specified;                      // the quantities held fixed
  std::vector<std::pair<std::string, double>> properties;  // "vapour MW", ...
};

struct StageState {
  int stage = 0;              // from 1 at the top
  double T = 0, P = 0;        // K, Pa
  double V = 0, L = 0;        // kmol/s leaving the stage
  double duty = 0;            // W
  double VF = 0;
  std::string phase;          // "two-phase", "liquid", "vapour", "bubble point"
  std::vector<double> x, y;   // liquid and vapour mole fractions
};

struct ColumnState {
  std::string name;
  std::vector<StageState> stages;
  double condenser_duty = 0, reboiler_duty = 0;  // W
  double reflux_ratio = 0, boilup_ratio = 0;
};

// A sweep of one value: one row per point, the outputs as columns.
struct Sweep {
  std::string swept, swept_unit;        // the value swept and its unit
  std::vector<double> values;           // the swept value at each point
  std::vector<std::string> names, units;  // the output columns
  std::vector<std::vector<double>> columns;  // columns[k][point]; NaN where a point failed
  std::vector<bool> converged;
  std::vector<std::string> phase;       // "two-phase", "DRUM liquid; E2 vapour", "-"
  std::vector<int> iterations;
  std::vector<std::string> messages;    // why a point failed ("" when it converged)
};

struct OptimisedValue {
  std::string name, unit;
  double value = 0;
  std::optional<double> lower, upper;
  std::string activity;        // "inactive", "lower", "upper"
  std::optional<double> shadow_price;  // optimal answers only
};

struct Optimum {
  Code code = Code::not_converged;  // ok: a verified optimum
  std::string status;               // "optimal", "infeasible", "unbounded", "iteration_limit", "failed"
  std::string message;
  bool maximise = false;
  double objective = 0;
  std::string objective_unit;
  int iterations = 0;
  bool verified = false;
  std::vector<OptimisedValue> decisions, constraints;
};

// The options of a solve (the command's --block).
// The phase envelope of a case's feed (of a flowsheet: its first feed
// unit) as `qev envelope` traces it: one curve from 1 bar up the bubble
// side, through the critical point and down the dew side (the reference
// host's refhost::thermo::trace_envelope). complete is false where the
// trace stopped short (why says where and why; the command exits 1 then)
// or the model has no envelope to trace (constant K); a feature not found
// has found false. Points where the stability test finds a more stable
// phase have stable false.
struct EnvelopePoint {
  double t = 0, p = 0;  // K, Pa
  bool stable = true;
};
struct EnvelopeFeature {
  bool found = false;
  double t = 0, p = 0;
};
struct Envelope {
  bool complete = false;
  std::string why;
  std::vector<EnvelopePoint> bubble, dew;  // each side from 1 bar up to the critical point
  EnvelopeFeature critical_point, cricondenbar, cricondentherm;
};

struct SolveOptions {
  std::string block;  // "", "two-phase" or "general": every flash-type unit on that block
};

// A case built unit by unit in code; it becomes a Flowsheet with build().
// Each call checks nothing; build() checks the whole case as a file is
// checked (messages name the field as the file would: "units[1].T").
class QEV_ENGINE_API CaseBuilder {
 public:
  CaseBuilder();
  ~CaseBuilder();
  CaseBuilder(const CaseBuilder&);
  CaseBuilder& operator=(const CaseBuilder&);

  // Bundled components by identifier ("METHANE"), in order.
  CaseBuilder& components(const std::vector<std::string>& ids);
  // "peng-robinson", "ideal", "wilson", "constant-k".
  CaseBuilder& model(const std::string& name);
  // The default flash block, "two-phase" or "general".
  CaseBuilder& block(const std::string& name);
  CaseBuilder& feed(const std::string& name, const std::string& outlet, const std::vector<double>& flows,
                    double T, double P);
  // A flash at two of T, P, VF, duty (give the others as std::nullopt).
  struct State {
    std::optional<double> T, P, VF, duty, pressure_drop;
  };
  CaseBuilder& flash(const std::string& name, const std::string& inlet, const std::string& vapour,
                     const std::string& liquid, const State& s);
  // A heater, cooler or valve: type "heater", "cooler" or "valve".
  CaseBuilder& exchanger(const std::string& type, const std::string& name, const std::string& inlet,
                         const std::string& outlet, const State& s);
  CaseBuilder& mixer(const std::string& name, const std::vector<std::string>& inlets, const std::string& outlet);
  CaseBuilder& splitter(const std::string& name, const std::string& inlet, const std::vector<std::string>& outlets,
                        const std::vector<double>& fractions);
  // Any unit as its JSON object in the case format (a column, for one).
  CaseBuilder& unit_json(const std::string& object_text);
  // A design specification: the quantity fixed at value, the one freed,
  // each as a JSON object of the case format ({"stream": "GAS", "quantity":
  // "mole_fraction", "component": "METHANE"}).
  CaseBuilder& specification(const std::string& fix_json, double value, const std::string& free_json);

  // The case as JSON text (what a case file would hold).
  std::string to_json() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class QEV_ENGINE_API Flowsheet {
 public:
  // A case file: a flowsheet (with "units"), a single flash, or a case with
  // an "optimisation" object. Bad input names the file and the field.
  static Result<Flowsheet> from_file(const std::string& path);
  // The same from JSON text; `name` stands for the file in messages.
  static Result<Flowsheet> from_text(const std::string& json_text, const std::string& name = "case");
  static Result<Flowsheet> from_case(const CaseBuilder& c);

  Flowsheet(Flowsheet&&) noexcept;
  Flowsheet& operator=(Flowsheet&&) noexcept;
  ~Flowsheet();

  // Solves the case: the first time (and after another block was asked
  // for, or an optimisation) from the units' initialisation as `qev solve`
  // does (a single flash that fails is not retried from the other block's
  // answer, as the command retries it); after set(), from the last good
  // answer, approached in smaller steps when the whole change fails, and
  // from a fresh initialisation as a last resort.
  Solution solve(const SolveOptions& options = {});
  // The last solve (a default Solution before the first).
  const Solution& solution() const;

  // A value of the case the command may vary (the names of `qev sweep
  // --vary`: "DRUM.T", "FEED.flows.METHANE", "C1.reflux_ratio",
  // "specifications[0].value", "T" for a single flash). The next solve
  // starts from the last answer.
  Status set(const std::string& name, double value);
  // Every number of the last answer by name (the names of `qev sweep
  // --output`: "GAS.T", "GAS.x.METHANE", "DRUM.duty", "iterations").
  Result<double> value(const std::string& name) const;
  std::vector<std::pair<std::string, double>> values() const;

  const std::vector<std::string>& components() const;
  bool is_flowsheet() const;  // false: the single-flash case
  // The last answer's streams, units and columns (empty when it failed).
  std::vector<StreamState> streams() const;
  std::vector<UnitState> units() const;
  std::vector<ColumnState> columns() const;

  // The last answer as `qev solve --json` writes it.
  std::string to_json() const;
  // The case as it stands (with every set() applied), as case-file JSON.
  std::string case_json() const;

  // One value swept from `from` to `to` in `steps` intervals, each point
  // from the one before as `qev sweep` solves it (phase boundaries between
  // the points are not located); the outputs named (empty: every number of
  // the first converged point). The flowsheet itself is left as it was.
  Result<Sweep> sweep(const std::string& name, double from, double to, int steps,
                      const std::vector<std::string>& outputs = {});

  // The phase envelope of the feed (of one component: its vapour-pressure
  // curve up to its Tc and Pc).
  Result<Envelope> envelope();

  // The case's "optimisation" object solved from a converged base case
  // (as `qev optimise`); the flowsheet then holds the optimum.
  Result<Optimum> optimise();

  // SVG pictures: the sparsity pattern of the equation system (--spy), the
  // columns' profiles (--plot; bad_input without a column).
  Result<std::string> spy_svg();
  Result<std::string> column_plot_svg();

  struct Impl;

 private:
  explicit Flowsheet(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A sweep's columns as an SVG figure: one panel per output against the
// swept value.
QEV_ENGINE_API std::string sweep_plot_svg(const Sweep& s);

// The engine's version ("0.2.0").
QEV_ENGINE_API const char* version();

}  // namespace qev::engine
