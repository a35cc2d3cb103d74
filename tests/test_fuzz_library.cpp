// A seeded random host over the library's routines: the property relations
// (MW, EN, SM, VM, CP through their dispatchers in every mode and each
// operation routine, ENC and SMC) and the two flash blocks' dispatchers in
// every mode. Each call gets lists sized from its block's DIM with guard
// words on both sides, a random mix of host and local variable indices,
// component counts from 0, and NaN, infinities, huge, tiny and negative
// values among its inputs. After every call: the guards intact, the counters
// where DIM says, no heap allocation, the host's arenas balanced, every
// diagnostic ENTER closed by its EXIT. A fixed seed and a short run here;
// `make fuzz` runs many more calls (QEV_FUZZ_CALLS, QEV_FUZZ_SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/allocation_counter.h"

namespace {

using Rng = std::mt19937_64;
// The quiet bit is clear, so these bits differ from the quiet NaN that special() hands out: an
// ordinary NaN written over a guard word still shows as a change.
constexpr uint64_t kGuardBits = 0x7FF4DEADBEEF0013ull;  // a signalling NaN
constexpr int64_t kGuardInt = -1313131313131313;
constexpr int64_t kGuard = 4;  // guard words on each side of a list

// An unset or empty variable gives the fallback. Text is read as a decimal number, and text that
// does not start with one counts as 0.
size_t env_count(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}
// Draws from 0 to n - 1. With n 0 it returns 0 without drawing, because n - 1 would wrap round to
// the largest size_t.
size_t below(Rng& rng, size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

// The bits are copied, not converted, so the double holds exactly kGuardBits; a cast would turn
// the integer's value into a double instead.
double guard_real() {
  double d;
  std::memcpy(&d, &kGuardBits, sizeof d);
  return d;
}

// A value a careless routine trips over, or an ordinary one.
double special(Rng& rng, double ordinary) {
  // Draws 0 to 7 replace or negate the value and 8 to 11 keep it, so about one input in three
  // stays ordinary and a call with many inputs usually mixes both sorts.
  switch (below(rng, 12)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    // Still finite, but doubling it overflows to infinity.
    case 3: return 1e308;
    // Below the smallest normal double, about 2.2e-308, so it is subnormal and its reciprocal
    // overflows.
    case 4: return 1e-310;
    case 5: return -0.0;
    case 6: return 0.0;
    case 7: return -ordinary;
    default: return ordinary;
  }
}

// A host list of n positions (1-based) with kGuard guard words on each side.
template <class T>
struct Guarded {
  // Guards and positions share one allocation. For n = 3 it has 11 elements: b[0] to b[3] are
  // guards, b[4] to b[6] are positions 1 to 3, and b[7] to b[10] are guards again.
  std::vector<T> b;
  int64_t n = 0;
  // Fills the positions with the guard value too, so an entry nobody sets before a call reads as a
  // signalling NaN or kGuardInt, not as zero. A size of 0 still gives eight guard words and a
  // valid pointer, so a write to an empty list is seen.
  void make(int64_t size, T guard) {
    n = size;
    b.assign(static_cast<size_t>(size + 2 * kGuard), guard);
  }
  // Points at the last guard word before the list, so p()[0] is a guard and callers pass p() + 1
  // to a routine that expects the address of its first element.
  T* p() { return b.data() + kGuard - 1; }  // p()[1] is position 1
  T& at(int64_t k) { return p()[k]; }
  // Compares bytes, since a NaN guard is unequal to itself under ==. Each step tests the k-th word
  // from the front and the k-th from the back.
  bool guards_intact(T guard) const {
    auto same = [&](const T& v) { return std::memcmp(&v, &guard, sizeof(T)) == 0; };
    for (int64_t k = 0; k < kGuard; ++k)
      if (!same(b[static_cast<size_t>(k)]) || !same(b[b.size() - 1 - static_cast<size_t>(k)])) return false;
    return true;
  }
};

// Running totals that a routine reads as its starting point and may advance: eq sizes the equation
// lists, lv the variable lists, and nz the row, column and value lists. They are totals including
// what came before the block, not the block's own share.
struct Counters {
  int64_t eq = 0, lv = 0, nz = 0;
  bool operator==(const Counters& o) const { return eq == o.eq && lv == o.lv && nz == o.nz; }
};

// The lists of one call, sized from the block's dimensions above the
// starting counters.
struct Lists {
  Guarded<double> x, xscale, upper, lower, step, res, rscale, values, work, ywork, xwork, comp;
  Guarded<int64_t> var_names, eq_names, rows, cols;
  // Takes absolute totals, so the lists also hold the positions in front of the block's own, and a
  // write there stays inside the allocation. Name lists hold nw words for an entry, but at least
  // one, so that nw = 0 still leaves room for an index.
  void make(int64_t nvar, int64_t neq, int64_t nnz, int64_t nc, int64_t nw) {
    const double g = guard_real();
    for (auto* l : {&x, &xscale, &upper, &lower, &step}) l->make(nvar, g);
    for (auto* l : {&res, &rscale}) l->make(neq, g);
    values.make(nnz, g);
    // One position more than the components, and never fewer than two: NC 0 gives 2, NC 5 gives 6.
    for (auto* l : {&work, &ywork, &xwork, &comp}) l->make(std::max<int64_t>(nc, 1) + 1, g);
    var_names.make(nvar * std::max<int64_t>(nw, 1), kGuardInt);
    eq_names.make(neq * std::max<int64_t>(nw, 1), kGuardInt);
    rows.make(nnz, kGuardInt);
    cols.make(nnz, kGuardInt);
  }
  // Returns the names of the damaged lists, each after a blank, or an empty string when the guards
  // are intact; finish() compares with the empty string so that a failure prints the names.
  std::string broken_guards() const {
    std::string out;
    const double g = guard_real();
    const char* names[] = {"x", "xscale", "upper", "lower", "step", "res", "rscale", "values", "work", "ywork",
                           "xwork", "composition"};
    // Must keep the order of names above, since the two arrays are read with the same index.
    const Guarded<double>* reals[] = {&x, &xscale, &upper, &lower, &step, &res, &rscale, &values,
                                      &work, &ywork, &xwork, &comp};
    for (size_t i = 0; i < std::size(reals); ++i)
      if (!reals[i]->guards_intact(g)) out += std::string(" ") + names[i];
    const char* inames[] = {"var_names", "eq_names", "rows", "cols"};
    const Guarded<int64_t>* ints[] = {&var_names, &eq_names, &rows, &cols};
    for (size_t i = 0; i < std::size(ints); ++i)
      if (!ints[i]->guards_intact(kGuardInt)) out += std::string(" ") + inames[i];
    return out;
  }
};

// Checks around one call.
class CallCheck {
 public:
  // Takes the baseline that finish() compares with, so it has to be built after the set-up and
  // directly before run(). The arena and exit counts are compared as differences; the ENTER depth
  // must be 0 outright.
  explicit CallCheck(std::string what) : what_(std::move(what)) {
    refhost::clear_diag_records();
    arena_ = refhost::arena_stats();
    exits_ = refhost::diag_unbalanced_exits();
  }
  // For a caller that learns which routine ran only after the call; the new text is used by the
  // messages of finish().
  void rename(std::string what) { what_ = std::move(what); }
  template <class F>
  void run(F&& call) {
    // The scope encloses just the call, and its count is read before the scope ends. Anything the
    // passed function allocates itself would be charged to the library, so such functions build no
    // strings or containers.
    qevtest::AllocationScope alloc;
    call();
    allocations_ = alloc.count();
  }
  // Each counter stays, moves by the block's DIM count, or by `other` (a
  // routine's own count; -1: none).
  void finish(const Lists& l, const Counters& before, const Counters& after, const Counters& dim,
              const Counters& other = {-1, -1, -1}) {
    // Needs run() to have been called first, as the allocation count is stored there. The
    // expectations do not stop at the first failure, so one bad call reports all that it upset.
    EXPECT_EQ(allocations_, 0) << what_ << ": heap allocations";
    const refhost::ArenaStats a = refhost::arena_stats();
    EXPECT_EQ(a.live_real, arena_.live_real) << what_ << ": arena not balanced";
    EXPECT_EQ(a.live_int, arena_.live_int) << what_ << ": arena not balanced";
    EXPECT_EQ(a.live_char, arena_.live_char) << what_ << ": arena not balanced";
    EXPECT_EQ(a.errors, arena_.errors) << what_ << ": arena errors";
    EXPECT_EQ(refhost::diag_depth(), 0) << what_ << ": ENTER without EXIT";
    EXPECT_EQ(refhost::diag_unbalanced_exits(), exits_) << what_ << ": EXIT without ENTER";
    EXPECT_EQ(l.broken_guards(), "") << what_ << ": guard words written";
    // Each counter stays or moves by exactly its DIM count.
    auto fits = [](int64_t b, int64_t a, int64_t by_dim, int64_t own) {
      // With b = 7, by_dim = 5 and own = 3, the values 7, 12 and 10 pass and any other fails. An
      // own count of 0 adds nothing to the first case, and a negative one is left out.
      return a == b || a == b + by_dim || (own >= 0 && a == b + own);
    };
    EXPECT_TRUE(fits(before.eq, after.eq, dim.eq, other.eq)) << what_ << ": eq " << after.eq;
    EXPECT_TRUE(fits(before.lv, after.lv, dim.lv, other.lv)) << what_ << ": lv " << after.lv;
    EXPECT_TRUE(fits(before.nz, after.nz, dim.nz, other.nz)) << what_ << ": nz " << after.nz;
  }

 private:
  std::string what_;
  refhost::ArenaStats arena_;
  int64_t exits_ = 0, allocations_ = 0;
};

// Component numbers are drawn from 1 to this value, both included.
const int64_t kBundled = 22;

// The result may be shorter than nc: draws of 5, 2 and 5 come back as 2, 5. Callers must therefore
// take their component count from the size of the result and not from the number they asked for.
std::vector<int64_t> random_components(Rng& rng, int64_t nc) {
  std::vector<int64_t> c;
  for (int64_t i = 0; i < nc; ++i) c.push_back(1 + static_cast<int64_t>(below(rng, kBundled)));
  std::sort(c.begin(), c.end());
  // unique() drops only neighbouring duplicates, which is why the list is sorted first.
  c.erase(std::unique(c.begin(), c.end()), c.end());
  return c;
}

// Every routine the library exports, by name, as the harness has called it
// (tests/test_exports.cpp holds the library to the same table).
std::set<std::string>& called() {
  // One set for the whole process, filled by mark() and read when the test ends.
  static std::set<std::string> s;
  return s;
}
// Inserting builds a string and a set node on the heap, so this must stay outside
// CallCheck::run().
void mark(const char* routine) { called().insert(routine); }

// Reads the names separated by white space, any number to a line, and skips empty lines and lines
// that start with #.
std::set<std::string> exported_routines() {
  std::ifstream in(QEV_SOURCE_DIR "/src/exports/routine_table.txt");
  std::set<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    for (std::string w; words >> w;) out.insert(w);
  }
  return out;
}

// ---- single-row relations ---------------------------------------------------

enum class Rel { mw, en, sm, vm, cp, enc, smc };
// The enum value is the index, so the table must follow the order of Rel. The names also form the
// routine names passed to mark().
const char* rel_name(Rel r) {
  static const char* n[] = {"MW", "EN", "SM", "VM", "CP", "ENC", "SMC"};
  return n[static_cast<int>(r)];
}

// Makes one call to one routine of one relation: draws a layout, asks the relation's DIM for the
// totals, sizes the guarded lists from them, then runs the drawn operation inside a CallCheck. The
// random draws come in a fixed order from one generator, so adding or moving one changes the calls
// a given seed produces.
void fuzz_single_row(Rng& rng, int64_t max_nc) {
  const Rel rel = static_cast<Rel>(below(rng, 7));
  std::vector<int64_t> comps = random_components(rng, static_cast<int64_t>(below(rng, max_nc + 1)));
  int64_t nc = static_cast<int64_t>(comps.size());
  const int64_t nw = static_cast<int64_t>(below(rng, 4));
  // The variable counter starts at NC + 3 or higher, so that the host's composition, pressure,
  // temperature and result indices all lie below the first local a relation could add.
  Counters start{static_cast<int64_t>(below(rng, 20)), static_cast<int64_t>(nc + 3 + below(rng, 50)),
                 static_cast<int64_t>(below(rng, 30))};
  // DIM advances a copy and start keeps the original values: their difference is the block's own
  // count, and the call under test begins from start again.
  Counters dim = start;
  switch (rel) {
    case Rel::mw: QEV_MWDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
    case Rel::en: QEV_ENDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
    case Rel::sm: QEV_SMDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
    case Rel::vm: QEV_VMDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
    case Rel::cp: QEV_CPDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
    case Rel::enc: QEV_ENCDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
    case Rel::smc: QEV_SMCDIM(&nc, &dim.eq, &dim.lv, &dim.nz); break;
  }
  const Counters count{dim.eq - start.eq, dim.lv - start.lv, dim.nz - start.nz};
  Lists l;
  // Sized from the advanced totals, so DIM must have run by now. With start.eq = 7 and one row
  // added, the residual list has 8 positions.
  l.make(dim.lv, dim.eq, dim.nz, nc, nw);
  // Host variables: composition 1..NC (or anywhere below the locals), P, T, Y.
  const int64_t xi = 1 + static_cast<int64_t>(below(rng, 2)), yi = nc + 3, pi = nc + 1, ti = nc + 2;
  for (int64_t k = 1; k <= std::min<int64_t>(dim.lv, nc + 3); ++k) l.x.at(k) = 0.0;
  // At NC 0 the loop does not run, so the division by NC is never reached. The position after the
  // last component keeps its guard value.
  for (int64_t i = 0; i < nc; ++i) l.comp.at(i + 1) = special(rng, 1.0 / static_cast<double>(nc));
  // These and the composition are drawn independently, so one call may combine, say, a NaN
  // pressure with an ordinary temperature.
  double p = special(rng, 2e5), t = special(rng, 320.0), y = special(rng, 1e7);
  int64_t phase = static_cast<int64_t>(below(rng, 4)), method = static_cast<int64_t>(below(rng, 6)),
          diag = static_cast<int64_t>(below(rng, 3)), mode = static_cast<int64_t>(below(rng, 7));
  // fabs removes the sign but still lets NaN, infinity and zero through. The other factors stay
  // fixed.
  double base = std::fabs(special(rng, 1.0)), cx = 1.0, cpscale = 1e5, ct = 100.0, pert = 1e-3;
  const int op = static_cast<int>(below(rng, 6));  // 0 SET (mode), 1 DIM, 2 NAM, 3 SPR, 4 RES, 5 JAC
  const std::string what = std::string(rel_name(rel)) + " op " + std::to_string(op) + " mode " +
                           std::to_string(mode) + " NC " + std::to_string(nc) + " method " + std::to_string(method);
  Counters c = start;
  // The address of position 1, which a routine sees as the start of its composition.
  double* comp = l.comp.p() + 1;
  static const char* const ops[] = {"SET", "DIM", "NAM", "SPR", "RES", "JAC"};
  // The harness calls no SET or NAM for these two relations. Operations 0 to 2 all go to DIM, and
  // the name recorded below follows the same rule, so the record matches the routine really
  // called.
  const bool direct = rel == Rel::enc || rel == Rel::smc;
  mark((std::string("QEV_") + rel_name(rel) + ops[direct && op <= 2 ? 1 : op]).c_str());
  CallCheck check(what);
  // Only the operation picked above runs here. It advances c, never start, so finish() can compare
  // the two.
  check.run([&] {
    switch (rel) {
      case Rel::mw:
        if (op == 0) QEV_MWSET(&nc, comps.data(), comp, &y, &xi, &yi, &nw, &mode, &c.eq, &c.lv, &c.nz, l.work.p() + 1, nullptr, nullptr, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.res.p() + 1, l.values.p() + 1);
        else if (op == 1) QEV_MWDIM(&nc, &c.eq, &c.lv, &c.nz);
        else if (op == 2) QEV_MWNAM(&nc, comps.data(), &nw, &c.eq, &c.lv, &c.nz, nullptr, nullptr, l.eq_names.p() + 1);
        else if (op == 3) QEV_MWSPR(&nc, &xi, &yi, &c.eq, &c.lv, &c.nz, l.rows.p() + 1, l.cols.p() + 1);
        else if (op == 4) QEV_MWRES(&nc, comps.data(), comp, &y, &c.eq, &c.lv, &c.nz, l.work.p() + 1, l.res.p() + 1);
        else QEV_MWJAC(&nc, comps.data(), comp, &y, &c.eq, &c.lv, &c.nz, l.work.p() + 1, l.values.p() + 1);
        break;
      case Rel::en: case Rel::sm: case Rel::vm: {
        // The three relations take the same argument lists, so one set of function pointers serves
        // them all. A relation with a different signature needs its own case, as CP does for its
        // extra ct argument.
        auto set = rel == Rel::en ? QEV_ENSET : rel == Rel::sm ? QEV_SMSET : QEV_VMSET;
        auto nam = rel == Rel::en ? QEV_ENNAM : rel == Rel::sm ? QEV_SMNAM : QEV_VMNAM;
        auto spr = rel == Rel::en ? QEV_ENSPR : rel == Rel::sm ? QEV_SMSPR : QEV_VMSPR;
        auto res = rel == Rel::en ? QEV_ENRES : rel == Rel::sm ? QEV_SMRES : QEV_VMRES;
        auto jac = rel == Rel::en ? QEV_ENJAC : rel == Rel::sm ? QEV_SMJAC : QEV_VMJAC;
        auto dimr = rel == Rel::en ? QEV_ENDIM : rel == Rel::sm ? QEV_SMDIM : QEV_VMDIM;
        if (op == 0) set(&nc, &phase, &method, comps.data(), comp, &p, &t, &y, &xi, &pi, &ti, &yi, &base, &cx, &cpscale, &diag, &nw, &mode, &c.eq, &c.lv, &c.nz, l.work.p() + 1, nullptr, nullptr, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.res.p() + 1, l.values.p() + 1);
        else if (op == 1) dimr(&nc, &c.eq, &c.lv, &c.nz);
        else if (op == 2) nam(&nc, &phase, comps.data(), &nw, &c.eq, &c.lv, &c.nz, nullptr, nullptr, l.eq_names.p() + 1);
        else if (op == 3) spr(&nc, &xi, &pi, &ti, &yi, &c.eq, &c.lv, &c.nz, l.rows.p() + 1, l.cols.p() + 1);
        else if (op == 4) res(&nc, &phase, &method, comps.data(), comp, &p, &t, &y, &diag, &c.eq, &c.lv, &c.nz, l.work.p() + 1, l.res.p() + 1);
        else jac(&nc, &phase, &method, comps.data(), comp, &p, &t, &y, &diag, &pert, &cx, &cpscale, &c.eq, &c.lv, &c.nz, l.work.p() + 1, l.values.p() + 1);
        break;
      }
      case Rel::cp:
        if (op == 0) QEV_CPSET(&nc, &phase, &method, comps.data(), comp, &p, &t, &y, &xi, &pi, &ti, &yi, &base, &cx, &cpscale, &ct, &diag, &nw, &mode, &c.eq, &c.lv, &c.nz, l.work.p() + 1, nullptr, nullptr, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.res.p() + 1, l.values.p() + 1);
        else if (op == 1) QEV_CPDIM(&nc, &c.eq, &c.lv, &c.nz);
        else if (op == 2) QEV_CPNAM(&nc, &phase, comps.data(), &nw, &c.eq, &c.lv, &c.nz, nullptr, nullptr, l.eq_names.p() + 1);
        else if (op == 3) QEV_CPSPR(&nc, &xi, &pi, &ti, &yi, &c.eq, &c.lv, &c.nz, l.rows.p() + 1, l.cols.p() + 1);
        else if (op == 4) QEV_CPRES(&nc, &phase, &method, comps.data(), comp, &p, &t, &y, &diag, &c.eq, &c.lv, &c.nz, l.work.p() + 1, l.res.p() + 1);
        else QEV_CPJAC(&nc, &phase, &method, comps.data(), comp, &p, &t, &y, &diag, &pert, &cx, &cpscale, &ct, &c.eq, &c.lv, &c.nz, l.work.p() + 1, l.values.p() + 1);
        break;
      case Rel::enc: case Rel::smc: {
        // These two get the composition in the argument where the other relations get their work
        // list, and a null pointer in the usual composition argument. JAC also gets null for y and
        // for cx.
        auto dimr = rel == Rel::enc ? QEV_ENCDIM : QEV_SMCDIM;
        auto spr = rel == Rel::enc ? QEV_ENCSPR : QEV_SMCSPR;
        auto res = rel == Rel::enc ? QEV_ENCRES : QEV_SMCRES;
        auto jac = rel == Rel::enc ? QEV_ENCJAC : QEV_SMCJAC;
        if (op <= 2) dimr(&nc, &c.eq, &c.lv, &c.nz);
        else if (op == 3) spr(&nc, &xi, &pi, &ti, &yi, &c.eq, &c.lv, &c.nz, l.rows.p() + 1, l.cols.p() + 1);
        else if (op == 4) res(&nc, &phase, &method, comps.data(), nullptr, &p, &t, &y, &diag, &c.eq, &c.lv, &c.nz, comp, l.res.p() + 1);
        else jac(&nc, &phase, &method, comps.data(), nullptr, &p, &t, nullptr, &diag, &pert, nullptr, &cpscale, &c.eq, &c.lv, &c.nz, comp, l.values.p() + 1);
        break;
      }
    }
  });
  // No count of a routine's own is passed, so each counter may only stay or move by the full DIM
  // count.
  check.finish(l, start, c, count);
}

// ---- flash blocks ------------------------------------------------------------

// One flash block laid out by its DIM from a random mix of host and local
// indices, with every list sized from what DIM gave and guarded.
struct FlashCase {
  // Selects the GFL routines when true and the 2FL routines when false; both use the same layout
  // and lists.
  bool general = false;
  std::vector<int64_t> comps;
  int64_t nc = 0, nw = 0;
  // A positive entry is a host variable the block is to use; 0 leaves the variable to DIM. A
  // negative entry is taken later as one that DIM placed itself, which is why users take its
  // absolute value for a position or set it back to 0 before another DIM call.
  int64_t idx[9] = {};
  int64_t f1 = 1, hf = 0, pp = 0;
  Counters start, dim, count;
  Lists l;
  // Working space and variable types are kept apart from Lists, so finish() does not see their
  // guards; fuzz_flash checks them separately.
  Guarded<double> scratch;
  Guarded<int64_t> types;
  int64_t method = 1, stream = 1, diag = 0, flash_int = 50, code = 2;
  // The general routines take this record where the two-phase ones take method; make_flash puts
  // the same number in its first entry.
  int64_t option = 0, option_record[8] = {};
  double pert = 1e-3, a = 1e-6, s1 = 0, s2 = 0;
  // Four characters with no terminating null; the routines that need the length get it as a
  // trailing argument of 4.
  char label[4] = {'F', 'Z', ' ', ' '};
  std::vector<int64_t> ids;
  // First internal local of the two-phase block (PHI), after the block's own.
  int64_t phi() const { return dim.lv - 2 * nc - 2; }
};

// Expands to nine separate arguments and passes addresses, so a DIM call can write the indices it
// assigned back into the case. The argument is evaluated nine times and should be a plain
// variable.
#define QEV_NINE(f) &(f).idx[0], &(f).idx[1], &(f).idx[2], &(f).idx[3], &(f).idx[4], &(f).idx[5], &(f).idx[6], \
                    &(f).idx[7], &(f).idx[8]

// The order matters: the indices are chosen first, DIM completes them and gives the totals, the
// lists are sized from those totals, and only then are they filled. Filling by index before DIM
// has run would use indices and sizes that are not settled.
FlashCase make_flash(Rng& rng, int64_t max_nc, bool general) {
  FlashCase f;
  f.general = general;
  // NC from 0: a block of no components is laid out and called too.
  f.comps = random_components(rng, static_cast<int64_t>(below(rng, max_nc + 1)));
  f.nc = static_cast<int64_t>(f.comps.size());
  f.nw = static_cast<int64_t>(below(rng, 4));
  const int64_t nc = f.nc;
  // Host variables: feed flows 1..NC, hF, P, then the nine the block may use.
  f.hf = nc + 1, f.pp = nc + 2;
  // The fourth and fifth entries start groups of NC variables and the others are single. For NC 3
  // the indices are 6, 7, 8, 9, 12, 15, 16, 17 and 18, with the groups on 9 to 11 and 12 to 14. At
  // NC 0 the groups are empty and the entries around them share index 6.
  const int64_t host_first[9] = {nc + 3, nc + 4, nc + 5, nc + 6, 2 * nc + 6, 3 * nc + 6, 3 * nc + 7, 3 * nc + 8,
                                 3 * nc + 9};
  // The first entry is always a host variable; each of the others is one with even odds and
  // otherwise 0.
  for (int a = 0; a < 9; ++a) f.idx[a] = (a == 0 || below(rng, 2)) ? host_first[a] : 0;
  const int64_t hosts = 3 * nc + 9;
  // The variable counter starts at or above the last host index, 18 for NC 3, so locals cannot
  // fall on host variables.
  f.start = {static_cast<int64_t>(below(rng, 20)), hosts + static_cast<int64_t>(below(rng, 40)),
             static_cast<int64_t>(below(rng, 30))};
  f.dim = f.start;
  f.code = 1 + static_cast<int64_t>(below(rng, 6));
  f.option_record[0] = 1 + static_cast<int64_t>(below(rng, 4));
  f.method = f.option_record[0];
  if (general) QEV_GFLDIM(&f.nc, f.comps.data(), &f.option, QEV_NINE(f), &f.dim.eq, &f.dim.lv, &f.dim.nz);
  else QEV_2FLDIM(&f.nc, nullptr, QEV_NINE(f), &f.dim.eq, &f.dim.lv, &f.dim.nz);
  // What the block itself adds, which is the move finish() accepts for a routine that advances a
  // counter in full.
  f.count = {f.dim.eq - f.start.eq, f.dim.lv - f.start.lv, f.dim.nz - f.start.nz};
  f.l.make(f.dim.lv, f.dim.eq, f.dim.nz, nc, f.nw);
  const double g = guard_real();
  f.scratch.make(4 * nc, g);
  f.types.make(f.dim.lv, kGuardInt);
  // The whole vector is filled first and the feed, hF, P and temperature are then overwritten with
  // values of their usual size, some of them special again. In the other order the general fill
  // would wipe them out.
  for (int64_t k = 1; k <= f.dim.lv; ++k) f.l.x.at(k) = special(rng, 1.0);
  for (int64_t i = 0; i < nc; ++i) f.l.x.at(f.f1 + i) = special(rng, 1.0 / static_cast<double>(nc));
  f.l.x.at(f.hf) = special(rng, -1e7);
  f.l.x.at(f.pp) = special(rng, 5e5);
  f.l.x.at(std::llabs(f.idx[0])) = special(rng, 320.0);
  for (int64_t k = 1; k <= f.dim.lv; ++k) f.l.xscale.at(k) = special(rng, 1.0);
  // Residuals, scales and Jacobian values are filled in advance because a scaling routine may be
  // the only call made on this case, with no RES or JAC before it.
  for (int64_t k = 1; k <= f.dim.eq; ++k) f.l.res.at(k) = special(rng, 1.0);
  for (int64_t k = 1; k <= f.dim.nz; ++k) f.l.values.at(k) = special(rng, 1.0);
  // Both composition lists get the same draw for a component; position NC + 1 keeps its guard
  // value.
  for (int64_t i = 0; i < nc; ++i) f.l.ywork.at(i + 1) = f.l.xwork.at(i + 1) = special(rng, 1.0 / static_cast<double>(nc));
  f.diag = static_cast<int64_t>(below(rng, 3));
  f.pert = std::fabs(special(rng, 1e-3));
  f.a = special(rng, 1e-6);
  f.ids.assign(static_cast<size_t>(2 * nc + 2), 0x2020202020202020);
  return f;
}

// A position of the value vector for a routine that takes positions, not
// indices: the block's own (right) one, or anywhere a group of NC fits.
int64_t some_position(Rng& rng, const FlashCase& f, int64_t right) {
  // Half the draws give the right position. The rest lie between 1 and dim.lv - NC: with 50
  // variables and NC 3 the start is at most 47 and the group ends at 49 or below. The lower limit
  // of 1 keeps the range from becoming empty.
  if (below(rng, 2)) return right;
  return 1 + static_cast<int64_t>(below(rng, static_cast<size_t>(std::max<int64_t>(f.dim.lv - f.nc, 1))));
}

// How a routine may move the counters: each stays, or moves by the block's
// DIM count, or (`other`) by the routine's own count.
struct Moves {
  Counters other{-1, -1, -1};
};

// The library's own flash configuration, as its sizing call gives it: the
// variable and equation counts of its name tables.
void library_sizes(int64_t nc, const int64_t* comps, int64_t* nvar, int64_t* neq) {
  const int64_t model = 3, phases[2] = {2, 4}, zero = 0, option2 = 1;
  int64_t fh = 1, fv = 1, nnz = 0;
  // The call also returns a nonzero count and takes two more variables by address; these are
  // dropped and only the variable and equation counts go back to the caller.
  PLIB_FLASH_SIZES(&model, phases, &zero, &zero, &zero, &option2, &nc, comps, &fh, &fv, nvar, neq, &nnz);
}

// QEV_GFLMVD on its own: the library's name tables for the block's
// components, into records and equation names sized from the library's
// counts, every character list guarded. Made before the call (the lists are
// the host's heap, not the library's).
struct MvdCall {
  // Differs from the blanks and letters the lists are filled with, so text running past the end of
  // a list changes a guard.
  static constexpr char kGuardChar = '\x7f';
  int64_t nvar = 0, neq = 0, mode = 0;
  int64_t v[27] = {};
  Guarded<char> cn, units, q6, q5, prod, liq, vap, water, one, per, vd, items, ed;
  Guarded<int64_t> records, eq_names;

