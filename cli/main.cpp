// qev: a flowsheet host for the model library. It loads libqev.so at run
// time, builds feed -> flash -> products with property relations on both
// products as one equation system, and solves it by a scaled damped Newton
// method. See docs/case-format.md.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "case_file.h"
#include "column_report.h"
#include "command_line.h"
#include "flowsheet_file.h"
#include "flowsheet_report.h"
#include "optimise_command.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/recovery.h"
#include "install_paths.h"
#include "props.h"
#include "qev/host_services.h"
#include "refhost/thermo.h"
#include "report.h"
#include "sweep.h"
#include "batch.h"
#include "flowsheet/continuation.h"
#include "envelope.h"
#include "tools.h"
#include "verify.h"

namespace {

using namespace qevcli;
using Clock = std::chrono::steady_clock;

constexpr int kConverged = 0, kNotConverged = 1, kBadInput = 2, kCannotRun = 3;

// An optimisation case's base case: the file without its "optimisation"
// object, solved as it stands (`qev optimise` runs the optimisation).
const char* const kBaseCaseNote =
    "the case's optimisation is not run by `qev solve`: this is its base case (`qev optimise FILE` optimises it)";

Case read_case(const std::string& path, const nlohmann::json& j) {
  try {
    return parse_case(j);
  } catch (const InputError& e) {
    const std::string m = e.what();
    if (m.rfind(path, 0) == 0) throw;
    throw InputError(path + ": " + m);
  }
}

int components(const Options& o) {
  const std::vector<refhost::thermo::Component> list = refhost::thermo::list_components();
  if (o.json) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto& c : list)
      j.push_back({{"number", c.number}, {"id", c.id}, {"name", c.name}, {"cas", c.cas}, {"mw", c.mw},
                   {"tc", c.tc}, {"pc", c.pc}, {"omega", c.omega}});
    std::cout << j.dump(2) << "\n";
    return kConverged;
  }
  std::printf("  #  id         name                 CAS           MW (kg/kmol)   Tc (K)     Pc (Pa)        omega\n");
  for (const auto& c : list)
    std::printf("%3lld  %-10s %-20s %-13s %12.5f %9.2f %13.1f %10.4f\n", static_cast<long long>(c.number),
                c.id.c_str(), c.name.c_str(), c.cas.c_str(), c.mw, c.tc, c.pc, c.omega);
  return kConverged;
}

// The clocks at one moment, so that a phase of the run (the build and
// initialisation, the Newton method) is shown with its own shares.
struct ProfileMark {
  Clock::time_point at = Clock::now();
  double services = service_clock().seconds, linear = solver_clock().seconds, library = 0;
  int64_t service_calls = service_clock().calls;
  std::vector<InitialisationClock::Part> parts = initialisation_clock().parts;
  explicit ProfileMark(const ModelLibrary& lib) : library(lib.seconds) {}
};

void write_profile(std::ostream& out, double total, const ModelLibrary& lib,
                   const std::vector<std::tuple<const char*, const char*, ProfileMark, ProfileMark>>& phases = {}) {
  const double services = service_clock().seconds;
  const double library = std::max(0.0, lib.seconds - services);
  const double linear = solver_clock().seconds;
  const double rest = std::max(0.0, total - services - library - linear);
  auto line = [&](const char* what, double s, const std::string& extra) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "  %-34s %10.3f ms %6.1f %%  %s\n", what, 1e3 * s, total > 0 ? 100 * s / total : 0.0,
                  extra.c_str());
    out << buf;
  };
  out << "\nprofile (wall clock)\n";
  line("host property services", services, std::to_string(service_clock().calls) + " calls");
  line("library's own code", library, std::to_string(lib.calls) + " routine calls");
  line("linear algebra (sparse LU)", linear, "");
  line("the rest (command, set-up, output)", rest, "");
  line("total", total, "");
  for (const auto& [name, rest_note, a, b] : phases) {
    const double t = std::chrono::duration<double>(b.at - a.at).count(), sv = b.services - a.services;
    const double lb = std::max(0.0, b.library - a.library - sv), la = b.linear - a.linear;
    out << "  " << name << ":\n";
    line("  host property services", sv, std::to_string(b.service_calls - a.service_calls) + " calls");
    line("  library's own code", lb, "");
    line("  linear algebra (sparse LU)", la, "");
    line("  the rest", std::max(0.0, t - sv - lb - la), rest_note);
    line("  together", t, "");
    // The phase's initialisation parts (wall clock, the services inside
    // them included), each with the host flash calculations it made.
    bool heading = false;
    for (const InitialisationClock::Part& p : b.parts) {
      double s0 = 0;
      int64_t f0 = 0;
      for (const InitialisationClock::Part& q : a.parts)
        if (q.name == p.name) s0 = q.seconds, f0 = q.flashes;
      if (p.seconds - s0 <= 0) continue;
      if (!heading) out << "    by part of the build and initialisation (services included):\n";
      heading = true;
      const int64_t flashes = p.flashes - f0;
      line(("    " + p.name).c_str(), p.seconds - s0,
           flashes ? std::to_string(flashes) + " host flash" + (flashes == 1 ? "" : "es") : std::string());
    }
  }
}

