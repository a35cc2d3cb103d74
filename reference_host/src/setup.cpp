// The reference host's set-up for hosts written in C or Fortran: short
// forwards into refhost::thermo and refhost::reset, with the texts of the
// calling convention (length by value, trailing blanks ignored, results
// blank-padded).
#include "refhost/setup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "refhost/control.h"
#include "refhost/thermo.h"

namespace {

namespace thermo = refhost::thermo;

// A text argument: len characters, or up to the NUL when len is negative or
// a NUL comes first; trailing blanks dropped.
std::string text_of(const char* s, int64_t len) {
  if (!s) return {};
  size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
  if (const void* nul = std::memchr(s, '\0', n)) n = static_cast<size_t>(static_cast<const char*>(nul) - s);
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s, n);
}

// Writes text into out, blank-padded or cut to len characters.
void put_text(const std::string& text, char* out, int64_t len) {
  if (!out || len <= 0) return;
  const size_t n = static_cast<size_t>(len);
  std::memset(out, ' ', n);
  std::memcpy(out, text.data(), std::min(n, text.size()));
}

}  // namespace

extern "C" {

void REFHOST_RESET(void) {
  refhost::reset();
  thermo::reset_definitions();
  refhost::set_backend(nullptr);
  refhost::set_diag_capture(false);
}

int64_t REFHOST_MODEL(const char* name, int64_t name_len) {
  std::string n = text_of(name, name_len);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (thermo::Model m : {thermo::Model::ideal, thermo::Model::wilson, thermo::Model::peng_robinson,
                          thermo::Model::constant_k})
    if (n == thermo::model_name(m)) return static_cast<int64_t>(m);
  return 0;
}

int64_t REFHOST_COMPONENT(const char* id, int64_t id_len) {
  const std::string s = text_of(id, id_len);
  return s.empty() ? 0 : thermo::find_component(s);
}

int64_t REFHOST_COMPONENT_COUNT(void) { return thermo::component_count(); }

int64_t REFHOST_TABLE_STATUS(char* message, int64_t message_len) {
  const std::string& error = thermo::table_error();
  put_text(error, message, message_len);
  return error.empty() ? 0 : 1;
}

int64_t REFHOST_DEFINE_COMPONENT(const char* id, const double* mw, const double* tc,
                                 const double* pc, const double* omega, const double* cp,
                                 char* why, int64_t id_len, int64_t why_len) {
  thermo::ComponentData d;
  d.id = text_of(id, id_len);
  d.mw = *mw;
  d.tc = *tc;
  d.pc = *pc;
  d.omega = *omega;
  d.has_cp = cp != nullptr;
  if (cp) {
    std::copy(cp, cp + 5, d.cp);
    d.cp_tmin = 50.0;
    d.cp_tmax = 1000.0;
  }
  std::string reason;
  const int64_t number = thermo::define_component(d, &reason);
  put_text(reason, why, why_len);
  return number;
}

void REFHOST_SET_KIJ(const int64_t* i, const int64_t* j, const double* kij) {
  thermo::set_kij(*i, *j, *kij);
}

void REFHOST_SET_CONSTANT_K(const int64_t* c, const double* k) { thermo::set_constant_k(*c, *k); }

void REFHOST_USE_THERMO(void) { thermo::install(); }

void REFHOST_USE_SCRIPTED(void) { refhost::set_backend(nullptr); }

}  // extern "C"
