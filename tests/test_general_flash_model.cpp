// General flash: residuals, Jacobian and initialisation as the block writes
// them, the property context, the arenas and the diagnostic boxes. The
// library is scripted here where a test must choose what it says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/plib.h"
#include "support/allocation_counter.h"
#include "support/general_flash_block.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::GflBlock;

// A library whose property routines give chosen values (or fail) and that
// records what the block hands to its residual, Jacobian and
// phase-initialisation routines.
class ScriptedLibrary : public refhost::PropertyLibrary {
 public:
  // Nonzero values are returned as the library's error codes. The numbers themselves are still
  // delivered, so a test can see the reporting apart from the results.
  int64_t thermo_error = 0, unit_error = 0;
  double a2 = 0.02, a3 = -2.5e8, b2 = 24.0, b3 = 1.0e6;  // vL, hL, vV, hV
  // Liquid and vapour group values by component; a component beyond the end of the vector gets
  // 1.0.
  std::vector<double> gl, gv;                            // group values
  // Counts calls with and without derivatives together. It is not reset by the library, so tests
  // that loop must do so.
  int64_t thermo_calls = 0;

  struct FlashSeen {
    int64_t row_h, row_v, eq;
  } flash_seen{};
  struct JacSeen {
    int64_t pos_h, pos_v, eq, nz;
    // Addresses are kept instead of values, so a test can check that the block passes the host's
    // own storage cell and not a copy.
    const double* init[3];  // the cells after the three water-phase cells
    double water[3];
  } jac_seen{};
  struct InitSeen {
    double vf, vs, ls;
    std::vector<double> x, y;
  } init_seen{};
  bool init_called = false;
  // Copying compositions into vectors allocates memory, which would be blamed on the block in the
  // allocation test.
  bool record = true;  // off: keep nothing (allocates nothing)