// A flowsheet case: streams, units, specifications (docs/case-format.md).
int solve_flowsheet(const Options& o, const nlohmann::json& j, Clock::time_point t0, bool base_of_optimisation,
                    const std::string& note = "") {
  auto named = [&](const InputError& e) {
    const std::string m = e.what();
    return InputError(m.rfind(o.file, 0) == 0 ? m : o.file + ": " + m);
  };
  FlowsheetCase c;
  try {
    c = parse_flowsheet(j);
  } catch (const InputError& e) {
    throw named(e);
  }
  if (!o.block.empty()) {
    const FlashBlock b = o.block == "general" ? FlashBlock::general : FlashBlock::two_phase;
    c.block = b;
    for (UnitSpec& u : c.units) u.block = b;
  }
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(c.components, c.thermo);
  } catch (const InputError& e) {
    throw named(e);
  }
  ModelLibrary lib(o.library.empty() ? ModelLibrary::default_path() : o.library);
  set_flow_scale(c);
  Flowsheet fs(c, lib, comps);
  const ProfileMark build_start(lib);
  try {
    fs.build();
  } catch (const InputError& e) {
    throw named(e);
  }
  const ProfileMark build_end(lib);
  if (!o.spy.empty()) {
    std::ofstream svg(o.spy);
    if (!svg) throw InputError(o.spy + ": cannot be written");
    write_spy(svg, fs);
  }
  if (o.check) {
    const size_t over = write_jacobian_check(std::cout, fs, check_jacobian(fs), 15, o.jacobian_tolerance);
    return over == 0 ? kConverged : kNotConverged;
  }
  if (base_of_optimisation) fs.notes.push_back(kBaseCaseNote);
  if (!note.empty()) fs.notes.push_back(note);
  const ProfileMark newton_start(lib);
  SolveResult sr = solve_flowsheet_checked(fs);
  const ProfileMark newton_end(lib);
  if (!o.plot.empty()) {
    if (!has_columns(fs)) throw InputError("--plot: the flowsheet has no column to draw");
    if (!write_column_plot(o.plot, fs)) throw InputError(o.plot + ": cannot be written");
  }
  if (o.json) std::cout << flowsheet_json(fs, sr).dump(2) << "\n";
  else write_flowsheet_report(std::cout, fs, sr, o.file, o.units == "engineering" ? ReportUnits::engineering() : ReportUnits{});
  if (o.profile)
    write_profile(o.json ? std::cerr : std::cout, std::chrono::duration<double>(Clock::now() - t0).count(), lib,
                  {{"build and initialisation (structure, every unit's start)",
                    "(mostly the host's flash engine, called directly)", build_start, build_end},
                   {"Newton method (every attempt)", "(assembly, scaling, steps, verification)", newton_start,
                    newton_end}});
  return sr.converged ? kConverged : kNotConverged;
}

// The general block's answer written into a freshly built two-phase block's
// variables: the nine the blocks share (T, VF, duty, the product flows and
// enthalpy flows) and P, then the internal K-values, reciprocal
// denominators, PHI and slacks they give, as the block's own
// initialisation sets them from a flash.
void start_two_phase_at(Flowsheet& from, Flowsheet& to) {
  auto* two = dynamic_cast<TwoPhaseFlash*>(to.flash);
  if (!two) return;
  const int64_t nc = to.ctx.nc;
  for (int arg = flash_arg::first; arg <= flash_arg::last; ++arg) {
    const int64_t group = flash_arg::is_group(arg) ? nc : 1;
    for (int64_t i = 0; i < group; ++i)
      to.sys.value(to.flash->position(arg) + i) = from.sys.value(from.flash->position(arg) + i);
  }
  to.sys.value(to.flash->ports().pressure) = from.sys.value(from.flash->ports().pressure);
  const Results r = collect(from);
  const double beta = r.vf;
  to.sys.value(to.flash->position(flash_arg::vapour_fraction)) = beta;
  double phi = 0;
  for (int64_t i = 1; i <= nc; ++i) {
    const double k = r.k[static_cast<size_t>(i - 1)], rr = 1.0 / (beta * k + (1.0 - beta));
    to.sys.value(two->k(i)) = k;
    to.sys.value(two->r(i)) = rr;
    phi += (k * rr - rr) * to.single->feed.flows[static_cast<size_t>(i - 1)];
  }
  to.sys.value(two->phi()) = phi;
  to.sys.value(two->upper_slack()) = beta >= 1.0 ? phi : 0.0;
  to.sys.value(two->lower_slack()) = beta <= 0.0 ? -phi : 0.0;
}

