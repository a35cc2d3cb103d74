// The component table: the bundled components, components the host program
// defines, binary interaction parameters and constant K-values.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "install_paths.h"
#include "refhost/control.h"
#include "refhost/thermo.h"
#include "thermo_internal.h"

namespace refhost::thermo {
namespace {

// A component's number is its index in components plus one, with the bundled ones first. The kij
// of numbers i and j sits at (i - 1) * cap + (j - 1) and is kept symmetric; constant_k has one
// entry per component.
struct Table {
  bool loaded = false;
  std::string directory;
  std::string error;
  std::vector<Component> components;
  int64_t bundled = 0;
  std::vector<double> kij;         // dense, size() == cap * cap
  int64_t cap = 0;
  std::vector<double> constant_k;  // by number - 1
  int64_t nonzero_kij = 0;         // pairs with kij != 0
  uint64_t version = 0;            // advanced by every change of definitions
};

Table& table_storage() {
  static Table t;
  return t;
}

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Stripping \r lets files with Windows line ends parse, since getline leaves it on the last cell.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The whole trimmed cell must be one finite number: "1.5x", "nan" and an empty cell are refused.
// *v may be overwritten even when the result is false.
bool parse_number(const std::string& s, double* v) {
  const std::string t = trim(s);
  if (t.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && std::isfinite(*v);
}

// Grows the kij matrix and K-value list to hold every component.
void fit_parameter_storage(Table& t) {
  const int64_t n = static_cast<int64_t>(t.components.size());
  if (n > t.cap) {
    // Capacity doubles from 32, so a 33rd component gives 64. The row length changes with it, so
    // entries must be moved one by one: row 1, column 2 goes from 1 * 32 + 2 = 34 to 1 * 64 + 2 =
    // 66.
    int64_t cap = t.cap > 0 ? t.cap : 32;
    while (cap < n) cap *= 2;
    std::vector<double> k(static_cast<size_t>(cap * cap), 0.0);
    for (int64_t i = 0; i < t.cap; ++i)
      for (int64_t j = 0; j < t.cap; ++j) k[i * cap + j] = t.kij[i * t.cap + j];
    t.kij.swap(k);
    t.cap = cap;
  }
  // Existing K-values are kept; new components start at 1.
  t.constant_k.resize(static_cast<size_t>(n), 1.0);
}

void load(Table& t) {
  // Set before reading, so a failed load is not tried again on every access. The table then stays
  // without bundled components and error tells why.
  t.loaded = true;
  ++t.version;
  const char* env = std::getenv("QEV_DATA_DIR");
  t.directory = (env && *env) ? env : refhost::detail::default_data_directory();
  const std::string path = t.directory + "/components.csv";
  std::ifstream in(path);
  if (!in) {
    t.error = "cannot open " + path;
    fit_parameter_storage(t);
    return;
  }
  std::string line;
  int64_t lineno = 0;
  bool header = true;
  // Optional columns after the fourteen every table has, found by name.
  int formula_at = -1, hf_at = -1, gf_at = -1;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in an error message matches the file.
    ++lineno;
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) f.push_back(trim(cell));
    if (header) {  // the column names
      header = false;
      for (size_t i = 14; i < f.size(); ++i) {
        const std::string name = upper(f[i]);
        if (name == "FORMULA") formula_at = static_cast<int>(i);
        if (name == "HF") hf_at = static_cast<int>(i);
        if (name == "GF") gf_at = static_cast<int>(i);
      }
      continue;
    }
    Component c;
    double v[11];
    // Three text columns and eleven numeric ones, f[3] to f[13]. A bad row is skipped and the rest
    // still load; error keeps only the latest message.
    bool ok = f.size() >= 14;
    for (int i = 0; ok && i < 11; ++i) ok = parse_number(f[3 + i], &v[i]);
    if (!ok) {
      t.error = path + ":" + std::to_string(lineno) + ": malformed line";
      continue;
    }
    c.id = upper(f[0]);
    c.name = f[1];
    c.cas = f[2];
    c.mw = v[0];
    c.tc = v[1];
    c.pc = v[2];
    c.omega = v[3];
    c.has_cp = true;
    for (int i = 0; i < 5; ++i) c.cp[i] = v[4 + i];
    c.cp_tmin = v[9];
    c.cp_tmax = v[10];
    // An optional column may be absent from the header, or a row may end before it; both read as
    // an empty cell.
    auto cell_at = [&](int at) { return at >= 0 && static_cast<size_t>(at) < f.size() ? f[static_cast<size_t>(at)] : std::string(); };
    // A formula that cannot be read costs the component only its atoms, not its place in the
    // table.
    if (!cell_at(formula_at).empty() && !parse_formula(cell_at(formula_at), &c.atoms)) {
      t.error = path + ":" + std::to_string(lineno) + ": malformed formula";
      c.atoms.clear();
    }
    double hf = 0, gf = 0;
    // Formation data count only when both values are present and numeric.
    if (parse_number(cell_at(hf_at), &hf) && parse_number(cell_at(gf_at), &gf)) {
      c.has_formation = true;
      // 1 kJ/mol is 1e6 J/kmol, so -50 in the table becomes -5e7.
      c.hf = hf * 1e6;  // kJ/mol in the table
      c.gf = gf * 1e6;
    }
    c.bundled = true;
    c.number = static_cast<int64_t>(t.components.size()) + 1;
    t.components.push_back(c);
  }
  // Marks where host definitions begin; reset_definitions cuts the list back to this length.
  t.bundled = static_cast<int64_t>(t.components.size());
  fit_parameter_storage(t);
}

// The accessors below go through here, so the first use of any of them loads the file.
Table& table() {
  Table& t = table_storage();
  if (!t.loaded) load(t);
  return t;
}

}  // namespace

