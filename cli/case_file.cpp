/*
 * Turns JSON text into checked case and property-query structures, and throws an InputError naming
 * the field at the first fault found. Text from a file is read under a size limit, parsed with a
 * callback that refuses repeated keys, and then walked by the parser for a case or for a property
 * query. Components are parsed before anything else, because their count fixes the length that the
 * per-component arrays must have. Objects are read through Fields, which remembers the keys asked
 * for, so its finish() belongs after the last lookup.
 */
#include "case_file.h"

#include "quantity.h"

#include "refhost/thermo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace qevcli {
namespace {

using nlohmann::json;

// Callers rely on this not returning: they use the value just checked on the next line, as need()
// does when it dereferences its pointer.
[[noreturn]] void fail(const std::string& field, const std::string& what) {
  throw InputError(field + ": " + what);
}

// Text from the input as it may appear in a one-line message: control
// characters and bytes beyond ASCII shown as \xNN.
std::string quoted(const std::string& text) {
  // The loop variable is unsigned so that a byte such as 0xe9 formats as \xe9 and not as a
  // sign-extended negative number. A newline comes out as \x0a, which keeps the message on one
  // line. A blank is kept, and quotes or backslashes in the text are not escaped.
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Stricter than quoted(): a blank fails here too. An empty string passes, so a caller that needs a
// non-empty word has to test for that itself, as parse_component does for the id.
bool printable_word(const std::string& text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

// A JSON object whose fields are read by name; anything left unread is an
// unknown field.
class Fields {
 public:
  // Only a reference to the JSON value is kept, so that value must outlive this object. The path
  // is the prefix for messages and is empty for the top level.
  Fields(const json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j.is_object()) fail(where(), std::string("expected an object, found ") + type_name(j));
  }
  // Builds the name used in messages: key "kij" under path "thermo" gives thermo.kij, and at the
  // top level the key stands alone. A key with blanks or control characters is quoted, since it
  // comes from the input.
  std::string field(const std::string& key) const {
    const std::string k = printable_word(key) ? key : quoted(key);
    return path_.empty() ? k : path_ + "." + k;
  }
  bool has(const std::string& key) const { return j_.contains(key); }
  const json* find(const std::string& key) {
    // The key is recorded even when it is absent, which does no harm because finish() walks only
    // the keys that are present.
    seen_.insert(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& need(const std::string& key) {
    const json* v = find(key);
    if (!v) fail(field(key), "missing");
    return *v;
  }
  // Knows only what find() and need() were asked for, so an optional field must be looked up on
  // the path taken before this call, or a valid input would be refused as having an unknown field.
  void finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) fail(field(it.key()), "unknown field");
  }

 private:
  std::string where() const { return path_.empty() ? "(top level)" : path_; }
  const json& j_;
  std::string path_;
  std::set<std::string> seen_;
};

std::string g(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

double number(const json& v, const std::string& field) { return read_number(v, field); }

// A number inside [lo, hi] (a quantity with its unit where the range has a
// dimension); the message names the range and its unit.
double within(const json& v, const std::string& field, const Range& r) { return read_within(v, field, r); }

// One number per component; each a quantity in the SI unit `si` if given.
std::vector<double> numbers(const json& v, const std::string& field, size_t n, const char* si = "") {
  if (!v.is_array()) fail(field, std::string("expected an array of numbers, found ") + type_name(v));
  if (v.size() != n)
    fail(field, "expected " + std::to_string(n) + " values (one per component), found " +
                    std::to_string(v.size()));
  std::vector<double> out;
  for (size_t i = 0; i < v.size(); ++i)
    out.push_back(read_in(v[i], field + "[" + std::to_string(i) + "]", si));
  return out;
}

// The values come back as given, not scaled to a sum of one: [1, 3] passes and is returned as [1,
// 3]. The sum test is written as a negation so that a NaN would fail it as well.
std::vector<double> fractions(const json& v, const std::string& field, size_t n) {
  std::vector<double> x = numbers(v, field, n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x[i] < 0) fail(field + "[" + std::to_string(i) + "]", "must not be negative");
    sum += x[i];
  }
  if (!(sum > 0)) fail(field, "must not be all zero");
  return x;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char may hold for bytes beyond ASCII.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Accepts two forms. A string names a bundled component, whose constants are copied from the
// table; an object defines a component by its own constants, with mw and cp optional. Both put the
// id in upper case first, so lookups and the later check for duplicates ignore case.
ComponentSpec parse_component(const json& v, const std::string& field) {
  ComponentSpec c;
  if (v.is_string()) {
    c.id = upper(v.get<std::string>());
    const int64_t number = refhost::thermo::find_component(c.id);
    const refhost::thermo::Component* t = refhost::thermo::component(number);
    if (number > 0 && t && t->bundled) {
      c.table_number = number;
      c.mw = t->mw;
      c.tc = t->tc;
      c.pc = t->pc;
      c.omega = t->omega;
    }
    // Still 0 when the lookup found nothing or found an entry that is not bundled. The message
    // quotes the identifier as it was typed, not in upper case.
    if (c.table_number == 0)
      fail(field, "unknown component " + quoted(v.get<std::string>()) + " (qev components lists them)");
    return c;
  }
  if (!v.is_object())
    fail(field, std::string("expected a component identifier or an object, found ") + type_name(v));
  Fields f(v, field);
  const json& id = f.need("id");
  if (!id.is_string() || id.get<std::string>().empty())
    fail(f.field("id"), "expected a non-empty string");
  c.id = upper(id.get<std::string>());
  if (!printable_word(c.id))
    fail(f.field("id"), quoted(id.get<std::string>()) + ": letters, digits and punctuation only (no blanks or control characters)");
  // The size counts bytes, which equals characters here because the check above has already
  // refused anything outside printable ASCII.
  if (c.id.size() > 8) fail(f.field("id"), "at most 8 characters");
  // Keeps an object from redefining a bundled component under the same identifier with other
  // constants. A table entry that is not bundled does not block the id.
  if (const refhost::thermo::Component* t = refhost::thermo::component(refhost::thermo::find_component(c.id)))
    if (t->bundled) fail(f.field("id"), "\"" + c.id + "\" is a bundled component: give it by its identifier alone");
  c.from_table = false;
  c.tc = within(f.need("tc"), f.field("tc"), kCriticalTemperatureRange);
  c.pc = within(f.need("pc"), f.field("pc"), kCriticalPressureRange);
  c.omega = within(f.need("omega"), f.field("omega"), kAcentricFactorRange);
  if (const json* mw = f.find("mw")) c.mw = within(*mw, f.field("mw"), kMolecularWeightRange);
  if (const json* cp = f.find("cp")) {
    const std::vector<double> a = numbers(*cp, f.field("cp"), 5);
    c.cp = std::array<double, 5>{a[0], a[1], a[2], a[3], a[4]};
    // The ideal-gas heat capacity is positive wherever the coefficients are
    // used (checked every kelvin).
    for (int kelvin = 50; kelvin <= 1000; ++kelvin) {
      const double t = kelvin;
      // Horner form of a0 + a1 t + a2 t^2 + a3 t^3 + a4 t^4. With [4, -0.01, 0, 0, 0] it is 3.5 at
      // 50 K and reaches 0 at 400 K, so the case is refused with 400 K in the message.
      const double cpr = a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])));
      if (!(cpr > 0) || !std::isfinite(cpr))
        fail(f.field("cp"), "Cp/R must be positive from 50 to 1000 K; it is " + g(cpr) + " at " + g(t) + " K");
    }
  }
  f.finish();
  return c;
}

