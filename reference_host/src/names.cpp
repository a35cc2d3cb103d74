// Name utilities of the host.
#include <cstring>

#include "qev/host_services.h"
#include "refhost/control.h"

namespace refhost {
namespace {
int64_t squeeze_count = 0;
}

int64_t squeeze_calls() { return squeeze_count; }

}  // namespace refhost

extern "C" {

void HOST_SQUEEZE_NAME(const int64_t* length, char* text, int64_t text_len) {
  ++refhost::squeeze_count;
  int64_t n = *length;
  if (n > text_len) n = text_len;
  if (n < 0) n = 0;
  // The write index never passes the read index, so packing in place loses nothing: "A B C" with
  // length 5 becomes "ABC" and two blanks.
  int64_t at = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (text[i] != ' ') text[at++] = text[i];
  }
  for (; at < n; ++at) text[at] = ' ';
}

void HOST_NAME_TO_WORDS(const char* text, int64_t* record, const int64_t* nw,
                        int64_t text_len) {
  if (text_len < 0) text_len = 0;
  // Rounds up, so five characters need two words; when *nw is larger, the words of record beyond k
  // keep their contents.
  int64_t k = (text_len + 3) / 4;
  if (*nw < k) k = *nw;
  for (int64_t j = 0; j < k; ++j) {
    // Text goes into the first four bytes only, and the last four stay blank.
    char bytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (int64_t m = 0; m < 4; ++m) {
      if (4 * j + m < text_len) bytes[m] = text[4 * j + m];
    }
    std::memcpy(&record[j], bytes, 8);
  }
}

void HOST_COPY_NAME(const int64_t* target, const int64_t* source,
                    int64_t* target_list, const int64_t* source_records,
                    const int64_t* nw) {
  const int64_t w = *nw;
  if (w <= 0) return;
  // Record numbers count from 1, and memcpy requires that the two records do not overlap.
  std::memcpy(target_list + (*target - 1) * w, source_records + (*source - 1) * w,
              static_cast<size_t>(w) * sizeof(int64_t));
}

}  // extern "C"
