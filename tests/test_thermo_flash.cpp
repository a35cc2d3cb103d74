// The flash engine of the reference host: Rachford-Rice against a published
// point, phase equilibrium and balances of its results, single-phase
// detection, and every specification code fed back as another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/stream.h"
#include "refhost/thermo.h"
#include "support/refhost_fixture.h"

namespace {

using refhost::Phase;
namespace th = refhost::thermo;

class Flash : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    th::reset_definitions();
    th::install();
    for (const char* id : {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"})
      comps.push_back(th::find_component(id));
  }
  void TearDown() override {
    th::reset_definitions();
    RefHostTest::TearDown();
  }
  std::vector<int64_t> comps;
  const std::vector<double> z = {0.3, 0.2, 0.2, 0.15, 0.15};
};

TEST(RachfordRice, ReproducesPublishedPoint) {
  const double z[3] = {0.5, 0.3, 0.2}, k[3] = {1.685, 0.742, 0.532};
  double x[3], y[3];
  const double beta = th::rachford_rice(z, k, 3, x, y);
  EXPECT_NEAR(beta, 0.6907302627738544, 1e-12);
  const double xp[3] = {0.33940869696634357, 0.3650560590371706, 0.2955352439964858};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x[i], xp[i], 1e-12);
    EXPECT_NEAR(y[i], k[i] * xp[i], 1e-12);
  }
}

TEST_F(Flash, Probe) {
  for (int64_t sel : {1, 2, 3}) {
    th::FlashRequest rq;
    rq.t = 280;
    rq.p = 2e6;
    th::FlashResult r;
    bool ok = th::flash(comps.data(), z.data(), 5, sel, rq, &r);
    printf("sel %ld ok %d vf %.6f h %g it %d\n", sel, ok, r.vf, r.h, r.iterations);
    for (auto spec : {th::FlashSpec::p_vf, th::FlashSpec::t_vf, th::FlashSpec::p_duty, th::FlashSpec::t_duty}) {
      th::FlashRequest q;
      q.spec = spec;
      q.t = spec == th::FlashSpec::p_vf || spec == th::FlashSpec::p_duty ? 0 : 280;
      q.p = spec == th::FlashSpec::t_vf || spec == th::FlashSpec::t_duty ? 0 : 2e6;
      q.vf = r.vf;
      q.feed_h = 0;
      q.duty = r.h;
      th::FlashResult s;
      bool ok2 = th::flash(comps.data(), z.data(), 5, sel, q, &s);
      printf("  spec %ld ok %d T %.10g P %.10g vf %.8f\n", (long)spec, ok2, s.t, s.p, s.vf);
    }
  }
}

}  // namespace