std::vector<ComponentSpec> parse_components(Fields& top) {
  const json& v = top.need("components");
  if (!v.is_array()) fail("components", std::string("expected an array, found ") + type_name(v));
  if (v.empty()) fail("components", "at least one component is needed");
  if (v.size() > static_cast<size_t>(kMaxCaseComponents))
    fail("components", "at most " + std::to_string(kMaxCaseComponents) +
                           " components (the reference host's limit), found " + std::to_string(v.size()));
  std::vector<ComponentSpec> out;
  std::set<std::string> ids;
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string field = "components[" + std::to_string(i) + "]";
    out.push_back(parse_component(v[i], field));
    // Ids are compared after parse_component has put them in upper case, so "abc" and "ABC" count
    // as the same component.
    if (!ids.insert(out.back().id).second) fail(field, "component \"" + out.back().id + "\" given twice");
  }
  return out;
}

// A field that belongs to another model is refused, not ignored: kij goes with peng-robinson only
// and k with constant-k only, where it is required. nc must be the number of components already
// parsed.
ThermoSpec parse_thermo(Fields& top, size_t nc) {
  Fields f(top.need("thermo"), "thermo");
  ThermoSpec t;
  const json& m = f.need("model");
  if (!m.is_string()) fail("thermo.model", std::string("expected a string, found ") + type_name(m));
  const std::string name = m.get<std::string>();
  if (name == "ideal") t.model = Model::ideal;
  else if (name == "wilson") t.model = Model::wilson;
  else if (name == "peng-robinson") t.model = Model::peng_robinson;
  else if (name == "constant-k") t.model = Model::constant_k;
  else fail("thermo.model", "unknown model " + quoted(name) + " (ideal, wilson, peng-robinson, constant-k)");
  if (const json* kij = f.find("kij")) {
    if (t.model != Model::peng_robinson) fail("thermo.kij", "only the peng-robinson model takes kij");
    if (!kij->is_array()) fail("thermo.kij", std::string("expected an array of rows, found ") + type_name(*kij));
    if (kij->size() != nc)
      fail("thermo.kij", "expected " + std::to_string(nc) + " rows, found " + std::to_string(kij->size()));
    for (size_t i = 0; i < nc; ++i) {
      const std::string row = "thermo.kij[" + std::to_string(i) + "]";
      // numbers() checks the row's length and reads its values; the loop after it reads each
      // element again only to check its range under its own name, such as thermo.kij[0][1].
      t.kij.push_back(numbers((*kij)[i], row, nc));
      for (size_t j = 0; j < nc; ++j) within((*kij)[i][j], row + "[" + std::to_string(j) + "]", kKijRange);
    }
    // Runs once all rows are in, since it compares each entry below the diagonal with its mirror
    // above. The comparison is exact, so 0.1 against 0.1001 is refused. Diagonal entries are
    // range-checked but not forced to zero.
    for (size_t i = 0; i < nc; ++i)
      for (size_t j = 0; j < i; ++j)
        if (t.kij[i][j] != t.kij[j][i])
          fail("thermo.kij[" + std::to_string(i) + "][" + std::to_string(j) + "]", "kij must be symmetric");
  }
  if (const json* k = f.find("k")) {
    if (t.model != Model::constant_k) fail("thermo.k", "only the constant-k model takes k");
    t.k = numbers(*k, "thermo.k", nc);
    for (size_t i = 0; i < nc; ++i)
      within((*k)[i], "thermo.k[" + std::to_string(i) + "]", kConstantKRange);
  } else if (t.model == Model::constant_k) {
    fail("thermo.k", "missing (the constant-k model needs one K-value per component)");
  }
  f.finish();
  return t;
}

}  // namespace