  void unit_index(const char* unit, int64_t* index, int64_t* ierr, int64_t len) override {
    PropertyLibrary::unit_index(unit, index, ierr, len);
    // The base class has already set the index and its own error code; only a nonzero scripted
    // code replaces the latter.
    if (unit_error) *ierr = unit_error;
  }
  void fill(int64_t n, double* a, double* b, double* l, double* v) {
    // Only the second and third elements are set: volume, then enthalpy, with a for the liquid and
    // b for the vapour. The first element of each stays as the caller left it.
    a[1] = a2, a[2] = a3, b[1] = b2, b[2] = b3;
    for (int64_t i = 0; i < n; ++i) {
      l[i] = i < static_cast<int64_t>(gl.size()) ? gl[static_cast<size_t>(i)] : 1.0;
      v[i] = i < static_cast<int64_t>(gv.size()) ? gv[static_cast<size_t>(i)] : 1.0;
    }
  }
  void thermo(const int64_t*, const int64_t*, const int64_t* n, const int64_t*,
              const double*, const double*, const double*, const double*, double* a,
              double* b, double* l, double* v, double*, double*, int64_t* ierr) override {
    ++thermo_calls;
    // Temperature, pressure and composition are ignored, so the results are the same at any state
    // and can be predicted by hand.
    fill(*n, a, b, l, v);
    *ierr = thermo_error;
  }
  void thermo_derivs(const int64_t*, const int64_t*, const int64_t* n, const int64_t*,
                     const double*, const double*, const double*, const double*, double* a,
                     double* b, double* l, double* v, double*, double*,
                     int64_t* ierr) override {
    ++thermo_calls;
    // Gives the same values as the call without derivatives and leaves the last two arrays
    // unwritten.
    fill(*n, a, b, l, v);
    *ierr = thermo_error;
  }
  void flash(const int64_t* n, const int64_t* one, const int64_t* n2, const int64_t* w,
             const int64_t* row_h, const int64_t* row_v, int64_t* eq, const int64_t* m1,
             const int64_t* m2, double* residuals, PLIB_VALUE_CELLS, const double* ta2,
             const double* tb2, const double* ta3, const double* tb3, const double* tgl,
             const double* tgv, double* w1, double* w2, double* w3, const int64_t* extra,
             const int64_t* one2, double* c_extra, const int64_t* zero, const int64_t* g5,
             int64_t* ierr) override {
    // Taken before the base class runs, because that call moves the equation counter on.
    flash_seen = {*row_h, *row_v, *eq};
    PropertyLibrary::flash(n, one, n2, w, row_h, row_v, eq, m1, m2, residuals, c_f, c_t, c_p,
                           c_hp, c_vp, c_z, c_vf, c_vtot, c_vt, c_vpr, c_vh, c_vv, c_y, c_vs,
                           c_vg, c_ltot, c_lt, c_lpr, c_lh, c_lv, c_x, c_ls, c_lg, c_w1, c_w2,
                           c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9, ta2, tb2, ta3, tb3, tgl,
                           tgv, w1, w2, w3, extra, one2, c_extra, zero, g5, ierr);
  }
  void flash_jac(const int64_t* n, const int64_t* one, const int64_t* n2, const int64_t* w,
                 const int64_t* fh, const int64_t* ph, const int64_t* fv, const int64_t* pv,
                 int64_t* eq, const int64_t* m1, const int64_t* m2, const int64_t* z1,
                 double* values, const int64_t* z2, int64_t* nz, PLIB_VALUE_CELLS,
                 const double* ja2, const double* da2, const double* jb2, const double* db2,
                 const double* ja3, const double* da3, const double* jb3, const double* db3,
                 const double* jgl, const double* dgl, const double* jgv, const double* dgv,
                 const double* w1, const double* i1, const double* w2, const double* i2,
                 const double* w3, const double* i3, const int64_t* z3, const int64_t* of,
                 const double* r1, const double* za, const int64_t* g5,
                 int64_t* ierr) override {
    // The row and entry counters must be read before the forwarded call advances them. The three
    // water cells are copied by value, the three initialisation cells by address.
    jac_seen = {*ph, *pv, *eq, *nz, {i1, i2, i3}, {*w1, *w2, *w3}};
    PropertyLibrary::flash_jac(n, one, n2, w, fh, ph, fv, pv, eq, m1, m2, z1, values, z2, nz,
                               c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf, c_vtot, c_vt, c_vpr, c_vh,
                               c_vv, c_y, c_vs, c_vg, c_ltot, c_lt, c_lpr, c_lh, c_lv, c_x,
                               c_ls, c_lg, c_w1, c_w2, c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9,
                               ja2, da2, jb2, db2, ja3, da3, jb3, db3, jgl, dgl, jgv, dgv, w1,
                               i1, w2, i2, w3, i3, z3, of, r1, za, g5, ierr);
  }
  void phase_init(const int64_t*, const int64_t*, const int64_t* n, const int64_t*,
                  const int64_t*, const int64_t*, const int64_t*, void*, void*, void*,
                  double*, double*, double*, double*, double*, double*, double* c_vf,
                  double*, double*, double*, double*, double*, double*, double* c_y,
                  double* c_vs, double*, double*, double*, double*, double*, double*,
                  double* c_x, double* c_ls, double*, double*, double*, double*, double*,
                  double*, double*, double*, double*, double*, double*, void*,
                  const double*, double*, double*, double*, double*, double*, double*,
                  void*, const int64_t*, const int64_t*, int64_t*) override {
    // The call is not forwarded, so the cells keep what the block put there, and the tests can
    // tell the block's work from the library's.
    init_called = true;
    if (!record) return;
    init_seen = {*c_vf, *c_vs, *c_ls, std::vector<double>(c_x, c_x + *n),
                 std::vector<double>(c_y, c_y + *n)};
  }
};

class GeneralFlashModel : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    // Installed after the base set-up, so that set-up cannot replace it. The library is a member
    // and therefore outlives each test body.
    refhost::set_plib(&lib);
  }
  void TearDown() override {
    // Read before the library is withdrawn. These checks apply to every test of the fixture: each
    // opening of the property context needs exactly one closing, without nesting, and property
    // work has to happen in between.
    const refhost::PlibContext c = refhost::plib_context();
    EXPECT_FALSE(c.open) << "property context left open";
    EXPECT_EQ(c.begins, c.ends);
    EXPECT_EQ(c.nested_begins, 0);
    EXPECT_EQ(c.stray_ends, 0) << "property context closed twice";
    EXPECT_EQ(c.calls_outside, 0) << "library property work outside the context";
    refhost::set_plib(nullptr);
    RefHostTest::TearDown();
  }
  ScriptedLibrary lib;
};