  MvdCall(Rng& rng, const FlashCase& f, int64_t eq) {
    // Must come first, since the description lists, the records and the equation names below are
    // sized from these two counts.
    library_sizes(f.nc, f.comps.data(), &nvar, &neq);
    // Makes a text list as the routine expects it: padded with blanks and without a terminating
    // null. "prod" in 8 characters becomes the word and four blanks. Text longer than the list is
    // cut, and a list of length 0 gets nothing.
    auto chars = [&](Guarded<char>& b, int64_t n, const char* text) {
      b.make(n, kGuardChar);
      std::memset(b.p() + 1, ' ', static_cast<size_t>(n));
      std::memcpy(b.p() + 1, text, std::min<size_t>(std::strlen(text), static_cast<size_t>(n)));
    };
    // Twelve characters for each component; only the first gets a name and the others stay blank.
    // The two spare characters keep the list from being empty at NC 0.
    chars(cn, f.nc * 12 + 2, "COMP1   ");
    chars(units, 7 * 16, "mol"), chars(q6, 6 * 16, "moles"), chars(q5, 5 * 16, "moles");
    chars(prod, 8, "prod"), chars(liq, 8, "liq"), chars(vap, 8, "vap"), chars(water, 8, "");
    chars(one, 1, ""), chars(per, nvar + 2, ""), chars(vd, nvar * 65 + 2, ""), chars(items, nvar * 30 + 2, "");
    chars(ed, neq * 65 + 2, "");
    const int64_t w = std::max<int64_t>(f.nw, 1);
    records.make(nvar * w, kGuardInt);
    // The library's names are written behind the eq equations already counted, so the list needs
    // room for both.
    eq_names.make((eq + neq) * w, kGuardInt);
    // Each of the 27 indices lies between 1 and nvar, or is 1 when the tables are empty, so the
    // records they select exist.
    for (int64_t& k : v) k = 1 + static_cast<int64_t>(below(rng, static_cast<size_t>(std::max<int64_t>(nvar, 1))));
    mode = static_cast<int64_t>(below(rng, 4));
  }
  // The integers at the end of the call are the entry widths of the text arguments, in argument
  // order: 12 for component names, 16 for units and quantities, and so on down to 4 for the label.
  // They must agree with the sizes used in the constructor, or the routine would step through the
  // lists with the wrong stride.
  void call(FlashCase& f, int64_t* eq) {
    static const int64_t option1 = 0, water_option = 0, extra = 0, minus1 = -1;
    QEV_GFLMVD(&f.nc, &option1, &water_option, &extra, &minus1, eq, cn.p() + 1, units.p() + 1, q6.p() + 1,
               q5.p() + 1, prod.p() + 1, liq.p() + 1, vap.p() + 1, water.p() + 1, one.p() + 1, per.p() + 1,
               vd.p() + 1, items.p() + 1, ed.p() + 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
               &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20],
               &v[21], &v[22], &v[23], &v[24], &v[25], &v[26], &neq, &nvar, records.p() + 1, eq_names.p() + 1,
               &f.nw, f.label, &mode, 12, 16, 16, 16, 8, 8, 8, 8, 1, 1, 65, 30, 65, 4);
  }
  std::string broken() const {
    std::string out;
    const char* names[] = {"component names", "units", "quantities6", "quantities5", "prod", "liq", "vap",
                           "water", "one_char", "per_variable", "var_descriptions", "items30", "eq_descriptions"};
    const Guarded<char>* lists[] = {&cn, &units, &q6, &q5, &prod, &liq, &vap, &water, &one, &per, &vd, &items, &ed};
    for (size_t i = 0; i < std::size(lists); ++i)
      if (!lists[i]->guards_intact(kGuardChar)) out += std::string(" ") + names[i];
    if (!records.guards_intact(kGuardInt)) out += " records";
    if (!eq_names.guards_intact(kGuardInt)) out += " library eq_names";
    return out;
  }
};

