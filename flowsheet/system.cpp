/*
 * Sizes the equation system's arrays and converts names between strings and the packed records
 * that hold them. allocate must run before the name accessors, as it gives the arrays they index
 * their length. write_record and record_text share one layout, four characters to an eight-byte
 * word.
 */
#include "system.h"

#include <cstring>

namespace qevfs {

void System::allocate(int64_t variables, int64_t equations, int64_t nonzeros) {
  nvar = variables;
  neq = equations;
  nnz = nonzeros;
  // One slot more than each count; assign also discards any earlier contents.
  const auto v = static_cast<size_t>(variables + 1), e = static_cast<size_t>(equations + 1),
             z = static_cast<size_t>(nonzeros + 1);
  x.assign(v, 0.0);
  xscale.assign(v, 1.0);
  upper.assign(v, 1e30);
  lower.assign(v, -1e30);
  step.assign(v, 1e30);
  types.assign(v, 0);
  int64_t blanks;
  // Eight spaces in one word, so a name not yet set reads back as an empty string.
  std::memset(&blanks, ' ', sizeof blanks);
  var_names.assign(v * kWordsPerName, blanks);
  residuals.assign(e, 0.0);
  rscale.assign(e, 1.0);
  eq_names.assign(e * kWordsPerName, blanks);
  rows.assign(z, 0);
  cols.assign(z, 0);
  values.assign(z, 0.0);
}

// Takes the first four bytes of each word, then strips trailing blanks; leading ones stay.
std::string record_text(const int64_t* record, int64_t nw) {
  std::string s;
  for (int64_t j = 0; j < nw; ++j) {
    char c[8];
    std::memcpy(c, &record[j], 8);
    s.append(c, 4);
  }
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Overwrites all nw words, padding with blanks and cutting text beyond 4 * nw characters: with nw
// 2, ten characters keep eight.
void write_record(int64_t* record, int64_t nw, const std::string& text) {
  for (int64_t j = 0; j < nw; ++j) {
    char c[8];
    std::memset(c, ' ', sizeof c);
    for (int k = 0; k < 4; ++k) {
      const size_t at = static_cast<size_t>(j * 4 + k);
      if (at < text.size()) c[k] = text[at];
    }
    std::memcpy(&record[j], c, 8);
  }
}

void identifier_words(const std::string& text, int64_t* words, int nwords) {
  write_record(words, nwords, text);
}

// Positions start at 1, so name 1 begins at word 0.
std::string System::var_name(int64_t p) const {
  return record_text(&var_names[static_cast<size_t>((p - 1) * kWordsPerName)], kWordsPerName);
}
std::string System::eq_name(int64_t e) const {
  return record_text(&eq_names[static_cast<size_t>((e - 1) * kWordsPerName)], kWordsPerName);
}
void System::set_var_name(int64_t p, const std::string& name) {
  write_record(&var_names[static_cast<size_t>((p - 1) * kWordsPerName)], kWordsPerName, name);
}
void System::set_eq_name(int64_t e, const std::string& name) {
  write_record(&eq_names[static_cast<size_t>((e - 1) * kWordsPerName)], kWordsPerName, name);
}

}  // namespace qevfs
