// Names of the general flash: the block's own variables and equations from
// fixed pieces, the library's from the descriptions PLIB_FLASH_MAP supplies.
#include <algorithm>
#include <cstring>

#include "general_flash/context.h"
#include "general_flash/operations.h"
#include "protocol/names.h"

namespace qev::gfl {
namespace {

// The widths below serve both as strides through the text tables and as the string lengths given
// to PLIB_FLASH_MAP, so changing one changes how both sides divide the text.
constexpr int64_t kBuffer = 256;
constexpr int64_t kDescription = 65;
constexpr int64_t kItem = 30;
constexpr int64_t kComponentText = 12;
constexpr int64_t kTableEntry = 16;
constexpr int64_t kLabel = 8;

// The name buffer: pieces are appended, then squeezed and packed into a
// record of nw words.
class NameBuffer {
 public:
  // Blanks the full buffer, not just the used part, because store() passes 256 characters and
  // there is no terminator to stop at.
  NameBuffer& start() noexcept {
    std::memset(text_, ' ', sizeof text_);
    at_ = 0;
    return *this;
  }
  NameBuffer& put(const char* s, int64_t n) noexcept {
    // Characters beyond the buffer's end are dropped silently.
    for (int64_t i = 0; i < n && at_ < kBuffer; ++i) text_[at_++] = s[i];
    return *this;
  }
  NameBuffer& put(const char* s) noexcept { return put(s, static_cast<int64_t>(std::strlen(s))); }
  char* text() noexcept { return text_; }
  // Squeezing works on the buffer itself, so the text is no longer as appended afterwards; begin
  // the next name with start().
  void store(int64_t* record, const int64_t* nw) noexcept {
    HOST_SQUEEZE_NAME(&kBuffer, text_, kBuffer);
    HOST_NAME_TO_WORDS(text_, record, nw, kBuffer);
  }