namespace {

// Refuses a key given twice in one object, naming it by its path (the JSON
// parser would keep the last one without a word).
class DuplicateKeys {
 public:
  // Called by the JSON parser at each event, with one frame on the stack for each container still
  // open. Returning true keeps the parsed value; a repeated key stops the parse by throwing.
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: frames_.push_back({true, {}, {}, 0}); break;
      case json::parse_event_t::array_start: frames_.push_back({false, {}, {}, 0}); break;
      case json::parse_event_t::key: {
        // Each object has its own set of keys, so the same name may appear at different depths.
        // The key is stored before the check so that path() ends with the one at fault.
        Frame& f = frames_.back();
        f.key = parsed.get<std::string>();
        if (!f.keys.insert(f.key).second) throw InputError(path() + ": given twice");
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        // The container's own frame goes first, so that element_done() counts the finished
        // container in its parent. In [[1, 2], {"a": 1, "a": 2}] the outer index is 1 once the
        // inner array closes, and the message names [1].a.
        frames_.pop_back();
        element_done();
        break;
      case json::parse_event_t::value: element_done(); break;
    }
    return true;
  }

 private:
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string key;
    size_t index;
  };
  void element_done() {
    // Only arrays count their elements. The stack is empty when the outermost value ends, which is
    // why it is tested first.
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
  }
  std::string path() const {
    std::string p;
    for (const Frame& f : frames_) {
      if (f.object) p += (p.empty() ? "" : ".") + quoted_key(f.key);
      else p += "[" + std::to_string(f.index) + "]";
    }
    return p;
  }
  static std::string quoted_key(const std::string& k) { return printable_word(k) ? k : quoted(k); }
  std::vector<Frame> frames_;
};

