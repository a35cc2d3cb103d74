/*
 * Decides whether a failure is reported and lays its message out in the host's fixed-width print
 * buffer. The group builders supply the integers for the host's check; report_conditions asks that
 * check first, then composes its middle line and hands three lines to print_lines. The buffer is
 * shared, and each print starts again at its first line.
 */
#include "host/diagnostics.h"

#include <cstddef>
#include <cstring>

#include "protocol/names.h"
#include "protocol/number_field.h"

namespace qev::host {

DiagGroup property_group(int64_t level) noexcept {
  return DiagGroup{{2, 1, level, HOST_GLOBALS[7], 0, 0, 2}};
}

DiagGroup direct_call_group(int64_t level) noexcept { return DiagGroup{{2, 1, level, 0, 2, 1, 2}}; }

DiagGroup general_flash_group(int64_t kind, int64_t level) noexcept {
  return DiagGroup{{1, kind, level, HOST_GLOBALS[7], 0, 1, 2}};
}

bool should_report(const RoutineId& id, const DiagGroup& g) noexcept {
  const int64_t words[2] = {text_word(id.first), text_word(id.second)};
  return HOST_DIAG_CHECK(words, &g.v[0], &g.v[1], &g.v[2], &g.v[3], &g.v[4], &g.v[5], &g.v[6]) != 0;
}

void print_lines(const char* const* lines, int n, int indent) noexcept {
  constexpr int kLine = HOST_DIAG_LINE_LENGTH;
  constexpr int kMaxLines = HOST_DIAG_BUFFER_SIZE / HOST_DIAG_LINE_LENGTH;
  if (n > kMaxLines) n = kMaxLines;
  for (int i = 0; i < n; ++i) {
    char* line = HOST_DIAG_BUFFER + static_cast<ptrdiff_t>(i) * kLine;
    // Blanking first clears what an earlier message left, since the copied text carries no
    // terminator.
    std::memset(line, ' ', kLine);
    const size_t len = std::strlen(lines[i]);
    // Text beyond the line width is cut: an indent of 6 in 80 columns leaves room for 74
    // characters.
    for (size_t c = 0; c < len && indent + static_cast<int>(c) < kLine; ++c) {
      line[indent + c] = lines[i][c];
    }
  }
  const int64_t count = n;
  HOST_DIAG_PRINT(&count);
}

void report_conditions(const RoutineId& id, const DiagGroup& group, const char* line1, double t,
                       double p, const char* ending, const char* line3, Case text_case) noexcept {
  if (!should_report(id, group)) return;
  const bool upper = text_case == Case::upper;
  // One extra character for the terminator, because print_lines measures its input with strlen.
  char line2[HOST_DIAG_LINE_LENGTH + 1];
  size_t at = 0;
  auto put = [&](const char* s, size_t n) {
    for (size_t i = 0; i < n && at < HOST_DIAG_LINE_LENGTH; ++i) line2[at++] = s[i];
  };
  char number[12];
  const char* temp = upper ? "ARE TEMP = " : "are temp = ";
  const char* pres = upper ? ", PRES = " : ", pres = ";
  put(temp, std::strlen(temp));
  number_field(t, number);
  put(number, sizeof number);
  put(pres, std::strlen(pres));
  number_field(p, number);
  put(number, sizeof number);
  // 11 + 12 + 9 + 12 = 44 characters are used so far; after the indent of 6, 30 of the 80 columns
  // remain for the ending.
  put(ending, std::strlen(ending));
  line2[at] = '\0';
  const char* lines[3] = {line1, line2, line3};
  print_lines(lines, 3, 6);
}

}  // namespace qev::host
