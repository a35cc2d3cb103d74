// The reference host's property-model library: the fourteen PLIB_ routines.
//
// Every exported PLIB_ routine forwards to the library object in force. The
// default object is the real flash model (docs/property-model-library.md):
// 4n + 13 variables and equations built on the reference thermodynamics. A
// test that needs to script what the library says derives from
// PropertyLibrary, overrides the routines it cares about (calling the base
// class for the others) and puts its object in force with set_plib().
//
// The exported layer also keeps the property context (PLIB_BEGIN ..
// PLIB_END) whatever object is in force, so tests can see when a caller left
// it open, closed it twice or called a context routine outside it.
#pragma once

#include <cstdint>

#include "qev/host_services.h"

namespace refhost {

// Derivative blocks of the phase properties (PLIB_THERMO_DERIVS, work2): each
// block is n + 2 reals, [d/dT, d/dP, d/dc_1 .. d/dc_n], c being the phase's
// own composition (x for the liquid, y for the vapour) as passed, entry by
// entry (the properties are evaluated at the normalised composition; the
// normalisation is part of the derivative). Block k starts k(n + 2) reals
// into work2:
//   0  vapour molar volume         1  liquid molar volume
//   2  vapour molar enthalpy       3  liquid molar enthalpy
//   4 .. n+3    vapour fugacity coefficient of component 1 .. n
//   n+4 .. 2n+3 liquid fugacity coefficient of component 1 .. n
// PLIB_THERMO_DERIVS writes these 2n + 4 blocks and nothing beyond them.
namespace plib_blocks {
constexpr int64_t vapour_volume = 0;
constexpr int64_t liquid_volume = 1;
constexpr int64_t vapour_enthalpy = 2;
constexpr int64_t liquid_enthalpy = 3;
constexpr int64_t vapour_fugacity(int64_t i) { return 3 + i; }
constexpr int64_t liquid_fugacity(int64_t n, int64_t i) { return n + 3 + i; }
}  // namespace plib_blocks

// The unit indices PLIB_UNIT_INDEX gives for its five unit texts.
namespace plib_units {
constexpr int64_t kelvin = 1;             // "k"
constexpr int64_t pascal = 2;             // "pa"
constexpr int64_t joule_per_kmol = 3;     // "j/kmol"
constexpr int64_t joule_per_kmol_k = 4;   // "j/kmol k"
constexpr int64_t cubic_metre_per_kmol = 5;  // "m3/kmol"
}  // namespace plib_units

// Sizes of the library's flash for n components.
struct PlibSizes {
  int64_t variables, equations, nonzeros;
};
constexpr PlibSizes plib_sizes(int64_t n) {
  return {4 * n + 13, 4 * n + 13, 2 * n * n + 20 * n + 40};
}

// One method per exported routine, with the routine's own arguments. The
// base class is the real model.
class PropertyLibrary {
 public:
  virtual ~PropertyLibrary() = default;

