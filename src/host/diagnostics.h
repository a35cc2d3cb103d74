// The diagnostic protocol, as every operation runs it after a failed host
// service: ask HOST_DIAG_CHECK with the routine identifier and the caller
// group's seven integers; if it answers nonzero, write the message lines into
// HOST_DIAG_BUFFER and print them. The operation then goes on regardless.
#pragma once

#include <cstdint>

#include "qev/host_services.h"

namespace qev::host {

// Routine identifier: two words of four characters, four blanks after each.
struct RoutineId {
  char first[5];
  char second[5];
};

// The seven integers after the identifier.
struct DiagGroup {
  int64_t v[7];
};

// EN, SM, VM, CP and the two-phase flash: 2, 1, level, word 8 of
// HOST_GLOBALS, 0, 0, 2.
DiagGroup property_group(int64_t level) noexcept;
// ENC and SMC: 2, 1, level, 0, 2, 1, 2.
DiagGroup direct_call_group(int64_t level) noexcept;
// General flash: 1, kind (1 units, 2 properties), level, word 8 of
// HOST_GLOBALS, 0, 1, 2.
DiagGroup general_flash_group(int64_t kind, int64_t level) noexcept;

// HOST_DIAG_CHECK for this identifier and group.
bool should_report(const RoutineId& id, const DiagGroup& group) noexcept;

// Writes lines[0..n) into HOST_DIAG_BUFFER (80 columns each, blank-padded,
// each line after `indent` blanks) and calls HOST_DIAG_PRINT(n).
void print_lines(const char* const* lines, int n, int indent) noexcept;

// Case of the fixed words of a conditions message.
enum class Case { upper, lower };

// The three-line message of the property relations, the two-phase flash and
// the derivative routines: line 1, then "ARE TEMP = " T ", PRES = " P ending
// (lower case for the direct-call relations), then line 3; six blanks before
// each line.
void report_conditions(const RoutineId& id, const DiagGroup& group, const char* line1, double t,
                       double p, const char* ending, const char* line3,
                       Case text_case = Case::upper) noexcept;

}  // namespace qev::host
