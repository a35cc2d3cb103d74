// qev._qev: the engine's C++ API (qev/engine.h) as a Python extension. The
// package qev (qev/__init__.py) re-exports it with the conveniences a
// notebook wants; this file keeps to the conversions: compositions and
// profiles as numpy arrays, faults as Python exceptions that carry the
// command's code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "qev/engine.h"

namespace py = pybind11;
using namespace qev::engine;

namespace {

// Turns calls from Python into engine calls and engine results into Python objects. A Flowsheet,
// bound as Engine, does the work, and its methods hand back result records whose classes are bound
// read-only. Vectors of doubles become numpy arrays through array() and matrix(), and name-value
// lists become dicts through pairs(). Failures go through raise(), reached directly or by way of
// take(), which picks one of the three exception types held in these globals. Module
// initialisation fills the globals before it binds a class, so raise() relies on that order.
py::object g_input_error, g_engine_error, g_not_converged;

// Turns an engine error into a Python exception and does not return, which lets take() and the
// bindings carry on below it as if the call had succeeded. It needs the GIL, since it touches the
// Python error state.
[[noreturn]] void raise(const Error& e) {
  // Two codes have their own type and all others, cannot_run among them, fall through to
  // EngineError. A code added to the engine therefore surfaces as EngineError until it gets a
  // branch here. The three operands are lvalues of one type, so the reference binds to the global
  // itself.
  const py::object& type = e.code == Code::bad_input       ? g_input_error
                           : e.code == Code::not_converged ? g_not_converged
                                                           : g_engine_error;
  // The error indicator must be set before the throw, because error_already_set picks up the
  // pending Python error when it is constructed. Only the message travels with the instance; the
  // numeric code is found on the exception class.
  PyErr_SetString(type.ptr(), e.message.c_str());
  throw py::error_already_set();
}

// Unwraps a Result for the bindings: an error becomes a Python exception, a value is moved out. It
// takes an rvalue because the Result is used up, so pass the engine call directly, as in
// take(f.value(name)).
template <class T>
T take(Result<T>&& r) {
  if (!r.ok()) raise(r.error());
  return std::move(r.value());
}

// Given no base object, numpy copies the data, so the array stays valid after v is gone and
// writing to it from Python leaves the engine's vector alone. The properties built on this make a
// new array on each access, so a loop should fetch the array once.
py::array_t<double> array(const std::vector<double>& v) { return py::array_t<double>(v.size(), v.data()); }

// Rows of equal length as a two-dimensional array (stages by components).
py::array_t<double> matrix(const std::vector<std::vector<double>>& rows) {
  // The first row fixes the width. No rows give a 0 by 0 array; a longer later row is cut to the
  // width and a shorter one is filled with NaN. For example {0.2, 0.8} followed by {0.5} gives a 2
  // by 2 array whose second row is 0.5, NaN.
  const size_t n = rows.size(), m = rows.empty() ? 0 : rows[0].size();
  py::array_t<double> a({n, m});
  // Unchecked access skips the bounds test on each element, so the loops must stay within n and m.
  auto w = a.mutable_unchecked<2>();
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < m; ++k) w(i, k) = k < rows[i].size() ? rows[i][k] : NAN;
  return a;
}

// Collects one number per stage by calling f on each, in the order of c.stages. Arrays taken from
// the same column therefore have equal length, and index i means the same stage in all of them.
template <class F>
py::array_t<double> stage_values(const ColumnState& c, F&& f) {
  std::vector<double> v;
  for (const StageState& s : c.stages) v.push_back(f(s));
  return array(v);
}

// Keys enter the dict in the order of the list. If a name occurs twice the later value wins,
// whereas attribute access on a Unit returns the first match.
py::dict pairs(const std::vector<std::pair<std::string, double>>& p) {
  py::dict d;
  for (const auto& [k, v] : p) d[py::str(k)] = v;
  return d;
}

}  // namespace