// Adds up repeated symbols in order of first appearance: "CH3OH" gives C 1, H 3 + 1 = 4, O 1.
// Brackets, charges and spaces are refused, as is an empty formula. atoms is written only on
// success and may be null.
bool parse_formula(std::string_view formula, std::vector<std::pair<std::string, int64_t>>* atoms) {
  std::vector<std::pair<std::string, int64_t>> out;
  size_t i = 0;
  while (i < formula.size()) {
    if (!std::isupper(static_cast<unsigned char>(formula[i]))) return false;
    std::string symbol(1, formula[i++]);
    while (i < formula.size() && std::islower(static_cast<unsigned char>(formula[i]))) symbol += formula[i++];
    int64_t count = 0;
    // The bound keeps count from overflowing. In "H12345678" the loop stops at 1234567, and the
    // leftover 8 is then refused as it is no capital letter.
    while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i])) && count < 1000000)
      count = 10 * count + (formula[i++] - '0');
    if (count == 0) count = 1;
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& a) { return a.first == symbol; });
    if (it == out.end()) out.emplace_back(symbol, count);
    else it->second += count;
  }
  if (out.empty()) return false;
  if (atoms) *atoms = std::move(out);
  return true;
}

int64_t component_count() { return static_cast<int64_t>(table().components.size()); }

// Numbers start at 1; others give null. The pointer refers into the vector, so a later
// define_component may invalidate it by reallocation, and reset_definitions ends those of host
// components.
const Component* component(int64_t number) {
  Table& t = table();
  if (number < 1 || number > static_cast<int64_t>(t.components.size())) return nullptr;
  return &t.components[static_cast<size_t>(number - 1)];
}

// Ignores case, as stored identifiers are in capitals. Returns 0, which is no component's number,
// when nothing matches.
int64_t find_component(std::string_view id) {
  const std::string u = upper(id);
  for (const Component& c : table().components)
    if (c.id == u) return c.number;
  return 0;
}

std::vector<Component> list_components() { return table().components; }
const std::string& table_error() { return table().error; }
const std::string& data_directory() { return table().directory; }

