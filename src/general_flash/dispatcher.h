// The general flash dispatcher's arguments, by role (dispatcher numbers in
// the comments).
#pragma once

#include <cstdint>

namespace qev::gfl {

// Borrowed pointers only; the memory stays with the caller. set reads mode and the nine index
// pointers whatever the mode, so these must be valid even for an operation that has no use for
// them.
struct SetArguments {
  const int64_t* n;              // 1
  const int64_t* option_record;  // 2
  const int64_t* comps;          // 4
  const int64_t* nw;             // 5
  const char* label;             // 6
  const int64_t* ids;            // 7
  const int64_t* feed;           // 8
  const int64_t* hf;             // 9
  const int64_t* pressure;       // 10
  const int64_t* diag;           // 11
  void* setting1;                // 12
  void* setting2;                // 13
  const int64_t* code;           // 14
  const int64_t* mode;           // 15
  int64_t *i17, *i18, *i19, *i20, *i21, *i22, *i23, *i24, *i25;
  double* values;                // 26
  double* var_scales;            // 27
  // eq, lv and nz are running counters: an operation places its rows, locals or entries after the
  // incoming value and moves the counter on.
  int64_t* eq;                   // 28
  int64_t* lv;                   // 29
  int64_t* nz;                   // 30
  double* y_out;                 // 31
  double* x_out;                 // 32
  int64_t* var_names;            // 33
  int64_t* eq_names;             // 34
  int64_t* rows;                 // 35
  int64_t* cols;                 // 36
  double *upper, *lower, *step;  // 37, 38, 39
  double* eq_scales;             // 40
  double* residuals;             // 41
  double* jacobian;              // 42
};

// Returns no status, and an unknown mode leaves the arguments untouched.
void set(const SetArguments& a) noexcept;

}  // namespace qev::gfl