// Runs once when the extension is imported. The exception types come first because the bound
// methods need them to report failures; the result classes follow, and the Engine that produces
// them is last.
PYBIND11_MODULE(_qev, m) {
  m.doc() = "The qev flowsheet engine (see the package qev)";
  m.attr("__version__") = version();

  // Deriving from ValueError lets callers catch bad input without knowing qev's own types. The
  // name is given as qev.InputError, so tracebacks show the public package and not the extension
  // module.
  g_input_error = py::reinterpret_borrow<py::object>(
      PyErr_NewExceptionWithDoc("qev.InputError", "A fault of the case or of a name or value given (code 2).",
                                PyExc_ValueError, nullptr));
  // The code is set on the class, so it can be read from the type and from each instance. These
  // numbers are written by hand, while Solution.code and Optimum.code are cast from the Code enum;
  // a renumbering there must be carried over here.
  g_input_error.attr("code") = 2;
  g_not_converged = py::reinterpret_borrow<py::object>(PyErr_NewExceptionWithDoc(
      "qev.NotConverged", "No verified answer to work from (code 1).", PyExc_RuntimeError, nullptr));
  g_not_converged.attr("code") = 1;
  g_engine_error = py::reinterpret_borrow<py::object>(PyErr_NewExceptionWithDoc(
      "qev.EngineError", "The model library or the component table cannot be used (code 3).", PyExc_RuntimeError,
      nullptr));
  g_engine_error.attr("code") = 3;
  // Python gets the same type objects that raise() uses, so an except clause naming them matches
  // what the bindings throw.
  m.attr("InputError") = g_input_error;
  m.attr("NotConverged") = g_not_converged;
  m.attr("EngineError") = g_engine_error;

  // Code is not registered as a Python type, so it is handed out as an int. Truth follows
  // converged, which allows "if fs.solve(...):" in Python.
  py::class_<Solution>(m, "Solution", "What a solve gave.")
      .def_property_readonly("code", [](const Solution& s) { return static_cast<int>(s.code); })
      .def_readonly("converged", &Solution::converged)
      .def_readonly("message", &Solution::message)
      .def_readonly("iterations", &Solution::iterations)
      .def_readonly("residual_norm", &Solution::residual_norm)
      .def_readonly("warm", &Solution::warm)
      .def_readonly("notes", &Solution::notes)
      .def("__bool__", [](const Solution& s) { return s.converged; })
      .def("__repr__", [](const Solution& s) {
        // The std::string around the conditional is needed because two character pointers cannot
        // be joined with +. The message is added only when there is one: "<qev.Solution converged
        // in 7 iterations>" has none.
        return "<qev.Solution " + std::string(s.converged ? "converged" : "not converged") + " in " +
               std::to_string(s.iterations) + " iterations" + (s.message.empty() ? "" : ": " + s.message) + ">";
      });

  // x and mole_fractions are two names for the same data; each access to either builds its own
  // array.
  py::class_<StreamState>(m, "Stream", "A stream of the last answer.")
      .def_readonly("name", &StreamState::name)
      .def_readonly("source", &StreamState::source)
      .def_readonly("sink", &StreamState::sink)
      .def_readonly("T", &StreamState::T)
      .def_readonly("P", &StreamState::P)
      .def_readonly("VF", &StreamState::VF)
      .def_readonly("flow", &StreamState::flow)
      .def_readonly("enthalpy", &StreamState::enthalpy)
      .def_property_readonly("flows", [](const StreamState& s) { return array(s.flows); })
      .def_property_readonly("x", [](const StreamState& s) { return array(s.mole_fractions); })
      .def_property_readonly("mole_fractions", [](const StreamState& s) { return array(s.mole_fractions); })
      .def("__repr__", [](const StreamState& s) {
        // std::to_string prints six fixed decimals, so a flow of 0.0000002 shows as 0.000000. Read
        // the attribute for the full value.
        return "<qev.Stream " + s.name + " T=" + std::to_string(s.T) + " K P=" + std::to_string(s.P) +
               " Pa flow=" + std::to_string(s.flow) + " kmol/s>";
      });

  py::class_<UnitState>(m, "Unit", "A unit of the last answer; its quantities as attributes (unit.duty).")
      .def_readonly("name", &UnitState::name)
      .def_readonly("type", &UnitState::type)
      .def_readonly("block", &UnitState::block)
      .def_readonly("specified", &UnitState::specified)
      .def_property_readonly("quantities", [](const UnitState& u) { return pairs(u.quantities); })
      .def_property_readonly("properties", [](const UnitState& u) { return pairs(u.properties); })
      .def("__getattr__",
           [](const UnitState& u, const std::string& name) -> double {
             // Python calls __getattr__ only after normal lookup has failed, so a quantity called
             // name, type or block is hidden by the bound attribute and must be read from the
             // quantities dict. Only quantities are searched here, not properties.
             for (const auto& [k, v] : u.quantities)
               if (k == name) return v;
             // It has to be AttributeError: hasattr() and getattr() with a default rely on that
             // type to mean "absent".
             throw py::attribute_error("unit " + u.name + " has no quantity " + name);
           })
      .def("__repr__", [](const UnitState& u) { return "<qev.Unit " + u.name + " (" + u.type + ")>"; });

  // The numeric profiles all go through stage_values(), so even the stage number arrives as a
  // float. phase is a list of strings and x and y are two-dimensional, but all share the same
  // stage order.
  py::class_<ColumnState>(m, "Column", "A column's stage profile; arrays over the stages, from the top.")
      .def_readonly("name", &ColumnState::name)
      .def_readonly("condenser_duty", &ColumnState::condenser_duty)
      .def_readonly("reboiler_duty", &ColumnState::reboiler_duty)
      .def_readonly("reflux_ratio", &ColumnState::reflux_ratio)
      .def_readonly("boilup_ratio", &ColumnState::boilup_ratio)
      .def_property_readonly("stage", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return double(s.stage); }); })
      .def_property_readonly("T", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return s.T; }); })
      .def_property_readonly("P", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return s.P; }); })
      .def_property_readonly("V", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return s.V; }); })
      .def_property_readonly("L", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return s.L; }); })
      .def_property_readonly("duty", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return s.duty; }); })
      .def_property_readonly("VF", [](const ColumnState& c) { return stage_values(c, [](const StageState& s) { return s.VF; }); })
      .def_property_readonly("phase", [](const ColumnState& c) {
        std::vector<std::string> p;
        for (const StageState& s : c.stages) p.push_back(s.phase);
        return p;
      })
      .def_property_readonly("x", [](const ColumnState& c) {
        // The rows are gathered first because matrix() needs them together to settle the width. In
        // the result, x[i, k] is component k on the stage at position i.
        std::vector<std::vector<double>> rows;
        for (const StageState& s : c.stages) rows.push_back(s.x);
        return matrix(rows);
      })
      .def_property_readonly("y", [](const ColumnState& c) {
        std::vector<std::vector<double>> rows;
        for (const StageState& s : c.stages) rows.push_back(s.y);
        return matrix(rows);
      })
      .def("__repr__", [](const ColumnState& c) {
        return "<qev.Column " + c.name + ", " + std::to_string(c.stages.size()) + " stages>";
      });

  // Holds the finished sweep, and svg() draws from this record alone, so a plot needs no further
  // solve and no Engine.
  py::class_<Sweep>(m, "SweepResult")
      .def_readonly("swept", &Sweep::swept)
      .def_readonly("swept_unit", &Sweep::swept_unit)
      .def_property_readonly("values", [](const Sweep& s) { return array(s.values); })
      .def_readonly("names", &Sweep::names)
      .def_readonly("units", &Sweep::units)
      .def_property_readonly("columns", [](const Sweep& s) {
        // A list of separate arrays and not one matrix, so columns may differ in length without
        // padding.
        py::list l;
        for (const auto& c : s.columns) l.append(array(c));
        return l;
      })
      .def_readonly("converged", &Sweep::converged)
      .def_readonly("phase", &Sweep::phase)
      .def_readonly("iterations", &Sweep::iterations)
      .def_readonly("messages", &Sweep::messages)
      .def("svg", [](const Sweep& s) { return sweep_plot_svg(s); });

  // Truth follows found, not the coordinates, so test the object before using T and P.
  py::class_<EnvelopeFeature>(m, "EnvelopeFeature", "A point of the envelope: found, T (K), P (Pa).")
      .def_readonly("found", &EnvelopeFeature::found)
      .def_readonly("T", &EnvelopeFeature::t)
      .def_readonly("P", &EnvelopeFeature::p)
      .def("__bool__", [](const EnvelopeFeature& f) { return f.found; })
      .def("__repr__", [](const EnvelopeFeature& f) {
        return f.found ? "<qev.EnvelopeFeature T=" + std::to_string(f.t) + " K P=" + std::to_string(f.p) + " Pa>"
                       : std::string("<qev.EnvelopeFeature not found>");
      });

  // Each side's points as arrays: T (K), P (Pa), stable (the stability
  // test found no more stable phase).
  auto side = [](const std::vector<EnvelopePoint>& pts, double EnvelopePoint::*f) {
    // The pointer to member picks the coordinate, so one lambda serves T and P for both the bubble
    // and the dew side.
    std::vector<double> v;
    for (const EnvelopePoint& q : pts) v.push_back(q.*f);
    return array(v);
  };
  // Fills a bool array directly, since array() takes only vectors of double. Order and length
  // match those of side(), so bubble_stable[i] belongs to bubble_T[i] and bubble_P[i].
  auto stable = [](const std::vector<EnvelopePoint>& pts) {
    py::array_t<bool> a(pts.size());
    auto w = a.mutable_unchecked<1>();
    for (size_t i = 0; i < pts.size(); ++i) w(i) = pts[i].stable;
    return a;
  };
  // The property lambdas capture side and stable by value because they are called long after this
  // initialisation function has returned; a capture by reference would dangle.
  py::class_<Envelope>(m, "Envelope", "The phase envelope of the feed.")
      .def_property_readonly("partial", [](const Envelope& e) { return !e.complete; })
      .def_readonly("why", &Envelope::why)
      .def_property_readonly("bubble_T", [side](const Envelope& e) { return side(e.bubble, &EnvelopePoint::t); })
      .def_property_readonly("bubble_P", [side](const Envelope& e) { return side(e.bubble, &EnvelopePoint::p); })
      .def_property_readonly("dew_T", [side](const Envelope& e) { return side(e.dew, &EnvelopePoint::t); })
      .def_property_readonly("dew_P", [side](const Envelope& e) { return side(e.dew, &EnvelopePoint::p); })
      .def_property_readonly("bubble_stable", [stable](const Envelope& e) { return stable(e.bubble); })
      .def_property_readonly("dew_stable", [stable](const Envelope& e) { return stable(e.dew); })
      .def_readonly("critical_point", &Envelope::critical_point)
      .def_readonly("cricondentherm", &Envelope::cricondentherm)
      .def_readonly("cricondenbar", &Envelope::cricondenbar)
      .def("__repr__", [](const Envelope& e) {
        // A partial envelope also prints its reason, for example "<qev.Envelope 40 bubble, 35 dew
        // points (partial: ...)>" with the text of why in place of the dots.
        return "<qev.Envelope " + std::to_string(e.bubble.size()) + " bubble, " + std::to_string(e.dew.size()) +
               " dew points" + (e.complete ? "" : " (partial: " + e.why + ")") + ">";
      });

  py::class_<OptimisedValue>(m, "OptimisedValue")
      .def_readonly("name", &OptimisedValue::name)
      .def_readonly("unit", &OptimisedValue::unit)
      .def_readonly("value", &OptimisedValue::value)
      .def_readonly("lower", &OptimisedValue::lower)
      .def_readonly("upper", &OptimisedValue::upper)
      .def_readonly("activity", &OptimisedValue::activity)
      .def_readonly("shadow_price", &OptimisedValue::shadow_price)
      .def("__repr__", [](const OptimisedValue& v) {
        return "<qev.OptimisedValue " + v.name + " = " + std::to_string(v.value) + " " + v.unit + " (" + v.activity + ")>";
      });

  // optimal is derived from code alone, not from status or verified. Engine.optimise raises only
  // when the engine returns an error in place of an Optimum, so an Optimum with another code
  // arrives as a normal object and the caller must check it.
  py::class_<Optimum>(m, "Optimum", "What an optimisation gave.")
      .def_property_readonly("code", [](const Optimum& o) { return static_cast<int>(o.code); })
      .def_readonly("status", &Optimum::status)
      .def_property_readonly("optimal", [](const Optimum& o) { return o.code == Code::ok; })
      .def_readonly("message", &Optimum::message)
      .def_readonly("maximise", &Optimum::maximise)
      .def_readonly("objective", &Optimum::objective)
      .def_readonly("objective_unit", &Optimum::objective_unit)
      .def_readonly("iterations", &Optimum::iterations)
      .def_readonly("verified", &Optimum::verified)
      .def_readonly("decisions", &Optimum::decisions)
      .def_readonly("constraints", &Optimum::constraints)
      .def("__repr__", [](const Optimum& o) {
        return "<qev.Optimum " + o.status + ": objective " + std::to_string(o.objective) + " " + o.objective_unit + ">";
      });

  // Failures arrive in three shapes: a Result goes through take(), a Status is checked in set, and
  // a Solution is checked in solve. No binding releases the GIL, so a long solve or sweep holds up
  // other Python threads; releasing it would mean taking it back before raise() or any conversion
  // to Python objects.
  py::class_<Flowsheet>(m, "Engine", "A flowsheet of the engine (use qev.Flowsheet).")
      .def_static("from_file", [](const std::string& path) { return take(Flowsheet::from_file(path)); })
      .def_static("from_text", [](const std::string& text, const std::string& name) {
        return take(Flowsheet::from_text(text, name));
      })
      .def("solve",
           [](Flowsheet& f, const std::string& block) {
             Solution s = f.solve({block});
             // Only these two codes raise. A solve that did not converge is returned as a falsy
             // Solution, so the caller can still read its iterations, residual_norm and message.
             if (s.code == Code::bad_input || s.code == Code::cannot_run) raise({s.code, s.message});
             return s;
           })
      .def_property_readonly("solution", &Flowsheet::solution)
      .def("set",
           [](Flowsheet& f, const std::string& name, double value) {
             const Status s = f.set(name, value);
             // Status is not an Error, so its code and message are repacked into one. A rejected
             // name or value thus reaches Python as an exception and not as a return value that
             // could be overlooked.
             if (!s.ok()) raise({s.code, s.message});
           })
      .def("value", [](const Flowsheet& f, const std::string& name) { return take(f.value(name)); })
      .def("values", [](const Flowsheet& f) { return pairs(f.values()); })
      .def_property_readonly("components", &Flowsheet::components)
      .def_property_readonly("is_flowsheet", &Flowsheet::is_flowsheet)
      .def("streams", &Flowsheet::streams)
      .def("units", &Flowsheet::units)
      .def("columns", &Flowsheet::columns)
      .def("to_json", &Flowsheet::to_json)
      .def("case_json", &Flowsheet::case_json)
      .def("sweep",
           [](Flowsheet& f, const std::string& name, double from, double to, int steps,
              const std::vector<std::string>& outputs) { return take(f.sweep(name, from, to, steps, outputs)); })
      .def("envelope", [](Flowsheet& f) { return take(f.envelope()); })
      .def("optimise", [](Flowsheet& f) { return take(f.optimise()); })
      .def("spy_svg", [](Flowsheet& f) { return take(f.spy_svg()); })
      .def("column_plot_svg", [](Flowsheet& f) { return take(f.column_plot_svg()); });
}
