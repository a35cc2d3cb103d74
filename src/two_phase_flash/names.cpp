// Names of the two-phase flash block's local variables and equations, and
// the physical kind of each local variable.
#include <cstring>

#include "protocol/names.h"
#include "qev/host_services.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {

constexpr int64_t kNameLength = 28;

// The working buffers, refilled on every call.
struct Buffers {
  char prefix[5];
  char component[8];
  char name[kNameLength];
};
Buffers& buffers() noexcept {
  static Buffers b;
  return b;
}

// Squeezes the label in place and builds the prefix: the label and "_", or
// blanks for a blank label.
void make_prefix(char* label) noexcept {
  static const int64_t four = 4;
  HOST_SQUEEZE_NAME(&four, label, 4);
  char* prefix = buffers().prefix;
  if (std::memcmp(label, "    ", 4) == 0) {
    std::memset(prefix, ' ', 5);
  } else {
    std::memcpy(prefix, label, 4);
    prefix[4] = '_';
  }
}

// The component text of member i: the first four characters of its two
// identifier words.
const char* component_text(const int64_t* ids, int64_t i) noexcept {
  char* text = buffers().component;
  word_text(ids[2 * (i - 1)], text);
  word_text(ids[2 * (i - 1) + 1], text + 4);
  return text;
}

// Joins the pieces into the name buffer (blank-padded, cut at 28), squeezes
// it and stores it into record r of the list.
class Name {
 public:
  Name& operator<<(const char* s) noexcept { return put(s, std::strlen(s)); }
  Name& put(const char* s, size_t n) noexcept {
    for (size_t i = 0; i < n && at_ < kNameLength; ++i) buf_[at_++] = s[i];
    return *this;
  }
  void store(int64_t* list, int64_t r, int64_t nw) noexcept {
    static const int64_t length = kNameLength;
    HOST_SQUEEZE_NAME(&length, buf_, kNameLength);
    if (nw > 0) HOST_NAME_TO_WORDS(buf_, name_record(list, r, nw), &nw, kNameLength);
  }
  Name(const char* head) noexcept : buf_(buffers().name) {
    std::memset(buf_, ' ', kNameLength);
    *this << head << ".";
    put(buffers().prefix, 5);
  }

 private:
  char* buf_;
  size_t at_ = 0;
};

const char* variable_piece(Var v) noexcept {
  static constexpr const char* kPieces[] = {"TFLS", "VFRC", "DUTY",   "FVAP",   "FLIQ",
                                            "FVAP", "FLIQ", "ENFLOV", "ENFLOL", "PHI",
                                            "KVAL", "RPDF", "UBND",   "LBND"};
  return kPieces[static_cast<int>(v)];
}

const char* equation_piece(Row r) noexcept {
  static constexpr const char* kPieces[] = {"KVALRES", "RPDFRES", "VPHSEQL", "LPHSEQL", "PHSMBAL",
                                            "TOTMBAL", "PHIFRES", "COMPRES", "UPRES",   "LORES",
                                            "VAPENFL", "LIQENFL", "ENERBAL"};
  return kPieces[static_cast<int>(r)];
}

}  // namespace

void xnam(const int64_t* nc, const int64_t* nw, char* label, const int64_t* ids, const Indices& idx,
          int64_t* lv, int64_t* names) noexcept {
  make_prefix(label);
  const Layout L = layout(*nc, idx, *lv);
  // Records at the variables' positions: for the internal locals these are
  // the counter values after one step per name.
  *lv = for_each_local(L, idx, [&](int64_t pos, Var v, int64_t member) {
    Name name("BLK");
    if (member > 0) name.put(component_text(ids, member), 8) << "_";
    name << variable_piece(v);
    name.store(names, pos, *nw);
  });
}

void rnam(const int64_t* nc, const int64_t* nw, char* label, const int64_t* ids, int64_t* eq,
          int64_t* names) noexcept {
  make_prefix(label);
  const int64_t n = *nc;
  for (int64_t r = 1; r <= equations(n); ++r) {
    const RowKind k = row_kind(r, n);
    Name name("BLKEQN");
    name << equation_piece(k.kind);
    if (k.member > 0) (name << "_").put(component_text(ids, k.member), 8);
    name.store(names, *eq + r, *nw);
  }
  *eq += equations(n);
}

void xpp(const int64_t* nc, const Indices& idx, int64_t* lv, int64_t* types) noexcept {
  static constexpr int64_t kCodes[] = {22, 44, 13, 11, 11, 11, 11, 13, 13, 11, 44, 44, 44, 44};
  const Layout L = layout(*nc, idx, *lv);
  *lv = for_each_local(L, idx, [&](int64_t pos, Var v, int64_t) {
    HOST_SET_VAR_TYPE(&types[pos - 1], &kCodes[static_cast<int>(v)]);
  });
}

}  // namespace qev::two_phase
