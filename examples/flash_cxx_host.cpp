// flash_cxx_host.cpp: a host in C++ that uses the reference host's C++
// interface (refhost/control.h, refhost/thermo.h) next to the library's C
// routines, which qev/qev.h declares extern "C" for C++ too.
//
// It sets the reference host up in C++ (Peng-Robinson, methane, ethane,
// propane, a kij), flashes a feed with the reference host's flash engine at
// 220 K and 2 MPa, and then asks the library's property relations about
// that answer: the enthalpy relation (EN) of each phase at the engine's
// composition and enthalpy must have a zero residual, and the K-values the
// library's services give (HOST_KVALUES, what the flash blocks use) must be
// the engine's.
//
// Exit status 0 when the flash has two phases that pass the reference
// host's equilibrium check and the library agrees with it.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/thermo.h"

namespace thermo = refhost::thermo;

namespace {

constexpr int64_t kNc = 3;

// The residual of an enthalpy relation (QEV_ENSET mode 3) of a phase of
// composition c at T, P with molar enthalpy h: the service's h minus h.
double enthalpy_residual(int64_t phase, int64_t method, const int64_t* comps, const double* c,
                         double t, double p, double h) {
  int64_t nc = kNc, diag = 0, nw = 4, mode = 3, eq = 0, lv = 0, nz = 0;
  // Indices: read by the sparsity only, any positions do here.
  int64_t c_index = 1, p_index = kNc + 1, t_index = kNc + 2, h_index = kNc + 3;
  int64_t names[4] = {}, rows[kNc + 3] = {}, cols[kNc + 3] = {};
  double base = 1e-3, scale = 1.0, work[kNc], residual = 0.0, values[kNc + 3] = {};
  QEV_ENSET(&nc, &phase, &method, comps, c, &p, &t, &h, &c_index, &p_index, &t_index, &h_index,
            &base, &scale, &scale, &diag, &nw, &mode, &eq, &lv, &nz, work, nullptr, nullptr,
            names, rows, cols, &residual, values);
  return residual;
}

}  // namespace

int main() {
  refhost::reset();
  thermo::install();  // the real thermodynamics in force
  const char* ids[kNc] = {"METHANE", "ETHANE", "PROPANE"};
  int64_t comps[kNc];
  for (int i = 0; i < kNc; ++i) {
    comps[i] = thermo::find_component(ids[i]);
    if (comps[i] == 0) {
      std::printf("%s is not in the component table: %s\n", ids[i], thermo::table_error().c_str());
      return 1;
    }
  }
  thermo::set_kij(comps[0], comps[2], 0.01);
  const int64_t method = static_cast<int64_t>(thermo::Model::peng_robinson);

  const double z[kNc] = {0.5, 0.3, 0.2};
  thermo::FlashRequest request;
  request.spec = thermo::FlashSpec::t_p;
  request.t = 220.0;
  request.p = 2e6;
  thermo::FlashResult r;
  thermo::Verification check;
  if (!thermo::flash(comps, z, kNc, method, request, &r) || r.phases != 2 ||
      !thermo::verify_equilibrium(r.t, r.p, z, r.x, r.y, r.vf, false, kNc, comps, method, &check)) {
    std::printf("the flash has no valid two-phase answer: %s\n", check.reason);
    return 1;
  }
  std::printf("T = %.2f K, P = %.0f Pa, VF = %.8f\n", r.t, r.p, r.vf);

  const double res_v = enthalpy_residual(1, method, comps, r.y, r.t, r.p, r.hv);
  const double res_l = enthalpy_residual(2, method, comps, r.x, r.t, r.p, r.hl);
  std::printf("enthalpy relations: vapour %.3e, liquid %.3e J/kmol\n", res_v, res_l);

  int64_t nc = kNc, diag = 0, request_k = 1, ierr = 0;
  double k[kNc], unused[kNc];
  HOST_KVALUES(&r.t, &r.p, r.x, r.y, &nc, comps, &method, &diag, &request_k, k, unused, &ierr);
  double worst_k = 0.0;
  for (int i = 0; i < kNc; ++i) {
    std::printf("  %-10s y %.8f  x %.8f  K %.8f\n", ids[i], r.y[i], r.x[i], k[i]);
    worst_k = std::fmax(worst_k, std::fabs(k[i] / r.k[i] - 1.0));
  }

  const bool agree = ierr == 0 && std::fabs(res_v) <= 1e-9 * std::fabs(r.hv) &&
                     std::fabs(res_l) <= 1e-9 * std::fabs(r.hl) && worst_k <= 1e-6;
  std::printf("C++ host: %s\n", agree ? "the library agrees with the flash engine"
                                      : "the library and the flash engine disagree");
  return agree ? 0 : 1;
}
