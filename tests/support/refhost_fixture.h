// The fixture every test of the library starts from: the reference host
// reset to its start-up state, and on the way out the checks that hold after
// any operation (arenas balanced, diagnostic brackets closed).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/scripted.h"

namespace qevtest {

class RefHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    refhost::set_backend(nullptr);
    refhost::reset();
  }
  void TearDown() override {
    const refhost::ArenaStats a = refhost::arena_stats();
    EXPECT_EQ(a.live_real, 0) << "real arena blocks not given back";
    EXPECT_EQ(a.live_int, 0) << "integer arena blocks not given back";
    EXPECT_EQ(a.live_char, 0) << "character arena blocks not given back";
    EXPECT_EQ(a.errors, 0) << "arena misuse";
    EXPECT_EQ(refhost::diag_depth(), 0) << "HOST_DIAG_ENTER without EXIT";
    EXPECT_EQ(refhost::diag_unbalanced_exits(), 0) << "HOST_DIAG_EXIT without ENTER";
    refhost::set_backend(nullptr);
  }
  refhost::ScriptedBackend& host() { return refhost::scripted(); }
};

// Sets HOST_BLOCK_ID from an identifier of up to 8 characters.
inline void set_block_id(const std::string& id) {
  char bytes[16];
  std::memset(bytes, ' ', sizeof bytes);
  for (size_t i = 0; i < id.size() && i < 8; ++i) bytes[(i / 4) * 8 + i % 4] = id[i];
  std::memcpy(HOST_BLOCK_ID, bytes, sizeof bytes);
}

// The characters of a name record of nw words (first four bytes of each).
inline std::string record_text(const int64_t* record, int64_t nw) {
  std::string s;
  for (int64_t j = 0; j < nw; ++j) {
    char c[8];
    std::memcpy(c, &record[j], 8);
    s.append(c, 4);
  }
  return s;
}

// Same, with trailing blanks removed.
inline std::string record_name(const int64_t* record, int64_t nw) {
  std::string s = record_text(record, nw);
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Words holding four characters then four blanks (component identifiers).
inline std::vector<int64_t> identifier_words(const std::vector<std::string>& ids) {
  std::vector<int64_t> words;
  for (const std::string& id : ids) {
    for (int half = 0; half < 2; ++half) {
      char c[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      for (int i = 0; i < 4; ++i) {
        const size_t at = static_cast<size_t>(half * 4 + i);
        if (at < id.size()) c[i] = id[at];
      }
      int64_t w;
      std::memcpy(&w, c, 8);
      words.push_back(w);
    }
  }
  return words;
}

}  // namespace qevtest
