#include "optimisation_case.h"

#include <cmath>
#include <set>

namespace qevcli {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& field, const std::string& what) { throw InputError(field + ": " + what); }

std::string at(const std::string& field, size_t i) { return field + "[" + std::to_string(i) + "]"; }

// An object whose fields are read by name; a field left unread is unknown.
class Object {
 public:
  Object(const json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j.is_object()) fail(path_, "expected an object");
  }
  std::string field(const std::string& key) const { return path_ + "." + key; }
  const json* find(const std::string& key) {
    seen_.insert(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& need(const std::string& key) {
    const json* v = find(key);
    if (!v) fail(field(key), "missing");
    return *v;
  }
  void finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) fail(field(it.key()), "unknown field");
  }
  const std::string& path() const { return path_; }

 private:
  const json& j_;
  std::string path_;
  std::set<std::string> seen_;
};

double number(const json& v, const std::string& field) {
  if (!v.is_number()) fail(field, "expected a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) fail(field, "must be finite");
  return d;
}

std::string text(const json& v, const std::string& field) {
  if (!v.is_string()) fail(field, "expected a string");
  return v.get<std::string>();
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The quantity fields of an object; the caller reads its own fields first.
QuantityRef quantity(Object& o) {
  QuantityRef q;
  q.field = o.path();
  const json* unit = o.find("unit");
  const json* stream = o.find("stream");
  if (unit && stream) fail(o.path(), "names both a unit and a stream");
  if (!unit && !stream) fail(o.path(), "names no quantity (\"unit\" or \"stream\" with \"variable\")");
  if (unit) q.unit = text(*unit, o.field("unit"));
  if (stream) q.stream = text(*stream, o.field("stream"));
  q.variable = text(o.need("variable"), o.field("variable"));
  if (const json* c = o.find("component")) q.component = upper(text(*c, o.field("component")));
  return q;
}

OptimisationSpec::Bounded bounded(const json& v, const std::string& field, bool limit) {
  Object o(v, field);
  OptimisationSpec::Bounded b;
  if (const json* lo = o.find("lower")) b.lower = number(*lo, o.field("lower"));
  if (const json* hi = o.find("upper")) b.upper = number(*hi, o.field("upper"));
  b.ref = quantity(o);
  o.finish();
  if (limit && !b.lower && !b.upper) fail(field, "gives neither \"lower\" nor \"upper\"");
  if (b.lower && b.upper && *b.lower > *b.upper) fail(o.field("lower"), "is above \"upper\" (the bounds cross)");
  return b;
}

std::vector<std::pair<double, QuantityRef>> objective_terms(const json& v, const std::string& field) {
  std::vector<std::pair<double, QuantityRef>> out;
  auto term = [&](const json& t, const std::string& f) {
    Object o(t, f);
    double w = 1.0;
    if (const json* wj = o.find("weight")) w = number(*wj, o.field("weight"));
    QuantityRef q = quantity(o);
    o.finish();
    out.push_back({w, q});
  };
  if (v.is_array()) {
    if (v.empty()) fail(field, "is empty");
    for (size_t i = 0; i < v.size(); ++i) term(v[i], at(field, i));
  } else {
    term(v, field);
  }
  return out;
}

}  // namespace

OptimisationCase parse_optimisation_case(const json& j) {
  if (!j.is_object()) fail("(top level)", "expected an object");
  auto it = j.find("optimisation");
  if (it == j.end()) fail("optimisation", "missing (qev optimise needs an objective and decisions)");
  json rest = j;
  rest.erase("optimisation");
  OptimisationCase c;
  c.kase = parse_case(rest);

  Object o(*it, "optimisation");
  OptimisationSpec& s = c.spec;
  {
    Object obj(o.need("objective"), "optimisation.objective");
    const json* mn = obj.find("minimise");
    const json* mx = obj.find("maximise");
    if (mn && mx) fail("optimisation.objective", "gives both \"minimise\" and \"maximise\"");
    if (!mn && !mx) fail("optimisation.objective", "gives neither \"minimise\" nor \"maximise\"");
    s.maximise = mx != nullptr;
    s.objective = objective_terms(mn ? *mn : *mx, std::string("optimisation.objective.") + (mn ? "minimise" : "maximise"));
    obj.finish();
  }
  const json& d = o.need("decisions");
  if (!d.is_array() || d.empty()) fail("optimisation.decisions", "expected a non-empty array");
  for (size_t i = 0; i < d.size(); ++i) s.decisions.push_back(bounded(d[i], at("optimisation.decisions", i), false));
  if (const json* l = o.find("constraints")) {
    if (!l->is_array()) fail("optimisation.constraints", "expected an array");
    for (size_t i = 0; i < l->size(); ++i) s.limits.push_back(bounded((*l)[i], at("optimisation.constraints", i), true));
  }
  if (const json* st = o.find("solver")) {
    Object so(*st, "optimisation.solver");
    if (const json* v = so.find("tolerance")) {
      s.settings.tolerance = number(*v, so.field("tolerance"));
      if (!(s.settings.tolerance > 0)) fail(so.field("tolerance"), "must be positive");
    }
    if (const json* v = so.find("max_iterations")) {
      if (!v->is_number_integer() || v->get<long long>() < 1) fail(so.field("max_iterations"), "expected a positive integer");
      s.settings.max_iterations = static_cast<int>(std::min<long long>(v->get<long long>(), 100000));
    }
    if (const json* v = so.find("relaxation")) {
      if (!v->is_array() || v->empty()) fail(so.field("relaxation"), "expected a non-empty array of numbers");
      s.settings.relaxation.clear();
      for (size_t i = 0; i < v->size(); ++i) {
        const double e = number((*v)[i], at(so.field("relaxation"), i));
        if (!(e > 0)) fail(at(so.field("relaxation"), i), "must be positive");
        s.settings.relaxation.push_back(e);
      }
    }
    so.finish();
  }
  o.finish();
  s.settings.newton_tolerance = c.kase.solver.tolerance;
  s.settings.newton_iterations = c.kase.solver.max_iterations;
  return c;
}

namespace {

// The one-flash flowsheet's quantities: the flash's T, P, VF and duty, and
// the streams feed, vapour and liquid.
struct Resolved {
  Quantity q;
  bool specification = false;  // a variable the case holds fixed
};

Resolved resolve(const QuantityRef& r, const Flowsheet& fs) {
  const Context& c = fs.ctx;
  Resolved out;
  Quantity& q = out.q;
  auto single = [&](int64_t p, const std::string& label, const std::string& unit) {
    q.label = label;
    q.unit = unit;
    q.numerator = {{1.0, {p}}};
    out.specification = fs.is_fixed(p);
  };
  if (!r.unit.empty()) {
    if (r.unit != "flash") fail(r.field + ".unit", "unknown unit \"" + r.unit + "\" (flash)");
    if (!r.component.empty()) fail(r.field + ".component", "a unit variable takes no component");
    if (r.variable == "T") single(c.temperature, "flash T", "K");
    else if (r.variable == "P") single(c.pressure, "flash P", "Pa");
    else if (r.variable == "VF") single(c.vapour_fraction, "flash VF", "");
    else if (r.variable == "duty") single(c.duty, "flash duty", "W");
    else fail(r.field + ".variable", "unknown variable \"" + r.variable + "\" of unit flash (T, P, VF, duty)");
    return out;
  }
  const bool feed = r.stream == "feed", vapour = r.stream == "vapour", liquid = r.stream == "liquid";
  if (!feed && !vapour && !liquid) fail(r.field + ".stream", "unknown stream \"" + r.stream + "\" (feed, vapour, liquid)");
  int comp = -1;
  if (!r.component.empty()) {
    for (size_t i = 0; i < fs.kase.components.size(); ++i)
      if (upper(fs.kase.components[i].id) == r.component) comp = static_cast<int>(i);
    if (comp < 0) fail(r.field + ".component", "unknown component \"" + r.component + "\"");
  }
  const int64_t nc = c.nc;
  const int64_t first = feed ? c.feed_first : fs.flash->position(vapour ? 20 : 21);
  auto flows = [&]() {
    std::vector<Monomial> v;
    for (int64_t i = 0; i < nc; ++i) v.push_back({1.0, {first + i}});
    return v;
  };
  // A product's mole fractions as the flash block defines its phases, so
  // that they stay defined where the phase vanishes (the incipient phase):
  // the two-phase flash's y_i ~ F_i R_i K_i and x_i ~ F_i R_i, the general
  // flash's own fraction variables.
  auto fraction_terms = [&](int64_t i) {
    std::vector<Monomial> all;
    Monomial mine;
    if (const auto* tp = dynamic_cast<const TwoPhaseFlash*>(fs.flash)) {
      for (int64_t j = 1; j <= nc; ++j) {
        Monomial m{1.0, {c.feed_first + j - 1, tp->r(j)}};
        if (vapour) m.factors.push_back(tp->k(j));
        if (j == i + 1) mine = m;
        all.push_back(m);
      }
    } else {
      const auto* gf = static_cast<const GeneralFlash*>(fs.flash);
      const int64_t x1 = vapour ? gf->layout().y1() : gf->x1();
      for (int64_t j = 0; j < nc; ++j) all.push_back({1.0, {x1 + j}});
      mine = all[static_cast<size_t>(i)];
    }
    return std::make_pair(std::vector<Monomial>{mine}, all);
  };
  const std::string id = comp >= 0 ? fs.kase.components[static_cast<size_t>(comp)].id : "";
  const std::string& v = r.variable;
  if (v == "T" || v == "P") {
    if (feed) fail(r.field + ".variable", "the feed's " + v + " is not a variable of the flowsheet (its enthalpy is)");
    if (comp >= 0) fail(r.field + ".component", "a stream's " + v + " takes no component");
    single(v == "T" ? c.temperature : c.pressure, r.stream + " " + v, v == "T" ? "K" : "Pa");
  } else if (v == "flow") {
    if (comp >= 0) {
      single(first + comp, r.stream + " " + id + " flow", "kmol/s");
    } else {
      q.label = r.stream + " flow";
      q.unit = "kmol/s";
      q.numerator = flows();
    }
  } else if (v == "fraction" || v == "recovery") {
    if (comp < 0) fail(r.field + ".component", "missing (a " + v + " names its component)");
    if (v == "recovery" && feed) fail(r.field + ".stream", "a recovery is of a product stream (vapour, liquid)");
    q.label = r.stream + " " + id + (v == "fraction" ? " mole fraction" : " recovery");
    q.unit = "";
    if (v == "fraction" && !feed) {
      auto [n, d] = fraction_terms(comp);
      q.numerator = n;
      q.denominator = d;
    } else {
      q.numerator = {{1.0, {first + comp}}};
      if (v == "fraction") q.denominator = flows();
      else q.denominator = {{1.0, {c.feed_first + comp}}};
    }
  } else {
    fail(r.field + ".variable", "unknown variable \"" + v + "\" of a stream (flow, fraction, recovery, T, P)");
  }
  return out;
}

std::string specifications_of(const Flowsheet& fs) {
  std::string s;
  const FlashSpec& f = fs.kase.flash;
  auto add = [&](bool given, const char* name) {
    if (!given) return;
    s += s.empty() ? "" : " and ";
    s += name;
  };
  add(f.t.has_value(), "T");
  add(f.p.has_value(), "P");
  add(f.vf.has_value(), "VF");
  add(f.duty.has_value(), "duty");
  return "the case's flash specifications are " + s + ", and the feed's component flows";
}

}  // namespace

Problem resolve_problem(const OptimisationSpec& spec, const Flowsheet& fs) {
  Problem p;
  p.maximise = spec.maximise;
  p.settings = spec.settings;
  for (const auto& [w, ref] : spec.objective) p.objective.push_back({w, resolve(ref, fs).q});
  std::set<int64_t> taken;
  for (const auto& d : spec.decisions) {
    const Resolved r = resolve(d.ref, fs);
    if (!r.specification || r.q.variable() == 0)
      fail(d.ref.field, r.q.label + " is not a specification of the case (" + specifications_of(fs) + ")");
    const int64_t pos = r.q.variable();
    if (!taken.insert(pos).second) fail(d.ref.field, r.q.label + " is released twice");
    if (pos == fs.ctx.vapour_fraction && fs.held_slack)
      fail(d.ref.field, "a bubble- or dew-point vapour fraction cannot be released");
    Decision dec;
    dec.label = r.q.label;
    dec.unit = r.q.unit;
    dec.position = pos;
    if (d.lower) dec.lower = *d.lower;
    if (d.upper) dec.upper = *d.upper;
    p.decisions.push_back(dec);
  }
  for (const auto& l : spec.limits) {
    Limit lim;
    lim.quantity = resolve(l.ref, fs).q;
    lim.lower = l.lower;
    lim.upper = l.upper;
    p.limits.push_back(lim);
  }
  return p;
}

}  // namespace qevcli