// Every check comes before the first change to the table, so a refusal returns 0 and leaves the
// table as it was.
int64_t define_component(const ComponentData& d, std::string* why) {
  Table& t = table();
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return int64_t{0};
  };
  const std::string id = upper(trim(d.id));
  if (id.empty()) return refuse("empty identifier");
  if (find_component(id) != 0) return refuse("identifier " + id + " already in the table");
  auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
  if (!positive(d.mw)) return refuse("molecular weight must be positive");
  if (!positive(d.tc)) return refuse("critical temperature must be positive");
  if (!positive(d.pc)) return refuse("critical pressure must be positive");
  if (!std::isfinite(d.omega)) return refuse("acentric factor must be finite");
  if (static_cast<int64_t>(t.components.size()) >= kMaxTableComponents)
    return refuse("component table full");
  Component c;
  // Copies only the ComponentData part; the identifier is then replaced by its trimmed, upper-case
  // form, on which find_component relies.
  static_cast<ComponentData&>(c) = d;
  c.id = id;
  if (c.name.empty()) c.name = d.id;
  if (c.has_cp) {
    for (double a : c.cp)
      if (!std::isfinite(a)) return refuse("heat-capacity coefficients must be finite");
    // An unusable range, NaN included, is replaced rather than refused. Limits of 0 and 0, for
    // example, become 50 to 1000.
    if (!(c.cp_tmax > c.cp_tmin && c.cp_tmin >= 0.0)) {
      c.cp_tmin = 50.0;
      c.cp_tmax = 1000.0;
    }
  } else {
    // Without coefficients the heat capacity is a constant, given a range wide enough for any
    // practical temperature.
    c.cp[0] = kDefaultCpOverR;
    for (int i = 1; i < 5; ++i) c.cp[i] = 0.0;
    c.cp_tmin = 0.0;
    c.cp_tmax = 1e30;
  }
  c.bundled = false;
  c.number = static_cast<int64_t>(t.components.size()) + 1;
  t.components.push_back(c);
  // The new version tells holders of kept mixture constants that the definitions have changed.
  ++t.version;
  // Must follow the push, since it sizes the kij matrix and K-values by the component count.
  // set_kij and set_constant_k can then index the new number.
  fit_parameter_storage(t);
  set_molecular_weight(c.number, c.mw);
  if (why) why->clear();
  return c.number;
}

// Unknown numbers and i == j are ignored without notice, so the diagonal stays zero.
void set_kij(int64_t i, int64_t j, double k) {
  Table& t = table();
  const int64_t n = static_cast<int64_t>(t.components.size());
  if (i < 1 || j < 1 || i > n || j > n || i == j) return;
  double& old = t.kij[(i - 1) * t.cap + (j - 1)];
  // Counts pairs, not cells, and must run before old is overwritten. Going from 0 to 0.1 adds 1,
  // from 0.1 to 0.2 adds 0, and from 0.1 to 0 takes 1 off.
  t.nonzero_kij += (k != 0.0) - (old != 0.0);
  ++t.version;
  old = k;
  t.kij[(j - 1) * t.cap + (i - 1)] = k;
}

double kij(int64_t i, int64_t j) {
  Table& t = table();
  const int64_t n = static_cast<int64_t>(t.components.size());
  if (i < 1 || j < 1 || i > n || j > n) return 0.0;
  return t.kij[(i - 1) * t.cap + (j - 1)];
}

namespace detail {
bool any_kij() { return table().nonzero_kij > 0; }
uint64_t definitions_version() { return table().version; }
}  // namespace detail

void set_constant_k(int64_t c, double k) {
  Table& t = table();
  if (c < 1 || c > static_cast<int64_t>(t.constant_k.size())) return;
  t.constant_k[static_cast<size_t>(c - 1)] = k;
}

// An unknown number reads as 1, the same value a component has before set_constant_k.
double constant_k(int64_t c) {
  Table& t = table();
  if (c < 1 || c > static_cast<int64_t>(t.constant_k.size())) return 1.0;
  return t.constant_k[static_cast<size_t>(c - 1)];
}

// Removes host components and clears every kij and K-value, including those set between bundled
// components. The matrix keeps its capacity, and since it is zeroed in full, a component that
// later reuses a number inherits no old kij.
void reset_definitions() {
  Table& t = table();
  t.components.resize(static_cast<size_t>(t.bundled));
  ++t.version;
  std::fill(t.kij.begin(), t.kij.end(), 0.0);
  t.nonzero_kij = 0;
  t.constant_k.assign(static_cast<size_t>(t.bundled), 1.0);
}

// Calling table() loads the file if needed, so the molecular weights are passed on before the
// backend is put in place.
void install() {
  for (const Component& c : table().components) set_molecular_weight(c.number, c.mw);
  refhost::set_backend(&backend());
}

}  // namespace refhost::thermo
