#include "protocol/names.h"

#include <cstring>

#include "qev/host_services.h"

namespace qev {

int64_t text_word(const char* c) noexcept {
  char bytes[8] = {c[0], c[1], c[2], c[3], ' ', ' ', ' ', ' '};
  int64_t w;
  std::memcpy(&w, bytes, sizeof w);
  return w;
}

void word_text(int64_t word, char* out) noexcept {
  char bytes[8];
  std::memcpy(bytes, &word, sizeof bytes);
  std::memcpy(out, bytes, 4);
}

void store_name(const char* text, int64_t len, int64_t* record, int64_t nw) noexcept {
  if (len < 0) len = 0;
  int64_t k = (len + 3) / 4;
  if (nw < k) k = nw;
  for (int64_t j = 0; j < k; ++j) {
    char c[4] = {' ', ' ', ' ', ' '};
    for (int64_t m = 0; m < 4; ++m) {
      const int64_t at = 4 * j + m;
      if (at < len) c[m] = text[at];
    }
    record[j] = text_word(c);
  }
}

void store_relation_name(const char* piece, int64_t nw, int64_t* names, int64_t e) noexcept {
  // Static buffers of the naming protocol: refilled on every call.
  static char identifier[8];
  static char buffer[24];
  word_text(HOST_BLOCK_ID[0], identifier);
  word_text(HOST_BLOCK_ID[1], identifier + 4);

  std::memset(buffer, ' ', sizeof buffer);
  size_t at = 0;
  auto put = [&](const char* s, size_t n) {
    for (size_t i = 0; i < n && at < sizeof buffer; ++i) buffer[at++] = s[i];
  };
  put(identifier, 8);
  put(".", 1);
  put("BLKEQN", 6);
  put(".", 1);
  put(piece, std::strlen(piece));

  const int64_t length = sizeof buffer;
  HOST_SQUEEZE_NAME(&length, buffer, sizeof buffer);
  // Six words: the whole 24-character buffer, trailing blanks included. The
  // name is built and squeezed on every call; a record of no words (NW <= 0)
  // receives nothing.
  if (nw > 0) store_name(buffer, sizeof buffer, name_record(names, e, nw), nw);
}

}  // namespace qev