// Lays out one case and makes exactly one call on it. The lists that the call needs are prepared
// beforehand, and the recording of its name and the message text wait until afterwards, because
// both use the heap.
void fuzz_flash(Rng& rng, int64_t max_nc, bool general) {
  FlashCase f = make_flash(rng, max_nc, general);
  const int64_t nc = f.nc;
  Lists& l = f.l;
  double* x = l.x.p() + 1;
  double* xs = l.xscale.p() + 1;
  double* yw = l.ywork.p() + 1;
  double* xw = l.xwork.p() + 1;
  Counters c = f.start;
  Moves moves;
  // The dispatcher in a random mode, or one of the block's routines.
  const size_t op = below(rng, general ? 23 : 21);
  int64_t mode = static_cast<int64_t>(below(rng, 7));
  std::string what = std::string(general ? "GFL" : "2FL") + " routine " + std::to_string(op) + " mode " +
                     std::to_string(mode) + " NC " + std::to_string(nc) + " method " + std::to_string(f.method) +
                     " code " + std::to_string(f.code);
  // On the stack, to keep the heap count clean. The size is that of the largest user, QEV_GFLPNT,
  // which returns 38 positions; the derivative routines use the first three or six.
  int64_t out[38];
  std::unique_ptr<MvdCall> mvd;
  if (general && op == 9) mvd = std::make_unique<MvdCall>(rng, f, c.eq);
  const char* routine = "";  // marked after the call: the record is on the heap
  CallCheck check(what);
  check.run([&] {
    if (!general) {
      switch (op) {
        // Three values of op lead to the dispatcher, so it gets 3 in 21 two-phase calls; it has
        // seven modes to cover where the others have one behaviour each.
        case 0: case 1: case 2:
          routine = "QEV_2FLSET";
          QEV_2FLSET(&f.nc, &f.method, &f.stream, f.comps.data(), &f.nw, f.label, f.ids.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.pert, &f.flash_int, &f.code, &mode, nullptr, QEV_NINE(f), x, xs, &c.eq, &c.lv, &c.nz, yw, xw, l.var_names.p() + 1, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1, l.rscale.p() + 1, l.res.p() + 1, l.values.p() + 1);
          break;
        case 3: {
          routine = "QEV_2FLDIM";
          int64_t idx[9];
          // Puts the entries that DIM had placed back to 0, so this second call lays out the same
          // block from the same start. It works on a copy, because the case's own indices must
          // stay as they are.
          for (int k = 0; k < 9; ++k) idx[k] = f.idx[k] < 0 ? 0 : f.idx[k];
          QEV_2FLDIM(&f.nc, nullptr, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &c.eq, &c.lv, &c.nz);
          break;
        }
        case 4: routine = "QEV_2FLSPR"; QEV_2FLSPR(&f.nc, &f.f1, &f.hf, &f.pp, nullptr, QEV_NINE(f), &c.eq, &c.lv, &c.nz, l.rows.p() + 1, l.cols.p() + 1); break;
        // RES takes the variable counter before the equation counter, the reverse of SPR and JAC.
        // Both are plain integer pointers, so the compiler would not notice a swap.
        case 5: routine = "QEV_2FLRES"; QEV_2FLRES(&f.nc, &f.method, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.diag, nullptr, QEV_NINE(f), x, &c.lv, &c.eq, yw, xw, l.res.p() + 1); break;
        case 6: routine = "QEV_2FLINI"; QEV_2FLINI(&f.nc, &f.method, &f.stream, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.pert, &f.flash_int, &f.code, nullptr, QEV_NINE(f), &c.lv, yw, xw, x); break;
        case 7: routine = "QEV_2FLJAC"; QEV_2FLJAC(&f.nc, &f.method, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.a, nullptr, QEV_NINE(f), x, xs, &c.eq, &c.lv, &c.nz, yw, xw, l.values.p() + 1); break;
        case 8: {
          routine = "QEV_DENFLDX";
          const int64_t phase = 1 + static_cast<int64_t>(below(rng, 2));
          const int64_t flow1 = some_position(rng, f, f.f1), t = some_position(rng, f, std::llabs(f.idx[0]));
          // This routine fills a single row: it may advance the equations by 1 and the nonzeros by
          // NC + 2, which is 6 for NC 4, instead of by the block's full count.
          moves.other = {1, 0, nc + 2};
          QEV_DENFLDX(&f.nc, &phase, &f.method, f.comps.data(), &f.diag, &f.a, nullptr, &flow1, &f.pp, &t, x, nullptr, &c.eq, &c.nz, xw, f.scratch.p() + 1, l.values.p() + 1, &out[0], &out[1], &out[2]);
          break;
        }
        case 9: {
          routine = "QEV_DKVLDX";
          // The right positions follow from PHI: with dim.lv = 50 and NC 3, PHI is at 42, the K
          // group starts at 43 and the other group at 46. A random start may make the groups
          // overlap, which only changes the values read.
          const int64_t k1 = some_position(rng, f, f.phi() + 1), r1 = some_position(rng, f, f.phi() + 1 + nc);
          const int64_t t = some_position(rng, f, std::llabs(f.idx[0]));
          // NC rows of 3 NC + 2 entries: for NC 4 that is 4 equations and 56 nonzeros.
          moves.other = {nc, 0, nc * (3 * nc + 2)};
          QEV_DKVLDX(&f.nc, &f.method, f.comps.data(), &f.diag, &f.a, nullptr, &f.f1, &r1, &k1, &f.pp, &t, x, xs, &c.eq, &c.nz, yw, xw, f.scratch.p() + 1, l.values.p() + 1, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
          break;
        }
        case 10: routine = "QEV_2FLXNAM"; QEV_2FLXNAM(&f.nc, nullptr, &f.nw, f.label, f.ids.data(), nullptr, QEV_NINE(f), &c.lv, l.var_names.p() + 1, 4); break;
        case 11: routine = "QEV_2FLRNAM"; QEV_2FLRNAM(&f.nc, nullptr, &f.nw, f.label, f.ids.data(), nullptr, &c.eq, l.eq_names.p() + 1, 4); break;
        case 12: routine = "QEV_2FLNAM"; QEV_2FLNAM(&f.nc, nullptr, &f.nw, f.label, f.ids.data(), nullptr, QEV_NINE(f), &c.eq, &c.lv, l.var_names.p() + 1, l.eq_names.p() + 1, 4); break;
        case 13: routine = "QEV_2FLXPP"; QEV_2FLXPP(&f.nc, nullptr, QEV_NINE(f), &c.lv, f.types.p() + 1); break;
        case 14: routine = "QEV_2FLXSCL"; QEV_2FLXSCL(&f.nc, nullptr, QEV_NINE(f), &c.lv, xs); break;
        case 15: routine = "QEV_2FLRSCL"; QEV_2FLRSCL(&f.nc, nullptr, &c.eq, l.rscale.p() + 1); break;
        case 16: routine = "QEV_2FLSCLX"; QEV_2FLSCLX(&f.nc, nullptr, QEV_NINE(f), &c.lv, x); break;
        case 17: routine = "QEV_2FLUNSX"; QEV_2FLUNSX(&f.nc, nullptr, QEV_NINE(f), &c.lv, x); break;
        case 18:
          // The scaling routine and its inverse share one operation number, and a second draw
          // picks between them. Each branch sets its own name, so both have to turn up before the
          // record is complete.
          if (below(rng, 2)) {
            routine = "QEV_2FLSCLR";
            QEV_2FLSCLR(&f.nc, nullptr, &c.eq, l.res.p() + 1);
          } else {
            routine = "QEV_2FLUNSR";
            QEV_2FLUNSR(&f.nc, nullptr, &c.eq, l.res.p() + 1);
          }
          break;
        case 19: routine = "QEV_2FLSCLJ"; QEV_2FLSCLJ(&f.nc, &f.f1, &f.hf, &f.pp, nullptr, QEV_NINE(f), xs, &c.eq, &c.lv, &c.nz, l.values.p() + 1); break;
        default: routine = "QEV_2FLXBND"; QEV_2FLXBND(&f.nc, nullptr, &f.f1, &f.hf, nullptr, QEV_NINE(f), x, &c.lv, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1); break;
      }
      // Leaves only the lambda; the checks after run() still take place.
      return;
    }
    switch (op) {
      case 0: case 1: case 2:
        routine = "QEV_GFLSET";
        QEV_GFLSET(&f.nc, f.option_record, nullptr, f.comps.data(), &f.nw, f.label, f.ids.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.s1, &f.s2, &f.code, &mode, &f.option, QEV_NINE(f), x, xs, &c.eq, &c.lv, &c.nz, yw, xw, l.var_names.p() + 1, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1, l.rscale.p() + 1, l.res.p() + 1, l.values.p() + 1, 4);
        break;
      case 3: {
        routine = "QEV_GFLDIM";
        int64_t idx[9];
        for (int k = 0; k < 9; ++k) idx[k] = f.idx[k] < 0 ? 0 : f.idx[k];
        QEV_GFLDIM(&f.nc, f.comps.data(), &f.option, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &c.eq, &c.lv, &c.nz);
        break;
      }
      case 4: routine = "QEV_GFLSPR"; QEV_GFLSPR(&f.nc, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.option, QEV_NINE(f), &c.eq, &c.lv, &c.nz, l.rows.p() + 1, l.cols.p() + 1); break;
      case 5: routine = "QEV_GFLRES"; QEV_GFLRES(&f.nc, f.option_record, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.option, QEV_NINE(f), x, &c.lv, &c.eq, yw, xw, l.res.p() + 1); break;
      case 6: routine = "QEV_GFLINI"; QEV_GFLINI(&f.nc, f.option_record, nullptr, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.s1, &f.s2, &f.code, &f.option, QEV_NINE(f), &c.lv, yw, xw, x); break;
      // Unlike the two-phase JAC, this one is called with null pointers for the scales and for
      // both composition lists.
      case 7: routine = "QEV_GFLJAC"; QEV_GFLJAC(&f.nc, f.option_record, f.comps.data(), &f.f1, &f.hf, &f.pp, &f.diag, &f.a, &f.option, QEV_NINE(f), x, nullptr, &c.eq, &c.lv, &c.nz, nullptr, nullptr, l.values.p() + 1); break;
      case 8: {
        routine = "QEV_GFLPNT";
        const int64_t flag = 1, water = 0, extra = 0;
        int64_t* o = out;
        // The first index goes last, after the other eight, unlike the order in QEV_NINE.
        QEV_GFLPNT(&f.nc, &flag, &water, &extra, &f.idx[1], &f.idx[2], &f.idx[3], &f.idx[4], &f.idx[5], &f.idx[6], &f.idx[7], &f.idx[8], &f.idx[0], &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &o[11], &o[12], &o[13], &o[14], &o[15], &o[16], &o[17], &o[18], &o[19], &o[20], &o[21], &o[22], &o[23], &o[24], &o[25], &o[26], &o[27], &o[28], &o[29], &o[30], &o[31], &o[32], &o[33], &o[34], &o[35], &o[36], &o[37], &c.lv);
        // Its counter ends on the block's last own local, inside DIM's range.
        moves.other = {0, c.lv - f.start.lv, 0};
        // The move just measured is accepted only inside DIM's range. With start.lv = 40 and
        // dim.lv = 60, an end at 55 passes as a move of 15, while 61 sets the count to -1 and
        // finish() then reports it.
        if (c.lv < f.start.lv || c.lv > f.dim.lv) moves.other.lv = -1;
        break;
      }
      case 9:
        routine = "QEV_GFLMVD";
        mvd->call(f, &c.eq);
        // In modes 0 and 2 the equation counter may advance by the library's own equation count;
        // in the other two modes only the usual moves pass.
        moves.other = {mvd->mode == 0 || mvd->mode == 2 ? mvd->neq : 0, 0, 0};
        break;
      case 10: routine = "QEV_GFLXNAM"; QEV_GFLXNAM(&f.nc, f.comps.data(), &f.nw, f.label, f.ids.data(), nullptr, QEV_NINE(f), &c.lv, l.var_names.p() + 1, 4); break;
      case 11: routine = "QEV_GFLRNAM"; QEV_GFLRNAM(&f.nc, f.comps.data(), &f.nw, f.label, f.ids.data(), nullptr, &c.eq, l.eq_names.p() + 1, 4); break;
      case 12: routine = "QEV_GFLNAM"; QEV_GFLNAM(&f.nc, f.comps.data(), &f.nw, f.label, f.ids.data(), nullptr, QEV_NINE(f), &c.eq, &c.lv, l.var_names.p() + 1, l.eq_names.p() + 1, 4); break;
      case 13: routine = "QEV_GFLVAR"; QEV_GFLVAR(&f.nc, nullptr, QEV_NINE(f), &c.lv, f.types.p() + 1); break;
      case 14: routine = "QEV_GFLXPP"; QEV_GFLXPP(&f.nc, nullptr, QEV_NINE(f), &c.lv, f.types.p() + 1); break;
      case 15: routine = "QEV_GFLXSCL"; QEV_GFLXSCL(&f.nc, &f.option, QEV_NINE(f), &c.lv, xs); break;
      case 16: routine = "QEV_GFLRSCL"; QEV_GFLRSCL(&f.nc, &f.option, &c.eq, l.rscale.p() + 1); break;
      case 17: routine = "QEV_GFLSCLX"; QEV_GFLSCLX(&f.nc, &f.option, QEV_NINE(f), &c.lv, x); break;
      case 18: routine = "QEV_GFLUNSX"; QEV_GFLUNSX(&f.nc, &f.option, QEV_NINE(f), &c.lv, x); break;
      case 19:
        if (below(rng, 2)) {
          routine = "QEV_GFLSCLR";
          QEV_GFLSCLR(&f.nc, &f.option, &c.eq, l.res.p() + 1);
        } else {
          routine = "QEV_GFLUNSR";
          QEV_GFLUNSR(&f.nc, &f.option, &c.eq, l.res.p() + 1);
        }
        break;
      case 20: routine = "QEV_GFLSCLJ"; QEV_GFLSCLJ(&f.nc, &f.f1, &f.hf, &f.pp, &f.option, QEV_NINE(f), xs, &c.eq, &c.lv, &c.nz, l.values.p() + 1); break;
      case 21: routine = "QEV_GFLXBND"; QEV_GFLXBND(&f.nc, &f.option, &f.f1, &f.hf, &f.pp, QEV_NINE(f), x, &c.lv, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1); break;
      default: {
        routine = "QEV_GFLSETBND";
        // Works on one variable anywhere in the vector and gets no counters, so c stays equal to
        // start.
        const int64_t k = 1 + static_cast<int64_t>(below(rng, static_cast<size_t>(f.dim.lv)));
        const double b = special(rng, 1e30), d = special(rng, 5e29);
        QEV_GFLSETBND(&k, x, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1, &b, &d);
        break;
      }
    }
  });
  mark(routine);
  what += std::string(" (") + routine + ")";
  // The message built before the call holds only the operation number; from here on it also names
  // the routine.
  check.rename(what);
  if (mvd) {
    EXPECT_EQ(mvd->broken(), "") << what << ": guard words written";
  }
  EXPECT_TRUE(f.scratch.guards_intact(guard_real())) << what << ": guard words of scratch written";
  EXPECT_TRUE(f.types.guards_intact(kGuardInt)) << what << ": guard words of types written";
  // Passes the routine's own count as well, for those that fill just part of the block.
  check.finish(l, f.start, c, f.count, moves.other);
}

TEST(FuzzLibrary, RandomCallsKeepGuardsCountersHeapArenasAndDiagnosticsBalanced) {
  const size_t calls = env_count("QEV_FUZZ_CALLS", 3000);
  // The upper limit on components drawn for a call; duplicates may bring the real count lower.
  const int64_t max_nc = static_cast<int64_t>(env_count("QEV_FUZZ_MAX_NC", 8));
  Rng rng(env_count("QEV_FUZZ_SEED", 13));
  refhost::reset();
  refhost::thermo::install();
  // The reference host records every diagnostic check and message on the
  // heap: the library is asked to print nothing, and the record of checks
  // (a vector the host owns) is given its room up front, so that every
  // allocation counted is the library's own.
  refhost::set_diag_capture(true);
  refhost::set_diag_answer(0);
  const_cast<std::vector<refhost::DiagCheckCall>&>(refhost::diag_checks()).reserve(1 << 16);
  for (size_t n = 0; n < calls; ++n) {
    // Half the calls go to the single-row relations and a quarter to each flash block: about 1500,
    // 750 and 750 in a run of 3000.
    const size_t kind = below(rng, 4);
    if (kind < 2) fuzz_single_row(rng, max_nc);
    else fuzz_flash(rng, max_nc, kind == 3);
    // Stops at the first bad call and reports its number. The calls share one generator, so
    // repeating it means running from the start with the same seed and the same component limit.
    if (HasFailure()) {
      ADD_FAILURE() << "call " << n << " of seed " << env_count("QEV_FUZZ_SEED", 13);
      return;
    }
  }
  // A run of this length reaches every routine the library exports.
  if (calls >= 3000) {
    // The least frequent routines are the general scaling pair, each with 1 chance in 4 x 23 x 2 =
    // 184, or about 16 calls expected in 3000. A much shorter run could miss one by chance, hence
    // the threshold.
    for (const std::string& r : exported_routines()) EXPECT_TRUE(called().count(r)) << r << " never called";
  }
}

}  // namespace