// A fresh callback object for each parse: parse_json_text may parse twice, and frames left from an
// aborted first pass would spoil the second.
json parse_text(const std::string& text) {
  return json::parse(text, DuplicateKeys());
}

}  // namespace

void refuse_directory(const std::string& path) {
  // With an error code a failed lookup does not throw; it counts as not a directory, and the
  // caller's attempt to open the file reports the trouble.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw InputError(path + ": is a directory, not a file");
}

json read_json_file(const std::string& path) {
  refuse_directory(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot be read");
  // Read in pieces as long as the file is (no buffer of the limit's size
  // filled first); anything longer than the limit is refused unread.
  std::string text;
  char piece[1 << 16];
  // A short last piece makes read() fail, and the gcount() test still lets it in. A file of 100000
  // bytes gives 65536 and then 34464 bytes; the next read yields nothing and ends the loop.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    text.append(piece, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxInputBytes)
      throw InputError(path + ": longer than " + std::to_string(kMaxInputBytes >> 20) + " MiB, not a case file");
  }
  // Tells a real read error from the normal end of the file, so that a truncated text is not
  // parsed as if it were whole.
  if (in.bad()) throw InputError(path + ": cannot be read");
  return parse_json_text(text, path);
}

json parse_json_text(const std::string& text, const std::string& path) {
  try {
    try {
      return parse_text(text);
    } catch (const json::out_of_range&) {
      // A number beyond the range of a double: mark it, so that the check of
      // its field names the field. Numbers are looked for outside strings.
      std::string marked;
      // The parser stopped at the offending number, so the text after it has not been checked and
      // may be malformed. The scan therefore copies what it does not recognise and leaves any
      // complaint to the second parse.
      for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
          size_t j = i + 1;
          while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
          // An unterminated string, or a backslash as the last byte, can carry j past the end, so
          // it is clamped to the text's size.
          j = std::min(j + 1, text.size());
          marked.append(text, i, j - i);
          i = j;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
          size_t j = i + 1;
          while (j < text.size() && std::strchr("0123456789.eE+-", text[j])) ++j;
          const std::string number = text.substr(i, j - i);
          // 1e400 becomes infinite in strtod and is replaced by the marker string, while 1e-400
          // underflows to a finite value and is kept. Finite numbers are copied as written, so
          // nothing is lost by rewriting them.
          marked += std::isfinite(std::strtod(number.c_str(), nullptr)) ? number : "\"" + std::string(kNonFiniteNumber) + "\"";
          i = j;
        } else {
          marked += c;
          ++i;
        }
      }
      return parse_text(marked);
    }
  } catch (const InputError& e) {
    // A key given twice, found while parsing: its path is within the file.
    throw InputError(path + ": " + e.what());
  } catch (const json::exception& e) {
    std::string what = e.what();
    // The library's messages start with a bracketed tag such as [json.exception.parse_error.101];
    // only the text after it is shown.
    const auto at = what.find("] ");
    throw InputError(path + ": not valid JSON (" + (at == std::string::npos ? what : what.substr(at + 2)) + ")");
  }
}

