// PLIB_FLASH_MAP: readable descriptions of the library's variables and
// equations, built from the tables and component names the caller passes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "plib_internal.h"
#include "refhost/plib.h"

namespace refhost {
namespace {

using plib_detail::trimmed;

// Also the size of the buffer in Text, so no description can be longer, even when the caller's
// field is wider.
constexpr int64_t kWidth = 65;  // characters per description

// Builds one description: words joined by single blanks, cut at the width.
class Text {
 public:
  // An empty word adds no blank, so a blank label leaves no gap in the description. At 64
  // characters the joining blank takes the last place and nothing of the word follows.
  Text& operator<<(std::string_view word) {
    if (word.empty()) return *this;
    if (len_ > 0 && len_ < kWidth) buf_[len_++] = ' ';
    for (char c : word) {
      if (len_ >= kWidth) break;
      buf_[len_++] = c;
    }
    return *this;
  }
  // Writes the text blank-padded into a field of width characters.
  void store(char* field, int64_t width) const {
    // The field gets no terminating zero. A text longer than the field is cut, a shorter one
    // leaves the blanks written first.
    if (width <= 0) return;
    std::memset(field, ' ', static_cast<size_t>(width));
    std::memcpy(field, buf_, static_cast<size_t>(std::min(len_, width)));
  }

 private:
  char buf_[kWidth];
  int64_t len_ = 0;
};

// Entry k (1-based) of a table of fixed-width texts.
std::string_view entry(const char* table, int64_t width, int64_t k) {
  // Entry 3 of a table of width 12 starts at offset 24; the view points into the caller's table
  // and copies nothing.
  return trimmed(table + (k - 1) * width, width);
}

}  // namespace

void PropertyLibrary::flash_map(
    const int64_t* n_, const int64_t*, const int64_t* water_option, const int64_t* extra_option,
    const int64_t*, const int64_t*, const char* component_names, const char* units,
    const char* quantities6, const char*, const char* prod_label, const char* liq_label,
    const char* vap_label, const char*, char*, char* per_variable, char* var_descriptions,
    char* items30, char* eq_descriptions, const int64_t* const* lib_vars,
    int64_t component_names_len, int64_t units_len, int64_t quantities6_len, int64_t,
    int64_t prod_len, int64_t liq_len, int64_t vap_len, int64_t, int64_t, int64_t per_variable_len,
    int64_t var_descriptions_len, int64_t items30_len, int64_t eq_descriptions_len) {
  const int64_t n = *n_;
  const PlibSizes sizes = plib_sizes(n);
  // A length of zero or less selects the default width. The caller's array has to hold one field
  // of this width for each variable, since the blanking below covers them all.
  const int64_t dw = var_descriptions_len > 0 ? var_descriptions_len : kWidth;
  const int64_t ew = eq_descriptions_len > 0 ? eq_descriptions_len : kWidth;
  const int64_t iw = items30_len > 0 ? items30_len : 30;
  const int64_t cw = component_names_len > 0 ? component_names_len : 12;
  const int64_t pw = per_variable_len > 0 ? per_variable_len : 1;

  const std::string_view prod = trimmed(prod_label, prod_len);
  const std::string_view vap = trimmed(vap_label, vap_len);
  const std::string_view liq = trimmed(liq_label, liq_len);
  auto quantity = [&](int64_t k) { return entry(quantities6, quantities6_len, k); };
  auto unit = [&](int64_t k) { return entry(units, units_len, k); };
  // Component text i in lower case (the first 8 characters of its entry).
  char comp_buf[8];
  // The result is a view into comp_buf, which the next call overwrites. This works because each
  // description asks for one component and Text copies the characters at once.
  auto component = [&](int64_t i) {
    const std::string_view c = trimmed(component_names + (i - 1) * cw, std::min<int64_t>(cw, 8));
    for (size_t k = 0; k < c.size(); ++k)
      comp_buf[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(c[k])));
    return std::string_view(comp_buf, c.size());
  };
  const std::string_view moles = quantity(1), temperature = quantity(2), pressure = quantity(3),
                         enthalpy = quantity(4), volume = quantity(5), fug = quantity(6);

