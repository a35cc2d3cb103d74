// The flowsheet's equation system as the host owns it: the value vector,
// the scale, bound and type vectors by variable position, the residual and
// equation-scale vectors by equation number, the sparsity and value lists by
// non-zero position, and the name lists. Blocks write their shares into
// these at the positions their counters give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qevfs {

// Words per name record: long enough for every name the blocks build.
constexpr int64_t kWordsPerName = 24;

struct Counters {
  int64_t eq = 0, lv = 0, nz = 0;
};

struct System {
  int64_t nvar = 0, neq = 0, nnz = 0;
  std::vector<double> x;                 // values, position p at x[p - 1]
  std::vector<double> xscale, upper, lower, step;
  std::vector<int64_t> types;            // variable type codes
  std::vector<int64_t> var_names;        // kWordsPerName words a record
  std::vector<double> residuals, rscale; // by equation number
  std::vector<int64_t> eq_names;
  std::vector<int64_t> rows, cols;       // by non-zero position
  std::vector<double> values;

  // Sizes the lists once the dimensions are known (plus one spare slot).
  void allocate(int64_t variables, int64_t equations, int64_t nonzeros);

  double& value(int64_t p) { return x[p - 1]; }
  std::string var_name(int64_t p) const;
  std::string eq_name(int64_t e) const;
  void set_var_name(int64_t p, const std::string& name);
  void set_eq_name(int64_t e, const std::string& name);
};

// Text of a name record (four characters from each word, blanks trimmed).
std::string record_text(const int64_t* record, int64_t nw);
void write_record(int64_t* record, int64_t nw, const std::string& text);
// Identifier words: four characters then four blanks per word.
void identifier_words(const std::string& text, int64_t* words, int nwords);

}  // namespace qevfs
