// The reference host's C set-up (refhost/setup.h): a host in C or Fortran
// gets the same property answers as one set up through the C++ interface,
// texts follow the calling convention (length by value, trailing blanks,
// NUL-terminated with -1), and a reset forgets every definition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/setup.h"
#include "refhost/thermo.h"

namespace {

namespace th = refhost::thermo;

// What the property services answer at a few states: K-values and both
// phases' enthalpies, with their temperature derivatives.
std::vector<double> service_answers(const std::vector<int64_t>& comps, int64_t selector) {
  const int64_t n = static_cast<int64_t>(comps.size()), lvl = 0, two = 2, one = 1;
  std::vector<double> out;
  const double states[][2] = {{200.0, 2e6}, {260.0, 1e6}, {320.0, 5e5}};
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), k(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = (i + 1.0) / (n * (n + 1) / 2.0);
    y[static_cast<size_t>(i)] = x[static_cast<size_t>(n - 1 - i)];
  }
  for (const auto& s : states) {
    int64_t e = 0;
    double cell = 0, h = 0, dh = 0;
    HOST_KVALUES(&s[0], &s[1], x.data(), y.data(), &n, comps.data(), &selector, &lvl, &one, k.data(), &cell, &e);
    out.insert(out.end(), k.begin(), k.end());
    HOST_LIQ_ENTHALPY(&s[0], &s[1], x.data(), &n, comps.data(), &selector, &lvl, HOST_PROP_FLAGS, &two, &h, &dh, &e);
    out.insert(out.end(), {h, dh});
    HOST_VAP_ENTHALPY(&s[0], &s[1], y.data(), &n, comps.data(), &selector, &lvl, HOST_PROP_FLAGS, &two, &h, &dh, &e);
    out.insert(out.end(), {h, dh});
    out.push_back(static_cast<double>(e));
  }
  return out;
}

struct ModelCase {
  const char* name;  // as a host names it to REFHOST_MODEL
  th::Model model;
};

TEST(RefhostSetup, CHostGetsTheAnswersOfTheCppInterface) {
  const ModelCase models[] = {{"ideal", th::Model::ideal},
                              {"wilson", th::Model::wilson},
                              {"peng-robinson", th::Model::peng_robinson},
                              {"constant-k", th::Model::constant_k}};
  const double cp[5] = {3.5, 0.01, -2e-6, 0.0, 0.0};
  const double kij = 0.04, k_own = 2.5;
  for (const ModelCase& m : models) {
    SCOPED_TRACE(m.name);
    // Through the C set-up: two bundled components and one of the host's
    // own with heat-capacity coefficients.
    REFHOST_RESET();
    const int64_t sel = REFHOST_MODEL(m.name, -1);
    ASSERT_EQ(sel, static_cast<int64_t>(m.model));
    const double mw = 58.12, tc = 425.1, pc = 3.796e6, omega = 0.2;
    char why[40];
    const std::vector<int64_t> c_comps = {REFHOST_COMPONENT("METHANE", -1), REFHOST_COMPONENT("PROPANE", -1),
                                          REFHOST_DEFINE_COMPONENT("OWNC4", &mw, &tc, &pc, &omega, cp, why, 5, 40)};
    ASSERT_GT(c_comps[2], 0) << std::string(why, 40);
    REFHOST_SET_KIJ(&c_comps[0], &c_comps[2], &kij);
    REFHOST_SET_CONSTANT_K(&c_comps[2], &k_own);
    REFHOST_USE_THERMO();
    const std::vector<double> from_c = service_answers(c_comps, sel);
    EXPECT_DOUBLE_EQ(refhost::molecular_weight(c_comps[2]), mw);

    // Through the C++ interface.
    refhost::reset();
    th::reset_definitions();
    th::ComponentData d;
    d.id = "OWNC4";
    d.mw = mw;
    d.tc = tc;
    d.pc = pc;
    d.omega = omega;
    d.has_cp = true;
    std::copy(cp, cp + 5, d.cp);
    d.cp_tmin = 50.0;
    d.cp_tmax = 1000.0;
    const std::vector<int64_t> cpp_comps = {th::find_component("METHANE"), th::find_component("PROPANE"),
                                            th::define_component(d)};
    th::set_kij(cpp_comps[0], cpp_comps[2], kij);
    th::set_constant_k(cpp_comps[2], k_own);
    th::install();
    ASSERT_EQ(cpp_comps, c_comps);
    const std::vector<double> from_cpp = service_answers(cpp_comps, static_cast<int64_t>(m.model));

    ASSERT_EQ(from_c.size(), from_cpp.size());
    for (size_t i = 0; i < from_c.size(); ++i) {
      EXPECT_TRUE(std::isfinite(from_c[i])) << i;
      EXPECT_EQ(from_c[i], from_cpp[i]) << "answer " << i;
    }
    // The settings matter: without them the answers differ.
    if (m.model == th::Model::peng_robinson || m.model == th::Model::constant_k) {
      REFHOST_RESET();
      REFHOST_DEFINE_COMPONENT("OWNC4", &mw, &tc, &pc, &omega, cp, why, 5, 40);
      REFHOST_USE_THERMO();
      EXPECT_NE(service_answers(c_comps, sel), from_c);
    }
  }
  REFHOST_RESET();
}

