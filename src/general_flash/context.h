// What the general flash's initialisation, residual and Jacobian routines
// share around their library work: the property request vector, the property
// context, the unit lookup and the framed diagnostic boxes, and holders for
// the integer and character arena blocks.
#pragma once

#include <cstdint>

#include "host/diagnostics.h"
#include "qev/host_services.h"

namespace qev::gfl {

// The 75 integers every library property call receives first: -1 except the
// phase list (1, 2), the five unit indices (3..7) and 1, n, 1, n (11..14).
struct PropertyRequest {
  int64_t v[75];
  explicit PropertyRequest(int64_t n) noexcept;
};

// The property context of one operation: PLIB_BEGIN(1, option record) on
// construction, PLIB_END on close() or destruction (once).
class PropertyContext {
 public:
  explicit PropertyContext(const int64_t* option_record) noexcept;
  ~PropertyContext() { close(); }
  PropertyContext(const PropertyContext&) = delete;
  PropertyContext& operator=(const PropertyContext&) = delete;
  void close() noexcept;

 private:
  bool open_ = true;
};

// Which routine reports: its identifier words and its lower-case name for
// the boxes ("qev_gflres").
struct Reporter {
  host::RoutineId id;
  const char* name;
  int64_t level;  // the block's diagnostic level
};

// Looks up the five unit indices into request entries 3..7 (error flag
// cleared before the first lookup); on an error the units box.
void look_up_units(PropertyRequest& request, const Reporter& who) noexcept;
// The property box, after a failed property call.
void report_property_failure(const Reporter& who) noexcept;

// Blocks of the host's integer and character arenas, given back when the
// holder goes out of scope.
class IntBlock {
 public:
  explicit IntBlock(int64_t n) noexcept : pos_(HOST_ALLOC_INT(&n)) {}
  ~IntBlock() { HOST_FREE_INT(&pos_); }
  IntBlock(const IntBlock&) = delete;
  IntBlock& operator=(const IntBlock&) = delete;
  // The host's integer arena shares the 64-bit words of HOST_PARAM_STORE.
  int64_t* data() const noexcept {
    // cppcheck-suppress invalidPointerCast
    return reinterpret_cast<int64_t*>(HOST_PARAM_STORE) + (pos_ - 1);
  }

 private:
  int64_t pos_;
};

class CharBlock {
 public:
  explicit CharBlock(int64_t n) noexcept : pos_(HOST_ALLOC_CHAR(&n)) {}
  ~CharBlock() { HOST_FREE_CHAR(&pos_); }
  CharBlock(const CharBlock&) = delete;
  CharBlock& operator=(const CharBlock&) = delete;
  char* data() const noexcept { return reinterpret_cast<char*>(HOST_PARAM_STORE) + (pos_ - 1); }

 private:
  int64_t pos_;
};

}  // namespace qev::gfl
