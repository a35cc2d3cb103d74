// The component table comes from QEV_DATA_DIR/components.csv when the
// environment variable is set: the whole table, in file order, with comment
// lines skipped and malformed lines reported. The table is loaded once per
// process at first use, so this file holds a single test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "refhost/control.h"
#include "refhost/thermo.h"

namespace th = refhost::thermo;

TEST(ThermoDataDirectory, EnvironmentVariableChoosesTheTable) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qev_thermo_data_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "components.csv");
    out << "# a test table\n"
           "id,name,cas,mw,tc,pc,omega,cp_a0,cp_a1,cp_a2,cp_a3,cp_a4,cp_tmin,cp_tmax\n"
           "alpha,alpha one,1-1-1,10,300,3e6,0.1,4,0,0,0,0,50,1000\n"
           "BROKEN,broken,,x,300,3e6,0.1,4,0,0,0,0,50,1000\n"
           "BETA,beta two,2-2-2,20,400,4e6,0.2,3.5,0.001,0,0,0,100,900\n";
  }
  ASSERT_EQ(::setenv("QEV_DATA_DIR", dir.c_str(), 1), 0);
  EXPECT_EQ(th::component_count(), 2);
  EXPECT_EQ(th::data_directory(), dir.string());
  EXPECT_NE(th::table_error().find(":4: malformed line"), std::string::npos) << th::table_error();
  EXPECT_EQ(th::find_component("ALPHA"), 1);
  EXPECT_EQ(th::find_component("beta"), 2);
  EXPECT_EQ(th::component(2)->name, "beta two");
  EXPECT_DOUBLE_EQ(th::component(2)->cp[1], 0.001);
  refhost::reset();
  th::install();
  EXPECT_DOUBLE_EQ(refhost::molecular_weight(2), 20.0);
  refhost::set_backend(nullptr);
  std::filesystem::remove_all(dir);
}