// Named values of a two-component block, all nine arguments local.
struct Filled {
  GflBlock blk{std::vector<int64_t>{1, 3}};
  int64_t b = 0, P = 0;
  // Takes one-based variable numbers, as the index arithmetic of the block uses them.
  double& v(int64_t k) { return blk.x[static_cast<size_t>(k - 1)]; }
  Filled() {
    // Must come before the values are used, because it assigns the nine local indices that the
    // other calls read.
    blk.dim();
    // Locals from 61: T, VF, Q, FV (2), FL (2), V, L, EV, EL; b = 72.
    b = 72;
    P = b + 2 + 3;
    // Gives positive values from 0.5 to 1.46, for example 0.51 at position 1 and 0.53 at position
    // 10 (100 mod 97 is 3). Nearby positions mostly differ, so reading the wrong variable shows up
    // in a residual. The range goes past the last local, 95.
    for (int64_t k = 1; k < 200; ++k) v(k) = 0.5 + 0.01 * static_cast<double>(k * k % 97);
  }
};

TEST_F(GeneralFlashModel, OwnResidualsFollowTheBalances) {
  Filled f;
  GflBlock& blk = f.blk;
  // A nonzero start shows that rows are placed relative to the counter and not from the top of the
  // vector.
  blk.e0 = 4;
  const int64_t n = 2, b = f.b, P = f.P;
  const double F = f.v(b + 1), V = f.v(68), L = f.v(69);
  GflBlock::Counters after;
  const std::vector<double> r = blk.res(&after);
  auto row = [&](int64_t k) { return r[static_cast<size_t>(blk.e0 + k - 1)]; };  // row e0 + k
  EXPECT_DOUBLE_EQ(row(1), f.v(b) - f.v(b + 3) * F);
  EXPECT_DOUBLE_EQ(row(2), F - (f.v(1) + f.v(2)));
  // The rows are grouped by kind, not by component: for n = 2 the compositions take rows 3 and 4,
  // the vapour flows 5 and 6, the liquid flows 7 and 8.
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_DOUBLE_EQ(row(3 + i), f.v(1 + i) - f.v(b + 4 + i) * F);
    EXPECT_DOUBLE_EQ(row(5 + i), f.v(64 + i) - f.v(P + 5 + i) * V);
    EXPECT_DOUBLE_EQ(row(7 + i), f.v(66 + i) - f.v(P + 2 * n + 10 + i) * L);
  }
  // Uses the total molar flow F, not the sum of the feed flows; the molar-rate row ties the two
  // together.
  EXPECT_DOUBLE_EQ(row(9), (f.v(blk.hf) - f.v(b + 2)) * F + f.v(63));
  EXPECT_DOUBLE_EQ(row(10), f.v(70) - V * f.v(P + 3));
  EXPECT_DOUBLE_EQ(row(11), f.v(71) - L * f.v(P + 2 * n + 8));
  // The library receives rows H and V and the counter at V + 1.
  EXPECT_EQ(lib.flash_seen.row_h, blk.e0 + 12);
  EXPECT_EQ(lib.flash_seen.row_v, blk.e0 + 13);
  EXPECT_EQ(lib.flash_seen.eq, blk.e0 + 14);
  EXPECT_EQ(after.eq, blk.e0 + blk.equations());
  EXPECT_EQ(after.lv, blk.last_local());
  for (int64_t i = 0; i < n; ++i) {
    // The residual call also copies both phase compositions to the host's output arrays,
    // unchanged, hence the exact comparison.
    EXPECT_EQ(blk.y_out[static_cast<size_t>(i)], f.v(P + 5 + i));
    EXPECT_EQ(blk.x_out[static_cast<size_t>(i)], f.v(P + 2 * n + 10 + i));
  }

  // With no feed the sum in row 2 vanishes, and the residual is F itself rather than a special
  // value.
  f.v(1) = f.v(2) = 0.0;
  EXPECT_EQ(blk.res()[static_cast<size_t>(blk.e0 + 1)], F) << "zero feed: the molar flow";
}