// The order of the sections matters: the feed is read before the flash because the duty limit
// needs the feed flows, and the feed pressure may be filled in from the flash afterwards.
Case parse_case(const json& j) {
  Fields top(j, "");
  Case c;
  c.components = parse_components(top);
  const size_t nc = c.components.size();
  c.thermo = parse_thermo(top, nc);

  {
    Fields f(top.need("feed"), "feed");
    const json& flows = f.need("flows");
    c.feed.flows = numbers(flows, "feed.flows", nc, "kmol/s");
    double sum = 0;
    for (size_t i = 0; i < nc; ++i) {
      if (c.feed.flows[i] < 0) fail("feed.flows[" + std::to_string(i) + "]", "must not be negative");
      sum += c.feed.flows[i];
    }
    if (!(sum > 0)) fail("feed.flows", "the total feed flow must be positive");
    if (!(sum >= kTotalFlowRange.lo && sum <= kTotalFlowRange.hi))
      fail("feed.flows", "the total feed flow must lie between " + g(kTotalFlowRange.lo) + " and " +
                             g(kTotalFlowRange.hi) + " kmol/s (" + kTotalFlowRange.why + "), found " + g(sum));
    // A second loop, because the threshold is a fraction of the complete total. A flow of exactly
    // zero is allowed.
    for (size_t i = 0; i < nc; ++i)
      if (c.feed.flows[i] > 0 && c.feed.flows[i] < kSmallestFlowFraction * sum)
        fail("feed.flows[" + std::to_string(i) + "]",
             "a component flow is 0 or at least " + g(kSmallestFlowFraction) +
                 " of the total feed flow (smaller traces are below what the balances resolve), found " +
                 g(c.feed.flows[i]));
    if (const json* t = f.find("T")) c.feed.t = within(*t, "feed.T", kTemperatureRange);
    if (const json* p = f.find("P")) c.feed.p = within(*p, "feed.P", kPressureRange);
    if (const json* h = f.find("enthalpy")) c.feed.enthalpy = within(*h, "feed.enthalpy", kMolarEnthalpyRange);
    // The feed state is given either by "T", with "P" here or taken from the flash below, or by
    // "enthalpy" alone.
    if (c.feed.t && c.feed.enthalpy) fail("feed", "give either \"T\" or \"enthalpy\", not both");
    if (!c.feed.t && !c.feed.enthalpy) fail("feed.T", "missing (give \"T\" and \"P\", or \"enthalpy\")");
    if (c.feed.p && !c.feed.t) fail("feed.P", "only used with \"T\"");
    f.finish();
  }

  {
    Fields f(top.need("flash"), "flash");
    if (const json* b = f.find("block")) {
      if (!b->is_string()) fail("flash.block", std::string("expected a string, found ") + type_name(*b));
      const std::string name = b->get<std::string>();
      if (name == "two-phase") c.flash.block = FlashBlock::two_phase;
      else if (name == "general") c.flash.block = FlashBlock::general;
      else fail("flash.block", "unknown block " + quoted(name) + " (two-phase, general)");
    }
    if (const json* t = f.find("T")) c.flash.t = within(*t, "flash.T", kTemperatureRange);
    if (const json* p = f.find("P")) c.flash.p = within(*p, "flash.P", kPressureRange);
    if (const json* vf = f.find("VF")) {
      c.flash.vf = number(*vf, "flash.VF");
      if (*c.flash.vf < 0 || *c.flash.vf > 1) fail("flash.VF", "must lie between 0 and 1");
    }
    if (const json* q = f.find("duty")) {
      c.flash.duty = read_in(*q, "flash.duty", "W");
      double total = 0;
      for (double v : c.feed.flows) total += v;
      // J/kmol times kmol/s gives W. For a total feed of 2 kmol/s the duty may reach twice the
      // upper molar enthalpy limit, in either direction.
      const double most = kMolarEnthalpyRange.hi * total;
      if (std::fabs(*c.flash.duty) > most)
        fail("flash.duty", "must lie between " + g(-most) + " and " + g(most) + " W (" + g(kMolarEnthalpyRange.hi) +
                               " J/kmol times the total feed flow), found " + g(*c.flash.duty));
    }
    f.finish();
    // Counts which specifications are present, not their values, so "VF": 0 counts as given.
    const int given = !!c.flash.t + !!c.flash.p + !!c.flash.vf + !!c.flash.duty;
    if (given > 2) fail("flash", "over-specified: give exactly two of T, P, VF and duty");
    if (given < 2) fail("flash", "under-specified: give exactly two of T, P, VF and duty");
    // With exactly two given, the one pair this refuses is VF with duty.
    if (!c.flash.t && !c.flash.p) fail("flash", "give T or P as one of the two specifications");
    // Constant K-values fix the split by the feed alone, and the model's
    // enthalpies do not depend on P: these specifications leave T or P
    // without an equation (a singular Jacobian, never an answer).
    if (c.thermo.model == Model::constant_k && c.flash.vf)
      fail("flash.VF", std::string("the constant-k model's split does not depend on T or P, so a vapour fraction "
                                   "leaves ") + (c.flash.t ? "P" : "T") + " undetermined (give T and P, or P and duty)");
    if (c.thermo.model == Model::constant_k && c.flash.t && c.flash.duty)
      fail("flash.duty", "the constant-k model's enthalpies do not depend on P, so T and a duty leave P undetermined "
                         "(give T and P, or P and duty)");
  }
  // Placed after the flash section because it borrows the flash pressure. A feed with "T" only and
  // a flash with T and VF has no pressure to borrow, so feed.P is then required.
  if (c.feed.t && !c.feed.p) {
    if (!c.flash.p) fail("feed.P", "missing (the flash pressure is not given either)");
    c.feed.p = c.flash.p;
  }

  if (const json* s = top.find("solver")) {
    Fields f(*s, "solver");
    if (const json* tol = f.find("tolerance")) c.solver.tolerance = within(*tol, "solver.tolerance", kToleranceRange);
    if (const json* it = f.find("max_iterations")) {
      // A value written as 50.0 is refused, since the parser holds it as a floating-point number.
      // The upper bound of 100000 also keeps the cast to int below exact.
      if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 100000)
        fail("solver.max_iterations", "expected a positive integer");
      c.solver.max_iterations = static_cast<int>(it->get<int64_t>());
    }
    if (const json* p = f.find("perturbation"))
      c.solver.perturbation = within(*p, "solver.perturbation", kPerturbationRange);
    f.finish();
  }
  // Has to wait until "solver" has been looked up, or that optional section would be reported as
  // unknown.
  top.finish();
  return c;
}

