// Every operation of every family writes only inside the ranges its counters
// give: rows e0+1..e_out of the residual vector, equation scales and equation
// names; non-zeros z0+1..z_out of the row, column and value lists; the
// block's own local positions in the variable vectors and the variable name
// list; the work vectors of NC reals. Each host list is filled with a
// sentinel (a signalling-NaN bit pattern for reals, a distinctive integer for
// integers) with one guard element before position 1 and room after the
// block's range, the counters start at eq 7, lv 500, nz 11 with every host
// variable below 500, and after the call every element outside the range is
// compared bit for bit with what it held. Where an operation is meant to fill
// its range, every element inside must have changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qev/qev.h"
#include "refhost/thermo.h"
#include "support/refhost_fixture.h"

namespace {

// The top mantissa bit is clear, which makes the NaN signalling. Arithmetic on it returns a quiet
// NaN with different bits, so an element that was only scaled in place still shows as written.
constexpr uint64_t kRealSentinelBits = 0x7FF45E5E5E5E5E01ull;  // signalling NaN
constexpr int64_t kIntSentinel = -4242424242424242;
// Counters hold the last position already taken, so the block's first row is 8, its first local
// 501 and its first non-zero 12. Starting above zero exposes a routine that ignores its counter
// and writes from position 1.
constexpr int64_t kE0 = 7, kLv0 = 500, kZ0 = 11;
// These lengths must exceed the largest block tested. The general flash with three components
// reaches row 7 + 41 = 48 and non-zero 11 + 162 = 173, which leaves plenty of sentinels after the
// range to catch an overrun.
constexpr int64_t kVars = 700, kRows = 160, kNz = 1400, kNw = 3;
constexpr int64_t kPengRobinson = 3;

// The value is assembled from its bits because a decimal literal cannot express a particular NaN
// pattern.
double real_sentinel() {
  double d;
  std::memcpy(&d, &kRealSentinelBits, sizeof d);
  return d;
}
// Reals are compared through their bits: a NaN is unequal to itself, so comparing doubles would
// report each untouched sentinel as changed.
uint64_t bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// A host list: element 0 is the guard before position 1, element n + 1 the
// guard after position n.
template <class T>
struct List {
  std::vector<T> b;
  // A list of n positions holds n + 2 elements. With n = 0 the two guards are all that is left, so
  // a write to either one is caught.
  void fill(int64_t n, T s) { b.assign(static_cast<size_t>(n + 2), s); }
  // This is the address handed to the library: pointer offset 0 is position 1, and offset -1 still
  // lands on the front guard instead of outside the allocation.
  T* p() { return b.data() + 1; }
  // There is no range check. Positions 0 and n + 1 are valid here and reach the guards.
  T& at(int64_t k) { return b[static_cast<size_t>(k)]; }  // 1-based position k
};

enum ListId {
  kX, kVarScales, kUpper, kLower, kStep, kTypes, kVarNames,  // variable positions
  kRes, kEqScales, kEqNames,                                 // rows
  kRowList, kColList, kValues,                               // non-zeros
  kListCount
};
// Turns a list into its bit in a fills mask. The enumerators double as bit numbers, so there can
// be no more of them than an unsigned has bits.
constexpr unsigned bit(ListId l) { return 1u << l; }

// The nine variable-index arguments of a flash block, in dispatcher order.
enum FlashArg { kT = 0, kVF, kQ, kV1, kL1, kV, kL, kHV, kHL };

// The host: every list and the arguments of the block under test.
struct Host {
  // Declared before comps on purpose: members are initialised in declaration order, and the
  // constructor reads the size of the component vector before moving from it.
  int64_t nc;
  std::vector<int64_t> comps;
  List<double> x, var_scales, upper, lower, step, res, eq_scales, values, work, ywork,
      xwork, scratch;
  List<int64_t> types, var_names, eq_names, rows, cols;
  int64_t eq = kE0, lv = kLv0, nz = kZ0;
  // Has kVars + 2 entries so that it takes the same 1-based positions as the variable lists,
  // guards included.
  std::vector<bool> local;  // local[k]: position k belongs to the block
  // The default of -1 matches no position. A prepare step sets it, so the snapshot taken
  // afterwards carries it into the check.
  int64_t x_extra = -1;     // one more value-vector position the call may write
  // Flash block arguments: feed flows at 1..NC, hF at NC + 1, P at NC + 2.
  int64_t idx[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Positions in the value vector, not values: f1 is where the feed flows start, and hosts is the
  // last position that belongs to the host.
  int64_t f1 = 1, hf, p, hosts;
  int64_t method = kPengRobinson, stream = 1, diag = 0, flash_int = 0, code = 2, nw = kNw;
  double pert = 1.0;
  char label[4] = {'B', '1', ' ', ' '};
  std::vector<int64_t> ids;

  // Leaves a block with no locals and with zero indices. The value vector is filled here and not
  // in seal(), because the state that a prepare step builds in it has to survive the later seal().
  explicit Host(std::vector<int64_t> components)
      : nc(static_cast<int64_t>(components.size())), comps(std::move(components)) {
    hf = nc + 1, p = nc + 2, hosts = nc + 2;
    // Each word is eight ASCII blanks, so the component identifiers are valid blank text.
    ids.assign(static_cast<size_t>(2 * nc + 2), 0x2020202020202020);
    local.assign(static_cast<size_t>(kVars + 2), false);
    x.fill(kVars, real_sentinel());
    seal();
  }
  // Every list except the value vector back to the sentinel.
  void seal() {
    // The lists are refilled as a whole, which also restores their guards and wipes anything a
    // prepare step wrote. The value vector is left out because the call under test reads its state
    // from there.
    const double s = real_sentinel();
    for (List<double>* l : {&var_scales, &upper, &lower, &step}) l->fill(kVars, s);
    for (List<double>* l : {&res, &eq_scales}) l->fill(kRows, s);
    values.fill(kNz, s);
    // Work vectors get exactly NC positions and the scratch 4 * NC, so the guard sits right behind
    // the last element a routine may use.
    work.fill(nc, s), ywork.fill(nc, s), xwork.fill(nc, s), scratch.fill(4 * nc, s);
    types.fill(kVars, kIntSentinel);
    // Name lists are counted in words, kNw of them to a record, and not in records.
    var_names.fill(kVars * kNw, kIntSentinel);
    eq_names.fill(kRows * kNw, kIntSentinel);
    rows.fill(kNz, kIntSentinel), cols.fill(kNz, kIntSentinel);
  }
  // Value vector positions that are neither host variables nor locals back to
  // the sentinel.
  void seal_values() {
    // Runs from 0 to kVars + 1 so that both guards are covered. It needs hosts and local to be
    // final, hence its place at the end of the prepare functions.
    for (int64_t k = 0; k <= kVars + 1; ++k) {
      if ((k < 1 || k > hosts) && !local[static_cast<size_t>(k)]) x.at(k) = real_sentinel();
    }
  }
  // DIM stores a local as the negative of its position and leaves a host variable positive; this
  // gives the position for both. An index that is still zero would lead to the front guard, so
  // call it after DIM.
  int64_t pos(FlashArg a) const { return idx[a] < 0 ? -idx[a] : idx[a]; }
};

struct Case {
  std::string what;
  std::vector<int64_t> comps;
  // Sets the block up (may call DIM and other modes); runs before the lists
  // are sealed and the counters reset.
  std::function<void(Host&)> prepare;
  // Makes the one call being tested. It has to pass the counters of the Host itself, since run()
  // reads them afterwards to find the end of the ranges.
  std::function<void(Host&)> call;
  unsigned fills;  // lists whose whole range must be written
  // Rows / non-zeros a routine covers without moving its counter (0: the
  // range is what the counter moved over).
  int64_t rows = 0, nonzeros = 0;
  // Zero empties the permitted name ranges altogether, so a single word stored in a name list is
  // then a failure.
  int64_t nw = kNw;  // words per name record
};

// Checks one list: elements outside the allowed range must match the
// snapshot bit for bit; with `filled` every element inside must differ.
template <class T, class Allowed, class Key>
void check_list(const std::string& what, const char* list, const std::vector<T>& before,
                const std::vector<T>& after, Allowed allowed, bool filled, Key key) {
  // At most four elements are reported per list, so a routine that runs wild does not flood the
  // log.
  int reported = 0;
  // The vector has n + 2 elements, so last is n, the final real position.
  const int64_t last = static_cast<int64_t>(before.size()) - 2;
  for (int64_t k = 0; k < static_cast<int64_t>(before.size()) && reported < 4; ++k) {
    // The key turns an element into something that can be compared exactly: the bit pattern for
    // reals, the value itself for integers.
    const bool same = key(before[static_cast<size_t>(k)]) == key(after[static_cast<size_t>(k)]);
    // Guards are ruled out before the predicate is asked, so they stay forbidden even for a
    // predicate that accepts everything.
    const bool inside = k >= 1 && k <= last && allowed(k);
    if (!inside && !same) {
      ADD_FAILURE() << what << ": " << list << " element " << k << " written outside the range";
      ++reported;
    } else if (inside && filled && same) {
      ADD_FAILURE() << what << ": " << list << " element " << k << " inside the range not written";
      ++reported;
    }
  }
}

// Order matters. The host is reset before the model is installed, the block is prepared, the lists
// are sealed, the counters go back to their start, and only then is the snapshot taken and the
// call made. Sealing before the prepare step would leave its writes in the lists, where they could
// pass for output of the call.
void run(const Case& c) {
  SCOPED_TRACE(c.what);
  refhost::reset();
  refhost::thermo::install();
  Host h(c.comps);
  // Set ahead of the prepare step, so the calls made there use the same record width as the call
  // under test.
  h.nw = c.nw;
  if (c.prepare) c.prepare(h);
  h.seal();
  // A prepare step may have advanced the counters through its own library calls.
  h.eq = kE0, h.lv = kLv0, h.nz = kZ0;
  // A deep copy, as every list is a vector. It also freezes local and x_extra, so the permitted
  // ranges come from the state before the call.
  const Host before = h;
  c.call(h);

  // Some routines fill their rows without moving the counter, so the end is the larger of the
  // counter and the count given in the case. With 21 rows and an unmoved counter, row_end is 28
  // and rows 8 to 28 are allowed.
  const int64_t row_end = std::max(h.eq, kE0 + c.rows);
  const int64_t nz_end = std::max(h.nz, kZ0 + c.nonzeros);
  auto in_rows = [&](int64_t k) { return k > kE0 && k <= row_end; };
  auto in_nz = [&](int64_t k) { return k > kZ0 && k <= nz_end; };
  // Position k of the variable lists is allowed when it was marked as local during the prepare
  // step. Host variables are never marked, so writing different bits to one is a failure.
  auto is_local = [&](int64_t k) { return static_cast<bool>(before.local[static_cast<size_t>(k)]); };
  // A record of no words: the name lists hold nothing of the block.
  auto local_word = [&](int64_t w) { return c.nw > 0 && is_local((w - 1) / kNw + 1); };
  // Maps a word to its record: with three words per record, words 1 to 3 give record 1 and word 4
  // gives record 2. Row 8 therefore owns words 22 to 24.
  auto row_word = [&](int64_t w) { return c.nw > 0 && in_rows((w - 1) / kNw + 1); };
  auto everywhere = [](int64_t) { return true; };
  auto rk = [](double d) { return bits(d); };
  auto ik = [](int64_t i) { return i; };
  // True if the case demands that every element inside the range of that list has changed.
  auto f = [&](ListId l) { return (c.fills & bit(l)) != 0; };
  const std::string& w = c.what;

  // The extra position counts for the value vector alone; the other variable lists keep to the
  // locals.
  auto in_values = [&](int64_t k) { return is_local(k) || k == before.x_extra; };
  check_list(w, "value vector", before.x.b, h.x.b, in_values, f(kX), rk);
  check_list(w, "variable scales", before.var_scales.b, h.var_scales.b, is_local, f(kVarScales), rk);
  check_list(w, "upper bounds", before.upper.b, h.upper.b, is_local, f(kUpper), rk);
  check_list(w, "lower bounds", before.lower.b, h.lower.b, is_local, f(kLower), rk);
  check_list(w, "step bounds", before.step.b, h.step.b, is_local, f(kStep), rk);
  check_list(w, "variable types", before.types.b, h.types.b, is_local, f(kTypes), ik);
  check_list(w, "variable names", before.var_names.b, h.var_names.b, local_word, f(kVarNames), ik);
  check_list(w, "residuals", before.res.b, h.res.b, in_rows, f(kRes), rk);
  check_list(w, "equation scales", before.eq_scales.b, h.eq_scales.b, in_rows, f(kEqScales), rk);
  check_list(w, "equation names", before.eq_names.b, h.eq_names.b, row_word, f(kEqNames), ik);
  check_list(w, "row list", before.rows.b, h.rows.b, in_nz, f(kRowList), ik);
  check_list(w, "column list", before.cols.b, h.cols.b, in_nz, f(kColList), ik);
  check_list(w, "value list", before.values.b, h.values.b, in_nz, f(kValues), rk);
  // Work vectors may be used freely and nothing is demanded of their contents. What these four
  // checks guard is the element on either side.
  check_list(w, "work", before.work.b, h.work.b, everywhere, false, rk);
  check_list(w, "vapour work", before.ywork.b, h.ywork.b, everywhere, false, rk);
  check_list(w, "liquid work", before.xwork.b, h.xwork.b, everywhere, false, rk);
  check_list(w, "scratch", before.scratch.b, h.scratch.b, everywhere, false, rk);
}

// Zero components is a legal size here: the loops over components do not run, and the component
// list passed has no elements to read.
const std::vector<int64_t> kNone{};
const std::vector<int64_t> kOne{4};          // n-butane
const std::vector<int64_t> kThree{3, 4, 6};  // propane, n-butane, n-pentane

// The tag is appended to the case name and so starts with a blank. The component list is held by
// pointer, so it must outlive the case tables; the constants above do.
struct Sized {
  const char* tag;
  const std::vector<int64_t>* comps;
};
// Shorthand masks for the four kinds of output: equation names, the row and column lists together,
// residuals, and Jacobian values.
constexpr unsigned kNam = bit(kEqNames), kSpr = bit(kRowList) | bit(kColList);
constexpr unsigned kResF = bit(kRes), kJac = bit(kValues);

// Adds nothing to the fixture; it gives these tests their own suite name.
class WriteRanges : public qevtest::RefHostTest {};

// ---- Molecular weight, phase properties, direct-call relations -----------

// Composition and state of a single-row relation; the column indices point
// at host variables: composition 1..NC, the property NC + 1, P, T after it.
struct SimpleArgs {
  // Holds the values themselves, whereas xi, yi, pi and ti say in which columns those variables
  // stand. The relations receive both and do not read the host's value vector.
  std::vector<double> x;
  double y = 0.0, p = 2e5, t = 320.0;
  int64_t xi = 1, yi = 0, pi = 0, ti = 0;
  int64_t phase = 1, method = kPengRobinson, diag = 0, nw = kNw;
  double base = 1.0, cx = 1.0, cp = 1e5, ct = 100.0, a = 0.001;
  SimpleArgs(int64_t nc, int64_t ph) : phase(ph) {
    // Gives unequal fractions that sum to one: for three components 1/6, 2/6 and 3/6. With none
    // the loop does not run, so the zero divisor is never used.
    for (int64_t i = 0; i < nc; ++i) x.push_back(static_cast<double>(i + 1) / (nc * (nc + 1) / 2));
    // For three components the composition has columns 1 to 3, the property 4, the pressure 5 and
    // the temperature 6.
    yi = nc + 1, pi = nc + 2, ti = nc + 3;
  }
};
using SimpleCall = std::function<void(Host&, SimpleArgs&)>;

// Wraps a relation call into a Case. The arguments are built afresh inside the stored function, so
// running one case cannot affect another.
Case simple(std::string what, const std::vector<int64_t>& comps, int64_t phase, unsigned fills,
            SimpleCall call) {
  // No prepare step is given: these relations need neither locals nor an initialised value vector,
  // and run() skips an empty one.
  return Case{std::move(what), comps, nullptr,
              [call, phase](Host& h) {
                SimpleArgs a(h.nc, phase);
                // Taken from the Host at call time and not fixed here, because the test of records
                // with no words changes the width after the case has been built.
                a.nw = h.nw;
                call(h, a);
              },
              fills};
}

using PropertySet = decltype(&QEV_ENSET);
// Returns a call of one dispatcher in one mode. The mode is captured by value because the
// dispatcher takes its address, and the stored function runs after this one has returned.
SimpleCall property_set(PropertySet set, int64_t mode) {
  return [set, mode](Host& h, SimpleArgs& a) {
    set(&h.nc, &a.phase, &a.method, h.comps.data(), a.x.data(), &a.p, &a.t, &a.y, &a.xi,
        &a.pi, &a.ti, &a.yi, &a.base, &a.cx, &a.cp, &a.diag, &a.nw, &mode, &h.eq, &h.lv,
        &h.nz, h.work.p(), nullptr, nullptr, h.eq_names.p(), h.rows.p(), h.cols.p(),
        h.res.p(), h.values.p());
  };
}
// The CP dispatcher takes one argument more than the others, ct after cp, so it does not fit
// PropertySet and needs its own wrapper.
SimpleCall cp_set(int64_t mode) {
  return [mode](Host& h, SimpleArgs& a) {
    QEV_CPSET(&h.nc, &a.phase, &a.method, h.comps.data(), a.x.data(), &a.p, &a.t, &a.y,
              &a.xi, &a.pi, &a.ti, &a.yi, &a.base, &a.cx, &a.cp, &a.ct, &a.diag, &a.nw,
              &mode, &h.eq, &h.lv, &h.nz, h.work.p(), nullptr, nullptr, h.eq_names.p(),
              h.rows.p(), h.cols.p(), h.res.p(), h.values.p());
  };
}
// This dispatcher has no phase, method, pressure or temperature; the composition, the value y and
// their two columns are enough.
SimpleCall mw_set(int64_t mode) {
  return [mode](Host& h, SimpleArgs& a) {
    QEV_MWSET(&h.nc, h.comps.data(), a.x.data(), &a.y, &a.xi, &a.yi, &a.nw, &mode, &h.eq,
              &h.lv, &h.nz, h.work.p(), nullptr, nullptr, h.eq_names.p(), h.rows.p(),
              h.cols.p(), h.res.p(), h.values.p());
  };
}

// The member types are taken from the EN routines, so a family fits the table only if its
// signatures match theirs. A null set or jac sends the case builder to the CP call instead.
struct PropertyOps {
  const char* code;
  PropertySet set;  // CP: its own SET
  decltype(&QEV_ENDIM) dim;
  decltype(&QEV_ENNAM) nam;
  decltype(&QEV_ENSPR) spr;
  decltype(&QEV_ENRES) res;
  decltype(&QEV_ENJAC) jac;  // CP: its own JAC
};
const PropertyOps kPropertyOps[] = {
    {"EN", QEV_ENSET, QEV_ENDIM, QEV_ENNAM, QEV_ENSPR, QEV_ENRES, QEV_ENJAC},
    {"SM", QEV_SMSET, QEV_SMDIM, QEV_SMNAM, QEV_SMSPR, QEV_SMRES, QEV_SMJAC},
    {"VM", QEV_VMSET, QEV_VMDIM, QEV_VMNAM, QEV_VMSPR, QEV_VMRES, QEV_VMJAC},
    {"CP", nullptr, QEV_CPDIM, QEV_CPNAM, QEV_CPSPR, QEV_CPRES, nullptr},
};

// As above for the direct-call relations, which are tested through four routines and have no
// dispatcher or name routine in the table.
struct DirectOps {
  const char* code;
  decltype(&QEV_ENCDIM) dim;
  decltype(&QEV_ENCSPR) spr;
  decltype(&QEV_ENCRES) res;
  decltype(&QEV_ENCJAC) jac;
};
const DirectOps kDirectOps[] = {{"ENC", QEV_ENCDIM, QEV_ENCSPR, QEV_ENCRES, QEV_ENCJAC},
                                {"SMC", QEV_SMCDIM, QEV_SMCSPR, QEV_SMCRES, QEV_SMCJAC}};

// Builds every case for zero, one and three components. The case names are also keys: the test of
// records with no words finds its cases by their exact text, so a change of wording here has to be
// made there too.
std::vector<Case> single_row_cases() {
  std::vector<Case> cases;
  // Indexed by dispatcher mode: 1 fills names, 2 the row and column lists, 3 residuals, 4 Jacobian
  // values. Modes 0 and 5 need fill nothing, but their writes are still checked. The flash
  // dispatchers number their modes differently.
  const unsigned mode_fills[] = {0, kNam, kSpr, kResF, kJac, 0};
  const Sized sizes[] = {{" NC=0", &kNone}, {" NC=1", &kOne}, {" NC=3", &kThree}};
  for (const Sized& s : sizes) {
    const std::vector<int64_t>& cs = *s.comps;
    for (int64_t mode = 0; mode <= 5; ++mode) {
      cases.push_back(simple("MWSET mode " + std::to_string(mode) + s.tag, cs, 1,
                             mode_fills[mode], mw_set(mode)));
    }
    // DIM receives no list at all, so the case verifies that the call leaves every list as it was.
    cases.push_back(simple(std::string("MWDIM") + s.tag, cs, 1, 0, [](Host& h, SimpleArgs&) {
      QEV_MWDIM(&h.nc, &h.eq, &h.lv, &h.nz);
    }));
    cases.push_back(simple(std::string("MWNAM") + s.tag, cs, 1, kNam, [](Host& h, SimpleArgs& a) {
      QEV_MWNAM(&h.nc, h.comps.data(), &a.nw, &h.eq, &h.lv, &h.nz, nullptr, nullptr,
                h.eq_names.p());
    }));
    cases.push_back(simple(std::string("MWSPR") + s.tag, cs, 1, kSpr, [](Host& h, SimpleArgs& a) {
      QEV_MWSPR(&h.nc, &a.xi, &a.yi, &h.eq, &h.lv, &h.nz, h.rows.p(), h.cols.p());
    }));
    cases.push_back(simple(std::string("MWRES") + s.tag, cs, 1, kResF, [](Host& h, SimpleArgs& a) {
      QEV_MWRES(&h.nc, h.comps.data(), a.x.data(), &a.y, &h.eq, &h.lv, &h.nz, h.work.p(),
                h.res.p());
    }));
    cases.push_back(simple(std::string("MWJAC") + s.tag, cs, 1, kJac, [](Host& h, SimpleArgs& a) {
      QEV_MWJAC(&h.nc, h.comps.data(), a.x.data(), &a.y, &h.eq, &h.lv, &h.nz, h.work.p(),
                h.values.p());
    }));

    // Phase 1 is labelled vapour and phase 2 liquid, and each relation below is run for both.
    for (int64_t phase : {1, 2}) {
      const std::string ph = std::string(phase == 2 ? " liquid" : " vapour") + s.tag;
      for (const PropertyOps& o : kPropertyOps) {
        const std::string code = o.code;
        for (int64_t mode = 0; mode <= 5; ++mode) {
          // A table entry without a dispatcher goes through the CP wrapper with its longer
          // argument list.
          cases.push_back(simple(code + "SET mode " + std::to_string(mode) + ph, cs, phase,
                                 mode_fills[mode],
                                 o.set ? property_set(o.set, mode) : cp_set(mode)));
        }
        // The table entry is copied into the function, which is called long after the loop has
        // moved on.
        cases.push_back(simple(code + "DIM" + ph, cs, phase, 0, [o](Host& h, SimpleArgs&) {
          o.dim(&h.nc, &h.eq, &h.lv, &h.nz);
        }));
        cases.push_back(simple(code + "NAM" + ph, cs, phase, kNam, [o](Host& h, SimpleArgs& a) {
          o.nam(&h.nc, &a.phase, h.comps.data(), &a.nw, &h.eq, &h.lv, &h.nz, nullptr, nullptr,
                h.eq_names.p());
        }));
        cases.push_back(simple(code + "SPR" + ph, cs, phase, kSpr, [o](Host& h, SimpleArgs& a) {
          o.spr(&h.nc, &a.xi, &a.pi, &a.ti, &a.yi, &h.eq, &h.lv, &h.nz, h.rows.p(), h.cols.p());
        }));
        cases.push_back(simple(code + "RES" + ph, cs, phase, kResF, [o](Host& h, SimpleArgs& a) {
          o.res(&h.nc, &a.phase, &a.method, h.comps.data(), a.x.data(), &a.p, &a.t, &a.y,
                &a.diag, &h.eq, &h.lv, &h.nz, h.work.p(), h.res.p());
        }));
        cases.push_back(simple(code + "JAC" + ph, cs, phase, kJac, [o](Host& h, SimpleArgs& a) {
          // The CP Jacobian takes the extra ct argument, so it cannot be stored in the table and
          // is called by name.
          if (o.jac) {
            o.jac(&h.nc, &a.phase, &a.method, h.comps.data(), a.x.data(), &a.p, &a.t, &a.y,
                  &a.diag, &a.a, &a.cx, &a.cp, &h.eq, &h.lv, &h.nz, h.work.p(), h.values.p());
          } else {
            QEV_CPJAC(&h.nc, &a.phase, &a.method, h.comps.data(), a.x.data(), &a.p, &a.t,
                      &a.y, &a.diag, &a.a, &a.cx, &a.cp, &a.ct, &h.eq, &h.lv, &h.nz,
                      h.work.p(), h.values.p());
          }
        }));
      }
      // Direct-call relations: the composition sits where EN has its work
      // vector, so there is no work vector of the host's to spoil.
      for (const DirectOps& o : kDirectOps) {
        const std::string code = o.code;
        cases.push_back(simple(code + "DIM" + ph, cs, phase, 0, [o](Host& h, SimpleArgs&) {
          o.dim(&h.nc, &h.eq, &h.lv, &h.nz);
        }));
        cases.push_back(simple(code + "SPR" + ph, cs, phase, kSpr, [o](Host& h, SimpleArgs& a) {
          o.spr(&h.nc, &a.xi, &a.pi, &a.ti, &a.yi, &h.eq, &h.lv, &h.nz, h.rows.p(), h.cols.p());
        }));
        cases.push_back(simple(code + "RES" + ph, cs, phase, kResF, [o](Host& h, SimpleArgs& a) {
          o.res(&h.nc, &a.phase, &a.method, h.comps.data(), nullptr, &a.p, &a.t, &a.y, &a.diag,
                &h.eq, &h.lv, &h.nz, a.x.data(), h.res.p());
        }));
        // The places where the EN call passes y and cx are null here as well.
        cases.push_back(simple(code + "JAC" + ph, cs, phase, kJac, [o](Host& h, SimpleArgs& a) {
          o.jac(&h.nc, &a.phase, &a.method, h.comps.data(), nullptr, &a.p, &a.t, nullptr,
                &a.diag, &a.a, nullptr, &a.cp, &h.eq, &h.lv, &h.nz, a.x.data(), h.values.p());
        }));
      }
    }
  }
  return cases;
}

TEST_F(WriteRanges, SingleRowRelationsWriteOnlyTheirRowAndNonZeros) {
  for (const Case& c : single_row_cases()) run(c);
}

// ---- Two-phase flash -----------------------------------------------------

// A two-phase flash block of the case's components: every index argument
// local, or every one a host variable (after hF and P), laid out by DIM and
// initialised by the dispatcher's mode 3 from a TP flash at 320 K, 5 bar.
void prepare_flash(Host& h, bool all_host) {
  // Leaves a Host ready for one flash call. In order: indices, host variables, layout by DIM,
  // start values, initialisation by mode 3, and last the sentinel on all value positions that are
  // neither host variables nor locals.
  const int64_t nc = h.nc;
  if (all_host) {
    // Entries four and five are vectors of NC, so the positions after them move along. For NC = 3
    // the nine start at 6, 7, 8, 9, 12, 15, 16, 17 and 18, and 3 * 3 + 9 = 18 is the last host
    // position.
    const int64_t first[9] = {nc + 3, nc + 4, nc + 5, nc + 6, 2 * nc + 6,
                              3 * nc + 6, 3 * nc + 7, 3 * nc + 8, 3 * nc + 9};
    std::copy(first, first + 9, h.idx);
    h.hosts = 3 * nc + 9;
  }
  // Host variables get ordinary numbers, because a sentinel NaN read as input would spread through
  // the calculation.
  for (int64_t k = 1; k <= h.hosts; ++k) h.x.at(k) = 0.0;
  // Equal feed flows that sum to one.
  for (int64_t i = 1; i <= nc; ++i) h.x.at(h.f1 + i - 1) = 1.0 / static_cast<double>(nc);
  h.x.at(h.p) = 5e5;
  // Separate counters, so that laying out the block does not move those of the Host.
  int64_t eq = kE0, lv = kLv0, nz = kZ0;
  QEV_2FLDIM(&h.nc, nullptr, &h.idx[0], &h.idx[1], &h.idx[2], &h.idx[3], &h.idx[4],
             &h.idx[5], &h.idx[6], &h.idx[7], &h.idx[8], &eq, &lv, &nz);
  // DIM leaves lv at the last local of the block. Every position it passed is marked as writable
  // and given a finite value, also when all nine indices are host variables and the remaining
  // locals belong to the block alone.
  for (int64_t k = kLv0 + 1; k <= lv; ++k) {
    h.local[static_cast<size_t>(k)] = true;
    h.x.at(k) = 1.0;
  }
  // Goes through pos() because the temperature may be a local, held as a negative index, or a host
  // variable.
  h.x.at(h.pos(kT)) = 320.0;
  // As host variables these start at zero, so they are given an even split: each component has 0.5
  // / NC in either phase, which adds up to its feed of 1 / NC, and the phase totals are 0.5 each.
  if (all_host) {
    h.x.at(h.pos(kVF)) = 0.5;
    for (int64_t i = 0; i < nc; ++i) {
      h.x.at(h.pos(kV1) + i) = 0.5 / static_cast<double>(nc);
      h.x.at(h.pos(kL1) + i) = 0.5 / static_cast<double>(nc);
    }
    h.x.at(h.pos(kV)) = 0.5, h.x.at(h.pos(kL)) = 0.5;
    h.x.at(h.pos(kHV)) = -1e7, h.x.at(h.pos(kHL)) = -1.2e7;
  }
  // Initialisation computes thermodynamics and needs at least one component. An empty block keeps
  // the plain start values.
  if (nc > 0) {
    int64_t mode = 3;
    // DIM has moved the counters, and mode 3 must start from the same place for its rows and
    // locals to match the layout.
    eq = kE0, lv = kLv0, nz = kZ0;
    QEV_2FLSET(&h.nc, &h.method, &h.stream, h.comps.data(), &h.nw, h.label, h.ids.data(),
               &h.f1, &h.hf, &h.p, &h.diag, &h.pert, &h.flash_int, &h.code, &mode, nullptr,
               &h.idx[0], &h.idx[1], &h.idx[2], &h.idx[3], &h.idx[4], &h.idx[5], &h.idx[6],
               &h.idx[7], &h.idx[8], h.x.p(), h.var_scales.p(), &eq, &lv, &nz, h.ywork.p(),
               h.xwork.p(), h.var_names.p(), h.eq_names.p(), h.rows.p(), h.cols.p(),
               h.upper.p(), h.lower.p(), h.step.p(), h.eq_scales.p(), h.res.p(),
               h.values.p());
  }
  h.seal_values();
}

// Passes the Host's own counters, unlike the call in prepare_flash, so that run() sees how far the
// mode moved them.
void flash_set(Host& h, int64_t mode) {
  QEV_2FLSET(&h.nc, &h.method, &h.stream, h.comps.data(), &h.nw, h.label, h.ids.data(),
             &h.f1, &h.hf, &h.p, &h.diag, &h.pert, &h.flash_int, &h.code, &mode, nullptr,
             &h.idx[0], &h.idx[1], &h.idx[2], &h.idx[3], &h.idx[4], &h.idx[5], &h.idx[6],
             &h.idx[7], &h.idx[8], h.x.p(), h.var_scales.p(), &h.eq, &h.lv, &h.nz, h.ywork.p(),
             h.xwork.p(), h.var_names.p(), h.eq_names.p(), h.rows.p(), h.cols.p(), h.upper.p(),
             h.lower.p(), h.step.p(), h.eq_scales.p(), h.res.p(), h.values.p());
}

// Expands to the nine index addresses in argument order. The argument is evaluated nine times, so
// pass a plain variable.
#define QEV_NINE_OF(h)                                                                  \
  &(h).idx[0], &(h).idx[1], &(h).idx[2], &(h).idx[3], &(h).idx[4], &(h).idx[5], &(h).idx[6], \
      &(h).idx[7], &(h).idx[8]

// One routine of a flash family, used for both the two-phase and the general flash. The test loops
// combine it with a size and a kind of index to make a Case.
struct FlashOp {
  const char* what;
  std::function<void(Host&)> call;
  unsigned fills;
  bool needs_state;  // reads thermodynamics: NC >= 1 only
  bool rows, nonzeros;  // covers the block's rows / non-zeros from the counter
};

std::vector<FlashOp> flash_ops() {
  const unsigned bounds = bit(kUpper) | bit(kLower) | bit(kStep);
  std::vector<FlashOp> ops;
  // Flash modes: 1 names, 2 the row and column lists, 3 initialisation with scales and bounds, 4
  // residuals, 5 Jacobian values. Modes 0 and 6 need fill nothing.
  const unsigned mode_fills[] = {0, bit(kVarNames) | kNam, kSpr,
                                 bit(kVarScales) | bit(kEqScales) | bounds, kResF, kJac, 0};
  for (int64_t mode = 0; mode <= 6; ++mode) {
    static const char* const names[] = {"2FLSET mode 0", "2FLSET mode 1", "2FLSET mode 2",
                                        "2FLSET mode 3", "2FLSET mode 4", "2FLSET mode 5",
                                        "2FLSET mode 6"};
    // Modes 3 and 4 fill a list by rows and mode 5 fills the values, so they get the block's full
    // count and the check does not depend on the dispatcher moving its counter.
    ops.push_back({names[mode], [mode](Host& h) { flash_set(h, mode); }, mode_fills[mode],
                   mode == 3 || mode == 4 || mode == 5, mode == 3 || mode == 4, mode == 5});
  }
  ops.push_back({"2FLDIM", [](Host& h) {
                   // DIM hands out the locals afresh: from a copy of zero indices.
                   int64_t idx[9];
                   // A negative index is a local that was already handed out, so it goes back to
                   // zero; a positive one is a host variable and stays. Working on a copy leaves
                   // the indices of the Host intact.
                   for (int k = 0; k < 9; ++k) idx[k] = h.idx[k] < 0 ? 0 : h.idx[k];
                   QEV_2FLDIM(&h.nc, nullptr, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4],
                              &idx[5], &idx[6], &idx[7], &idx[8], &h.eq, &h.lv, &h.nz);
                 }, 0, false, false, false});
  // The range is whatever the routine's own counter moves over. Both lists must be filled up to
  // there, so a counter that runs ahead of the entries is caught too.
  ops.push_back({"2FLSPR", [](Host& h) {
                   QEV_2FLSPR(&h.nc, &h.f1, &h.hf, &h.p, nullptr, QEV_NINE_OF(h), &h.eq, &h.lv,
                              &h.nz, h.rows.p(), h.cols.p());
                 }, kSpr, false, false, false});
  ops.push_back({"2FLRES", [](Host& h) {
                   QEV_2FLRES(&h.nc, &h.method, h.comps.data(), &h.f1, &h.hf, &h.p, &h.diag,
                              nullptr, QEV_NINE_OF(h), h.x.p(), &h.lv, &h.eq, h.ywork.p(),
                              h.xwork.p(), h.res.p());
                 }, kResF, true, true, false});
  // Writes into the value vector, where locals may change. A host variable passes only if its bits
  // come back as they were, also when the nine indices point at host variables.
  ops.push_back({"2FLINI", [](Host& h) {
                   QEV_2FLINI(&h.nc, &h.method, &h.stream, h.comps.data(), &h.f1, &h.hf, &h.p,
                              &h.diag, &h.pert, &h.flash_int, &h.code, nullptr, QEV_NINE_OF(h),
                              &h.lv, h.ywork.p(), h.xwork.p(), h.x.p());
                 }, 0, true, false, false});
  ops.push_back({"2FLJAC", [](Host& h) {
                   const double a = 0.001;
                   QEV_2FLJAC(&h.nc, &h.method, h.comps.data(), &h.f1, &h.hf, &h.p, &h.diag, &a,
                              nullptr, QEV_NINE_OF(h), h.x.p(), h.x.p(), &h.eq, &h.lv, &h.nz,
                              h.ywork.p(), h.xwork.p(), h.values.p());
                 }, kJac, true, false, true});
  // The trailing 4 is the length of the label, passed by value after the other arguments; it has
  // to match the size of Host::label.
  ops.push_back({"2FLXNAM", [](Host& h) {
                   QEV_2FLXNAM(&h.nc, nullptr, &h.nw, h.label, h.ids.data(), nullptr,
                               QEV_NINE_OF(h), &h.lv, h.var_names.p(), 4);
                 }, bit(kVarNames), false, false, false});
  ops.push_back({"2FLRNAM", [](Host& h) {
                   QEV_2FLRNAM(&h.nc, nullptr, &h.nw, h.label, h.ids.data(), nullptr, &h.eq,
                               h.eq_names.p(), 4);
                 }, kNam, false, true, false});
  ops.push_back({"2FLNAM", [](Host& h) {
                   QEV_2FLNAM(&h.nc, nullptr, &h.nw, h.label, h.ids.data(), nullptr,
                              QEV_NINE_OF(h), &h.eq, &h.lv, h.var_names.p(), h.eq_names.p(), 4);
                 }, bit(kVarNames) | kNam, false, true, false});
  // Any type written must be at a local position, but none is demanded.
  ops.push_back({"2FLXPP", [](Host& h) {
                   QEV_2FLXPP(&h.nc, nullptr, QEV_NINE_OF(h), &h.lv, h.types.p());
                 }, 0, false, false, false});
  ops.push_back({"2FLXSCL", [](Host& h) {
                   QEV_2FLXSCL(&h.nc, nullptr, QEV_NINE_OF(h), &h.lv, h.var_scales.p());
                 }, bit(kVarScales), false, false, false});
  ops.push_back({"2FLRSCL", [](Host& h) { QEV_2FLRSCL(&h.nc, nullptr, &h.eq, h.eq_scales.p()); },
                 bit(kEqScales), false, true, false});
  // Works in place on the value vector, so the host variables next to the locals are what this
  // case protects.
  ops.push_back({"2FLSCLX", [](Host& h) {
                   QEV_2FLSCLX(&h.nc, nullptr, QEV_NINE_OF(h), &h.lv, h.x.p());
                 }, 0, false, false, false});
  ops.push_back({"2FLUNSX", [](Host& h) {
                   QEV_2FLUNSX(&h.nc, nullptr, QEV_NINE_OF(h), &h.lv, h.x.p());
                 }, 0, false, false, false});
  // The residuals and values hold the sentinel: scaling turns the signalling
  // NaN quiet, so every element the routine touches shows.
  ops.push_back({"2FLSCLR", [](Host& h) { QEV_2FLSCLR(&h.nc, nullptr, &h.eq, h.res.p()); },
                 kResF, false, true, false});
  ops.push_back({"2FLUNSR", [](Host& h) { QEV_2FLUNSR(&h.nc, nullptr, &h.eq, h.res.p()); },
                 kResF, false, true, false});
  // The values go in as sentinels and every one in the range must come out changed, so an entry
  // that scaling skips is reported.
  ops.push_back({"2FLSCLJ", [](Host& h) {
                   QEV_2FLSCLJ(&h.nc, &h.f1, &h.hf, &h.p, nullptr, QEV_NINE_OF(h), h.x.p(),
                               &h.eq, &h.lv, &h.nz, h.values.p());
                 }, kJac, false, false, true});
  // Upper, lower and step bounds are each demanded for every local of the block.
  ops.push_back({"2FLXBND", [](Host& h) {
                   QEV_2FLXBND(&h.nc, nullptr, &h.f1, &h.hf, nullptr, QEV_NINE_OF(h), h.x.p(),
                               &h.lv, h.upper.p(), h.lower.p(), h.step.p());
                 }, bounds, false, false, false});
  // The derivative routines on the block's own feed flows, K and R values.
  ops.push_back({"DENFLDX vapour", [](Host& h) {
                   // The routine is given a position, so the temperature index is made positive
                   // first.
                   const int64_t phase = 1, t = h.pos(kT);
                   const double a = 0.001;
                   // Receives the three integer results, which are separate from the host lists
                   // and are not checked here.
                   int64_t out[3];
                   QEV_DENFLDX(&h.nc, &phase, &h.method, h.comps.data(), &h.diag, &a, nullptr,
                               &h.f1, &h.p, &t, h.x.p(), nullptr, &h.eq, &h.nz, h.x.p(),
                               h.scratch.p(), h.values.p(), &out[0], &out[1], &out[2]);
                 }, kJac, true, false, false});
  // Same call as above with phase 2.
  ops.push_back({"DENFLDX liquid", [](Host& h) {
                   const int64_t phase = 2, t = h.pos(kT);
                   const double a = 0.001;
                   int64_t out[3];
                   QEV_DENFLDX(&h.nc, &phase, &h.method, h.comps.data(), &h.diag, &a, nullptr,
                               &h.f1, &h.p, &t, h.x.p(), nullptr, &h.eq, &h.nz, h.x.p(),
                               h.scratch.p(), h.values.p(), &out[0], &out[1], &out[2]);
                 }, kJac, true, false, false});
  ops.push_back({"DKVLDX", [](Host& h) {
                   // If the temperature is a local, the first 4 * NC + 8 locals are skipped; if it
                   // is a host variable, none are. For NC = 3 that puts k1 at 522 and r1 at 525 in
                   // the first case, and at 502 and 505 in the second.
                   const int64_t base = kLv0 + (h.idx[kT] < 0 ? 4 * h.nc + 8 : 0);
                   const int64_t k1 = base + 2, r1 = base + 2 + h.nc, t = h.pos(kT);
                   const double a = 0.001;
                   int64_t out[6];
                   QEV_DKVLDX(&h.nc, &h.method, h.comps.data(), &h.diag, &a, nullptr, &h.f1, &r1,
                              &k1, &h.p, &t, h.x.p(), h.x.p(), &h.eq, &h.nz, h.ywork.p(),
                              h.xwork.p(), h.scratch.p(), h.values.p(), &out[0], &out[1],
                              &out[2], &out[3], &out[4], &out[5]);
                 }, kJac, true, false, false});
  return ops;
}

// Runs every routine for each size with all indices local and again with all of them host
// variables. The second round matters because the same routine must then leave those nine groups
// alone.
TEST_F(WriteRanges, TwoPhaseFlashWritesOnlyItsRowsNonZerosAndLocals) {
  const Sized sizes[] = {{" NC=0", &kNone}, {" NC=1", &kOne}, {" NC=3", &kThree}};
  for (const Sized& s : sizes) {
    const int64_t nc = static_cast<int64_t>(s.comps->size());
    for (bool all_host : {false, true}) {
      for (const FlashOp& op : flash_ops()) {
        if (op.needs_state && nc == 0) continue;
        // The counts on the Case are for the whole block. For NC = 3 they are 4 * 3 + 9 = 21 rows,
        // 8 to 28, and 3 * (9 + 21) + 23 = 113 non-zeros, 12 to 124. If the block gains or loses
        // an equation, these formulas have to follow: a count that is too large makes a demanded
        // list fail as not written.
        Case c{std::string(op.what) + s.tag + (all_host ? " host indices" : " local indices"),
               *s.comps, [all_host](Host& h) { prepare_flash(h, all_host); }, op.call,
               op.fills, op.rows ? 4 * nc + 9 : 0, op.nonzeros ? nc * (3 * nc + 21) + 23 : 0};
        run(c);
      }
    }
  }
}

// ---- General flash ---------------------------------------------------------

// A general flash block: feed flows at 1..n, hF at n + 1, P at n + 2, the
// nine index arguments local or host variables after them; laid out by DIM
// and initialised by the dispatcher's mode 3 from a TP flash at 320 K, 5 bar.
struct General {
  // The method stands in the first entry of the record, where the two-phase routines take it as an
  // argument of its own.
  int64_t option_record[8] = {kPengRobinson, 0, 0, 0, 0, 0, 0, 0};
  int64_t option = 0, code = 2;
  double setting1 = 0.0, setting2 = 0.0;
  double unused = 0.0;
};

// Like flash_set, it advances the Host's own counters. The routine's settings come from a separate
// General, which the callers create anew for each call.
void general_set(Host& h, General& g, int64_t mode) {
  QEV_GFLSET(&h.nc, g.option_record, nullptr, h.comps.data(), &h.nw, h.label, h.ids.data(),
             &h.f1, &h.hf, &h.p, &h.diag, &g.setting1, &g.setting2, &g.code, &mode, &g.option,
             QEV_NINE_OF(h), h.x.p(), h.var_scales.p(), &h.eq, &h.lv, &h.nz, h.ywork.p(),
             h.xwork.p(), h.var_names.p(), h.eq_names.p(), h.rows.p(), h.cols.p(), h.upper.p(),
             h.lower.p(), h.step.p(), h.eq_scales.p(), h.res.p(), h.values.p(), 4);
}

// These are global settings and not call arguments, so prepare_general sets them for each case
// before its first library call. Entry 3 is not assigned.
void set_host_scales() {
  HOST_SCALE_SETTINGS[0] = 100.0;
  HOST_SCALE_SETTINGS[1] = 300.0;
  HOST_SCALE_SETTINGS[2] = 1.0e7;
  HOST_SCALE_SETTINGS[4] = 1.0e5;
  HOST_SCALE_SETTINGS[5] = 1.0;
}

// Follows the same steps as prepare_flash, with a total feed of 100 instead of 1 and the host
// scales set first.
void prepare_general(Host& h, bool all_host) {
  set_host_scales();
  const int64_t nc = h.nc;
  if (all_host) {
    // Same layout as in the two-phase block, so the two families can be compared position by
    // position.
    const int64_t first[9] = {nc + 3, nc + 4, nc + 5, nc + 6, 2 * nc + 6,
                              3 * nc + 6, 3 * nc + 7, 3 * nc + 8, 3 * nc + 9};
    std::copy(first, first + 9, h.idx);
    h.hosts = 3 * nc + 9;
  }
  for (int64_t k = 1; k <= h.hosts; ++k) h.x.at(k) = 0.0;
  for (int64_t i = 1; i <= nc; ++i) h.x.at(h.f1 + i - 1) = 100.0 / static_cast<double>(nc);
  h.x.at(h.p) = 5e5;
  General g;
  int64_t eq = kE0, lv = kLv0, nz = kZ0;
  QEV_GFLDIM(&h.nc, h.comps.data(), &g.option, QEV_NINE_OF(h), &eq, &lv, &nz);
  // All locals that DIM counted start at 1, a finite value, before the known ones are set below.
  for (int64_t k = kLv0 + 1; k <= lv; ++k) {
    h.local[static_cast<size_t>(k)] = true;
    h.x.at(k) = 1.0;
  }
  h.x.at(h.pos(kT)) = 320.0;
  if (all_host) {
    h.x.at(h.pos(kVF)) = 0.5;
    for (int64_t i = 0; i < nc; ++i) {
      // Half of each component's feed goes to either phase: 50 / n + 50 / n = 100 / n.
      h.x.at(h.pos(kV1) + i) = 50.0 / static_cast<double>(nc);
      h.x.at(h.pos(kL1) + i) = 50.0 / static_cast<double>(nc);
    }
    h.x.at(h.pos(kV)) = 50.0, h.x.at(h.pos(kL)) = 50.0;
    h.x.at(h.pos(kHV)) = -1e9, h.x.at(h.pos(kHL)) = -1.2e9;
  }
  if (nc > 0) {
    // Here mode 3 runs on the Host's own counters and moves them; run() puts them back before the
    // call under test.
    h.eq = kE0, h.lv = kLv0, h.nz = kZ0;
    general_set(h, g, 3);
  }
  h.seal_values();
}

// Counterpart of flash_ops for the general flash. Each entry makes its own General, so no setting
// carries over from one routine to the next.
std::vector<FlashOp> general_ops() {
  const unsigned bounds = bit(kUpper) | bit(kLower) | bit(kStep);
  std::vector<FlashOp> ops;
  const unsigned mode_fills[] = {0, bit(kVarNames) | kNam, kSpr,
                                 bit(kVarScales) | bit(kEqScales) | bounds, kResF, kJac, 0};
  for (int64_t mode = 0; mode <= 6; ++mode) {
    static const char* const names[] = {"GFLSET mode 0", "GFLSET mode 1", "GFLSET mode 2",
                                        "GFLSET mode 3", "GFLSET mode 4", "GFLSET mode 5",
                                        "GFLSET mode 6"};
    // Only modes 0 and 6 are run without components; the working modes 1 to 5 are skipped at n =
    // 0.
    ops.push_back({names[mode], [mode](Host& h) { General g; general_set(h, g, mode); },
                   mode_fills[mode], mode >= 1 && mode <= 5, mode == 3 || mode == 4, mode == 5});
  }
  ops.push_back({"GFLDIM", [](Host& h) {
                   General g;
                   int64_t idx[9];
                   // Locals are cleared for a fresh layout and host indices kept, again on a copy.
                   for (int k = 0; k < 9; ++k) idx[k] = h.idx[k] < 0 ? 0 : h.idx[k];
                   QEV_GFLDIM(&h.nc, h.comps.data(), &g.option, &idx[0], &idx[1], &idx[2],
                              &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &h.eq, &h.lv,
                              &h.nz);
                 }, 0, true, false, false});
  ops.push_back({"GFLSPR", [](Host& h) {
                   General g;
                   QEV_GFLSPR(&h.nc, h.comps.data(), &h.f1, &h.hf, &h.p, &g.option,
                              QEV_NINE_OF(h), &h.eq, &h.lv, &h.nz, h.rows.p(), h.cols.p());
                 }, kSpr, true, false, false});
  ops.push_back({"GFLRES", [](Host& h) {
                   General g;
                   QEV_GFLRES(&h.nc, g.option_record, h.comps.data(), &h.f1, &h.hf, &h.p,
                              &h.diag, &g.option, QEV_NINE_OF(h), h.x.p(), &h.lv, &h.eq,
                              h.ywork.p(), h.xwork.p(), h.res.p());
                 }, kResF, true, true, false});
  // No list is demanded. Besides the locals it may write one host position, which the test below
  // opens through x_extra.
  ops.push_back({"GFLINI", [](Host& h) {
                   General g;
                   QEV_GFLINI(&h.nc, g.option_record, nullptr, h.comps.data(), &h.f1, &h.hf,
                              &h.p, &h.diag, &g.setting1, &g.setting2, &g.code, &g.option,
                              QEV_NINE_OF(h), &h.lv, h.ywork.p(), h.xwork.p(), h.x.p());
                 }, 0, true, false, false});
  ops.push_back({"GFLJAC", [](Host& h) {
                   General g;
                   // Both work vectors are passed as null here, while the residual and
                   // initialisation calls do pass them.
                   QEV_GFLJAC(&h.nc, g.option_record, h.comps.data(), &h.f1, &h.hf, &h.p,
                              &h.diag, &g.unused, &g.option, QEV_NINE_OF(h), h.x.p(), nullptr,
                              &h.eq, &h.lv, &h.nz, nullptr, nullptr, h.values.p());
                 }, kJac, true, false, true});
  ops.push_back({"GFLXNAM", [](Host& h) {
                   QEV_GFLXNAM(&h.nc, h.comps.data(), &h.nw, h.label, h.ids.data(), nullptr,
                               QEV_NINE_OF(h), &h.lv, h.var_names.p(), 4);
                 }, bit(kVarNames), true, false, false});
  ops.push_back({"GFLRNAM", [](Host& h) {
                   QEV_GFLRNAM(&h.nc, h.comps.data(), &h.nw, h.label, h.ids.data(), nullptr,
                               &h.eq, h.eq_names.p(), 4);
                 }, kNam, true, true, false});
  ops.push_back({"GFLNAM", [](Host& h) {
                   QEV_GFLNAM(&h.nc, h.comps.data(), &h.nw, h.label, h.ids.data(), nullptr,
                              QEV_NINE_OF(h), &h.eq, &h.lv, h.var_names.p(), h.eq_names.p(), 4);
                 }, bit(kVarNames) | kNam, true, true, false});
  // Every local must receive a type, in contrast to the routine after it, for which writing none
  // also passes.
  ops.push_back({"GFLVAR", [](Host& h) {
                   QEV_GFLVAR(&h.nc, nullptr, QEV_NINE_OF(h), &h.lv, h.types.p());
                 }, bit(kTypes), false, false, false});
  ops.push_back({"GFLXPP", [](Host& h) {
                   QEV_GFLXPP(&h.nc, nullptr, QEV_NINE_OF(h), &h.lv, h.types.p());
                 }, 0, false, false, false});
  ops.push_back({"GFLXSCL", [](Host& h) {
                   General g;
                   QEV_GFLXSCL(&h.nc, &g.option, QEV_NINE_OF(h), &h.lv, h.var_scales.p());
                 }, bit(kVarScales), false, false, false});
  ops.push_back({"GFLRSCL", [](Host& h) {
                   General g;
                   QEV_GFLRSCL(&h.nc, &g.option, &h.eq, h.eq_scales.p());
                 }, bit(kEqScales), false, true, false});
  // The in-place transforms leave the entries of factor 1 as they are, so
  // only their ranges are checked, not that every entry changed.
  ops.push_back({"GFLSCLX", [](Host& h) {
                   General g;
                   QEV_GFLSCLX(&h.nc, &g.option, QEV_NINE_OF(h), &h.lv, h.x.p());
                 }, 0, false, false, false});
  ops.push_back({"GFLUNSX", [](Host& h) {
                   General g;
                   QEV_GFLUNSX(&h.nc, &g.option, QEV_NINE_OF(h), &h.lv, h.x.p());
                 }, 0, false, false, false});
  ops.push_back({"GFLSCLR", [](Host& h) {
                   General g;
                   QEV_GFLSCLR(&h.nc, &g.option, &h.eq, h.res.p());
                 }, 0, false, true, false});
  ops.push_back({"GFLUNSR", [](Host& h) {
                   General g;
                   QEV_GFLUNSR(&h.nc, &g.option, &h.eq, h.res.p());
                 }, 0, false, true, false});
  // The full non-zero count is given so that an entry changed anywhere in the block's range is
  // accepted, even if the counter stays put.
  ops.push_back({"GFLSCLJ", [](Host& h) {
                   General g;
                   QEV_GFLSCLJ(&h.nc, &h.f1, &h.hf, &h.p, &g.option, QEV_NINE_OF(h),
                               h.var_scales.p(), &h.eq, &h.lv, &h.nz, h.values.p());
                 }, 0, false, false, true});
  // Takes the pressure index as well, which the two-phase version does not. All three bound lists
  // must be filled for every local.
  ops.push_back({"GFLXBND", [](Host& h) {
                   General g;
                   QEV_GFLXBND(&h.nc, &g.option, &h.f1, &h.hf, &h.p, QEV_NINE_OF(h), h.x.p(),
                               &h.lv, h.upper.p(), h.lower.p(), h.step.p());
                 }, bounds, false, false, false});
  return ops;
}

// As for the two-phase block, but with different counts: for n = 3 there are 7 * 3 + 20 = 41 rows,
// 8 to 48, and 30 + 14 + 18 + 60 + 40 = 162 non-zeros, 12 to 173.
TEST_F(WriteRanges, GeneralFlashWritesOnlyItsRowsNonZerosAndLocals) {
  const Sized sizes[] = {{" n=0", &kNone}, {" n=1", &kOne}, {" n=3", &kThree}};
  for (const Sized& s : sizes) {
    const int64_t nc = static_cast<int64_t>(s.comps->size());
    for (bool all_host : {false, true}) {
      for (const FlashOp& op : general_ops()) {
        if (op.needs_state && nc == 0) continue;
        // Recognised by name, so renaming either entry in general_ops would withdraw the
        // permission below and make its write to hF fail.
        const bool ini = std::string(op.what) == "GFLINI" || std::string(op.what) == "GFLSET mode 3";
        Case c{std::string(op.what) + s.tag + (all_host ? " host indices" : " local indices"),
               *s.comps,
               [all_host, ini](Host& h) {
                 // Comes first because the feed enthalpy position is opened for the call under
                 // test, not for the preparation.
                 prepare_general(h, all_host);
                 // The initialisation writes the feed molar enthalpy as well.
                 if (ini) h.x_extra = h.hf;
               },
               op.call, op.fills, op.rows ? 7 * nc + 20 : 0,
               op.nonzeros ? 10 * nc + 14 + 2 * nc * nc + 20 * nc + 40 : 0};
        run(c);
      }
    }
  }
}

// Name records of no words: no name routine stores anything.
TEST_F(WriteRanges, NameRecordsOfNoWordsStoreNothing) {
  const char* const single_row[] = {"MWNAM NC=3", "MWSET mode 1 NC=3", "ENNAM vapour NC=3",
                                    "SMSET mode 1 vapour NC=3", "CPNAM liquid NC=1"};
  const char* const flash[] = {"2FLSET mode 1", "2FLNAM", "2FLXNAM", "2FLRNAM",
                               "GFLSET mode 1", "GFLNAM", "GFLXNAM", "GFLRNAM"};
  std::vector<Case> cases;
  // Kept in a named vector because the iterators found below point into it.
  const std::vector<Case> rows = single_row_cases();
  for (const char* what : single_row) {
    // The search is by exact case name. If a name no longer exists, the assertion stops the test
    // instead of silently checking less.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Case& c) { return c.what == what; });
    ASSERT_NE(it, rows.end()) << what;
    cases.push_back(*it);
  }
  // Both families go into one list, so a single search finds either.
  std::vector<FlashOp> ops = flash_ops();
  for (const FlashOp& op : general_ops()) ops.push_back(op);
  for (const char* what : flash) {
    const auto it = std::find_if(ops.begin(), ops.end(),
                                 [&](const FlashOp& op) { return std::string(op.what) == what; });
    ASSERT_NE(it, ops.end()) << what;
    // The first letter tells the families apart, and each needs its own preparation: general names
    // start with G, two-phase names with 2.
    const bool general = what[0] == 'G';
    for (bool all_host : {false, true}) {
      cases.push_back(Case{std::string(what) + (all_host ? " host" : " local"), kThree,
                           [all_host, general](Host& h) {
                             general ? prepare_general(h, all_host) : prepare_flash(h, all_host);
                           },
                           it->call, 0});
    }
  }
  for (Case& c : cases) {
    c.what += " with no words per record";
    // Nothing can be demanded of the name lists now. With nw at 0 their permitted ranges are empty
    // as well, so every word has to keep its sentinel, while the other lists are checked as usual.
    c.fills = 0;
    c.nw = 0;
    run(c);
  }
}

// One variable's bounds: position k only.
TEST_F(WriteRanges, SingleVariableBoundsWriteOnlyTheirPosition) {
  Case c{"GFLSETBND", kOne,
         [](Host& h) {
           // The position is marked by hand, as no layout routine runs. Being the only local, it
           // makes neighbours 501 and 503 forbidden in all three bound lists.
           h.local[static_cast<size_t>(kLv0 + 2)] = true;
           // The routine is handed the value vector, so the variable gets a finite value; it
           // survives the sealing in run(), which leaves that vector alone.
           h.x.at(kLv0 + 2) = 3.0;
         },
         [](Host& h) {
           const int64_t k = kLv0 + 2;
           const double b = 1e30, d = 5e29;
           // Each of the three lists has to change at position 502 and nowhere else.
           QEV_GFLSETBND(&k, h.x.p(), h.upper.p(), h.lower.p(), h.step.p(), &b, &d);
         },
         bit(kUpper) | bit(kLower) | bit(kStep)};
  run(c);
}

}  // namespace