  virtual void begin(const int64_t* one, const int64_t* option_record);
  virtual void end();
  virtual void unit_index(const char* unit, int64_t* index, int64_t* ierr,
                          int64_t unit_len);
  virtual void flash_sizes(const int64_t* model, const int64_t* phases,
                           const int64_t* option1, const int64_t* water_option,
                           const int64_t* extra_option, const int64_t* option2,
                           const int64_t* n, const int64_t* comps,
                           int64_t* enthalpy_flag, int64_t* volume_flag,
                           int64_t* nvar, int64_t* neq, int64_t* nnz);
  virtual void next_nonzero(const int64_t* marker1, const int64_t* marker2,
                            const int64_t* one, const int64_t* zero,
                            const int64_t* row, int64_t* counter,
                            int64_t* rows, int64_t* cols,
                            const int64_t* column);
  virtual void flash_pattern(
      const int64_t* n, const int64_t* comps, const int64_t* phases,
      const int64_t* option1, const int64_t* water_option,
      const int64_t* extra_option, const int64_t* option2,
      const int64_t* model, const int64_t* row_h, const int64_t* row_v,
      int64_t* eq_counter, int64_t* nz_counter, int64_t* cols, int64_t* rows,
      const int64_t* pos_f, const int64_t* pos_t, const int64_t* pos_p,
      const int64_t* pos_hp, const int64_t* pos_vp, const int64_t* pos_z,
      const int64_t* pos_vf, const int64_t* pos_extra, const int64_t* pos_v,
      const int64_t* pos_vt, const int64_t* pos_vpr, const int64_t* pos_vh,
      const int64_t* pos_vv, const int64_t* pos_y, const int64_t* pos_vs,
      const int64_t* pos_vg, const int64_t* pos_l, const int64_t* pos_lt,
      const int64_t* pos_lpr, const int64_t* pos_lh, const int64_t* pos_lv,
      const int64_t* pos_x, const int64_t* pos_ls, const int64_t* pos_lg,
      const int64_t* w1, const int64_t* w2, const int64_t* w3,
      const int64_t* w4, const int64_t* w5, const int64_t* w6,
      const int64_t* w7, const int64_t* w8, const int64_t* w9);
  virtual void thermo(const int64_t* request, const int64_t* mode,
                      const int64_t* n, const int64_t* comps, const double* x,
                      const double* y, const double* t, const double* p,
                      double* a, double* b, double* gl, double* gv,
                      double* work_c, double* work2, int64_t* ierr);
  virtual void thermo_derivs(const int64_t* request, const int64_t* mode,
                             const int64_t* n, const int64_t* comps,
                             const double* x, const double* y,
                             const double* t, const double* p, double* a,
                             double* b, double* gl, double* gv,
                             double* work_c, double* work2, int64_t* ierr);
  virtual void flash(const int64_t* n, const int64_t* one,
                     const int64_t* n_again, const int64_t* water_option,
                     const int64_t* row_h, const int64_t* row_v,
                     int64_t* eq_counter, const int64_t* minus1a,
                     const int64_t* minus1b, double* residuals,
                     PLIB_VALUE_CELLS, const double* a2, const double* b2,
                     const double* a3, const double* b3, const double* gl,
                     const double* gv, double* water1, double* water2,
                     double* water3, const int64_t* extra_option,
                     const int64_t* one_again, double* c_extra,
                     const int64_t* zero, const int64_t* globals5,
                     int64_t* ierr);
  virtual void flash_jac(
      const int64_t* n, const int64_t* one, const int64_t* n_again,
      const int64_t* water_option, const int64_t* flag_h,
      const int64_t* pos_h, const int64_t* flag_v, const int64_t* pos_v,
      int64_t* eq_counter, const int64_t* minus1a, const int64_t* minus1b,
      const int64_t* zero1, double* values, const int64_t* zero2,
      int64_t* nz_counter, PLIB_VALUE_CELLS, const double* a2,
      const double* d_a2, const double* b2, const double* d_b2,
      const double* a3, const double* d_a3, const double* b3,
      const double* d_b3, const double* gl, const double* d_gl,
      const double* gv, const double* d_gv, const double* water1,
      const double* init1, const double* water2, const double* init2,
      const double* water3, const double* init3, const int64_t* zero3,
      const int64_t* one_flag, const double* real_one,
      const double* zero_array, const int64_t* globals5, int64_t* ierr);
  virtual void phase_init(
      const int64_t* request, const int64_t* mode, const int64_t* n,
      const int64_t* comps, const int64_t* water_option,
      const int64_t* extra_option, const int64_t* one, void* cell8,
      void* cell9, void* cell10, double* c_f, double* c_t, double* c_p,
      double* c_hp, double* c_vp, double* c_z, double* c_vf, double* c_extra,
      double* c_vtot, double* c_vt, double* c_vpr, double* c_vh,
      double* c_vv, double* c_y, double* c_vs, double* c_vg, double* c_ltot,
      double* c_lt, double* c_lpr, double* c_lh, double* c_lv, double* c_x,
      double* c_ls, double* c_lg, double* c_w1, double* c_w2, double* c_w3,
      double* c_w4, double* c_w5, double* c_w6, double* c_w7, double* c_w8,
      double* c_w9, double* water_free_vf, void* free_water,
      const double* real_one, double* a, double* b, double* gl, double* gv,
      double* work_c, double* work2, void* cell53, const int64_t* code,
      const int64_t* globals5, int64_t* ierr);
  virtual void flash_map(
      const int64_t* n, const int64_t* option1, const int64_t* water_option,
      const int64_t* extra_option, const int64_t* minus1, const int64_t* zero,
      const char* component_names, const char* units,
      const char* quantities6, const char* quantities5,
      const char* prod_label, const char* liq_label, const char* vap_label,
      const char* water_label, char* one_char, char* per_variable,
      char* var_descriptions, char* items30, char* eq_descriptions,
      const int64_t* const* lib_vars /* the 27 numbers */,
      int64_t component_names_len, int64_t units_len,
      int64_t quantities6_len, int64_t quantities5_len, int64_t prod_len,
      int64_t liq_len, int64_t vap_len, int64_t water_len,
      int64_t one_char_len, int64_t per_variable_len,
      int64_t var_descriptions_len, int64_t items30_len,
      int64_t eq_descriptions_len);
  virtual void upper(char* result, const char* text, int64_t result_len,
                     int64_t text_len);
  virtual int64_t int_code(const char* text, int64_t text_len);
};

// The library object in force (the model unless another was set).
PropertyLibrary& plib();
// The real model.
PropertyLibrary& plib_model();
// Puts lib in force; nullptr restores the model.
void set_plib(PropertyLibrary* lib);

// The property context as the exported layer saw it.
struct PlibContext {
  bool open = false;
  int64_t begins = 0;          // PLIB_BEGIN calls
  int64_t ends = 0;            // PLIB_END calls
  int64_t nested_begins = 0;   // PLIB_BEGIN while already open
  int64_t stray_ends = 0;      // PLIB_END while closed (closed twice)
  int64_t calls_outside = 0;   // unit, property, residual, Jacobian,
                               // phase-initialisation and integer routines
                               // called while closed
  int64_t method = 3;          // word 1 of the option record of the last
                               // PLIB_BEGIN (1 ideal, 2 wilson,
                               // 3 peng-robinson, 4 constant-k)
};
PlibContext plib_context();
// Back to a closed context with all counts zero (refhost::reset() does this).
void reset_plib_context();

}  // namespace refhost