// Leaves other top-level fields unread and unreported, as finish() is not called on the top
// object. The components are stored before the thermo section is parsed, so they have already
// changed if that section throws.
void parse_components_and_thermo(const json& j, std::vector<ComponentSpec>& components, ThermoSpec& thermo) {
  Fields top(j, "");
  components = parse_components(top);
  thermo = parse_thermo(top, components.size());
}

PropsQuery parse_props_query(const json& j) {
  Fields top(j, "");
  PropsQuery q;
  q.components = parse_components(top);
  const size_t nc = q.components.size();
  q.thermo = parse_thermo(top, nc);
  const json& states = top.need("states");
  if (!states.is_array()) fail("states", std::string("expected an array, found ") + type_name(states));
  if (states.empty()) fail("states", "at least one state is needed");
  for (size_t i = 0; i < states.size(); ++i) {
    const std::string path = "states[" + std::to_string(i) + "]";
    Fields f(states[i], path);
    StateQuery s;
    s.t = within(f.need("T"), f.field("T"), kTemperatureRange);
    s.p = within(f.need("P"), f.field("P"), kPressureRange);
    const json& ph = f.need("phase");
    if (!ph.is_string()) fail(f.field("phase"), std::string("expected a string, found ") + type_name(ph));
    const std::string phase = ph.get<std::string>();
    if (phase == "liquid") s.liquid = true;
    else if (phase == "vapour" || phase == "vapor") s.liquid = false;
    else fail(f.field("phase"), "unknown phase " + quoted(phase) + " (liquid, vapour)");
    const json* comp = f.find("composition");
    // "x" and "y" are looked up even when "composition" is given, so that a mixture of the two
    // forms gets its own message and not one about an unknown field.
    const json* x = f.find("x");
    const json* y = f.find("y");
    if (comp && (x || y)) fail(path, "give \"composition\", or \"x\" and \"y\", not both");
    if (comp) {
      s.composition = fractions(*comp, f.field("composition"), nc);
    } else {
      if (!x) fail(f.field("x"), "missing (give \"composition\", or \"x\" and \"y\")");
      if (!y) fail(f.field("y"), "missing (give \"composition\", or \"x\" and \"y\")");
      s.x = fractions(*x, f.field("x"), nc);
      s.y = fractions(*y, f.field("y"), nc);
      // The composition is that of the state's own phase: x for a liquid, y for a vapour. Both
      // must still be given in this form, and each needs a positive sum.
      s.composition = s.liquid ? s.x : s.y;
    }
    f.finish();
    q.states.push_back(s);
  }
  top.finish();
  return q;
}

}  // namespace qevcli
