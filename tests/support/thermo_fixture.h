// The fixture of the reference thermodynamics' tests: the reference host at
// its start-up state with the thermodynamic backend in force and the table
// holding only its bundled components (no kij, no host components), before
// and after each test.
#pragma once

#include "refhost/thermo.h"
#include "support/refhost_fixture.h"

namespace qevtest {

class ThermoTest : public RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    refhost::thermo::reset_definitions();
    refhost::thermo::install();
  }
  void TearDown() override {
    refhost::thermo::reset_definitions();
    RefHostTest::TearDown();
  }
};

}  // namespace qevtest
