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
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/allocation_counter.h"

namespace {

using Rng = std::mt19937_64;
constexpr uint64_t kGuardBits = 0x7FF4DEADBEEF0013ull;  // a signalling NaN
constexpr int64_t kGuardInt = -1313131313131313;
constexpr int64_t kGuard = 4;  // guard words on each side of a list

size_t env_count(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}
size_t below(Rng& rng, size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

double guard_real() {
  double d;
  std::memcpy(&d, &kGuardBits, sizeof d);
  return d;
}

// A value a careless routine trips over, or an ordinary one.
double special(Rng& rng, double ordinary) {
  switch (below(rng, 12)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return 1e308;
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
  std::vector<T> b;
  int64_t n = 0;
  void make(int64_t size, T guard) {
    n = size;
    b.assign(static_cast<size_t>(size + 2 * kGuard), guard);
  }
  T* p() { return b.data() + kGuard - 1; }  // p()[1] is position 1
  T& at(int64_t k) { return p()[k]; }
  bool guards_intact(T guard) const {
    auto same = [&](const T& v) { return std::memcmp(&v, &guard, sizeof(T)) == 0; };
    for (int64_t k = 0; k < kGuard; ++k)
      if (!same(b[static_cast<size_t>(k)]) || !same(b[b.size() - 1 - static_cast<size_t>(k)])) return false;
    return true;
  }
};

struct Counters {
  int64_t eq = 0, lv = 0, nz = 0;
  bool operator==(const Counters& o) const { return eq == o.eq && lv == o.lv && nz == o.nz; }
};

// The lists of one call, sized from the block's dimensions above the
// starting counters.
struct Lists {
  Guarded<double> x, xscale, upper, lower, step, res, rscale, values, work, ywork, xwork, comp;
  Guarded<int64_t> var_names, eq_names, rows, cols;
  void make(int64_t nvar, int64_t neq, int64_t nnz, int64_t nc, int64_t nw) {
    const double g = guard_real();
    for (auto* l : {&x, &xscale, &upper, &lower, &step}) l->make(nvar, g);
    for (auto* l : {&res, &rscale}) l->make(neq, g);
    values.make(nnz, g);
    for (auto* l : {&work, &ywork, &xwork, &comp}) l->make(std::max<int64_t>(nc, 1) + 1, g);
    var_names.make(nvar * std::max<int64_t>(nw, 1), kGuardInt);
    eq_names.make(neq * std::max<int64_t>(nw, 1), kGuardInt);
    rows.make(nnz, kGuardInt);
    cols.make(nnz, kGuardInt);
  }
  std::string broken_guards() const {
    std::string out;
    const double g = guard_real();
    const char* names[] = {"x", "xscale", "upper", "lower", "step", "res", "rscale", "values", "work", "ywork",
                           "xwork", "composition"};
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
  explicit CallCheck(std::string what) : what_(std::move(what)) {
    refhost::clear_diag_records();
    arena_ = refhost::arena_stats();
    exits_ = refhost::diag_unbalanced_exits();
  }
  template <class F>
  void run(F&& call) {
    qevtest::AllocationScope alloc;
    call();
    allocations_ = alloc.count();
  }
  void finish(const Lists& l, const Counters& before, const Counters& after, const Counters& dim) {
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
    const Counters moved{before.eq + dim.eq, before.lv + dim.lv, before.nz + dim.nz};
    EXPECT_TRUE(after.eq == before.eq || after.eq == moved.eq) << what_ << ": eq " << after.eq;
    EXPECT_TRUE(after.lv == before.lv || after.lv == moved.lv) << what_ << ": lv " << after.lv;
    EXPECT_TRUE(after.nz == before.nz || after.nz == moved.nz) << what_ << ": nz " << after.nz;
  }

 private:
  std::string what_;
  refhost::ArenaStats arena_;
  int64_t exits_ = 0, allocations_ = 0;
};

const int64_t kBundled = 22;

std::vector<int64_t> random_components(Rng& rng, int64_t nc) {
  std::vector<int64_t> c;
  for (int64_t i = 0; i < nc; ++i) c.push_back(1 + static_cast<int64_t>(below(rng, kBundled)));
  std::sort(c.begin(), c.end());
  c.erase(std::unique(c.begin(), c.end()), c.end());
  return c;
}

// ---- single-row relations ---------------------------------------------------

enum class Rel { mw, en, sm, vm, cp, enc, smc };
const char* rel_name(Rel r) {
  static const char* n[] = {"MW", "EN", "SM", "VM", "CP", "ENC", "SMC"};
  return n[static_cast<int>(r)];
}

void fuzz_single_row(Rng& rng, int64_t max_nc) {
  const Rel rel = static_cast<Rel>(below(rng, 7));
  std::vector<int64_t> comps = random_components(rng, static_cast<int64_t>(below(rng, max_nc + 1)));
  int64_t nc = static_cast<int64_t>(comps.size());
  const int64_t nw = static_cast<int64_t>(below(rng, 4));
  Counters start{static_cast<int64_t>(below(rng, 20)), static_cast<int64_t>(nc + 3 + below(rng, 50)),
                 static_cast<int64_t>(below(rng, 30))};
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
  l.make(dim.lv, dim.eq, dim.nz, nc, nw);
  // Host variables: composition 1..NC (or anywhere below the locals), P, T, Y.
  const int64_t xi = 1 + static_cast<int64_t>(below(rng, 2)), yi = nc + 3, pi = nc + 1, ti = nc + 2;
  for (int64_t k = 1; k <= std::min<int64_t>(dim.lv, nc + 3); ++k) l.x.at(k) = 0.0;
  for (int64_t i = 0; i < nc; ++i) l.comp.at(i + 1) = special(rng, 1.0 / static_cast<double>(nc));
  double p = special(rng, 2e5), t = special(rng, 320.0), y = special(rng, 1e7);
  int64_t phase = static_cast<int64_t>(below(rng, 4)), method = static_cast<int64_t>(below(rng, 6)),
          diag = static_cast<int64_t>(below(rng, 3)), mode = static_cast<int64_t>(below(rng, 7));
  double base = std::fabs(special(rng, 1.0)), cx = 1.0, cpscale = 1e5, ct = 100.0, pert = 1e-3;
  const int op = static_cast<int>(below(rng, 6));  // 0 SET (mode), 1 DIM, 2 NAM, 3 SPR, 4 RES, 5 JAC
  const std::string what = std::string(rel_name(rel)) + " op " + std::to_string(op) + " mode " +
                           std::to_string(mode) + " NC " + std::to_string(nc) + " method " + std::to_string(method);
  Counters c = start;
  double* comp = l.comp.p() + 1;
  CallCheck check(what);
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
  check.finish(l, start, c, count);
}

// ---- flash blocks ------------------------------------------------------------

// The nine variable-index arguments: 0 makes it one of the block's own
// locals (DIM numbers them), a positive index is a host variable.
void fuzz_flash(Rng& rng, int64_t max_nc, bool general) {
  std::vector<int64_t> comps = random_components(rng, 1 + static_cast<int64_t>(below(rng, max_nc)));
  int64_t nc = static_cast<int64_t>(comps.size());
  int64_t nw = static_cast<int64_t>(below(rng, 4));
  // Host variables: feed flows 1..NC, hF, P, then the nine the block may use.
  const int64_t f1 = 1, hf = nc + 1, pp = nc + 2;
  const int64_t host_first[9] = {nc + 3, nc + 4, nc + 5, nc + 6, 2 * nc + 6, 3 * nc + 6, 3 * nc + 7, 3 * nc + 8,
                                 3 * nc + 9};
  int64_t idx[9];
  for (int a = 0; a < 9; ++a) idx[a] = (a == 0 || below(rng, 2)) ? host_first[a] : 0;
  const int64_t hosts = 3 * nc + 9;
  Counters start{static_cast<int64_t>(below(rng, 20)), hosts + static_cast<int64_t>(below(rng, 40)),
                 static_cast<int64_t>(below(rng, 30))};
  Counters dim = start;
  int64_t option = 0, code = 1 + static_cast<int64_t>(below(rng, 6));
  int64_t option_record[8] = {1 + static_cast<int64_t>(below(rng, 4)), 0, 0, 0, 0, 0, 0, 0};
  if (general) QEV_GFLDIM(&nc, comps.data(), &option, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &dim.eq, &dim.lv, &dim.nz);
  else QEV_2FLDIM(&nc, nullptr, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], &dim.eq, &dim.lv, &dim.nz);
  const Counters count{dim.eq - start.eq, dim.lv - start.lv, dim.nz - start.nz};
  Lists l;
  l.make(dim.lv, dim.eq, dim.nz, nc, nw);
  for (int64_t k = 1; k <= dim.lv; ++k) l.x.at(k) = special(rng, 1.0);
  for (int64_t i = 0; i < nc; ++i) l.x.at(f1 + i) = special(rng, 1.0 / static_cast<double>(nc));
  l.x.at(hf) = special(rng, -1e7);
  l.x.at(pp) = special(rng, 5e5);
  l.x.at(std::llabs(idx[0])) = special(rng, 320.0);
  for (int64_t k = 1; k <= dim.lv; ++k) l.xscale.at(k) = 1.0;
  for (int64_t i = 0; i < nc; ++i) l.ywork.at(i + 1) = l.xwork.at(i + 1) = 1.0 / static_cast<double>(nc);
  int64_t method = option_record[0], stream = 1, diag = static_cast<int64_t>(below(rng, 3)), flash_int = 50;
  int64_t mode = static_cast<int64_t>(below(rng, 7));
  double pert = std::fabs(special(rng, 1e-3)), s1 = 0, s2 = 0;
  char label[4] = {'F', 'Z', ' ', ' '};
  std::vector<int64_t> ids(static_cast<size_t>(2 * nc + 2), 0x2020202020202020);
  const std::string what = std::string(general ? "GFLSET" : "2FLSET") + " mode " + std::to_string(mode) + " NC " +
                           std::to_string(nc) + " method " + std::to_string(method) + " code " + std::to_string(code);
  Counters c = start;
  CallCheck check(what);
  check.run([&] {
    if (general)
      QEV_GFLSET(&nc, option_record, nullptr, comps.data(), &nw, label, ids.data(), &f1, &hf, &pp, &diag, &s1, &s2, &code, &mode, &option, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], l.x.p() + 1, l.xscale.p() + 1, &c.eq, &c.lv, &c.nz, l.ywork.p() + 1, l.xwork.p() + 1, l.var_names.p() + 1, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1, l.rscale.p() + 1, l.res.p() + 1, l.values.p() + 1, 4);
    else
      QEV_2FLSET(&nc, &method, &stream, comps.data(), &nw, label, ids.data(), &f1, &hf, &pp, &diag, &pert, &flash_int, &code, &mode, nullptr, &idx[0], &idx[1], &idx[2], &idx[3], &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], l.x.p() + 1, l.xscale.p() + 1, &c.eq, &c.lv, &c.nz, l.ywork.p() + 1, l.xwork.p() + 1, l.var_names.p() + 1, l.eq_names.p() + 1, l.rows.p() + 1, l.cols.p() + 1, l.upper.p() + 1, l.lower.p() + 1, l.step.p() + 1, l.rscale.p() + 1, l.res.p() + 1, l.values.p() + 1);
  });
  check.finish(l, start, c, count);
}

TEST(FuzzLibrary, RandomCallsKeepGuardsCountersHeapArenasAndDiagnosticsBalanced) {
  const size_t calls = env_count("QEV_FUZZ_CALLS", 3000);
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
    const size_t kind = below(rng, 4);
    if (kind < 2) fuzz_single_row(rng, max_nc);
    else fuzz_flash(rng, max_nc, kind == 3);
    if (HasFailure()) {
      ADD_FAILURE() << "call " << n << " of seed " << env_count("QEV_FUZZ_SEED", 13);
      return;
    }
  }
}

}  // namespace