TEST_F(GeneralFlashModel, OwnJacobianValuesInSparsityOrder) {
  Filled f;
  GflBlock& blk = f.blk;
  blk.z0 = 9;
  blk.e0 = 2;
  const int64_t n = 2, b = f.b, P = f.P;
  const double F = f.v(b + 1), V = f.v(68), L = f.v(69), vP = f.v(b + 3);
  const double hF = f.v(blk.hf), hP = f.v(b + 2), hV = f.v(P + 3), hL = f.v(P + 2 * n + 8);
  auto z = [&](int64_t i) { return f.v(b + 4 + i); };
  auto y = [&](int64_t i) { return f.v(P + 5 + i); };
  auto x = [&](int64_t i) { return f.v(P + 2 * n + 10 + i); };
  // The sequence must match the sparsity pattern entry by entry, as the values carry no row or
  // column. Within a group the three entries of one component stay together, for example 1, -F,
  // -z(0) and then 1, -F, -z(1).
  const std::vector<double> expected = {
      1, -vP, -F,                                // volume rate
      1, -1, -1,                                 // molar rate
      1, -F, -z(0), 1, -F, -z(1),                // composition
      1, -V, -y(0), 1, -V, -y(1),                // vapour flows
      1, -L, -x(0), 1, -L, -x(1),                // liquid flows
      hF - hP, F, -F, 1,                         // enthalpy balance
      1, -hV, -V, 1, -hL, -L};                   // enthalpy flows
  // The stored number is a one-based position, so 1234 refers to element 1233 of the parameter
  // store. The block has to resolve it and hand over the address.
  HOST_INIT_VALUES[2] = 1234;  // the host's initialisation value at store position 1234
  GflBlock::Counters after;
  const std::vector<double> v = blk.jac(&after);
  // For n = 2 the own rows have 10 * 2 + 14 = 34 entries. They are simple products and
  // differences, so they are compared exactly.
  EXPECT_EQ(std::vector<double>(v.begin() + blk.z0, v.begin() + blk.z0 + 34), expected);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lib.jac_seen.init[k], &HOST_PARAM_STORE[1234 - 1]) << k;
    EXPECT_EQ(lib.jac_seen.water[k], 0.0) << k;
  }
  // Each position is the number of entries before that row: 43 for H, then 47 for V after the four
  // entries of H, and 51 where the library's own rows begin.
  EXPECT_EQ(lib.jac_seen.pos_h, blk.z0 + 34);
  EXPECT_EQ(lib.jac_seen.pos_v, blk.z0 + 38);
  EXPECT_EQ(lib.jac_seen.nz, blk.z0 + 42);
  // Differs from the residual call, which hands over the counter one row further on, at V + 1.
  EXPECT_EQ(lib.jac_seen.eq, blk.e0 + 13) << "row V";
  EXPECT_EQ(after.nz, blk.z0 + blk.nonzeros());
  EXPECT_EQ(after.eq, blk.e0 + blk.equations());
  EXPECT_EQ(after.lv, blk.last_local());
  // A second evaluation must not depend on anything left over from the first.
  EXPECT_EQ(blk.jac(), v) << "the same values give the same numbers";
}

TEST_F(GeneralFlashModel, OperationsAllocateNothingOnTheHeap) {
  Filled f;
  GflBlock::HostVectors h;
  // Built before the loop, so the memory for the words is not counted inside the scope.
  const std::vector<int64_t> ids = qevtest::identifier_words({"A", "B"});
  host().record = false;
  // The host fixture keeps a list of flash calls, and a growing list would allocate in the
  // initialisation mode.
  host().flash_calls.reserve(8);
  lib.record = false;
  for (int64_t mode : {1, 2, 3, 4, 5}) {
    // A new scope for each mode, so the count in a failure message belongs to that mode alone.
    qevtest::AllocationScope scope;
    f.blk.set(mode, h, "B1  ", &ids);
    EXPECT_EQ(scope.count(), 0) << "mode " << mode;
  }
}

