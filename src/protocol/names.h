// Name records: a name is stored in NW 64-bit words, four characters in the
// first four bytes of each word (memory order) and four blanks after.
#pragma once

#include <cstdint>

namespace qev {

// A word holding the four characters c[0..3] followed by four blanks.
int64_t text_word(const char* c) noexcept;

// The first four characters of a word, in memory order, into out[0..3].
void word_text(int64_t word, char* out) noexcept;

// Writes words 1..k of the record at `record` from text[0..len), k =
// max(0, min(nw, (len + 3) / 4)); a word past the end of the text holds
// blanks only. Words after k are left as they were.
void store_name(const char* text, int64_t len, int64_t* record, int64_t nw) noexcept;

// Record of number r (1-based) in a name list with nw words per name.
inline int64_t* name_record(int64_t* list, int64_t r, int64_t nw) noexcept {
  return list + (r - 1) * nw;
}

// The equation name of a property-relation block: the block identifier,
// ".", "BLKEQN", ".", piece, squeezed by the host and stored into record e.
void store_relation_name(const char* piece, int64_t nw, int64_t* names, int64_t e) noexcept;

}  // namespace qev
