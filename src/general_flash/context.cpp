/*
 * Sets up the shared parts of a library calculation and reports when one goes wrong. A caller
 * builds a PropertyRequest from the component count, opens a PropertyContext, then lets
 * look_up_units complete the request before handing it to property calls. Both box writers ask
 * shows_box first and return silently when the host declines.
 */
#include "general_flash/context.h"

#include <cstdio>
#include <cstring>

#include "protocol/names.h"

namespace qev::gfl {

PropertyRequest::PropertyRequest(int64_t n) noexcept {
  // Entries 3 to 7 stay at -1 here, so look_up_units has to run before the request is used.
  for (int64_t& e : v) e = -1;
  v[0] = 2;
  v[1] = 4;
  v[10] = 1;
  v[11] = n;
  v[12] = 1;
  v[13] = n;
}

PropertyContext::PropertyContext(const int64_t* option_record) noexcept {
  static const int64_t one = 1;
  PLIB_BEGIN(&one, option_record);
}

void PropertyContext::close() noexcept {
  // The flag falls before PLIB_END, so an explicit close() followed by the destructor ends the
  // context once.
  if (!open_) return;
  open_ = false;
  PLIB_END();
}

namespace {

// Every text line of a box starts after this many blank columns.
constexpr int kBoxIndent = 5;
constexpr const char* kBoxTop = "+---------------------- error ---------------------+";
constexpr const char* kBoxBottom = "+--------------------------------------------------+";

// HOST_DIAG_CHECK for this routine and kind (1 units, 2 properties): the
// general flash writes a box only when the answer is exactly 1.
bool shows_box(const Reporter& who, int64_t kind) noexcept {
  const host::DiagGroup g = host::general_flash_group(kind, who.level);
  const int64_t words[2] = {text_word(who.id.first), text_word(who.id.second)};
  return HOST_DIAG_CHECK(words, &g.v[0], &g.v[1], &g.v[2], &g.v[3], &g.v[4], &g.v[5], &g.v[6]) == 1;
}

}  // namespace

void look_up_units(PropertyRequest& request, const Reporter& who) noexcept {
  struct Unit {
    const char* text;
    int64_t length;
  };
  static const Unit units[5] = {
      {"k", 1}, {"pa", 2}, {"j/kmol", 6}, {"j/kmol k", 8}, {"m3/kmol", 7}};
  int64_t ierr = 0;
  for (int u = 0; u < 5; ++u) {
    // Index 2 + u is entry 3 + u: "m3/kmol" at u = 4 goes to v[6], entry 7. The shared ierr is
    // tested once, after the fifth lookup.
    PLIB_UNIT_INDEX(units[u].text, &request.v[2 + u], &ierr, units[u].length);
  }
  if (ierr == 0) return;
  if (!shows_box(who, 1)) return;
  char routine[81];
  std::snprintf(routine, sizeof routine, "             In routine %s                   ", who.name);
  const char* lines[6] = {"",      kBoxTop,
                          routine, "  getting default engineering units for initialization ",
                          "",      kBoxBottom};
  host::print_lines(lines, 6, kBoxIndent);
}

void report_property_failure(const Reporter& who) noexcept {
  if (!shows_box(who, 2)) return;
  char routine[81];
  std::snprintf(routine, sizeof routine, "In routine %s, thermo. prop. calculations", who.name);
  const char* lines[7] = {"", kBoxTop,   routine, "", " model calculations may be wrong.",
                          "", kBoxBottom};
  host::print_lines(lines, 7, kBoxIndent);
}

}  // namespace qev::gfl