// The diagnostic boxes and the protocol's integers, for the three routines
// that talk to the library's property routines.
TEST_F(GeneralFlashModel, FailedLookupsAndPropertyCallsAreReportedInFramedBoxes) {
  struct Case {
    const char* routine;
    const char* id;
    int64_t mode;
  };
  const std::string top = "+---------------------- error ---------------------+";
  const std::string bottom = "+--------------------------------------------------+";
  for (const Case c : {Case{"qev_gflres", "QEV_GFLR", 4}, Case{"qev_gfljac", "QEV_GFLJ", 5},
                       Case{"qev_gflini", "QEV_GFLI", 3}}) {
    SCOPED_TRACE(c.routine);
    refhost::clear_diag_records();
    Filled f;
    f.blk.diag = 7;
    // The property routine is called in the initialisation only when the flash returns a single
    // phase. A two-phase result would leave the second box out and the counts below would not
    // hold.
    f.v(62) = 0.0;  // a single-phase start for the initialisation
    host().flash_ext_result.vf = 0.0;
    lib.unit_error = 3;
    lib.thermo_error = 1;
    GflBlock::HostVectors h;
    f.blk.set(c.mode, h);

    const auto& checks = refhost::diag_checks();
    // One question for the failed unit lookup and one for the failed property call, in that order;
    // both happen in one pass, so the first failure does not stop the routine.
    ASSERT_EQ(checks.size(), 2u);
    for (int kind = 1; kind <= 2; ++kind) {
      const refhost::DiagCheckCall& k = checks[static_cast<size_t>(kind - 1)];
      EXPECT_EQ(k.id, c.id);
      // The second integer tells the two kinds of message apart, and the third is the diagnostic
      // level set on the block above.
      const int64_t expected[7] = {1, kind, 7, HOST_GLOBALS[7], 0, 1, 2};
      EXPECT_EQ(std::vector<int64_t>(k.args, k.args + 7),
                std::vector<int64_t>(expected, expected + 7));
    }
    const auto& m = refhost::diag_messages();
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(m[0].size(), 6u);
    ASSERT_EQ(m[1].size(), 7u);
    // Removes the indentation so the wording can be compared; a line of blanks becomes an empty
    // string.
    auto text = [](const std::string& line) {
      const size_t at = line.find_first_not_of(' ');
      return at == std::string::npos ? std::string() : line.substr(at);
    };
    EXPECT_EQ(text(m[0][1]), top);
    EXPECT_EQ(text(m[0][2]), std::string("In routine ") + c.routine);
    EXPECT_EQ(text(m[0][3]), "getting default engineering units for initialization");
    EXPECT_EQ(text(m[0][5]), bottom);
    EXPECT_EQ(m[0][0], "");
    EXPECT_EQ(text(m[1][2]), std::string("In routine ") + c.routine +
                                 ", thermo. prop. calculations");
    EXPECT_EQ(text(m[1][4]), "model calculations may be wrong.");
    EXPECT_EQ(text(m[1][6]), bottom);
    // The same indentation on every text line of a box.
    EXPECT_EQ(m[1][1].find('+'), m[1][6].find('+'));
    // The text starts in the column of the corner sign, so a change of indentation has to move
    // frame and text together.
    EXPECT_EQ(m[1][2].find('I'), m[1][1].find('+'));
    // Cleared because the next case runs DIM in its set-up before it chooses its errors again.
    lib.unit_error = 0;
    lib.thermo_error = 0;
  }
}

// The general flash shows its boxes only when HOST_DIAG_CHECK answers 1: any
// other answer, also a nonzero one, suppresses them.
TEST_F(GeneralFlashModel, ReportsThatTheHostDeclinesAreNotPrintedAndChangeNothing) {
  // 2 and -1 are included because a plain test for nonzero would accept them.
  for (int64_t answer : {0, 2, -1}) {
    SCOPED_TRACE(answer);
    Filled f;
    lib.thermo_error = 0;
    lib.unit_error = 0;
    refhost::set_diag_answer(1);
    // The reference result comes from a run without errors. The scripted library delivers the same
    // numbers when it fails, so any later difference would come from the block's error handling.
    const std::vector<double> clean = f.blk.res();
    refhost::clear_diag_records();
    lib.thermo_error = 1;
    lib.unit_error = 1;
    refhost::set_diag_answer(answer);
    EXPECT_EQ(f.blk.res(), clean);
    EXPECT_EQ(refhost::diag_checks().size(), 2u);
    GflBlock::HostVectors h;
    f.blk.set(5, h);
    f.v(62) = 0.0;  // a single-phase start: the initialisation asks too
    host().flash_ext_result.vf = 0.0;
    f.blk.set(3, h);
    // Residuals, Jacobian and initialisation ask twice each, and the records add up over the three
    // calls. The questions are still asked although nothing is printed.
    EXPECT_EQ(refhost::diag_checks().size(), 6u);
    EXPECT_TRUE(refhost::diag_messages().empty());
  }
}

