// The diagnostic facility: ENTER/EXIT nesting, a HOST_DIAG_CHECK whose answer
// a test or the host program chooses, and HOST_DIAG_PRINT, which keeps every
// printed message for tests and writes it to stderr unless capturing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost_internal.h"

namespace refhost {
namespace {

// ENTER calls still waiting for their EXIT; HOST_DIAG_EXIT keeps it from going below zero and
// counts the surplus in bad_exits.
int64_t depth = 0;
int64_t enters = 0;
int64_t bad_exits = 0;
int64_t answer = 1;
bool capture = true;
std::vector<DiagCheckCall> checks;
std::vector<std::vector<std::string>> messages;

// Takes the first four bytes as they lie in memory: a name is packed four characters to a word,
// and blank_tail tests the other four.
std::string word_chars(int64_t w) {
  const char* c = reinterpret_cast<const char*>(&w);
  return std::string(c, c + 4);
}

bool blank_tail(int64_t w) {
  const char* c = reinterpret_cast<const char*>(&w);
  return std::memcmp(c + 4, "    ", 4) == 0;
}

}  // namespace

void set_diag_answer(int64_t a) { answer = a; }
void set_diag_capture(bool c) { capture = c; }
int64_t diag_depth() { return depth; }
int64_t diag_enter_count() { return enters; }
int64_t diag_unbalanced_exits() { return bad_exits; }
// The reference is to the live record, so copy what must survive clear_diag_records.
const std::vector<DiagCheckCall>& diag_checks() { return checks; }
const std::vector<std::vector<std::string>>& diag_messages() { return messages; }
void clear_diag_records() {
  checks.clear();
  messages.clear();
}

namespace detail {
// Leaves capture on, so StartUp has to turn it off after this call for messages to reach stderr.
void reset_diagnostics() {
  depth = 0;
  enters = 0;
  bad_exits = 0;
  answer = 1;
  capture = true;
  clear_diag_records();
}
}  // namespace detail

}  // namespace refhost

extern "C" {

void HOST_DIAG_ENTER(void) {
  ++refhost::depth;
  ++refhost::enters;
}

void HOST_DIAG_EXIT(void) {
  if (refhost::depth == 0) {
    ++refhost::bad_exits;
    return;
  }
  --refhost::depth;
}

int64_t HOST_DIAG_CHECK(const int64_t* id, const int64_t* i1, const int64_t* i2,
                        const int64_t* i3, const int64_t* i4, const int64_t* i5,
                        const int64_t* i6, const int64_t* i7) {
  refhost::DiagCheckCall call;
  // Two words of four characters give an id of eight characters.
  call.id = refhost::word_chars(id[0]) + refhost::word_chars(id[1]);
  call.blank_tails = refhost::blank_tail(id[0]) && refhost::blank_tail(id[1]);
  const int64_t* a[7] = {i1, i2, i3, i4, i5, i6, i7};
  for (int k = 0; k < 7; ++k) call.args[k] = *a[k];
  refhost::checks.push_back(call);
  return refhost::answer;
}

void HOST_DIAG_PRINT(const int64_t* nlines) {
  const int64_t max_lines = HOST_DIAG_BUFFER_SIZE / HOST_DIAG_LINE_LENGTH;
  int64_t n = *nlines;
  if (n < 0) n = 0;
  // Keeps the loop below from reading past HOST_DIAG_BUFFER, whatever count the caller gives.
  if (n > max_lines) n = max_lines;
  std::vector<std::string> lines;
  for (int64_t i = 0; i < n; ++i) {
    std::string line(HOST_DIAG_BUFFER + i * HOST_DIAG_LINE_LENGTH, HOST_DIAG_LINE_LENGTH);
    const auto end = line.find_last_not_of(' ');
    // A line of blanks has no last character to keep and becomes an empty string, which still
    // counts as a line.
    line.erase(end == std::string::npos ? 0 : end + 1);
    lines.push_back(line);
  }
  if (!refhost::capture) {
    for (const auto& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
  }
  // The move empties lines, so the stderr loop has to run before it.
  refhost::messages.push_back(std::move(lines));
}

}  // extern "C"