 private:
  char text_[kBuffer];
  int64_t at_ = 0;
};

// Refilled on every call.
NameBuffer& buffer() noexcept {
  // mvd, xnam and rnam share this one buffer, so a name must be stored before another is begun.
  static NameBuffer b;
  return b;
}

// The 8-character text of component i (1-based) from its two identifier words.
void component_text(const int64_t* ids, int64_t i, char out[8]) noexcept {
  // Each word yields four characters: component 2 reads ids[2] and ids[3].
  word_text(ids[2 * (i - 1)], out);
  word_text(ids[2 * (i - 1) + 1], out + 4);
}

// Records are numbered from 1: with nw = 3, record 2 starts at list + 3.
int64_t* record(int64_t* list, int64_t k, int64_t nw) noexcept { return list + (k - 1) * nw; }

// The description tables both name routines hand to the library.
struct Tables {
  // Fixed-width entries laid end to end without terminators, so a reader needs the width to find
  // where one stops.
  char units[7 * kTableEntry];
  char quantities6[6 * kTableEntry];
  char quantities5[5 * kTableEntry];
  char prod[kLabel], vap[kLabel], liq[kLabel], water[kLabel];
};

// A blank-padded field of `width` characters (no terminating NUL).
void fill(char* entry, int64_t width, const char* text) noexcept {
  // Text longer than the field is cut at its width.
  std::memset(entry, ' ', static_cast<size_t>(width));
  const size_t len = std::min(std::strlen(text), static_cast<size_t>(width));
  std::copy_n(text, len, entry);
}

// Returns the same static tables each time, rewritten on entry. The five-entry list is the
// six-entry one without its last item, "fug".
Tables& tables() noexcept {
  static Tables t;
  static const char* const units[7] = {"mol", "k", "pa", "j/kmol", "m3/kmol", "", "fug"};
  static const char* const quantities[6] = {"moles",    "temperature", "pressure",
                                            "enthalpy", "volume",      "fug"};
  for (int k = 0; k < 7; ++k) fill(t.units + k * kTableEntry, kTableEntry, units[k]);
  for (int k = 0; k < 6; ++k) fill(t.quantities6 + k * kTableEntry, kTableEntry, quantities[k]);
  for (int k = 0; k < 5; ++k) fill(t.quantities5 + k * kTableEntry, kTableEntry, quantities[k]);
  fill(t.prod, kLabel, "prod");
  fill(t.vap, kLabel, "vap");
  fill(t.liq, kLabel, "liq");
  fill(t.water, kLabel, "");  // the water option is off
  return t;
}

// Component name list: 12 characters per component, the 8-character text
// then four blanks.
void fill_component_names(char* list, int64_t n, const int64_t* ids) noexcept {
  // The list must have room for 12n + 2 characters, the size both callers allocate. Blanking it
  // first supplies the four blanks after each 8-character text.
  std::memset(list, ' ', static_cast<size_t>(n * kComponentText + 2));
  for (int64_t i = 1; i <= n; ++i) component_text(ids, i, list + (i - 1) * kComponentText);
}

// The 27 library variable numbers, in the order the library receives them
// (no extra variable: l = 1, K = 2n + 8; water-phase numbers 1).
struct Numbers {
  int64_t v[27];
  explicit Numbers(int64_t n) noexcept {
    // For n = 2, K is 12: vapour fractions start at 7, their scalar is 9 and their group starts at
    // 10; liquid fractions start at 17, with the scalar at 19 and the group at 20. The last number
    // is 21, or 4n + 13.
    const int64_t l = 1, K = 2 * n + l + 7;
    const int64_t head[18] = {l,     1,     l + 1,     l + 2,     l + 3,     l + 4,
                              l + 5, l + 6, n + l + 6, n + l + 7, K,         K + 1,
                              K + 2, K + 3, K + 4,     K + 5,     n + K + 5, n + K + 6};
    for (int k = 0; k < 18; ++k) v[k] = head[k];
    for (int k = 18; k < 27; ++k) v[k] = 1;
  }
  // The result points into this object, which must outlive the library call that uses it.
  LibraryNumbers pointers() const noexcept {
    LibraryNumbers p;
    for (int k = 0; k < 27; ++k) p.v[k] = &v[k];
    return p;
  }
};

// The work arrays of a name routine after the sizing call.
struct LibraryWork {
  // Sized from the library's own counts, so library_sizes has to run first. Each array has two
  // characters to spare.
  CharBlock per_variable, var_descriptions, items30, eq_descriptions;
  LibraryWork(const LibrarySizes& s) noexcept
      : per_variable(s.nvar + 2),
        var_descriptions(s.nvar * kDescription + 2),
        items30(s.nvar * kItem + 2),
        eq_descriptions(s.neq * kDescription + 2) {}
};

constexpr const char* kVarStart = "BLK.";
constexpr const char* kEqStart = "BLKEQN.";

}  // namespace

// One library call supplies both sets of descriptions and mode picks which become names: 1 for
// variables, 0 for equations, 2 for both. xnam uses 1 and rnam uses 0.
void mvd(const int64_t* n, const int64_t* option1, const int64_t* /*water*/, const int64_t* extra,
         const int64_t* minus1, int64_t* eq, const char* component_names, const char* units,
         const char* quantities6, const char* quantities5, const char* prod, const char* liq,
         const char* vap, const char* water_label, char* one_char, char* per_variable,
         char* var_descriptions, char* items30, char* eq_descriptions, const LibraryNumbers& v,
         const int64_t* neq, const int64_t* nvar, int64_t* records, int64_t* eq_names,
         const int64_t* nw, const char* label, const int64_t* mode) noexcept {
  static const int64_t zero_water = 0;
  static const int64_t zero = 0;
  // The trailing constants are the lengths of the character arguments, in the order those
  // arguments appear; adding or moving one means changing both lists.
  PLIB_FLASH_MAP(n, option1, &zero_water, extra, minus1, &zero, component_names, units, quantities6,
                 quantities5, prod, liq, vap, water_label, one_char, per_variable, var_descriptions,
                 items30, eq_descriptions, v.v[0], v.v[1], v.v[2], v.v[3], v.v[4], v.v[5], v.v[6],
                 v.v[7], v.v[8], v.v[9], v.v[10], v.v[11], v.v[12], v.v[13], v.v[14], v.v[15],
                 v.v[16], v.v[17], v.v[18], v.v[19], v.v[20], v.v[21], v.v[22], v.v[23], v.v[24],
                 v.v[25], v.v[26], kComponentText, kTableEntry, kTableEntry, kTableEntry, kLabel,
                 kLabel, kLabel, kLabel, 1, 1, kDescription, kItem, kDescription);
  const int64_t w = *nw;
  NameBuffer& name = buffer();
  if (*mode == 1 || *mode == 2) {
    for (int64_t j = 1; j <= *nvar; ++j) {
      // Variable records are numbered by the library's own count, not by block position; xnam
      // moves them to their positions afterwards. The pieces take at most 4 + 4 + 1 + 65 = 74
      // characters.
      name.start().put(kVarStart).put(label, 4).put("_").put(
          var_descriptions + (j - 1) * kDescription, kDescription);
      name.store(record(records, j, w), nw);
    }
  }
  if (*mode == 0 || *mode == 2) {
    static char upper[kBuffer];
    for (int64_t j = 1; j <= *neq; ++j) {
      // The counter moves before the store, so it holds the last equation named, and an incoming
      // 13 makes the first library name record 14.
      ++*eq;
      name.start().put(kEqStart).put(label, 4).put("_").put(
          eq_descriptions + (j - 1) * kDescription, kDescription);
      // The upper-case copy goes to a second array because start() wipes the buffer before the
      // text is put back.
      PLIB_UPPER(upper, name.text(), kBuffer, kBuffer);
      name.start().put(upper, kBuffer).store(record(eq_names, *eq, w), nw);
    }
  }
}

void xnam(const int64_t* n, const int64_t* comps, const int64_t* nw, const char* label,
          const int64_t* ids, const Indices& idx, int64_t* lv, int64_t* var_names) noexcept {
  const int64_t nc = *n;
  const int64_t w = *nw;
  const Layout L = block_layout(nc, idx, *lv);
  *lv = L.end;
  NameBuffer& name = buffer();
  // Skips a position of 0, which a local index can still have. The component text has no
  // terminator, hence the explicit length of 8.
  auto own = [&](int64_t pos, const char* piece, const char* comp = nullptr) {
    if (pos <= 0) return;
    name.start().put(kVarStart).put(label, 4).put(piece);
    if (comp != nullptr) name.put(comp, 8);
    name.store(record(var_names, pos, w), nw);
  };
  char comp[8];
  own(L.b, "_VOL_RATE");
  own(L.f, "_MOLE_RATE");
  own(L.hp, "_PROD_ENTH");
  own(L.vp, "_PROD_MVOL");
  // Index arguments are named here only when local, since a host variable is not the block's to
  // name. Vapour fraction and total flows are left to the library names below.
  if (L.local[0]) own(L.t(), "_PROD_TEMP");
  for (int64_t i = 1; i <= nc; ++i) {
    component_text(ids, i, comp);
    // Built directly because the component sits in the middle of the name, whereas own() can only
    // append it.
    name.start().put(kVarStart).put(label, 4).put("_").put(comp, 8).put("_MF");
    name.store(record(var_names, L.z + i - 1, w), nw);
  }
  if (L.local[2]) own(L.q(), "_HEAT_DUTY");
  if (L.local[7]) own(L.ev(), "_VAP_ENTHFLOW");
  if (L.local[8]) own(L.el(), "_LIQ_ENTHFLOW");
  // Indices 3 and 4 are the two component-flow groups, so each takes n names.
  for (int g = 0; g < 2; ++g) {
    const int k = 3 + g;
    if (!L.local[k] || L.arg[k] == 0) continue;
    for (int64_t i = 1; i <= nc; ++i) {
      component_text(ids, i, comp);
      own(L.arg[k] + i - 1, g == 0 ? "_VAP_FLOW_" : "_LIQ_FLOW_", comp);
    }
  }

  // Library names.
  CharBlock component_names(nc * kComponentText + 2);
  fill_component_names(component_names.data(), nc, ids);
  Tables& t = tables();
  const LibrarySizes s = library_sizes(nc, comps, 1, 1);
  LibraryWork work(s);
  IntBlock records(w > 0 ? s.nvar * w : 0);  // NW <= 0 stores no word
  const Numbers numbers(nc);
  const LibraryOptions o;
  static const int64_t minus1 = -1, mode1 = 1;
  // zero_eq and dummy fill the equation arguments, which mvd leaves alone in mode 1.
  int64_t zero_eq = 0;
  int64_t dummy = 0;
  char one_char = ' ';
  mvd(&nc, &o.option1, &o.water, &o.extra, &minus1, &zero_eq, component_names.data(), t.units,
      t.quantities6, t.quantities5, t.prod, t.liq, t.vap, t.water, &one_char,
      work.per_variable.data(), work.var_descriptions.data(), work.items30.data(),
      work.eq_descriptions.data(), numbers.pointers(), &s.neq, &s.nvar, records.data(), &dummy, nw,
      label, &mode1);

  // Copies one library record to its block position; positions of 0 or less are skipped as in
  // own().
  auto copy = [&](int64_t target, int64_t source) {
    if (target <= 0) return;
    HOST_COPY_NAME(&target, &source, var_names, records.data(), nw);
  };
  // These formulas must stay in step with Numbers, or names would land on the wrong variables. For
  // nc = 2, L.vs takes record 9, L.ls takes 19 and the first L.x takes 17.
  const int64_t l = 1, K = 2 * nc + l + 7;
  if (L.local[1]) copy(L.vf(), l);
  if (L.local[5]) copy(L.vtot(), l + 1);
  if (L.local[6]) copy(L.ltot(), K);
  copy(L.vt, l + 2);
  copy(L.vpr, l + 3);
  copy(L.vh, l + 4);
  copy(L.vv, l + 5);
  copy(L.vs, nc + l + 6);
  // Liquid temperature, pressure, enthalpy and volume are adjacent in both numberings, so one
  // offset serves the four.
  for (int64_t j = 0; j < 4; ++j) copy(L.lt + j, K + 1 + j);
  copy(L.ls, nc + K + 5);
  for (int64_t i = 1; i <= nc; ++i) {
    copy(L.y + i - 1, l + 5 + i);
    copy(L.x + i - 1, K + 4 + i);
    copy(L.lg + i - 1, nc + K + 5 + i);
    copy(L.vg + i - 1, nc + l + 6 + i);
  }
}

void rnam(const int64_t* n, const int64_t* comps, const int64_t* nw, const char* label,
          const int64_t* ids, int64_t* eq, int64_t* eq_names) noexcept {
  const int64_t nc = *n;
  const int64_t w = *nw;
  NameBuffer& name = buffer();
  char comp[8];
  // Each call names the next row, so the calls below must follow the row order of
  // for_each_own_entry. With i = 0 no component is added.
  auto own = [&](const char* piece, int64_t i = 0) {
    ++*eq;
    name.start().put(kEqStart).put(label, 4).put(piece);
    if (i > 0) {
      component_text(ids, i, comp);
      name.put(comp, 8);
    }
    name.store(record(eq_names, *eq, w), nw);
  };
  own("_VOLUME_RATE");
  own("_MOLE_RATE");
  for (int64_t i = 1; i <= nc; ++i) own("_COMPOSITION_", i);
  for (int64_t i = 1; i <= nc; ++i) own("_VAPFLOW_", i);
  for (int64_t i = 1; i <= nc; ++i) own("_LIQFLOW_", i);
  own("_ENTHBAL");
  own("_VAPENTHFLOW");
  own("_LIQENTHFLOW");
  // These two are rows H and V, which come after the 3n + 5 own rows.
  own("_PRODUCT_ENTH");
  own("_PRODUCT_MVOL");

  CharBlock component_names(nc * kComponentText + 2);
  fill_component_names(component_names.data(), nc, ids);
  Tables& t = tables();
  // *eq now stands on row V, so the flags passed are the row numbers of H and V: 12 and 13 for nc
  // = 2 from a zero counter, the same rows spr computes.
  const LibrarySizes s = library_sizes(nc, comps, *eq - 1, *eq);
  LibraryWork work(s);
  const Numbers numbers(nc);
  const LibraryOptions o;
  static const int64_t minus1 = -1, mode0 = 0;
  // Takes the place of the variable records, which mode 0 does not write.
  int64_t dummy = 0;
  char one_char = ' ';
  // eq goes in by pointer, so the library's equation names continue directly after row V.
  mvd(&nc, &o.option1, &o.water, &o.extra, &minus1, eq, component_names.data(), t.units,
      t.quantities6, t.quantities5, t.prod, t.liq, t.vap, t.water, &one_char,
      work.per_variable.data(), work.var_descriptions.data(), work.items30.data(),
      work.eq_descriptions.data(), numbers.pointers(), &s.neq, &s.nvar, &dummy, eq_names, nw, label,
      &mode0);
}

}  // namespace qev::gfl