TEST_F(GeneralFlashModel, InitialiseModeScalesThenInitialisesThenBounds) {
  // The settings all differ, so a scale that shows up in the result can be traced to one of them.
  HOST_SCALE_SETTINGS[0] = 2.0;
  HOST_SCALE_SETTINGS[1] = 3.0;
  HOST_SCALE_SETTINGS[2] = 5.0;
  HOST_SCALE_SETTINGS[4] = 7.0;
  Filled f;
  f.blk.e0 = 6;
  host().flash_ext_result.vf = 0.3;
  host().flash_ext_result.t = 333.0;
  GflBlock::HostVectors h;
  const GflBlock::Counters c = f.blk.set(3, h);
  // Several routines run in this mode. The equation counter moves once, by the number of rows, and
  // the local counter ends at the last local instead of adding up over the steps.
  EXPECT_EQ(c.eq, f.blk.e0 + f.blk.equations()) << "only the equation scales move it";
  EXPECT_EQ(c.lv, f.blk.last_local());
  EXPECT_EQ(c.nz, f.blk.z0);
  EXPECT_EQ(f.v(61), 333.0) << "the initialisation ran";
  // The expected scales come from calling the scaling routine directly with its own counter,
  // started at c0, so the test does not repeat its rules.
  std::vector<double> scales(h.var_scales.size(), 0.0);
  int64_t lv = f.blk.c0;
  const int64_t* i = f.blk.idx;
  QEV_GFLXSCL(&f.blk.n, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7],
              &i[8], &lv, scales.data());
  for (int64_t k = f.blk.c0 + 1; k <= f.blk.last_local(); ++k) {
    const size_t at = static_cast<size_t>(k - 1);
    EXPECT_EQ(h.var_scales[at], scales[at]) << k;
    EXPECT_EQ(h.step[at], f.blk.x[at] + 5.0e29) << "bounds see the initialised value " << k;
  }
  EXPECT_EQ(h.eq_scales[static_cast<size_t>(f.blk.e0)], 1.0);       // volume rate
  EXPECT_EQ(h.eq_scales[static_cast<size_t>(f.blk.e0 + 1)], 2.0);   // molar rate
  // The element before the block's first row keeps its zero, so nothing is written below e0.
  EXPECT_EQ(h.eq_scales[static_cast<size_t>(f.blk.e0 - 1)], 0.0);
}

// ---- initialisation ---------------------------------------------------------

struct IniCase {
  GflBlock blk{std::vector<int64_t>{1, 3, 5}};
  int64_t b = 0, P = 0;
  double& v(int64_t k) { return blk.x[static_cast<size_t>(k - 1)]; }
  IniCase() {
    blk.dim();
    // Gives b = 74 and P = 80 for three components. The nine arguments take 61 to 73.
    b = 60 + 3 + 3 + 3 + 4 + 1;  // T, VF, Q, two groups of 3, V, L, EV, EL
    P = b + 3 + 3;
    // The flows add up to 100, so the feed composition is 0.1, 0.3, 0.6 and expected values are
    // easy to follow.
    v(1) = 10.0, v(2) = 30.0, v(3) = 60.0;  // feed flows
    v(blk.hf) = -1.0e7;
    v(blk.pressure) = 2.0e5;
  }
};

