// The engine's public API (include/qev/engine.h) over the flowsheet engine
// and the command's case readers, reports and continuation: every answer is
// the one `qev solve --json` writes for the same case, read back into values.
#include "qev/engine.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "case_file.h"
#include "column_report.h"
#include "flowsheet/continuation.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/recovery.h"
#include "flowsheet/optimise.h"
#include "flowsheet_file.h"
#include "flowsheet_report.h"
#include "install_paths.h"
#include "optimisation_case.h"
#include "plot.h"
#include "refhost/thermo.h"
#include "report.h"
#include "sweep.h"
#include "tools.h"
#include "verify.h"

#ifndef QEV_LIBRARY_FILE
// The fallback must be a string literal, since model_library() joins it to its error text at
// compile time as well as to a directory.
#define QEV_LIBRARY_FILE "libqev.so.0"
#endif
#ifndef QEV_VERSION
#define QEV_VERSION "0.0.0"
#endif

namespace qev::engine {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
using qevcli::Case;
using qevcli::FlowsheetCase;
using qevfs::InputError;
using qevfs::LibraryError;

// The return after the switch answers for a value cast to Code that matches no enumerator.
const char* code_name(Code c) {
  switch (c) {
    case Code::ok: return "ok";
    case Code::not_converged: return "not_converged";
    case Code::bad_input: return "bad_input";
    case Code::cannot_run: return "cannot_run";
  }
  return "unknown";
}

const char* version() { return QEV_VERSION; }

namespace {

// The model library beside this one (lib/libqev.so.0), opened once. The
// reference host is put in the global symbol scope first: a host that
// loaded the engine with local scope (a Python extension) would otherwise
// leave the library's HOST_ and PLIB_ references unresolved.
qevfs::ModelLibrary& model_library() {
  // One library serves the whole process. The pointer is assigned only after the constructor
  // returns, so a call that throws leaves it null and the next call tries again.
  static std::unique_ptr<qevfs::ModelLibrary> lib;
  if (!lib) {
    // dladdr maps the address of a function in this engine to the file it was loaded from, so the
    // library is looked for beside the engine and not in the working directory.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&version), &self) == 0 || !self.dli_fname)
      throw LibraryError("the engine cannot tell where it is installed, so it cannot find " QEV_LIBRARY_FILE);
    Dl_info host{};
    // RTLD_NOLOAD loads nothing: together with RTLD_GLOBAL it only widens the scope of the object
    // already in memory. This has to come before the model library is opened, because that is when
    // its references are bound.
    if (dladdr(reinterpret_cast<void*>(&refhost::thermo::list_components), &host) != 0 && host.dli_fname)
      dlopen(host.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
    const std::filesystem::path dir = std::filesystem::path(self.dli_fname).parent_path();
    lib = std::make_unique<qevfs::ModelLibrary>((dir / QEV_LIBRARY_FILE).string());
  }
  return *lib;
}

// Input faults are the caller's to correct, so they get bad_input, while library and internal
// faults become cannot_run in guarded().
Error error_of(const InputError& e) { return {Code::bad_input, e.what()}; }

// Runs f, turning the engine's exceptions into the command's codes.
template <class R, class F>
R guarded(F&& f, const std::function<R(Error)>& fail) {
  // Handlers are tried in order, so the two engine types stand before std::exception, which would
  // otherwise catch any type derived from it. A thrown object outside these three types passes
  // through to the caller.
  try {
    return f();
  } catch (const InputError& e) {
    return fail(error_of(e));
  } catch (const LibraryError& e) {
    return fail({Code::cannot_run, e.what()});
  } catch (const std::exception& e) {
    return fail({Code::cannot_run, std::string("internal error: ") + e.what()});
  }
}
template <class T, class F>
Result<T> guarded_result(F&& f) {
  // Lifts the Error into a Result<T>, so the public methods can throw inside their lambda and
  // still return failures as values.
  return guarded<Result<T>>(std::forward<F>(f), [](Error e) { return Result<T>(std::move(e)); });
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char above 127 can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A null or any other non-number becomes the fallback, NaN unless the caller gives one, so an
// absent quantity can be told from zero.
double number(const ojson& j, double fallback = NAN) { return j.is_number() ? j.get<double>() : fallback; }
std::vector<double> numbers(const ojson& j) {
  std::vector<double> v;
  // Elements that are not numbers keep their place as NaN: [1, null, 3] gives 1, NaN, 3, so
  // positions still match the component order. Anything but an array gives an empty vector.
  if (j.is_array())
    for (const ojson& e : j) v.push_back(number(e));
  return v;
}
std::string text(const ojson& j) { return j.is_string() ? j.get<std::string>() : std::string(); }

// The sweep's own reading of a name with its range ("=FROM:TO:STEPS"), its
// messages naming the value as the caller wrote it.
qevcli::SweptValue swept_value(const std::string& name, const std::string& range, const json& kase) {
  // The name and range are joined into the form the command line takes, so "T" with "=300:350:5"
  // is read as "T=300:350:5".
  try {
    return qevcli::parse_vary(name + range, kase);
  } catch (const InputError& e) {
    // Cuts the command's option text out of the message: "--vary T=300:350:5: reason" becomes "T:
    // reason". A message that does not start with the prefix goes on unchanged.
    std::string msg = e.what();
    const std::string prefix = "--vary " + name + range;
    if (msg.rfind(prefix, 0) == 0) msg = name + msg.substr(prefix.size());
    throw InputError(msg);
  }
}

}  // namespace

// ---- the flowsheet -------------------------------------------------------

struct Flowsheet::Impl {
  std::string name;       // the file (or what stands for it) in messages
  json raw;               // the case as it stands, every set() applied
  // warm_solve() starts its path from this copy, so it moves forward only when a solve converges.
  // It must describe the same state the continuation holds.
  json good_raw;          // the case of the last good answer
  // Set by parse(). It decides which of single and sheet is filled and which continuation is used,
  // so read it only after a parse.
  bool flowsheet = false;
  Case single;
  FlowsheetCase sheet;
  std::vector<std::string> ids;
  // The handles install_thermo() returned when activate() last installed this case. They are
  // passed to each flowsheet and continuation built here.
  std::vector<int64_t> comps;
  // The host's root rule as finish() last found it. activate() puts it back when this case takes
  // the host over from another.
  refhost::thermo::RootRule rule = refhost::thermo::RootRule::standard;
  // A non-null continuation means there is a converged answer to start from, which is what
  // has_answer() tests. fresh_solve() clears both before it fills one.
  std::unique_ptr<qevfs::Continuation> cont_single;
  std::unique_ptr<qevfs::FlowsheetContinuation> cont_sheet;
  // Shared, because the continuation may hold the same flowsheet; the pictures read it after the
  // solve is over.
  std::shared_ptr<qevfs::Flowsheet> shown;  // the flowsheet of the last answer
  ojson result;                              // the last solve's JSON
  Solution solution;
  std::string block;  // the block the answers are on ("" as the case gives)
  // Values set since the last good answer: from what it had to what is asked.
  struct Change {
    // The place in the case that the change is written to, kept so that values between from and to
    // can be written there too.
    qevcli::SweptValue at;
    double from = 0, to = 0;
  };
  // Keyed by the place in the JSON and not by the caller's name, so two spellings that lead to the
  // same place share one entry.
  std::map<std::string, Change> pending;

  ~Impl();
  void parse();
  void activate();
  json plain() const;  // the case without its optimisation object
  // Adds the case name only when the message does not already begin with it, so an error that
  // passes through several handlers is prefixed once.
  std::string named(const std::string& m) const { return m.rfind(name, 0) == 0 ? m : name + ": " + m; }
  bool has_answer() const { return cont_single || cont_sheet; }
  Solution fresh_solve();
  template <class C>
  Solution warm_solve(qevfs::BasicContinuation<C>& cont, const C& target);
  template <class C>
  C case_at(const json& j) const;
  Solution finish(bool converged, const qevfs::SolveResult& sr, int iterations, bool warm);
};

namespace {
// The host's components are process-wide state shared by all Flowsheet objects. This pointer says
// whose are installed, so activate() can skip work when nothing has changed hands.
const Flowsheet::Impl* g_active = nullptr;  // whose components the host holds
}

Flowsheet::Impl::~Impl() {
  // Without this, a later Impl allocated at the same address would look already active, and its
  // components would not be installed.
  if (g_active == this) g_active = nullptr;
}

json Flowsheet::Impl::plain() const {
  json j = raw;
  if (j.is_object()) j.erase("optimisation");
  return j;
}

namespace {
// The unnamed pointer is only a tag: functions cannot be overloaded on return type, so case_at()
// passes a null pointer of the wanted kind to pick the reader.
Case parse_kind(const json& j, const Case*) { return qevcli::parse_case(j); }
FlowsheetCase parse_kind(const json& j, const FlowsheetCase*) { return qevcli::parse_flowsheet(j); }
}  // namespace

// The case file j read as a case of kind C (its optimisation object aside).
template <class C>
C Flowsheet::Impl::case_at(const json& j) const {
  // Works on a copy, because the erase must not reach raw, from which optimise() still reads the
  // optimisation object.
  json p = j;
  if (p.is_object()) p.erase("optimisation");
  try {
    return parse_kind(p, static_cast<const C*>(nullptr));
  } catch (const InputError& e) {
    throw InputError(named(e.what()));
  }
}

void Flowsheet::Impl::parse() {
  // The kind is decided from raw on each parse, before anything is read from sheet or single.
  flowsheet = qevcli::is_flowsheet_case(raw);
  if (raw.is_object() && raw.contains("optimisation")) {
    try {
      // The parsed result is dropped: the call is made for its exceptions, so a faulty
      // optimisation object is refused on loading or solving and not only in optimise().
      qevcli::parse_optimisation_case(raw);  // the objective, decisions and limits checked now
    } catch (const InputError& e) {
      throw InputError(named(e.what()));
    }
  }
  // parse() runs again before each solve, so the list is emptied first or the identifiers would
  // pile up.
  ids.clear();
  if (flowsheet) {
    sheet = case_at<FlowsheetCase>(raw);
    for (const auto& c : sheet.components) ids.push_back(c.id);
  } else {
    single = case_at<Case>(raw);
    for (const auto& c : single.components) ids.push_back(c.id);
  }
}

// Puts this case's components and property model in force in the host.
void Flowsheet::Impl::activate() {
  // Flowsheets used in turn reinstall their components each time the host changes hands; repeated
  // calls on one flowsheet return here. Since a set() does not change g_active, later changes to
  // the feeds are not seen by this function.
  if (g_active == this) return;
  try {
    // Reads sheet or single, so parse() must have run first.
    comps = flowsheet ? qevfs::install_thermo(sheet.components, sheet.thermo)
                      : qevfs::install_thermo(single.components, single.thermo);
  } catch (const InputError& e) {
    throw InputError(named(e.what()));
  }
  refhost::thermo::set_root_rule(rule);
  // The host's flow scale follows the case's feeds, as the command sets it.
  if (flowsheet) qevfs::set_flow_scale(sheet);
  else qevfs::set_flow_scale(single);
  // Recorded last, so an installation that throws is not taken for this case's.
  g_active = this;
}

// Call it after result is assigned, because the notes are copied out of that JSON. The message is
// filled only on failure, so an empty one goes with a converged solve.
Solution Flowsheet::Impl::finish(bool converged, const qevfs::SolveResult& sr, int iterations, bool warm) {
  Solution s;
  s.converged = converged;
  s.code = converged ? Code::ok : Code::not_converged;
  s.message = converged ? "" : sr.message;
  s.iterations = iterations;
  s.residual_norm = sr.residual_norm;
  s.warm = warm;
  if (result.contains("notes"))
    for (const ojson& n : result["notes"]) s.notes.push_back(text(n));
  // A solve may end under another root rule than it began with. Saving the rule here lets
  // activate() restore it after another flowsheet has used the host.
  rule = refhost::thermo::root_rule();
  return s;
}

// A solve from the units' initialisation, as `qev solve` does it; a
// converged answer seeds the continuation the next solves start from.
Solution Flowsheet::Impl::fresh_solve() {
  using qevfs::SolveResult;
  using refhost::thermo::RootRule;
  // Fetched before the old answer is dropped: if the library cannot be opened, the continuation
  // and the pending changes are still there.
  qevfs::ModelLibrary& lib = model_library();
  // With both continuations gone, a failure further down leaves has_answer() false, and the next
  // solve starts from an initialisation again.
  cont_single.reset();
  cont_sheet.reset();
  shown.reset();
  // The changes are already in raw, which this solve takes whole, so there is no path left to
  // walk.
  pending.clear();
  SolveResult sr;
  // Set again here because activate() returns early for a case already installed, and a set()
  // since then may have changed the feeds.
  if (flowsheet) qevfs::set_flow_scale(sheet);
  else qevfs::set_flow_scale(single);
  if (flowsheet) {
    auto fs = std::make_shared<qevfs::Flowsheet>(sheet, lib, comps);
    try {
      fs->build();
    } catch (const InputError& e) {
      throw InputError(named(e.what()));
    }
    sr = qevfs::solve_flowsheet_checked(*fs);
    // The report is written whether or not the solve converged, so the JSON of a failed solve can
    // be read too.
    result = qevcli::flowsheet_json(*fs, sr);
    shown = fs;
    if (sr.converged) {
      cont_sheet = std::make_unique<qevfs::FlowsheetContinuation>(lib, comps);
      // Seeds the continuation with the built flowsheet, the case it answers and the solution
      // vector. The three belong together: a warm start takes the vector as the answer to that
      // case.
      cont_sheet->restore({fs, sheet, fs->sys.x});
    }
  } else {
    // The flash block's initialisation; on Peng-Robinson a failure is tried
    // again with the other root rules, as the command's first solve does.
    qevfs::FreshFlash fresh = qevfs::solve_flash_fresh(single, lib, comps);
    std::shared_ptr<qevfs::Flowsheet> fs = std::move(fresh.fs);
    sr = std::move(fresh.sr);
    const qevfs::AnswerCheck check = fresh.check;
    const refhost::thermo::FlashResult three = qevcli::judge_flash_answer(*fs, sr, check);
    // A case that names no flash block, whose stable state has three phases:
    // the three-phase unit's flowsheet, as the command solves it (not kept
    // for a warm start: the next solve starts afresh).
    const json p = plain();
    // A block written by solve() with its block option lands in the same place in raw, so asking
    // for a block there also counts as naming one and keeps the flash block's answer.
    const bool block_named = p.contains("flash") && p["flash"].is_object() && p["flash"].contains("block");
    if (three.three_phase_split && !block_named) {
      // A null here means no three-phase case could be made from this one, and the flash block's
      // answer is reported.
      if (const json f = qevcli::three_phase_case(single, p); !f.is_null()) {
        try {
          const FlowsheetCase fc = qevcli::parse_flowsheet(f);
          // The flash attempts above may have left another root rule in force; the three-phase
          // flowsheet is built and solved from the standard one.
          refhost::thermo::set_root_rule(RootRule::standard);
          auto tfs = std::make_shared<qevfs::Flowsheet>(fc, lib, comps);
          tfs->build();
          tfs->notes.push_back(qevcli::kThreePhaseUnitNote);
          const SolveResult sr3 = qevfs::solve_flowsheet_checked(*tfs);
          result = qevcli::flowsheet_json(*tfs, sr3);
          shown = tfs;
          // Returns before a continuation is seeded or good_raw is set, so has_answer() stays
          // false and the next solve() comes back to fresh_solve().
          return finish(sr3.converged, sr3, sr3.iterations, false);
        } catch (const InputError&) {
          // The unit refuses the case: the flash block's refusal stands.
        }
      }
    }
    // Reached when the state is not a three-phase split, the block was named, no three-phase case
    // was made or the unit refused it.
    result = qevcli::to_json(*fs, sr);
    result["verification"] = qevcli::check_json(check);
    // The phases of the split the flash block cannot hold, as the command writes them.
    if (three.three_phases) result["three_phases"] = qevcli::three_phase_json(three, single.components.size());
    shown = fs;
    if (sr.converged) {
      cont_single = std::make_unique<qevfs::Continuation>(lib, comps);
      cont_single->restore({fs, single, fs->sys.x});
    }
  }
  // Taken together with the seeding above, so the path of a later warm solve starts at the case
  // the continuation really answers.
  if (sr.converged) good_raw = raw;
  return finish(sr.converged, sr, sr.iterations, false);
}

// A solve from the last good answer, along the way from its case to this
// one when the whole step fails, and from an initialisation as a last resort.
template <class C>
Solution Flowsheet::Impl::warm_solve(qevfs::BasicContinuation<C>& cont, const C& target) {
  // A copy, so the two lambdas below read a fixed set of changes whatever becomes of pending.
  const std::map<std::string, Change> changes = pending;
  // A value the built flowsheets cannot take in place (a column's
  // specification) makes each value a shape of its own.
  bool in_place = true;
  // One change that cannot be taken in place is enough to make every point on the path carry a
  // salt.
  for (const auto& [n, c] : changes) in_place = in_place && qevcli::taken_in_place(c.at, raw);
  auto salt_at = [&](double f) {
    if (in_place) return;
    // Builds a text that differs whenever a value differs: changes from 1 to 3 and from 10 to 20
    // give "|2|15" at f = 0.5. Seventeen significant digits are enough to tell any two doubles
    // apart.
    cont.salt.clear();
    for (const auto& [n, c] : changes) {
      char b[40];
      std::snprintf(b, sizeof b, "|%.17g", c.from + f * (c.to - c.from));
      cont.salt += b;
    }
  };
  // Gives the case a fraction f of the way: f = 0 is the last good case and f = 1 the one asked
  // for. A value going from 300 to 340 stands at 310 for f = 0.25, and all changed values move
  // together.
  auto path = [&](double f) {
    json j = good_raw;
    for (const auto& [n, c] : changes) qevcli::set_value(j, c.at, c.from + f * (c.to - c.from));
    // The salt has to match the case handed back, so it is set for the same f just before the case
    // is read.
    salt_at(f);
    return case_at<C>(j);
  };
  // The target is solved first and does not come through path(), so its salt is set here.
  salt_at(1.0);
  const qevfs::PointAnswer a = cont.solve(target, path, true);
  result = qevcli::point_json(cont, a);
  // Only a converged answer moves the starting point. After a failure good_raw and pending stay as
  // they were, so the next solve still knows the way from the last good case.
  if (a.converged) {
    shown = std::shared_ptr<qevfs::Flowsheet>(cont.snapshot().fs);
    good_raw = raw;
    pending.clear();
  } else {
    // No flowsheet stands for a failed answer: spy_svg() then builds one from the case, and
    // column_plot_svg() declines to draw.
    shown.reset();
  }
  return finish(a.converged, a.solve, a.iterations, true);
}

Flowsheet::Flowsheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving hands over the Impl pointer and the Impl keeps its address, so g_active remains correct.
// The moved-from object has no Impl and must not be used except to be assigned or destroyed.
Flowsheet::Flowsheet(Flowsheet&&) noexcept = default;
Flowsheet& Flowsheet::operator=(Flowsheet&&) noexcept = default;
// Defaulted here and not in a header because unique_ptr needs the complete Impl to destroy it.
Flowsheet::~Flowsheet() = default;

namespace {

// The callers build wrap inside member functions, which can reach the Flowsheet constructor
// whatever its access; this free function need not.
Result<Flowsheet> make(std::unique_ptr<Flowsheet::Impl> m, std::function<Flowsheet(std::unique_ptr<Flowsheet::Impl>)> wrap) {
  return guarded_result<Flowsheet>([&]() -> Result<Flowsheet> {
    // Checked before the case is parsed and reported as cannot_run, since a problem in the
    // component data is no fault of the case.
    if (const std::string problem = qevcli::component_data_problem(); !problem.empty())
      return Error{Code::cannot_run, problem};
    if (!m->raw.is_object()) throw InputError(m->name + ": expected a JSON object");
    // A case is parsed once on loading, so its faults come back from the factory and not from the
    // first solve.
    m->parse();
    return wrap(std::move(m));
  });
}

}  // namespace

Result<Flowsheet> Flowsheet::from_file(const std::string& path) {
  return guarded_result<Flowsheet>([&]() -> Result<Flowsheet> {
    auto m = std::make_unique<Impl>();
    m->name = path;
    try {
      m->raw = qevcli::read_json_file(path);
    } catch (const InputError& e) {
      // named() leaves the message alone when the reader has already put the path in front.
      throw InputError(m->named(e.what()));
    }
    return make(std::move(m), [](std::unique_ptr<Impl> i) { return Flowsheet(std::move(i)); });
  });
}

Result<Flowsheet> Flowsheet::from_text(const std::string& json_text, const std::string& name) {
  return guarded_result<Flowsheet>([&]() -> Result<Flowsheet> {
    auto m = std::make_unique<Impl>();
    m->name = name;
    try {
      m->raw = qevcli::parse_json_text(json_text, name);
    } catch (const InputError& e) {
      throw InputError(m->named(e.what()));
    }
    return make(std::move(m), [](std::unique_ptr<Impl> i) { return Flowsheet(std::move(i)); });
  });
}

// The builder checks nothing itself, so a bad name, a missing field or broken JSON text given to
// it is reported here, under the name "case".
Result<Flowsheet> Flowsheet::from_case(const CaseBuilder& c) { return from_text(c.to_json(), "case"); }

Solution Flowsheet::solve(const SolveOptions& options) {
  Impl& m = *impl_;
  return guarded<Solution>(
      [&]() -> Solution {
        // Refused before raw or the stored answer is touched.
        if (!options.block.empty() && options.block != "two-phase" && options.block != "general")
          throw InputError("block: unknown block \"" + options.block + "\" (two-phase, general)");
        // Compared with the block last asked for, so repeated solves with the same option keep
        // their warm start.
        if (options.block != m.block) {
          // Every flash-type unit on the block asked for, as `qev solve --block` sets it.
          if (!options.block.empty()) {
            if (m.flowsheet) {
              // Both the case-wide block and each unit's own entry are written, so a unit that
              // names its own block follows the option too.
              m.raw["block"] = options.block;
              for (json& u : m.raw["units"])
                if (u.is_object() && u.contains("block")) u["block"] = options.block;
            } else {
              m.raw["flash"]["block"] = options.block;
            }
          }
          m.block = options.block;
          // The stored answer was found on another block, so it is dropped and the solve below
          // starts from an initialisation.
          m.cont_single.reset();
          m.cont_sheet.reset();
        }
        // set() changes only raw, so the typed case is read again before each solve; activate()
        // must come after it because it uses that typed case.
        m.parse();
        m.activate();
        // The first solve, and any solve after one that left no continuation, is fresh; the others
        // start from the last good answer.
        if (!m.has_answer()) return m.solution = m.fresh_solve();
        if (m.flowsheet) return m.solution = m.warm_solve(*m.cont_sheet, m.sheet);
        return m.solution = m.warm_solve(*m.cont_single, m.single);
      },
      [&](Error e) {
        // An exception replaces the stored solution too, so solution() tells of this call and not
        // of the one before.
        Solution s;
        s.code = e.code;
        s.message = std::move(e.message);
        return m.solution = s;
      });
}

const Solution& Flowsheet::solution() const { return impl_->solution; }

Status Flowsheet::set(const std::string& name, double value) {
  Impl& m = *impl_;
  return guarded<Status>(
      [&]() -> Status {
        // Caught here because infinity and NaN have no form in JSON and would not survive in the
        // case.
        if (!std::isfinite(value)) throw InputError(name + ": expected a finite number");
        // The sweep's own reading of the name, over a range that ends at the
        // value, so its checks of the range check the value.
        const double tiny = std::fabs(value) * 1e-12 + 1e-300;
        char spec[128];
        // The two ends must differ, so the second lies a hair towards zero: 350 is paired with 350
        // minus 3.5e-10, and 0 with 1e-300. A value on its limit, such as a fraction of 1 or of 0,
        // is thus not pushed over it.
        std::snprintf(spec, sizeof spec, "=%.17g:%.17g:1", value, value > 0 ? value - tiny : value + tiny);
        const qevcli::SweptValue at = swept_value(name, spec, m.raw);
        // The value goes into a copy first, so a refused one leaves the case as it was.
        json next = m.raw;
        qevcli::set_value(next, at, value);
        // Parses the whole changed case in a scratch Impl, so checks that involve several fields
        // run as well. The probe is never activated and leaves the host alone.
        Impl probe;
        probe.name = m.name;
        probe.raw = next;
        try {
          probe.parse();
        } catch (const InputError& e) {
          // Replaces the case name by the value's name: "case: reason" becomes "T: reason" when T
          // was being set.
          std::string msg = e.what();
          if (msg.rfind(m.name + ": ", 0) == 0) msg = msg.substr(m.name.size() + 2);
          throw InputError(name + ": " + msg);
        }
        // Where the last answer had it: the value in the good case.
        double from = value;
        if (m.has_answer()) {
          json good = m.good_raw;
          // For a total flow the place is the array of component flows, so the old value is their
          // sum: flows of 10, 30 and 60 give 100.
          if (at.total_flow) {
            from = 0;
            for (const json& f : good.at(at.at)) from += f.get<double>();
          } else {
            from = good.at(at.at).get<double>();
          }
        }
        const auto it = m.pending.find(at.at.to_string());
        // A second set() before a good solve keeps the first starting value: with the last answer
        // at 300, setting 320 and then 340 leaves one change from 300 to 340.
        m.pending[at.at.to_string()] = {at, it == m.pending.end() ? from : it->second.from, value};
        // Changed last, when nothing above has thrown. The answers in result still belong to the
        // old case until solve() is called.
        m.raw = next;
        return {};
      },
      [](Error e) { return Status{e.code, std::move(e.message)}; });
}

std::vector<std::pair<std::string, double>> Flowsheet::values() const {
  const Impl& m = *impl_;
  // The JSON is null until a solve has written it, and then there is nothing to list.
  if (m.result.is_null()) return {};
  return m.flowsheet ? qevcli::flowsheet_output_values(m.result, m.ids) : qevcli::output_values(m.result, m.ids);
}

Result<double> Flowsheet::value(const std::string& name) const {
  if (impl_->result.is_null()) return Error{Code::bad_input, name + ": nothing solved yet (call solve() first)"};
  const auto all = values();
  // An exact match is looked for through the whole list before case is ignored, so two names that
  // differ only in case can both be reached.
  for (const auto& [n, v] : all)
    if (n == name) return v;
  for (const auto& [n, v] : all)
    if (upper(n) == upper(name)) return v;
  std::string some;
  // Up to twelve known names are listed as a hint, so the message stays short for a large
  // flowsheet.
  for (size_t i = 0; i < all.size() && i < 12; ++i) some += (i ? ", " : "") + all[i].first;
  if (!impl_->solution.converged)
    return Error{Code::not_converged, name + ": the last solve did not converge (" + impl_->solution.message + ")"};
  return Error{Code::bad_input, name + ": unknown value (for example " + some + ")"};
}

const std::vector<std::string>& Flowsheet::components() const { return impl_->ids; }
bool Flowsheet::is_flowsheet() const { return impl_->flowsheet; }

std::vector<StreamState> Flowsheet::streams() const {
  const ojson& r = impl_->result;
  std::vector<StreamState> out;
  // Empty unless the last solution converged, so the values of a failed solve are not handed out
  // as stream states.
  if (!impl_->solution.converged) return out;
  if (!impl_->flowsheet) {
    // The single flash's products.
    for (const auto& [name, v, flows, x] : {std::tuple{"VAPOUR", "V", "vapour_flows", "y"},
                                            std::tuple{"LIQUID", "L", "liquid_flows", "x"}}) {
      StreamState s;
      s.name = name;
      s.source = "FLASH";
      s.T = number(r["T"]);
      s.P = number(r["P"]);
      // The products are single phases by definition, so their vapour fraction is 1 or 0 and is
      // not read from the result.
      s.VF = std::string(name) == "VAPOUR" ? 1.0 : 0.0;
      s.flow = number(r[v]);
      s.flows = numbers(r[flows]);
      s.mole_fractions = numbers(r[x]);
      const char* phase = std::string(name) == "VAPOUR" ? "vapour" : "liquid";
      // Enthalpies are reported only when the result has a products object; otherwise the field is
      // NaN.
      s.enthalpy = r.contains("products") ? number(r["products"][phase]["enthalpy"]) : NAN;
      out.push_back(s);
    }
    return out;
  }
  for (const ojson& j : r["streams"]) {
    StreamState s;
    s.name = text(j["name"]);
    s.source = text(j["from"]);
    s.sink = text(j["to"]);
    s.T = number(j["T"]);
    s.P = number(j["P"]);
    s.VF = number(j["VF"]);
    s.flow = number(j["flow"]);
    s.enthalpy = number(j["enthalpy"]);
    s.flows = numbers(j["flows"]);
    s.mole_fractions = numbers(j["mole_fractions"]);
    out.push_back(s);
  }
  return out;
}

std::vector<UnitState> Flowsheet::units() const {
  const ojson& r = impl_->result;
  std::vector<UnitState> out;
  if (!impl_->solution.converged) return out;
  if (!impl_->flowsheet) {
    // A single flash is shown as one unit named FLASH, the same name streams() gives as the source
    // of its products.
    UnitState u{"FLASH", "flash", text(r["block"]), {}, {}, {}};
    for (const char* k : {"T", "P", "VF", "duty"}) u.quantities.emplace_back(k, number(r[k]));
    out.push_back(u);
    return out;
  }
  for (const ojson& j : r["units"]) {
    UnitState u;
    u.name = text(j["name"]);
    u.type = text(j["type"]);
    // The block key may be absent. Since r is const, operator[] must not be used for a missing
    // key, so value() supplies a null, which text() turns into an empty string.
    u.block = text(j.value("block", ojson()));
    // Every numeric field becomes a quantity under its JSON key, so a number added to the unit's
    // report shows up here without a change. Nulls are left out.
    for (const auto& [k, v] : j.items())
      if (v.is_number()) u.quantities.emplace_back(k, v.get<double>());
    if (j.contains("specified"))
      for (const ojson& s : j["specified"]) u.specified.push_back(text(s));
    if (j.contains("properties"))
      for (const auto& [k, v] : j["properties"].items()) u.properties.emplace_back(k, number(v));
    out.push_back(u);
  }
  return out;
}

std::vector<ColumnState> Flowsheet::columns() const {
  const ojson& r = impl_->result;
  std::vector<ColumnState> out;
  if (!impl_->solution.converged || !r.contains("columns")) return out;
  for (const ojson& j : r["columns"]) {
    ColumnState c;
    c.name = text(j["name"]);
    c.condenser_duty = number(j["condenser_duty"]);
    c.reboiler_duty = number(j["reboiler_duty"]);
    c.reflux_ratio = number(j["reflux_ratio"]);
    c.boilup_ratio = number(j["boilup_ratio"]);
    // The stage number falls back to 0 and not to NaN, because converting NaN to an int is
    // undefined. The braces fill the struct by position, so the order must follow its declaration.
    for (const ojson& g : j["stages"])
      c.stages.push_back({static_cast<int>(number(g["stage"], 0)), number(g["T"]), number(g["P"]), number(g["V"]),
                          number(g["L"]), number(g["duty"]), number(g["VF"]), text(g["phase"]), numbers(g["x"]),
                          numbers(g["y"])});
    out.push_back(c);
  }
  return out;
}

std::string Flowsheet::to_json() const { return impl_->result.is_null() ? "null" : impl_->result.dump(2); }
// The case as it now stands, with the values from set() and the block from solve() written in.
std::string Flowsheet::case_json() const { return impl_->raw.dump(2); }

// ---- sweeps --------------------------------------------------------------

namespace {

template <class C>
Sweep sweep_with(Flowsheet::Impl& m, qevfs::BasicContinuation<C>& cont, const qevcli::SweptValue& at,
                 const std::vector<std::string>& wanted) {
  Sweep s;
  s.swept = at.name;
  s.swept_unit = at.unit;
  const bool in_place = qevcli::taken_in_place(at, m.raw);
  std::vector<std::vector<std::pair<std::string, double>>> rows;
  double good = NAN;
  // Both ends are included, so 5 steps give 6 points.
  for (int i = 0; i <= at.steps; ++i) {
    const double v = at.value(i);
    // Makes the case for one swept value and, when the value changes the flowsheet's shape, the
    // salt that goes with it. Both happen in one call so that they cannot drift apart.
    auto case_of = [&](double x) {
      if (!in_place) {
        char b[40];
        std::snprintf(b, sizeof b, "|%.17g", x);
        cont.salt = b;
      }
      json j = m.raw;
      qevcli::set_value(j, at, x);
      return m.template case_at<C>(j);
    };
    // Copied for the path, which runs from the last converged value to this one. With 300 good and
    // 320 wanted, f = 0.5 asks for 310.
    const double start = good;
    std::function<C(double)> path;
    // Until a point has converged there is nowhere to walk from, so the path stays empty.
    if (std::isfinite(start)) path = [&](double f) { return case_of(start + f * (v - start)); };
    const C target = case_of(v);
    const qevfs::PointAnswer a = cont.solve(target, path, true);
    s.values.push_back(v);
    s.converged.push_back(a.converged);
    s.iterations.push_back(a.iterations);
    s.messages.push_back(a.converged ? "" : a.solve.message);
    // One flash without a unit name gives its bare phase state; several that agree share one state
    // marked "(every unit)"; otherwise each unit is listed with its own. A point with no flash at
    // all gets a dash.
    std::string phase;
    if (a.converged && a.phases.empty()) phase = "-";
    else if (a.phases.size() == 1 && a.phases[0].first.empty()) phase = qevcli::phase_state_name(a.phase);
    else if (std::all_of(a.phases.begin(), a.phases.end(), [&](const auto& u) { return u.second == a.phases[0].second; }))
      phase = std::string(qevcli::phase_state_name(a.phases[0].second)) + (a.phases.size() > 1 ? " (every unit)" : "");
    else
      for (const auto& [unit, state] : a.phases)
        phase += (phase.empty() ? "" : "; ") + unit + " " + qevcli::phase_state_name(state);
    s.phase.push_back(a.converged ? phase : "unknown");
    // A row is kept for failed points too, so rows has the same indices as values and converged.
    const ojson point = qevcli::point_json(cont, a);
    rows.push_back(m.flowsheet ? qevcli::flowsheet_output_values(point, m.ids)
                               : qevcli::output_values(point, m.ids));
    // A failed point leaves this alone, so the next one starts its path from the last value that
    // worked.
    if (a.converged) good = v;
  }
  // The columns: those asked for, else every number of the first answer.
  const std::vector<std::pair<std::string, double>>* known = nullptr;
  // The first converged point sets the available names, because the report of a failed one may
  // lack some of them.
  for (size_t i = 0; i < rows.size() && !known; ++i)
    if (s.converged[i]) known = &rows[i];
  if (!known) known = &rows.front();
  if (wanted.empty()) {
    for (const auto& [n, v] : *known) s.names.push_back(n);
  } else {
    // An exact name wins wherever it stands in the list: a match that ignores case is taken only
    // while nothing is found, and an exact one replaces it.
    for (const std::string& w : wanted) {
      std::string found;
      for (const auto& [n, v] : *known)
        if (n == w || (found.empty() && upper(n) == upper(w))) found = n;
      // The names come from a solved point, so an unknown output is reported only after the sweep
      // has run.
      if (found.empty()) {
        std::string some;
        for (size_t i = 0; i < known->size() && i < 12; ++i) some += (i ? ", " : "") + (*known)[i].first;
        throw InputError("outputs: unknown output \"" + w + "\" (for example " + some + ")");
      }
      s.names.push_back(found);
    }
  }
  for (const std::string& n : s.names) {
    s.units.push_back(qevcli::output_unit(n));
    std::vector<double> col;
    // Each column gets one entry per swept value. A point that did not converge, or whose row
    // lacks the name, is NaN, so columns and values stay the same length.
    for (size_t i = 0; i < rows.size(); ++i) {
      double v = NAN;
      if (s.converged[i])
        for (const auto& [k, x] : rows[i])
          if (k == n) v = x;
      col.push_back(v);
    }
    s.columns.push_back(std::move(col));
  }
  return s;
}

}  // namespace

Result<Sweep> Flowsheet::sweep(const std::string& name, double from, double to, int steps,
                               const std::vector<std::string>& outputs) {
  Impl& m = *impl_;
  return guarded_result<Sweep>([&]() -> Result<Sweep> {
    char spec[128];
    std::snprintf(spec, sizeof spec, "=%.17g:%.17g:%d", from, to, steps);
    const qevcli::SweptValue at = swept_value(name, spec, m.raw);
    // Both ends are parsed as whole cases before anything is solved. The probe takes the swept
    // name, so an error begins with that name and not with the case's.
    for (double end : {from, to}) {
      json j = m.raw;
      qevcli::set_value(j, at, end);
      Impl probe;
      probe.name = name;
      probe.raw = j;
      probe.parse();
    }
    m.parse();
    m.activate();
    qevfs::ModelLibrary& lib = model_library();
    if (m.flowsheet) {
      // The sweep has a continuation of its own, so the stored answer, its pending changes and the
      // case itself are not altered.
      qevfs::FlowsheetContinuation cont(lib, m.comps);
      return sweep_with(m, cont, at, outputs);
    }
    qevfs::Continuation cont(lib, m.comps);
    return sweep_with(m, cont, at, outputs);
  });
}

Result<Envelope> Flowsheet::envelope() {
  Impl& m = *impl_;
  return guarded_result<Envelope>([&]() -> Result<Envelope> {
    m.parse();
    m.activate();
    std::vector<double> flows = m.single.feed.flows;
    if (m.flowsheet) {
      // In a flowsheet with several feeds, the first one listed is the one traced.
      const auto feed = std::find_if(m.sheet.units.begin(), m.sheet.units.end(),
                                     [](const auto& u) { return u.type == "feed"; });
      if (feed == m.sheet.units.end()) return Error{Code::bad_input, m.name + ": no feed unit"};
      flows = feed->flows;
    }
    // Mole fractions as the command gives them to the tracer.
    double total = 0;
    // Component flows of 20, 60 and 120 add up to 200 and become 0.1, 0.3 and 0.6.
    for (double f : flows) total += f;
    for (double& f : flows) f /= total;
    const int64_t selector = static_cast<int64_t>(m.flowsheet ? m.sheet.thermo.model : m.single.thermo.model);
    refhost::thermo::Envelope env;
    if (!refhost::thermo::trace_envelope(m.comps.data(), flows.data(), static_cast<int64_t>(flows.size()), selector,
                                         refhost::thermo::EnvelopeOptions{}, &env))
      return Error{Code::bad_input, m.name + ": the feed cannot be traced"};
    Envelope out;
    out.complete = env.complete;
    out.why = env.why;
    // The tracer's near side is given out as the bubble curve and its far side as the dew curve,
    // each point with its stability mark.
    for (const auto& [side, to] : {std::pair{&env.near_side, &out.bubble}, std::pair{&env.far_side, &out.dew}})
      for (const refhost::thermo::EnvelopePoint& e : side->points) to->push_back({e.t, e.p, e.stable});
    // The found flag is carried along with the numbers, so a caller can tell a feature that was
    // not located.
    auto feature = [](const refhost::thermo::EnvelopeFeature& f) { return EnvelopeFeature{f.found, f.t, f.p}; };
    out.critical_point = feature(env.critical);
    out.cricondenbar = feature(env.cricondenbar);
    out.cricondentherm = feature(env.cricondentherm);
    return out;
  });
}

std::string sweep_plot_svg(const Sweep& s) {
  qevplot::Figure fig;
  fig.title = "Sweep of " + s.swept;
  // A single panel takes the full width; two or more are set in two columns.
  fig.columns = s.names.size() > 1 ? 2 : 1;
  for (size_t k = 0; k < s.names.size(); ++k) {
    qevplot::Panel& panel = fig.add_panel({s.swept, s.swept_unit}, {s.names[k], s.units[k]});
    qevplot::Series line;
    line.name = s.names[k];
    line.markers = true;
    line.x = s.values;
    // As long as the x values, with NaN at the points that did not converge.
    line.y = s.columns[k];
    panel.series.push_back(std::move(line));
  }
  std::ostringstream out;
  qevplot::write_svg(out, fig);
  return out.str();
}

// ---- optimisation ----------------------------------------------------------

Result<Optimum> Flowsheet::optimise() {
  Impl& m = *impl_;
  return guarded_result<Optimum>([&]() -> Result<Optimum> {
    if (!m.raw.contains("optimisation"))
      throw InputError(m.named("optimisation: missing (optimise needs an objective and decisions)"));
    qevcli::OptimisationCase oc;
    try {
      oc = qevcli::parse_optimisation_case(m.raw);
    } catch (const InputError& e) {
      throw InputError(m.named(e.what()));
    }
    // The block chosen in the last solve() overrides the one in the optimisation case, so both
    // calls work on the same equations.
    if (!m.block.empty()) oc.set_block(m.block == "general" ? qevfs::FlashBlock::general : qevfs::FlashBlock::two_phase);
    m.parse();
    m.activate();
    std::shared_ptr<qevfs::Flowsheet> fs = oc.flowsheet(model_library(), m.comps);
    qevfs::Problem problem;
    try {
      fs->build();
      // The names in the objective, decisions and limits are resolved against the built flowsheet,
      // so build() must come first.
      problem = qevcli::resolve_problem(oc.spec, *fs);
    } catch (const InputError& e) {
      throw InputError(m.named(e.what()));
    }
    // The old answers are dropped before solving, whatever the outcome here, so the next solve()
    // starts from an initialisation.
    m.cont_single.reset();
    m.cont_sheet.reset();
    m.shown.reset();
    m.pending.clear();
    // The optimiser continues from the state this solve leaves in fs, so it needs a converged base
    // case.
    const qevfs::SolveResult base = qevfs::solve(*fs, oc.solver().tolerance, oc.solver().max_iterations);
    if (!base.converged)
      return Error{Code::not_converged,
                   m.name + ": the base case does not converge (" + base.message + "); nothing to optimise from"};
    qevfs::OptimiseResult r = qevfs::optimise(*fs, problem);
    // An optimum is claimed only for a physically valid equilibrium at every flash.
    std::vector<std::string> problems;
    bool valid = false;
    // Without a converged verification solve there is no state to check, and valid stays false.
    if (r.verification.converged) {
      if (fs->single) {
        const qevcli::AnswerCheck c = qevcli::check_answer(*fs);
        valid = c.valid;
        if (!valid) problems.push_back(c.v.reason);
      } else {
        problems = fs->verify();
        valid = problems.empty();
      }
    }
    // An answer that meets the optimiser's own test but fails the equilibrium check is turned into
    // a failure, with the first problem found as its reason. This must come before the status is
    // copied into the Optimum.
    if (r.status == qevfs::OptimiseStatus::optimal && !valid) {
      r.status = qevfs::OptimiseStatus::failed;
      r.verified = false;
      r.verification_message =
          "not a valid equilibrium: " + (problems.empty() ? std::string("not checked") : problems.front());
      r.message = "the answer is " + r.verification_message;
    }
    const bool optimal = r.status == qevfs::OptimiseStatus::optimal;
    Optimum o;
    o.code = optimal ? Code::ok : Code::not_converged;
    o.status = qevfs::status_name(r.status);
    o.message = r.message;
    o.maximise = problem.maximise;
    o.objective = r.objective;
    o.objective_unit = problem.objective.front().quantity.unit;
    // The unit is kept only when all terms agree: terms in kW and mol/s have no common unit, so it
    // is left empty.
    for (const qevfs::ObjectiveTerm& t : problem.objective)
      if (t.quantity.unit != o.objective_unit) o.objective_unit.clear();
    o.iterations = r.iterations;
    o.verified = r.verified;
    // Results are matched to decisions by index, so r.decisions must be in the order of
    // problem.decisions; the limits below rely on the same rule.
    for (size_t i = 0; i < problem.decisions.size(); ++i) {
      const qevfs::Decision& d = problem.decisions[i];
      OptimisedValue v{d.label, d.unit, r.decisions[i].value, {}, {}, qevfs::activity_name(r.decisions[i].activity), {}};
      // An infinite bound means none was given, so the field is left unset.
      if (std::isfinite(d.lower)) v.lower = d.lower;
      if (std::isfinite(d.upper)) v.upper = d.upper;
      // Shadow prices describe a point where the optimality conditions hold, so they are given
      // only for an optimum.
      if (optimal) v.shadow_price = r.decisions[i].shadow_price;
      o.decisions.push_back(v);
    }
    for (size_t i = 0; i < problem.limits.size(); ++i) {
      const qevfs::Limit& l = problem.limits[i];
      OptimisedValue v{l.quantity.label, l.quantity.unit, r.limits[i].value, l.lower, l.upper,
                       qevfs::activity_name(r.limits[i].activity), {}};
      if (optimal) v.shadow_price = r.limits[i].shadow_price;
      o.constraints.push_back(v);
    }
    // The flowsheet now holds the optimum: its streams and values are read
    // as after a solve.
    if (r.verification.converged) {
      m.result = fs->single ? qevcli::to_json(*fs, r.verification) : qevcli::flowsheet_json(*fs, r.verification);
      m.shown = fs;
      // finish() reads the notes from result, so result is assigned first. The solution counts as
      // converged only at an optimum, so streams(), units() and columns() stay empty otherwise.
      m.solution = m.finish(optimal, r.verification, r.verification.iterations, false);
    }
    return o;
  });
}

// ---- pictures ------------------------------------------------------------

Result<std::string> Flowsheet::spy_svg() {
  Impl& m = *impl_;
  return guarded_result<std::string>([&]() -> Result<std::string> {
    m.parse();
    m.activate();
    // The flowsheet of the last answer is drawn if there is one; otherwise one is built from the
    // case without being solved.
    std::shared_ptr<qevfs::Flowsheet> fs = m.shown;
    if (!fs) {
      fs = m.flowsheet ? std::make_shared<qevfs::Flowsheet>(m.sheet, model_library(), m.comps)
                       : std::make_shared<qevfs::Flowsheet>(m.single, model_library(), m.comps);
      try {
        fs->build();
      } catch (const InputError& e) {
        throw InputError(m.named(e.what()));
      }
    }
    std::ostringstream out;
    qevcli::write_spy(out, *fs);
    return out.str();
  });
}

Result<std::string> Flowsheet::column_plot_svg() {
  Impl& m = *impl_;
  return guarded_result<std::string>([&]() -> Result<std::string> {
    // Both tests are needed: a solve that did not converge, or threw, can still leave a flowsheet
    // in shown.
    if (!m.shown || !m.solution.converged) return Error{Code::not_converged, "column plot: no converged answer to draw"};
    if (!qevcli::has_columns(*m.shown)) return Error{Code::bad_input, "column plot: the flowsheet has no column to draw"};
    // Another Flowsheet may have used the host since the solve, so this case's components are put
    // back before drawing.
    m.activate();
    std::ostringstream out;
    qevcli::write_column_svg(out, *m.shown);
    return out.str();
  });
}

// ---- cases built in code -------------------------------------------------

struct CaseBuilder::Impl {
  json j = json::object();
};

CaseBuilder::CaseBuilder() : impl_(std::make_unique<Impl>()) {}
CaseBuilder::~CaseBuilder() = default;
// Copies the JSON itself, so a copied builder can be changed without affecting the first.
CaseBuilder::CaseBuilder(const CaseBuilder& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
CaseBuilder& CaseBuilder::operator=(const CaseBuilder& o) {
  *impl_ = *o.impl_;
  return *this;
}

namespace {

// Only the fields that are set are written. An unset one leaves its key out altogether, so the
// case reader sees it as not specified and not as null.
void put_state(json& u, const CaseBuilder::State& s) {
  if (s.T) u["T"] = *s.T;
  if (s.P) u["P"] = *s.P;
  if (s.VF) u["VF"] = *s.VF;
  if (s.duty) u["duty"] = *s.duty;
  if (s.pressure_drop) u["pressure_drop"] = *s.pressure_drop;
}

// JSON text a caller gave; a fault of it is a fault of the case, kept for
// build() (the case then holds a string where an object belongs).
json object_of(const std::string& text) {
  // With exceptions turned off, broken text gives a discarded value, which is kept as a plain
  // string. The chained builder calls therefore do not throw on it, and the case reader meets the
  // fault later.
  json j = json::parse(text, nullptr, false);
  return j.is_discarded() ? json(text) : j;
}

}  // namespace

CaseBuilder& CaseBuilder::components(const std::vector<std::string>& ids) {
  impl_->j["components"] = ids;
  return *this;
}
CaseBuilder& CaseBuilder::model(const std::string& name) {
  // operator[] creates the thermo object if it is not there yet, so the builder methods can be
  // called in any order.
  impl_->j["thermo"]["model"] = name;
  return *this;
}
CaseBuilder& CaseBuilder::block(const std::string& name) {
  impl_->j["block"] = name;
  return *this;
}
CaseBuilder& CaseBuilder::feed(const std::string& name, const std::string& outlet, const std::vector<double>& flows,
                               double T, double P) {
  // The first unit turns the null that operator[] creates into an array. Units are stored in the
  // order of the calls, and envelope() traces the first feed among them.
  impl_->j["units"].push_back({{"name", name}, {"type", "feed"}, {"outlet", outlet}, {"flows", flows}, {"T", T}, {"P", P}});
  return *this;
}
CaseBuilder& CaseBuilder::flash(const std::string& name, const std::string& inlet, const std::string& vapour,
                                const std::string& liquid, const State& s) {
  json u = {{"name", name}, {"type", "flash"}, {"inlet", inlet}, {"vapour", vapour}, {"liquid", liquid}};
  put_state(u, s);
  impl_->j["units"].push_back(u);
  return *this;
}
CaseBuilder& CaseBuilder::exchanger(const std::string& type, const std::string& name, const std::string& inlet,
                                    const std::string& outlet, const State& s) {
  // The type is passed on as given; whether such a unit exists is decided when the case is parsed.
  json u = {{"name", name}, {"type", type}, {"inlet", inlet}, {"outlet", outlet}};
  put_state(u, s);
  impl_->j["units"].push_back(u);
  return *this;
}
CaseBuilder& CaseBuilder::mixer(const std::string& name, const std::vector<std::string>& inlets,
                                const std::string& outlet) {
  impl_->j["units"].push_back({{"name", name}, {"type", "mixer"}, {"inlets", inlets}, {"outlet", outlet}});
  return *this;
}
CaseBuilder& CaseBuilder::splitter(const std::string& name, const std::string& inlet,
                                   const std::vector<std::string>& outlets, const std::vector<double>& fractions) {
  impl_->j["units"].push_back(
      {{"name", name}, {"type", "splitter"}, {"inlet", inlet}, {"outlets", outlets}, {"fractions", fractions}});
  return *this;
}
CaseBuilder& CaseBuilder::unit_json(const std::string& object_text) {
  impl_->j["units"].push_back(object_of(object_text));
  return *this;
}
CaseBuilder& CaseBuilder::specification(const std::string& fix_json, double value, const std::string& free_json) {
  // Both JSON texts go through object_of(), so a faulty one becomes a string inside the
  // specification and is met when the case is read.
  impl_->j["specifications"].push_back({{"fix", object_of(fix_json)}, {"value", value}, {"free", object_of(free_json)}});
  return *this;
}
std::string CaseBuilder::to_json() const { return impl_->j.dump(2); }

}  // namespace qev::engine
