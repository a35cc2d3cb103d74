// The exported PLIB_ routines: each keeps the property context's record and
// forwards to the library object in force.
#include "qev/host_services.h"
#include "refhost/plib.h"

namespace refhost {
namespace {

// Null stands for the built-in model; plib() makes that choice at each call, so a switch takes
// effect with the next routine called.
PropertyLibrary* current = nullptr;
// One record for the whole process, with no locking. It belongs to the entry points and not to a
// library object, so it keeps counting across a switch of library.
PlibContext context;

// The routines that run inside the context note a call made while closed.
void inside() {
  // The call is only counted and still goes on to the library, so a caller sees no error from the
  // context being closed.
  if (!context.open) ++context.calls_outside;
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid while
// another library is in force.
PropertyLibrary& plib_model() {
  static PropertyLibrary instance;
  return instance;
}
PropertyLibrary& plib() { return current ? *current : plib_model(); }
// The pointer is stored without taking ownership, so the object has to live until another one or
// null is set. The context is left as it was, which is why reset() calls reset_plib_context() as
// well.
void set_plib(PropertyLibrary* lib) { current = lib; }

// Returns a copy, so a caller's snapshot does not change with later calls. The built-in model
// reads its method from here at each evaluation.
PlibContext plib_context() { return context; }
// Clears the counts, the open flag and the method together. The component list that the built-in
// model remembers is separate and is dropped by its begin and end.
void reset_plib_context() { context = PlibContext{}; }

}  // namespace refhost

using refhost::context;
using refhost::inside;
using refhost::plib;

extern "C" {

// The context is a flag and not a depth: BEGIN, BEGIN, END, END gives two begins, one nested
// begin, two ends and one stray end, because the first END already closes it.
void PLIB_BEGIN(const int64_t* one, const int64_t* option_record) {
  ++context.begins;
  if (context.open) ++context.nested_begins;
  context.open = true;
  // Set before the call is forwarded, so that the library's begin can already read the new method.
  // A null record keeps the method of the previous BEGIN.
  if (option_record) context.method = option_record[0];
  plib().begin(one, option_record);
}

void PLIB_END(void) {
  ++context.ends;
  // Has to be tested before the flag is cleared, or every END would count as stray.
  if (!context.open) ++context.stray_ends;
  context.open = false;
  // Forwarded for a stray END too. The built-in model forgets its component list here, so a later
  // flash that must evaluate a phase at its own state sets ierr to 1 until a property call gives
  // the list again.
  plib().end();
}

// The length of the text comes as a value after the other arguments, as for each routine here that
// takes text.
void PLIB_UNIT_INDEX(const char* unit, int64_t* index, int64_t* ierr, int64_t unit_len) {
  inside();
  plib().unit_index(unit, index, ierr, unit_len);
}

// Does not call inside(), so asking for sizes before PLIB_BEGIN leaves calls_outside unchanged;
// the same holds for the pattern, map and upper-case routines.
void PLIB_FLASH_SIZES(const int64_t* model, const int64_t* phases, const int64_t* option1,
                      const int64_t* water_option, const int64_t* extra_option,
                      const int64_t* option2, const int64_t* n, const int64_t* comps,
                      int64_t* enthalpy_flag, int64_t* volume_flag, int64_t* nvar, int64_t* neq,
                      int64_t* nnz) {
  plib().flash_sizes(model, phases, option1, water_option, extra_option, option2, n, comps,
                     enthalpy_flag, volume_flag, nvar, neq, nnz);
}

void PLIB_NEXT_NONZERO(const int64_t* marker1, const int64_t* marker2, const int64_t* one,
                       const int64_t* zero, const int64_t* row, int64_t* counter, int64_t* rows,
                       int64_t* cols, const int64_t* column) {
  plib().next_nonzero(marker1, marker2, one, zero, row, counter, rows, cols, column);
}

// Nearly all arguments have the same pointer type, so the compiler cannot catch two that are
// swapped. Keep this list, the call below and the library's method in the same order.
void PLIB_FLASH_PATTERN(
    const int64_t* n, const int64_t* comps, const int64_t* phases, const int64_t* option1,
    const int64_t* water_option, const int64_t* extra_option, const int64_t* option2,
    const int64_t* model, const int64_t* row_h, const int64_t* row_v, int64_t* eq_counter,
    int64_t* nz_counter, int64_t* cols, int64_t* rows, const int64_t* pos_f, const int64_t* pos_t,
    const int64_t* pos_p, const int64_t* pos_hp, const int64_t* pos_vp, const int64_t* pos_z,
    const int64_t* pos_vf, const int64_t* pos_extra, const int64_t* pos_v, const int64_t* pos_vt,
    const int64_t* pos_vpr, const int64_t* pos_vh, const int64_t* pos_vv, const int64_t* pos_y,
    const int64_t* pos_vs, const int64_t* pos_vg, const int64_t* pos_l, const int64_t* pos_lt,
    const int64_t* pos_lpr, const int64_t* pos_lh, const int64_t* pos_lv, const int64_t* pos_x,
    const int64_t* pos_ls, const int64_t* pos_lg, const int64_t* w1, const int64_t* w2,
    const int64_t* w3, const int64_t* w4, const int64_t* w5, const int64_t* w6, const int64_t* w7,
    const int64_t* w8, const int64_t* w9) {
  plib().flash_pattern(n, comps, phases, option1, water_option, extra_option, option2, model, row_h,
                       row_v, eq_counter, nz_counter, cols, rows, pos_f, pos_t, pos_p, pos_hp,
                       pos_vp, pos_z, pos_vf, pos_extra, pos_v, pos_vt, pos_vpr, pos_vh, pos_vv,
                       pos_y, pos_vs, pos_vg, pos_l, pos_lt, pos_lpr, pos_lh, pos_lv, pos_x, pos_ls,
                       pos_lg, w1, w2, w3, w4, w5, w6, w7, w8, w9);
}

// With the built-in model, a holds the liquid's volume and enthalpy at indexes 1 and 2, and b the
// vapour's. The call also records the component list, which the flash routines need but are not
// given.
void PLIB_THERMO(const int64_t* request, const int64_t* mode, const int64_t* n,
                 const int64_t* comps, const double* x, const double* y, const double* t,
                 const double* p, double* a, double* b, double* gl, double* gv, double* work_c,
                 double* work2, int64_t* ierr) {
  inside();
  plib().thermo(request, mode, n, comps, x, y, t, p, a, b, gl, gv, work_c, work2, ierr);
}

// As PLIB_THERMO, but the built-in model also fills work2 with 2n + 4 derivative blocks of n + 2
// values. For n = 2 that is 8 blocks of 4, so work2 needs room for 32 doubles.
void PLIB_THERMO_DERIVS(const int64_t* request, const int64_t* mode, const int64_t* n,
                        const int64_t* comps, const double* x, const double* y, const double* t,
                        const double* p, double* a, double* b, double* gl, double* gv,
                        double* work_c, double* work2, int64_t* ierr) {
  inside();
  plib().thermo_derivs(request, mode, n, comps, x, y, t, p, a, b, gl, gv, work_c, work2, ierr);
}

// PLIB_VALUE_CELLS declares the c_ parameters that the call below passes by name. In the built-in
// model eq_counter is the 1-based row of the first residual, while rows H and V go to row_h and
// row_v. With VF = 0.25, hV = 100 and hL = 20, row H is zero at hP = 40.
void PLIB_FLASH(const int64_t* n, const int64_t* one, const int64_t* n_again,
                const int64_t* water_option, const int64_t* row_h, const int64_t* row_v,
                int64_t* eq_counter, const int64_t* minus1a, const int64_t* minus1b,
                double* residuals, PLIB_VALUE_CELLS, const double* a2, const double* b2,
                const double* a3, const double* b3, const double* gl, const double* gv,
                double* water1, double* water2, double* water3, const int64_t* extra_option,
                const int64_t* one_again, double* c_extra, const int64_t* zero,
                const int64_t* globals5, int64_t* ierr) {
  inside();
  plib().flash(n, one, n_again, water_option, row_h, row_v, eq_counter, minus1a, minus1b, residuals,
               c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf, c_vtot, c_vt, c_vpr, c_vh, c_vv, c_y, c_vs,
               c_vg, c_ltot, c_lt, c_lpr, c_lh, c_lv, c_x, c_ls, c_lg, c_w1, c_w2, c_w3, c_w4, c_w5,
               c_w6, c_w7, c_w8, c_w9, a2, b2, a3, b3, gl, gv, water1, water2, water3, extra_option,
               one_again, c_extra, zero, globals5, ierr);
}

// Here the built-in model takes nz_counter as the number of entries already stored: at 10 it
// writes first to values[10], the eleventh entry. pos_h and pos_v work the same way for the four
// entries of each of those rows, which are not included in the advance of nz_counter.
void PLIB_FLASH_JAC(const int64_t* n, const int64_t* one, const int64_t* n_again,
                    const int64_t* water_option, const int64_t* flag_h, const int64_t* pos_h,
                    const int64_t* flag_v, const int64_t* pos_v, int64_t* eq_counter,
                    const int64_t* minus1a, const int64_t* minus1b, const int64_t* zero1,
                    double* values, const int64_t* zero2, int64_t* nz_counter, PLIB_VALUE_CELLS,
                    const double* a2, const double* d_a2, const double* b2, const double* d_b2,
                    const double* a3, const double* d_a3, const double* b3, const double* d_b3,
                    const double* gl, const double* d_gl, const double* gv, const double* d_gv,
                    const double* water1, const double* init1, const double* water2,
                    const double* init2, const double* water3, const double* init3,
                    const int64_t* zero3, const int64_t* one_flag, const double* real_one,
                    const double* zero_array, const int64_t* globals5, int64_t* ierr) {
  inside();
  plib().flash_jac(n, one, n_again, water_option, flag_h, pos_h, flag_v, pos_v, eq_counter, minus1a,
                   minus1b, zero1, values, zero2, nz_counter, c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf,
                   c_vtot, c_vt, c_vpr, c_vh, c_vv, c_y, c_vs, c_vg, c_ltot, c_lt, c_lpr, c_lh,
                   c_lv, c_x, c_ls, c_lg, c_w1, c_w2, c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9, a2,
                   d_a2, b2, d_b2, a3, d_a3, b3, d_b3, gl, d_gl, gv, d_gv, water1, init1, water2,
                   init2, water3, init3, zero3, one_flag, real_one, zero_array, globals5, ierr);
}

// The built-in model copies T and p unchanged into both phases, so a PLIB_FLASH at that state
// finds them exactly equal and uses the property values it is passed instead of evaluating again.
// For an all-liquid start with a vapour sum of 0.9, VF becomes -0.1.
void PLIB_PHASE_INIT(const int64_t* request, const int64_t* mode, const int64_t* n,
                     const int64_t* comps, const int64_t* water_option, const int64_t* extra_option,
                     const int64_t* one, void* cell8, void* cell9, void* cell10, double* c_f,
                     double* c_t, double* c_p, double* c_hp, double* c_vp, double* c_z,
                     double* c_vf, double* c_extra, double* c_vtot, double* c_vt, double* c_vpr,
                     double* c_vh, double* c_vv, double* c_y, double* c_vs, double* c_vg,
                     double* c_ltot, double* c_lt, double* c_lpr, double* c_lh, double* c_lv,
                     double* c_x, double* c_ls, double* c_lg, double* c_w1, double* c_w2,
                     double* c_w3, double* c_w4, double* c_w5, double* c_w6, double* c_w7,
                     double* c_w8, double* c_w9, double* water_free_vf, void* free_water,
                     const double* real_one, double* a, double* b, double* gl, double* gv,
                     double* work_c, double* work2, void* cell53, const int64_t* code,
                     const int64_t* globals5, int64_t* ierr) {
  inside();
  plib().phase_init(request, mode, n, comps, water_option, extra_option, one, cell8, cell9, cell10,
                    c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf, c_extra, c_vtot, c_vt, c_vpr, c_vh, c_vv,
                    c_y, c_vs, c_vg, c_ltot, c_lt, c_lpr, c_lh, c_lv, c_x, c_ls, c_lg, c_w1, c_w2,
                    c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9, water_free_vf, free_water, real_one,
                    a, b, gl, gv, work_c, work2, cell53, code, globals5, ierr);
}

void PLIB_FLASH_MAP(const int64_t* n, const int64_t* option1, const int64_t* water_option,
                    const int64_t* extra_option, const int64_t* minus1, const int64_t* zero,
                    const char* component_names, const char* units, const char* quantities6,
                    const char* quantities5, const char* prod_label, const char* liq_label,
                    const char* vap_label, const char* water_label, char* one_char,
                    char* per_variable, char* var_descriptions, char* items30,
                    char* eq_descriptions, const int64_t* v1, const int64_t* v2, const int64_t* v3,
                    const int64_t* v4, const int64_t* v5, const int64_t* v6, const int64_t* v7,
                    const int64_t* v8, const int64_t* v9, const int64_t* v10, const int64_t* v11,
                    const int64_t* v12, const int64_t* v13, const int64_t* v14, const int64_t* v15,
                    const int64_t* v16, const int64_t* v17, const int64_t* v18, const int64_t* v19,
                    const int64_t* v20, const int64_t* v21, const int64_t* v22, const int64_t* v23,
                    const int64_t* v24, const int64_t* v25, const int64_t* v26, const int64_t* v27,
                    int64_t component_names_len, int64_t units_len, int64_t quantities6_len,
                    int64_t quantities5_len, int64_t prod_len, int64_t liq_len, int64_t vap_len,
                    int64_t water_len, int64_t one_char_len, int64_t per_variable_len,
                    int64_t var_descriptions_len, int64_t items30_len,
                    int64_t eq_descriptions_len) {
  // Gathers the separate number arguments so that the library can index them, v1 at index 0. The
  // array lives on this call's stack, so a library must not keep the pointer after flash_map
  // returns.
  const int64_t* const lib_vars[27] = {v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8,  v9,
                                       v10, v11, v12, v13, v14, v15, v16, v17, v18,
                                       v19, v20, v21, v22, v23, v24, v25, v26, v27};
  plib().flash_map(n, option1, water_option, extra_option, minus1, zero, component_names, units,
                   quantities6, quantities5, prod_label, liq_label, vap_label, water_label,
                   one_char, per_variable, var_descriptions, items30, eq_descriptions, lib_vars,
                   component_names_len, units_len, quantities6_len, quantities5_len, prod_len,
                   liq_len, vap_len, water_len, one_char_len, per_variable_len,
                   var_descriptions_len, items30_len, eq_descriptions_len);
}

// The result and its length come before the source and its length, so the two lengths follow the
// order of the two texts.
void PLIB_UPPER(char* result, const char* text, int64_t result_len, int64_t text_len) {
  plib().upper(result, text, result_len, text_len);
}

// The only routine here that returns its answer as the function value; a call outside the context
// is counted and still answered.
int64_t PLIB_INT(const char* text, int64_t text_len) {
  inside();
  return plib().int_code(text, text_len);
}

}  // extern "C"
