// With no component table (QEV_DATA_DIR names a directory without
// components.csv) the host still answers: every service raises its error
// flag and returns finite values, the flash reports failure, and components
// of the host program's own can still be defined. The table is loaded once
// per process, so this file holds a single test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/setup.h"
#include "refhost/thermo.h"

namespace th = refhost::thermo;

TEST(ThermoWithoutTable, ServicesFlagErrorsAndStayFinite) {
  ASSERT_EQ(::setenv("QEV_DATA_DIR", "/nonexistent/qev/data", 1), 0);
  refhost::reset();
  th::install();
  EXPECT_EQ(th::component_count(), 0);
  EXPECT_NE(th::table_error().find("cannot open"), std::string::npos) << th::table_error();
  // A host in C or Fortran learns the same through its set-up.
  char status[80];
  EXPECT_EQ(REFHOST_TABLE_STATUS(status, sizeof status), 1);
  EXPECT_EQ(std::string(status, sizeof status).find("cannot open /nonexistent/qev/data/components.csv"), 0u);
  EXPECT_EQ(REFHOST_COMPONENT("METHANE", -1), 0);

  const int64_t comps[2] = {1, 2}, n = 2, lvl = 0, sel = 3, one = 1, two = 2;
  const double t = 300.0, p = 1e5, x[2] = {0.5, 0.5};
  double k[2] = {NAN, NAN}, dk[2] = {NAN, NAN}, h = NAN, dh = NAN, cell = 0.0;
  int64_t e1 = 0, e2 = 0, e3 = 0;
  HOST_KVALUES(&t, &p, x, x, &n, comps, &sel, &lvl, &one, k, &cell, &e1);
  HOST_KVALUES(&t, &p, x, x, &n, comps, &sel, &lvl, &two, &cell, dk, &e2);
  HOST_VAP_ENTHALPY(&t, &p, x, &n, comps, &sel, &lvl, HOST_PROP_FLAGS, &two, &h, &dh, &e3);
  EXPECT_NE(e1, 0);
  EXPECT_NE(e2, 0);
  EXPECT_NE(e3, 0);
  for (double v : {k[0], k[1], dk[0], dk[1], h, dh}) EXPECT_TRUE(std::isfinite(v));

  th::FlashRequest rq;
  rq.t = t;
  rq.p = p;
  th::FlashResult r;
  EXPECT_FALSE(th::flash(comps, x, 2, sel, rq, &r));
  EXPECT_TRUE(std::isfinite(r.vf));

  th::ComponentData d;
  d.id = "OWN";
  d.mw = 30.0;
  d.tc = 300.0;
  d.pc = 5e6;
  d.omega = 0.1;
  EXPECT_EQ(th::define_component(d), 1);
  const int64_t own = 1;
  const double pure = 1.0;
  int64_t e4 = 0;
  HOST_VAP_ENTHALPY(&t, &p, &pure, &one, &own, &sel, &lvl, HOST_PROP_FLAGS, &two, &h, &dh, &e4);
  EXPECT_EQ(e4, 0);
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(1), 30.0);
  refhost::set_backend(nullptr);
}
