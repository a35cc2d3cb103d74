// The real, integer and character arenas. All three hand out space in one
// region of HOST_PARAM_STORE (from refhost::arena_base() on), as a stack:
// a block given back is released, and the region shrinks as soon as the
// blocks above it are gone too. Every block is recorded, so a test can check
// that all were given back, and a double or foreign free is reported on
// stderr and counted. Nothing here allocates on the heap.
#include <algorithm>
#include <cstdio>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost_internal.h"

namespace refhost {
namespace {

enum class Kind { real, integer, character };

struct Block {
  int64_t word;   // first word position in the store
  int64_t words;  // size in words
  Kind kind;
  bool live;
};

constexpr int kMaxBlocks = 4096;
Block blocks[kMaxBlocks];
int block_count = 0;
int64_t top = detail::kArenaBase;  // next free word
// The highest word past any block taken since the store was last cleared:
// the store's words from there on are still zero.
int64_t peak = detail::kArenaBase;
ArenaStats stats;

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::real: return "real";
    case Kind::integer: return "integer";
    default: return "character";
  }
}

int64_t& live_counter(Kind k) {
  switch (k) {
    case Kind::real: return stats.live_real;
    case Kind::integer: return stats.live_int;
    default: return stats.live_char;
  }
}

int64_t take(Kind kind, int64_t words) {
  if (words < 0) words = 0;
  if (block_count == kMaxBlocks || top + words > HOST_PARAM_STORE_SIZE + 1) {
    std::fprintf(stderr,
                 "refhost: %s arena exhausted (%lld words asked, %d blocks live)\n",
                 kind_name(kind), static_cast<long long>(words), block_count);
    ++stats.errors;
    return top;  // the caller assumes success; this is reported and counted
  }
  blocks[block_count++] = Block{top, words, kind, true};
  const int64_t w = top;
  top += words;
  peak = std::max(peak, top);
  ++stats.allocations;
  ++live_counter(kind);
  return w;
}

void give_back(Kind kind, int64_t word) {
  for (int b = block_count - 1; b >= 0; --b) {
    if (blocks[b].live && blocks[b].word == word && blocks[b].kind == kind) {
      blocks[b].live = false;
      --live_counter(kind);
      while (block_count > 0 && !blocks[block_count - 1].live) {
        top = blocks[--block_count].word;
      }
      return;
    }
  }
  std::fprintf(stderr,
               "refhost: HOST_FREE of %s position %lld, which is not a live %s block "
               "(given back twice, or never taken)\n",
               kind_name(kind), static_cast<long long>(word), kind_name(kind));
  ++stats.errors;
}

int64_t words_for_chars(int64_t n) { return (n + 7) / 8; }
int64_t char_position(int64_t word) { return 8 * (word - 1) + 1; }
int64_t word_of_char_position(int64_t p) { return (p - 1) / 8 + 1; }

}  // namespace

ArenaStats arena_stats() { return stats; }
int64_t arena_base() { return detail::kArenaBase; }

namespace detail {
int64_t arena_peak() { return peak; }
void forget_arena_peak() { peak = std::max(top, kArenaBase); }

void reset_arenas() {
  if (block_count != 0) {
    for (int b = 0; b < block_count; ++b) {
      if (blocks[b].live) {
        std::fprintf(stderr, "refhost: %s block at %lld (%lld words) was never given back\n",
                     kind_name(blocks[b].kind), static_cast<long long>(blocks[b].word),
                     static_cast<long long>(blocks[b].words));
      }
    }
  }
  block_count = 0;
  top = kArenaBase;
  stats = ArenaStats{};
}
}  // namespace detail

}  // namespace refhost

using refhost::Kind;

extern "C" {

int64_t HOST_ALLOC_REAL(const int64_t* n) { return refhost::take(Kind::real, *n); }
void HOST_FREE_REAL(const int64_t* p) { refhost::give_back(Kind::real, *p); }

int64_t HOST_ALLOC_INT(const int64_t* n) { return refhost::take(Kind::integer, *n); }
void HOST_FREE_INT(const int64_t* p) { refhost::give_back(Kind::integer, *p); }

int64_t HOST_ALLOC_CHAR(const int64_t* n) {
  return refhost::char_position(refhost::take(Kind::character, refhost::words_for_chars(*n)));
}
void HOST_FREE_CHAR(const int64_t* p) {
  refhost::give_back(Kind::character, refhost::word_of_char_position(*p));
}

}  // extern "C"