  // ---- variables, at the library numbers the caller gives -------------
  std::memset(var_descriptions, ' ', static_cast<size_t>(sizes.variables * dw));
  // Blanking comes first, so a variable number that no call of var names keeps blank texts and a
  // blank phase letter.
  std::memset(items30, ' ', static_cast<size_t>(sizes.variables * iw));
  std::memset(per_variable, ' ', static_cast<size_t>(sizes.variables * pw));
  auto var = [&](int64_t slot, const Text& t, std::string_view u, char phase) {
    // Numbers outside the table are skipped instead of written out of bounds. A number given twice
    // keeps the later text.
    if (slot < 1 || slot > sizes.variables) return;
    t.store(var_descriptions + (slot - 1) * dw, dw);
    Text ut;
    ut << u;
    ut.store(items30 + (slot - 1) * iw, iw);
    // Only the first character of the entry carries the letter p, v or l; the others stay blank.
    per_variable[(slot - 1) * pw] = phase;
  };
  // Turns the 1-based positions used below into array indexes: number(1) reads lib_vars[0], the v1
  // argument of PLIB_FLASH_MAP.
  auto number = [&](int64_t k) { return *lib_vars[k - 1]; };

  var(number(1), Text() << prod << vap << "frac", unit(6), 'p');
  if (*extra_option == 1) var(number(2), Text() << prod << "extra", unit(6), 'p');
  struct PhaseNumbers {
    std::string_view label;
    char letter;
    int64_t total, t, p, h, v, comp, sum, group;
  };
  // The initialisers follow the field order of PhaseNumbers, so the vapour takes positions 3 to 10
  // and the liquid 11 to 18 in the same sequence.
  const PhaseNumbers phases[2] = {
      {vap, 'v', number(3), number(4), number(5), number(6), number(7), number(8), number(9),
       number(10)},
      {liq, 'l', number(11), number(12), number(13), number(14), number(15), number(16), number(17),
       number(18)},
  };
  for (const PhaseNumbers& ph : phases) {
    var(ph.total, Text() << ph.label << moles, unit(1), ph.letter);
    var(ph.t, Text() << ph.label << temperature, unit(2), ph.letter);
    var(ph.p, Text() << ph.label << pressure, unit(3), ph.letter);
    var(ph.h, Text() << ph.label << enthalpy, unit(4), ph.letter);
    var(ph.v, Text() << ph.label << volume, unit(5), ph.letter);
    for (int64_t i = 1; i <= n; ++i) {
      // The caller gives the number of the first component only and the others follow it: with
      // ph.comp = 20, component 3 is described at 22.
      var(ph.comp + i - 1, Text() << ph.label << "mole frac" << component(i), unit(6), ph.letter);
      var(ph.group + i - 1, Text() << ph.label << fug << "coef" << component(i), unit(7),
          ph.letter);
    }
    var(ph.sum, Text() << ph.label << "mole frac sum", unit(6), ph.letter);
  }
  (void)water_option;  // no water phase in this library: its numbers are 1

  // ---- equations, in row order ------------------------------------------
  std::memset(eq_descriptions, ' ', static_cast<size_t>(sizes.equations * ew));
  int64_t row = 0;
  auto eq = [&](const Text& t) {
    // Rows beyond the caller's table are dropped, so the calls below need no checks of their own.
    if (row >= sizes.equations) return;
    t.store(eq_descriptions + row * ew, ew);
    ++row;
  };
  auto state_rows = [&](std::string_view label) {
    eq(Text() << label << temperature);
    eq(Text() << label << pressure);
    eq(Text() << label << enthalpy);
    eq(Text() << label << volume);
  };
  auto fugacity_rows = [&](std::string_view label) {
    for (int64_t i = 1; i <= n; ++i) eq(Text() << label << fug << "coef" << component(i));
  };
  // From here the order of the calls is the row order, and it has to match the order in which
  // PropertyLibrary::flash fills its residuals. For n = 2 that gives ten vapour rows, ten liquid
  // rows and the closing row, 21 in all.
  eq(Text() << vap << moles);
  state_rows(vap);
  // These are the component balances, which stand in the vapour section although they carry the
  // product label.
  for (int64_t i = 1; i <= n; ++i) eq(Text() << prod << "mole frac" << component(i));
  eq(Text() << vap << "mole frac sum");
  fugacity_rows(vap);
  eq(Text() << liq << moles);
  state_rows(liq);
  for (int64_t i = 1; i <= n; ++i) eq(Text() << vap << liq << "equil" << component(i));
  eq(Text() << liq << "mole frac sum");
  fugacity_rows(liq);
  // The closing row, which flash writes as sL - 1.
  eq(Text() << vap << liq << "sum closure");
}

}  // namespace refhost