// Whether a solve is an answer the command reports as converged: solved to
// tolerance, physically valid, finite and balanced.
bool honest(Flowsheet& fs, const SolveResult& sr, const AnswerCheck& check) {
  if (!sr.converged || !check.valid) return false;
  SolveResult copy = sr;
  verify_answer(fs, copy);
  return copy.converged;
}

int solve_case(const Options& o) {
  const auto t0 = Clock::now();
  nlohmann::json j = read_json_file(o.file);
  const bool optimisation = j.is_object() && j.contains("optimisation");
  if (optimisation) j.erase("optimisation");
  if (is_flowsheet_case(j)) return solve_flowsheet(o, j, t0, optimisation);
  Case c = read_case(o.file, j);
  if (!o.block.empty()) c.flash.block = o.block == "general" ? FlashBlock::general : FlashBlock::two_phase;
  std::vector<int64_t> comps;
  try {
    comps = install_thermo(c.components, c.thermo);
  } catch (const InputError& e) {
    throw InputError(o.file + ": " + e.what());
  }
  ModelLibrary lib(o.library.empty() ? ModelLibrary::default_path() : o.library);
  set_flow_scale(c);
  auto fs = std::make_unique<Flowsheet>(c, lib, comps);
  fs->build();
  if (!o.spy.empty()) {
    std::ofstream svg(o.spy);
    if (!svg) throw InputError(o.spy + ": cannot be written");
    write_spy(svg, *fs);
  }
  if (o.check) {
    const size_t over = write_jacobian_check(std::cout, *fs, check_jacobian(*fs), 15, o.jacobian_tolerance);
    return over == 0 ? kConverged : kNotConverged;
  }
  FreshFlash first = solve_flash_fresh(c, lib, comps, std::move(fs));
  std::unique_ptr<Flowsheet> own = std::move(first.fs);
  std::unique_ptr<Continuation> carried;
  Flowsheet* shown = own.get();
  Flowsheet* const first_shown = shown;
  SolveResult sr = std::move(first.sr);
  AnswerCheck check = first.check;
  if (!honest(*shown, sr, check)) {
    // Recovery: the other flash block, from its own start. When it reaches
    // a verified answer, this block is started there by a flash at that
    // answer's T and P (or at its P and VF, or T and VF) and carried from it
    // to the case's own specification; the answer reported is this block's,
    // solved and verified on its own equations.
    Case other = c;
    other.flash.block = c.flash.block == FlashBlock::general ? FlashBlock::two_phase : FlashBlock::general;
    auto ofs = std::make_unique<Flowsheet>(other, lib, comps);
    ofs->build();
    const refhost::thermo::RootRule rule = refhost::thermo::root_rule();
    FreshFlash alt = solve_flash_fresh(other, lib, comps, std::move(ofs));
    // A trivial answer is a start only as the one-phase fluid it stands for
    // (VF 0 or 1; honest() refuses it elsewhere).
    if (honest(*alt.fs, alt.sr, alt.check)) {
      const Results r = collect(*alt.fs);
      const std::string why = sr.converged ? check.v.reason : sr.message;
      auto take = [&](Flowsheet* fs2, SolveResult&& sr2, const AnswerCheck& check2) {
        using refhost::thermo::RootRule;
        const RootRule now = refhost::thermo::root_rule();
        fs2->notes.push_back(std::string("solved again from the ") + block_name(other.flash.block) +
                             " block's answer" +
                             (now == RootRule::stable_real  ? " with every phase on its stable real root"
                              : now == RootRule::liquids    ? " with both phases on the liquid root (two liquids)"
                              : now == RootRule::by_density ? " with a single root labelled by its density"
                                                            : "") +
                             " (the first solve: " + why + ")");
        shown = fs2;
        sr = std::move(sr2);
        check = check2;
      };
      if (c.flash.block == FlashBlock::two_phase) {
        // The two-phase block takes the general block's answer as it is.
        auto to = std::make_unique<Flowsheet>(c, lib, comps);
        to->build();
        start_two_phase_at(*alt.fs, *to);
        SolveResult sr2 = solve_in_stages(*to, c.solver.tolerance, c.solver.max_iterations);
        const AnswerCheck check2 = check_answer(*to);
        if (honest(*to, sr2, check2)) {
          take(to.get(), std::move(sr2), check2);
          own = std::move(to);
        }
      }
      for (int start = 0; start < 3 && shown == first_shown; ++start) {
        Case at = c;
        at.flash.t.reset(), at.flash.p.reset(), at.flash.vf.reset(), at.flash.duty.reset();
        if (start != 1) at.flash.t = r.t;
        if (start != 2) at.flash.p = r.p;
        if (start != 0) at.flash.vf = r.vf;
        if (at.flash.code() == c.flash.code()) continue;  // the case itself, from the same start
        auto cont = std::make_unique<Continuation>(lib, comps);
        if (!cont->solve(at).converged) continue;
        PointAnswer a = cont->solve(c);
        if (!a.converged) continue;
        Flowsheet* fs2 = cont->good_flowsheet();
        SolveResult sr2 = a.solve;
        if (!honest(*fs2, sr2, a.check)) continue;
        take(fs2, std::move(sr2), a.check);
        carried = std::move(cont);
        break;
      }
    }
    if (shown == first_shown) refhost::thermo::set_root_rule(rule);
  }
  if (optimisation) shown->notes.push_back(kBaseCaseNote);
  const refhost::thermo::FlashResult three = judge_flash_answer(*shown, sr, check);
  // A case that names no flash block, whose stable state has three phases
  // (the host's flash finds and checks the split): solved on the
  // three-phase unit, which holds a vapour and two liquids; a two-phase
  // block, named, keeps the refusal above.
  const bool block_named = !o.block.empty() || (j.contains("flash") && j["flash"].contains("block"));
  if (three.three_phase_split && !block_named && !optimisation) {
    if (const nlohmann::json f = three_phase_case(c, j); !f.is_null()) {
      refhost::thermo::set_root_rule(refhost::thermo::RootRule::standard);
      try {
        return solve_flowsheet(o, f, t0, false,
                               kThreePhaseUnitNote);
      } catch (const InputError&) {
        // The unit refuses the case (its units of measure, a specification
        // it does not take): the two-phase block's refusal stands.
      }
    }
  }
  if (o.json) {
    nlohmann::ordered_json j = to_json(*shown, sr);
    j["verification"] = check_json(check);
    if (three.three_phases) j["three_phases"] = three_phase_json(three, c.components.size());
    std::cout << j.dump(2) << "\n";
  } else {
    write_report(std::cout, *shown, sr, o.file, o.units == "engineering" ? ReportUnits::engineering() : ReportUnits{});
    write_check(std::cout, check);
  }
  if (o.profile) write_profile(o.json ? std::cerr : std::cout,
                               std::chrono::duration<double>(Clock::now() - t0).count(), lib);
  return sr.converged ? kConverged : kNotConverged;
}