TEST(RefhostSetup, TextsAreReadToTheirLengthWithoutTrailingBlanks) {
  REFHOST_RESET();
  const int64_t methane = refhost::thermo::find_component("METHANE");
  ASSERT_GT(methane, 0);
  struct Lookup {
    const char* text;
    int64_t len;
    int64_t expected;
  };
  const Lookup lookups[] = {
      {"methane", -1, methane},        // NUL-terminated, case ignored
      {"METHANE   ", 10, methane},     // Fortran: blank-padded to its length
      {"METHANEXYZ", 7, methane},      // only len characters
      {"METHANE\0XY", 10, methane},    // a NUL ends the text early
      {"ETHANE", 6, refhost::thermo::find_component("ETHANE")},
      {"METHAN", 6, 0},
      {"", 0, 0},
      {"        ", 8, 0},
  };
  for (const Lookup& l : lookups) EXPECT_EQ(REFHOST_COMPONENT(l.text, l.len), l.expected) << l.text;

  EXPECT_EQ(REFHOST_MODEL("Peng-Robinson", -1), REFHOST_PENG_ROBINSON);
  EXPECT_EQ(REFHOST_MODEL("wilson    ", 10), REFHOST_WILSON);
  EXPECT_EQ(REFHOST_MODEL("ideal", 5), REFHOST_IDEAL);
  EXPECT_EQ(REFHOST_MODEL("constant-k", -1), REFHOST_CONSTANT_K);
  EXPECT_EQ(REFHOST_MODEL("peng", -1), 0);

  // A refusal says why, blank-padded to the length given; an acceptance
  // leaves the text blank.
  char why[48];
  const double mw = 16.0, tc = 190.0, pc = 4.6e6, omega = 0.01, bad = -1.0;
  EXPECT_EQ(REFHOST_DEFINE_COMPONENT("METHANE", &mw, &tc, &pc, &omega, nullptr, why, 7, sizeof why), 0);
  const std::string refusal(why, sizeof why);
  EXPECT_NE(refusal.find("already in the table"), std::string::npos) << refusal;
  EXPECT_EQ(refusal.back(), ' ');
  EXPECT_EQ(REFHOST_DEFINE_COMPONENT("NEW1", &bad, &tc, &pc, &omega, nullptr, why, 4, sizeof why), 0);
  EXPECT_NE(std::string(why, sizeof why).find("molecular weight"), std::string::npos);
  const int64_t own = REFHOST_DEFINE_COMPONENT("NEW1", &mw, &tc, &pc, &omega, nullptr, why, 4, sizeof why);
  EXPECT_EQ(own, REFHOST_COMPONENT_COUNT());
  EXPECT_EQ(std::string(why, sizeof why), std::string(sizeof why, ' '));
  EXPECT_EQ(REFHOST_COMPONENT("new1", -1), own);

  char status[64];
  std::memset(status, 'x', sizeof status);
  EXPECT_EQ(REFHOST_TABLE_STATUS(status, sizeof status), 0);
  EXPECT_EQ(std::string(status, sizeof status), std::string(sizeof status, ' '));
  REFHOST_RESET();
}

TEST(RefhostSetup, ResetForgetsDefinitionsAndTheBackendSwitchTakesEffect) {
  REFHOST_RESET();
  const int64_t bundled = REFHOST_COMPONENT_COUNT();
  const double mw = 30.0, tc = 300.0, pc = 5e6, omega = 0.1;
  char why[8];
  const int64_t own = REFHOST_DEFINE_COMPONENT("OWN", &mw, &tc, &pc, &omega, nullptr, why, 3, sizeof why);
  ASSERT_EQ(own, bundled + 1);

  const double t = 300.0, p = 1e5, x = 1.0;
  const int64_t one = 1, lvl = 0, sel = REFHOST_PENG_ROBINSON;
  auto enthalpy = [&](int64_t comp) {
    double h = -1, dh = 0;
    int64_t e = 0;
    HOST_VAP_ENTHALPY(&t, &p, &x, &one, &comp, &sel, &lvl, HOST_PROP_FLAGS, &one, &h, &dh, &e);
    return h;
  };
  // After a reset the scripted backend is in force (it answers 0) ...
  EXPECT_EQ(enthalpy(own), 0.0);
  // ... the real thermodynamics once asked for ...
  REFHOST_USE_THERMO();
  const double real = enthalpy(own);
  EXPECT_NE(real, 0.0);
  EXPECT_TRUE(std::isfinite(real));
  // ... and the scripted one again.
  REFHOST_USE_SCRIPTED();
  EXPECT_EQ(enthalpy(own), 0.0);

  REFHOST_RESET();
  EXPECT_EQ(REFHOST_COMPONENT_COUNT(), bundled);
  EXPECT_EQ(REFHOST_COMPONENT("OWN", -1), 0);
  EXPECT_EQ(refhost::diag_depth(), 0);
  EXPECT_EQ(refhost::arena_stats().live_real, 0);
}

}  // namespace