// When only one phase exists, the block estimates the composition of the other from the ratio of
// the group values, and moves the vapour fraction outside 0 to 1 to show how far the second phase
// is from forming.
TEST_F(GeneralFlashModel, SinglePhaseResultsAreCompletedWithTheIncipientPhase) {
  struct Case {
    const char* what;
    double vf;
  };
  for (const Case c : {Case{"all liquid", 0.0}, Case{"all vapour", 1.0}}) {
    SCOPED_TRACE(c.what);
    IniCase k;
    auto& fx = host().flash_ext_result;
    fx.vf = c.vf;
    fx.t = 280.0;
    fx.x = {0.1, 0.3, 0.6};
    fx.y = {0.1, 0.3, 0.6};
    lib.gl = {4.0, 1.0, 0.2};
    lib.gv = {0.8, 0.9, 0.0};  // the third has no divisor: kept, not summed
    // The library object is shared by both cases, so the flag must be reset or the second would
    // pass on the first one's call.
    lib.init_called = false;
    k.blk.code = 2;
    k.blk.ini();
    ASSERT_TRUE(lib.init_called);
    EXPECT_EQ(lib.thermo_calls, 1);
    const ScriptedLibrary::InitSeen& s = lib.init_seen;
    if (c.vf == 0.0) {
      // The numbers are y0 = 0.5 and y1 = 0.3333, so the sum is 0.8333 and the vapour fraction
      // -0.1667. The third component keeps 0.6 from the flash and is left out of the sum.
      const double y0 = 0.1 * 4.0 / 0.8, y1 = 0.3 * 1.0 / 0.9, sum = y0 + y1;
      EXPECT_DOUBLE_EQ(s.y[0], y0);
      EXPECT_DOUBLE_EQ(s.y[1], y1);
      EXPECT_DOUBLE_EQ(s.y[2], 0.6);
      EXPECT_DOUBLE_EQ(s.vf, sum - 1.0);
      EXPECT_NEAR(s.vs, 1.0, 1e-15);
    } else {
      // Here the ratio is turned over: x0 = 0.02, x1 = 0.27 and x2 = 0, which is a normal result
      // because the divisor 0.2 is not zero. The sum 0.29 gives a vapour fraction of 1.71, above
      // one.
      const double x0 = 0.1 * 0.8 / 4.0, x1 = 0.3 * 0.9 / 1.0, x2 = 0.6 * 0.0 / 0.2;
      const double sum = x0 + x1 + x2;
      EXPECT_DOUBLE_EQ(s.x[0], x0);
      EXPECT_DOUBLE_EQ(s.x[2], x2);
      EXPECT_DOUBLE_EQ(s.vf, 2.0 - sum);
      EXPECT_NEAR(s.ls, 1.0, 1e-15);
    }
    // The phase properties of the property call.
    EXPECT_EQ(k.v(k.P + 3), lib.b3);
    EXPECT_EQ(k.v(k.P + 4), lib.b2);
    EXPECT_EQ(k.v(k.P + 2 * 3 + 8), lib.a3);
    EXPECT_EQ(k.v(k.P + 2 * 3 + 9), lib.a2);
    // Counted per case, since the check above expects exactly one call.
    lib.thermo_calls = 0;
  }
}

TEST_F(GeneralFlashModel, TwoPhaseResultGoesToTheLibraryAsItIs) {
  IniCase k;
  auto& fx = host().flash_ext_result;
  fx.vf = 0.4;
  fx.x = {0.2, 0.3, 0.5};
  fx.y = {0.6, 0.3, 0.1};
  k.blk.ini();
  // Both compositions are known from the flash, so the property routine is not needed and no
  // incipient phase is estimated.
  EXPECT_EQ(lib.thermo_calls, 0);
  EXPECT_EQ(lib.init_seen.vf, 0.4);
  EXPECT_EQ(lib.init_seen.x, fx.x);
  EXPECT_EQ(lib.init_seen.y, fx.y);
  // Feed composition and total flow.
  EXPECT_DOUBLE_EQ(k.v(k.b + 4), 0.1);
  EXPECT_DOUBLE_EQ(k.v(k.b + 6), 0.6);
  EXPECT_DOUBLE_EQ(k.v(k.b + 1), 100.0);
}

TEST_F(GeneralFlashModel, SpecificationCodesSetEnthalpyVapourFractionAndDuty) {
  struct Case {
    int64_t code;
    double vf_in, vf_to_flash;
  };
  // Codes 3 and 5 pass the given vapour fraction on after limiting it to 0 to 1, so 1.4 becomes 1
  // and -0.3 becomes 0, while 0.25 stays. Code 2 does not take it as a specification and sends 0
  // in place of 0.7.
  for (const Case c : {Case{3, 1.4, 1.0}, Case{5, -0.3, 0.0}, Case{5, 0.25, 0.25},
                       Case{2, 0.7, 0.0}}) {
    SCOPED_TRACE(c.code);
    IniCase k;
    host().flash_calls.clear();
    auto& fx = host().flash_ext_result;
    fx.vf = 0.5, fx.hlf = -2.0e7, fx.hvf = 1.0e6, fx.hp = 5.0;
    k.blk.code = c.code;
    k.v(62) = c.vf_in;
    k.v(63) = 123.0;  // duty
    k.blk.ini();
    // Fatal, because the next lines read the first recorded call; the list is cleared above for
    // each case.
    ASSERT_EQ(host().flash_calls.size(), 1u);
    EXPECT_EQ(host().flash_calls[0].vf_in, c.vf_to_flash);
    EXPECT_EQ(host().flash_calls[0].code, c.code);
    // Traced: 1.0e6 * 0.5 - 0.5 * 2.0e7 + 1.0e7 is 5.0e5 per mole, times 100 gives 5.0e7. The
    // 123.0 stored before is replaced, and the product enthalpy 5.0 from the flash is not used.
    EXPECT_DOUBLE_EQ(k.v(63), (1.0e6 * 0.5 + 0.5 * -2.0e7 - -1.0e7) * 100.0)
        << "duty from the flash enthalpies";
  }
  // Codes 1 and 4: the product enthalpy handed to the flash from the feed.
  for (int64_t code : {1, 4}) {
    IniCase k;
    host().flash_calls.clear();
    k.blk.code = code;
    k.v(63) = 2.0e8;
    k.blk.ini();
    // With a given duty the feed enthalpy flow is -1.0e9; adding 2.0e8 and dividing by the flow of
    // 100 gives -8.0e6.
    EXPECT_DOUBLE_EQ(host().flash_calls[0].hp_in, (-1.0e7 * 100.0 + 2.0e8) / 100.0);
    EXPECT_EQ(k.v(63), 2.0e8) << "the duty is kept";
  }
}