// A message on one line: control characters (a NUL or a line break from the
// input) shown as \xNN, so nothing cuts it short or splits it.
void print_error(const char* prefix, const std::string& what) {
  std::string line = "qev: ";
  line += prefix;
  for (unsigned char c : what) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      line += buf;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// One command: its exit status; a fault of it is one line on standard
// error. The batch command runs each of its cases through here, in a worker.
int run_command(const Options& o) {
  try {
    if (o.command == "components") return components(o);
    if (o.command == "props") return run_props(o);
    if (o.command == "sweep") return run_sweep(o);
    if (o.command == "batch") return run_batch(o, run_command);
    if (o.command == "envelope") return run_envelope(o);
    if (o.command == "optimise") return run_optimise({o.file, o.library, o.block, o.plot, o.json});
    return solve_case(o);
  } catch (const InputError& e) {
    print_error("", e.what());
    return kBadInput;
  } catch (const LibraryError& e) {
    print_error("", e.what());
    return kCannotRun;
  } catch (const std::exception& e) {
    print_error("internal error: ", e.what());
    return kCannotRun;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    if (!parse_command_line(argc, argv, o, std::cout)) return 0;
    if (o.command == "demo") o.file = examples_directory() + "/demo.json";
    if (o.command == "python-path") {
      const std::string dir = python_directory();
      if (dir.empty() || !std::filesystem::is_directory(dir + "/qev")) {
        print_error("", "the Python module qev is not in this tree" + (dir.empty() ? std::string(" (built without it)") : " (looked in " + dir + ")"));
        return kCannotRun;
      }
      std::cout << dir << "\n";
      return 0;
    }
  } catch (const InputError& e) {
    print_error("", e.what());
    return kBadInput;
  } catch (const std::exception& e) {
    print_error("internal error: ", e.what());
    return kCannotRun;
  }
  if (const std::string problem = component_data_problem(); !problem.empty()) {
    std::fprintf(stderr, "qev: %s\n", problem.c_str());
    return kCannotRun;
  }
  return run_command(o);
}