TEST_F(GeneralFlashModel, InitialisationClosesTheEnthalpyBalanceWithTheFeedEnthalpy) {
  IniCase k;
  auto& fx = host().flash_ext_result;
  fx.vf = 0.4, fx.hp = -3.0e6;
  fx.x = {0.2, 0.3, 0.5};
  fx.y = {0.6, 0.3, 0.1};
  // Phase values the library would have set: total flows and enthalpies.
  const int64_t V = 68 + 2, L = V + 1;  // arguments 22 and 23 after the two groups of 3
  // These values can be planted beforehand because the scripted phase initialisation writes
  // nothing, and a two-phase result makes no property call that would overwrite the enthalpies.
  k.v(V) = 40.0, k.v(L) = 60.0;
  k.v(k.P + 3) = 1.0e6, k.v(k.P + 2 * 3 + 8) = -2.0e7;
  k.v(k.b + 3) = 0.05;
  k.v(63) = 4.0e5;
  k.blk.ini();
  const double S = 100.0;
  const double EV = 1.0e6 * 40.0, EL = -2.0e7 * 60.0;
  EXPECT_DOUBLE_EQ(k.v(V + 2), EV);
  EXPECT_DOUBLE_EQ(k.v(L + 2), EL);
  // The feed enthalpy is recalculated and replaces the host's value: (4.0e7 - 4.0e5 - 1.2e9) / 100
  // = -1.1604e7.
  EXPECT_DOUBLE_EQ(k.v(k.blk.hf), (EV - k.v(63) + EL) / S);
  EXPECT_DOUBLE_EQ(k.v(k.b), S * 0.05);
  for (int64_t i = 0; i < 3; ++i) {
    // Component flows are the phase total times the flash composition, so the first vapour flow is
    // 40 * 0.6 = 24.
    EXPECT_DOUBLE_EQ(k.v(64 + i), 40.0 * fx.y[static_cast<size_t>(i)]);
    EXPECT_DOUBLE_EQ(k.v(67 + i), 60.0 * fx.x[static_cast<size_t>(i)]);
  }
  // The enthalpy-balance residual no longer depends on the duty.
  const std::vector<double> r = k.blk.res();
  // Row 12 for n = 3, after 2 + 3n balances. The duty cancels and leaves 4.0e7 - 1.2e9 + 3.0e8 =
  // -8.6e8. The tolerance is relative, since the cancelling terms are large.
  EXPECT_NEAR(r[3 * 3 + 3 - 1], EV + EL - fx.hp * S, 1e-6 * std::fabs(EL));
}

TEST_F(GeneralFlashModel, ZeroFeedGivesAUniformCompositionAndKeepsTheFeedEnthalpy) {
  IniCase k;
  // The total is the divisor for the composition and for both enthalpies, so each of these needs
  // its own answer when it is zero.
  k.v(1) = k.v(2) = k.v(3) = 0.0;
  k.blk.code = 1;
  k.blk.ini();
  for (int64_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(k.v(k.b + 4 + i), 1.0 / 3.0);
  // The host's value stays, because an enthalpy per mole cannot be derived from a flow of zero.
  EXPECT_EQ(k.v(k.blk.hf), -1.0e7);
  EXPECT_EQ(host().flash_calls[0].hp_in, 0.0) << "no division by a zero feed";
}

}  // namespace
