// The HOST_ services: property services and flashes forward to the backend
// in force; the molecular-weight average, the variable-type store and the
// stream routines are the host's own.
#include <cstring>

#include "qev/host_services.h"
#include "refhost/backend.h"
#include "refhost/control.h"
#include "refhost/stream.h"
#include "refhost_internal.h"

namespace refhost {
namespace {
// Implements the C-callable HOST_ entry points over shared global arrays. A property service
// clears the error cell, notes the arguments the backend interface has no place for, and forwards
// the rest to backend(). The stream routines instead work on HOST_PARAM_STORE and HOST_STREAM_WORK
// themselves and log their arguments in one stream record. HOST_STREAM_SCRATCH has to run before a
// flash result is published, because it sets the area bases that publish_flash_result() reads. The
// notes and records are plain globals without locking, so calls must not overlap.
int64_t var_type_count = 0;
// One record serves all streams. Apart from the list of routines called, a repeated call
// overwrites the fields its predecessor left.
StreamRecord stream_calls;

void note_stream_call(StreamRoutine r) {
  // The list stops filling at kMaxCalls while the count goes on, so count can exceed the number of
  // stored routines and a reader has to limit its loop to kMaxCalls.
  if (stream_calls.count < StreamRecord::kMaxCalls) stream_calls.routines[stream_calls.count] = r;
  ++stream_calls.count;
}
// Position in HOST_PARAM_STORE of an address into it.
int64_t store_position(const double* at) { return at - HOST_PARAM_STORE + 1; }
}  // namespace

int64_t var_type_calls() { return var_type_count; }
const StreamRecord& stream_record() { return stream_calls; }
// Replaces the whole record with a fresh one; the variable-type counter is separate and keeps its
// value.
void detail::reset_stream_record() { stream_calls = StreamRecord{}; }

namespace detail {
namespace {
// Holds the latest property call only. The two pointers are borrowed from the caller, so they are
// meant to be read while that call is still running.
ServiceEntry entry;
}
// Sets every field on each call. The default null for x_again matters: it clears the pointer left
// by an earlier liquid mixture call, which would otherwise be recorded with the next service.
void note_service_entry(const int64_t* diag, const int64_t* prop_flags,
                        const double* x_again) {
  entry.diag = *diag;
  entry.prop_flags = prop_flags;
  entry.x_again = x_again;
}
const ServiceEntry& service_entry() { return entry; }
}  // namespace detail

void set_molecular_weight(int64_t c, double mw) {
  // Entry 306 of the offset table holds the base and c counts from 1. With a base of 1000,
  // component 1 lands at index 1000, which is position 1001 in the store's 1-based numbering.
  HOST_PARAM_STORE[HOST_PARAM_OFFSETS[306 - 1] + c - 1] = mw;
}
double molecular_weight(int64_t c) {
  return HOST_PARAM_STORE[HOST_PARAM_OFFSETS[306 - 1] + c - 1];
}

// The vector holds the count, nc component numbers, nc flows, then temperature, pressure, enthalpy
// and total flow, 2 nc + 5 cells in all. For nc = 2 the components are at indices 1 and 2, the
// flows at 3 and 4, and t, p, h and total at 5 to 8. The view points into the stream and copies
// only the count, so writes through it change the stream, and the count must be in place first.
StreamView stream_view(double* stream) {
  StreamView v;
  // The count is stored as integer bits in a cell typed double, so it is copied bytewise; reading
  // the cell as a real would give a meaningless number.
  std::memcpy(&v.nc, stream, sizeof v.nc);
  v.comps = reinterpret_cast<const int64_t*>(stream + 1);
  v.flows = stream + 1 + v.nc;
  v.t = v.flows + v.nc;
  v.p = v.t + 1;
  v.h = v.t + 2;
  v.total = v.t + 3;
  return v;
}

void publish_flash_result(double t, double p, double beta, double duty,
                          int64_t m, const int64_t* comps, const double* k) {
  // The subscripts keep the 1-based word numbers visible. Reals go in through member r and the
  // count through member i, and a reader must use the same member.
  HOST_STREAM_WORK[19 - 1].r = t;
  HOST_STREAM_WORK[20 - 1].r = p;
  HOST_STREAM_WORK[21 - 1].r = beta;
  HOST_STREAM_WORK[22 - 1].r = duty;
  HOST_STREAM_WORK[3 - 1].i = m;
  // The bases of the K-value and component areas, as HOST_STREAM_SCRATCH leaves them in the first
  // two words.
  const int64_t a1 = HOST_STREAM_WORK[0].i, a2 = HOST_STREAM_WORK[1].i;
  const int64_t o7 = HOST_STREAM_OFFSETS[7 - 1], o25 = HOST_STREAM_OFFSETS[25 - 1],
                o26 = HOST_STREAM_OFFSETS[26 - 1];
  // The last - 1 in each subscript turns a 1-based position into a C index. With bases 20000 and
  // 30000 and all three offsets equal to 1, the first K-value goes to position 20001 and the first
  // component number to 30001.
  for (int64_t l = 1; l <= m; ++l) {
    // Copies the integer's bits; a plain assignment would convert the component number to a real.
    std::memcpy(&HOST_PARAM_STORE[a2 + o26 + l - 1 - 1], &comps[l - 1], sizeof(int64_t));
    HOST_PARAM_STORE[a1 + o25 + o7 + l - 2 - 1] = k[l - 1];
  }
}

// Default flash behaviour of a backend: nothing.
void PropertyBackend::flash(double*, int64_t, int64_t, double, double*, double*,
                            double*, double*) {}
// A backend that does not override this leaves the caller's phase compositions, state cells and
// water option as they were.
void PropertyBackend::flash_ext(int64_t, const int64_t*, const double*, double*,
                                double*, double*, double*, double*, double*,
                                double*, double*, const int64_t*, int64_t,
                                int64_t*) {}
// The answer is 0 for any component list unless a backend overrides it.
int64_t PropertyBackend::water_index(const int64_t*, int64_t) { return 0; }

}  // namespace refhost

using refhost::backend;
using refhost::Phase;

extern "C" {

void HOST_LIQ_ENTHALPY(const double* t, const double* p, const double* x,
                       const int64_t* nc, const int64_t* comps,
                       const int64_t* method, const int64_t* diag,
                       int64_t* prop_flags, const int64_t* request, double* h,
                       double* dhdt, int64_t* ierr) {
  *ierr = 0;
  // Has to come before the backend call: the scripted backend reads the note while it answers. The
  // error cell is cleared first too, so a backend that never writes it reports 0.
  refhost::detail::note_service_entry(diag, prop_flags);
  backend().enthalpy(Phase::liquid, *t, *p, x, *nc, comps, *method, *request, h, dhdt, ierr);
}

void HOST_VAP_ENTHALPY(const double* t, const double* p, const double* y,
                       const int64_t* nc, const int64_t* comps,
                       const int64_t* method, const int64_t* diag,
                       int64_t* prop_flags, const int64_t* request, double* h,
                       double* dhdt, int64_t* ierr) {
  *ierr = 0;
  refhost::detail::note_service_entry(diag, prop_flags);
  backend().enthalpy(Phase::vapour, *t, *p, y, *nc, comps, *method, *request, h, dhdt, ierr);
}

void HOST_LIQ_VOLUME(const double* t, const double* p, const double* x,
                     const int64_t* nc, const int64_t* comps,
                     const int64_t* method, const int64_t* diag,
                     const int64_t* request, double* v, double* dvdt,
                     int64_t* ierr) {
  *ierr = 0;
  // The volume services have no settings block among their arguments, so null is noted and the
  // block of an earlier enthalpy call does not linger.
  refhost::detail::note_service_entry(diag, nullptr);
  backend().volume(Phase::liquid, *t, *p, x, *nc, comps, *method, *request, v, dvdt, ierr);
}

void HOST_VAP_VOLUME(const double* t, const double* p, const double* y,
                     const int64_t* nc, const int64_t* comps,
                     const int64_t* method, const int64_t* diag,
                     const int64_t* request, double* v, double* dvdt,
                     int64_t* ierr) {
  *ierr = 0;
  refhost::detail::note_service_entry(diag, nullptr);
  backend().volume(Phase::vapour, *t, *p, y, *nc, comps, *method, *request, v, dvdt, ierr);
}

void HOST_VAP_MIX_THERMO(const double* t, const double* p, const double* y,
                         const int64_t* nc, const int64_t* comps,
                         const int64_t* method, const int64_t* diag,
                         int64_t* prop_flags, const int64_t* q1, const int64_t* q2, const int64_t* q3,
                         const int64_t* q4, const int64_t* q5, double* r1,
                         double* r2, double* r3, double* r4, double* r5,
                         double* r6, double* r7, double* r8, double* r9,
                         double* r10, int64_t* ierr) {
  *ierr = 0;
  const int64_t req[5] = {*q1, *q2, *q3, *q4, *q5};
  // An array of the caller's own addresses: the backend writes straight into r1 to r10 and nothing
  // is copied back afterwards. The order here fixes which result index reaches which argument.
  double* const r[10] = {r1, r2, r3, r4, r5, r6, r7, r8, r9, r10};
  refhost::detail::note_service_entry(diag, prop_flags);
  backend().mix_thermo(Phase::vapour, *t, *p, y, *nc, comps, *method, req, r, ierr);
}

void HOST_LIQ_MIX_THERMO(const double* t, const double* p, const double* x,
                         const double* x_again, const int64_t* nc,
                         const int64_t* comps, const int64_t* method,
                         const int64_t* diag, int64_t* prop_flags,
                         const int64_t* q1, const int64_t* q2, const int64_t* q3,
                         const int64_t* q4, const int64_t* q5, double* r1,
                         double* r2, double* r3, double* r4, double* r5,
                         double* r6, double* r7, double* r8, double* r9,
                         double* r10, int64_t* ierr) {
  *ierr = 0;
  const int64_t req[5] = {*q1, *q2, *q3, *q4, *q5};
  double* const r[10] = {r1, r2, r3, r4, r5, r6, r7, r8, r9, r10};
  // The mixture interface takes a single composition, so the second one travels only through the
  // note. It is not compared with x here.
  refhost::detail::note_service_entry(diag, prop_flags, x_again);
  backend().mix_thermo(Phase::liquid, *t, *p, x, *nc, comps, *method, req, r, ierr);
}

void HOST_VAP_THERMO(const double* t, const double* p, const int64_t*,
                     const int64_t* comp, const int64_t* method,
                     const int64_t* diag, int64_t* prop_flags, const int64_t* q1, const int64_t* q2,
                     const int64_t* q3, const int64_t* q4, const int64_t* q5,
                     double* r1, double* r2, double* r3, double* r4, double* r5,
                     double* r6, double* r7, double* r8, double* r9,
                     double* r10, int64_t* ierr) {
  *ierr = 0;
  const int64_t req[5] = {*q1, *q2, *q3, *q4, *q5};
  double* const r[10] = {r1, r2, r3, r4, r5, r6, r7, r8, r9, r10};
  // No composition is passed on, and the unnamed third argument is ignored; the component number
  // alone selects the substance.
  refhost::detail::note_service_entry(diag, prop_flags);
  backend().pure_thermo(Phase::vapour, *t, *p, *comp, *method, req, r, ierr);
}

void HOST_LIQ_THERMO(const double* t, const double* p, const int64_t*,
                     const int64_t* comp, const int64_t* method,
                     const int64_t* diag, int64_t* prop_flags, const int64_t* q1, const int64_t* q2,
                     const int64_t* q3, const int64_t* q4, const int64_t* q5,
                     double* r1, double* r2, double* r3, double* r4, double* r5,
                     double* r6, double* r7, double* r8, double* r9,
                     double* r10, int64_t* ierr) {
  *ierr = 0;
  const int64_t req[5] = {*q1, *q2, *q3, *q4, *q5};
  double* const r[10] = {r1, r2, r3, r4, r5, r6, r7, r8, r9, r10};
  refhost::detail::note_service_entry(diag, prop_flags);
  backend().pure_thermo(Phase::liquid, *t, *p, *comp, *method, req, r, ierr);
}

void HOST_KVALUES(const double* t, const double* p, const double* x,
                  const double* y, const int64_t* nc, const int64_t* comps,
                  const int64_t* method, const int64_t* diag,
                  const int64_t* request, double* k, double* second,
                  int64_t* ierr) {
  *ierr = 0;
  // K-values concern both phases at once, so no Phase is passed; the compositions x and y both go
  // through, and null is noted for the settings block.
  refhost::detail::note_service_entry(diag, nullptr);
  backend().kvalues(*t, *p, x, y, *nc, comps, *method, *request, k, second, ierr);
}

// Sums fraction times weight without dividing by the sum of x, so the result is an average only
// when the fractions add up to 1. Fractions 0.25 and 0.75 with weights 16 and 32 give 4 + 24 = 28;
// an empty list gives 0.
double HOST_AVG_MOLWT(const int64_t* nc, const int64_t* comps, const double* x) {
  const int64_t base = HOST_PARAM_OFFSETS[306 - 1];
  double a = 0.0;
  // Uses the same base and 1-based component numbers as molecular_weight(), so the two subscripts
  // must change together.
  for (int64_t i = 0; i < *nc; ++i) a += x[i] * HOST_PARAM_STORE[base + comps[i] - 1];
  return a;
}

void HOST_SET_VAR_TYPE(int64_t* element, const int64_t* code) {
  // Counts calls, not distinct elements: setting the same element twice adds 2.
  ++refhost::var_type_count;
  *element = *code;
}

// ---- streams --------------------------------------------------------------

void HOST_STREAM_SCRATCH(const int64_t* descriptor, int64_t* s, int64_t* aux) {
  *s = refhost::detail::kScratchStream;
  *aux = 0;
  // Each base is one below the first cell of its area, since the offsets added by
  // publish_flash_result() are 1-based.
  HOST_STREAM_WORK[0].i = refhost::detail::kFlashKArea;
  HOST_STREAM_WORK[1].i = refhost::detail::kFlashComponentArea;
  refhost::note_stream_call(refhost::StreamRoutine::scratch);
  refhost::stream_calls.descriptors[0] = *descriptor;
  refhost::stream_calls.scratch_s = *s;
}

// The position s is 1-based. The cleared span is larger than the 2 n + 5 cells a stream of up to
// kMaxComponents components takes, and zero bits also read as a component count of 0. The
// descriptor is only logged.
void HOST_STREAM_SET_MISSING(const int64_t* descriptor, const int64_t* s) {
  refhost::note_stream_call(refhost::StreamRoutine::set_missing);
  refhost::stream_calls.descriptors[1] = *descriptor;
  refhost::stream_calls.set_missing_s = *s;
  // Every stream quantity becomes "missing" (zero) until it is filled.
  std::memset(&HOST_PARAM_STORE[*s - 1], 0,
              sizeof(double) * (3 * refhost::kMaxComponents + 8));
}

int64_t HOST_STREAM_PHASE_COUNT(const int64_t* descriptor) {
  refhost::note_stream_call(refhost::StreamRoutine::phase_count);
  refhost::stream_calls.descriptors[2] = *descriptor;
  refhost::stream_calls.phase_count = 1;
  // The count is fixed at one phase, whatever the descriptor.
  return 1;
}

void HOST_STREAM_VECTOR_SIZES(const int64_t* descriptor, const int64_t* c, int64_t* d1,
                              int64_t* d2) {
  *d1 = 2 * refhost::kMaxComponents + 8;
  *d2 = *c;
  // Logged after d1 and d2 are set, because the record reads them back from the output cells. The
  // size given as d1 leaves three cells spare beyond a full stream's 2 n + 5.
  refhost::note_stream_call(refhost::StreamRoutine::vector_sizes);
  refhost::stream_calls.descriptors[3] = *descriptor;
  refhost::stream_calls.vector_sizes_c = *c;
  refhost::stream_calls.d1 = *d1, refhost::stream_calls.d2 = *d2;
}

int64_t HOST_STREAM_CLASS_SETTING(const int64_t* descriptor) {
  refhost::note_stream_call(refhost::StreamRoutine::class_setting);
  refhost::stream_calls.descriptors[4] = *descriptor;
  refhost::stream_calls.class_setting = 1;
  return 1;
}

void HOST_STREAM_FILL(const int64_t* s, const int64_t* c, const int64_t* zero1,
                      const int64_t* nc, const int64_t* nc_again, const int64_t* zero2,
                      const int64_t* zero3, const int64_t* d1, const int64_t* d2,
                      const int64_t* g, const int64_t* comps, const double* flows,
                      double* f, const double* real_zero, const double* p,
                      const double* hf) {
  {
    refhost::note_stream_call(refhost::StreamRoutine::fill);
    refhost::StreamRecord& r = refhost::stream_calls;
    // The cells are logged as passed, so the record shows the original nc even when it is limited
    // below.
    const int64_t* cells[10] = {s, c, zero1, nc, nc_again, zero2, zero3, d1, d2, g};
    for (int k = 0; k < 10; ++k) r.fill_cells[k] = *cells[k];
    // Only the addresses are kept here, so a reader may follow them only while the caller's arrays
    // still exist.
    r.fill_comps = comps, r.fill_flows = flows, r.fill_p = p, r.fill_hf = hf;
    r.fill_real_zero = *real_zero;
  }
  double* stream = &HOST_PARAM_STORE[*s - 1];
  int64_t n = *nc;
  // Limits the count to 0 .. kMaxComponents. Components past the limit are neither stored nor
  // added to the total flow, and a count of -3 is stored as 0.
  if (n > refhost::kMaxComponents) n = refhost::kMaxComponents;
  if (n < 0) n = 0;
  std::memcpy(stream, &n, sizeof n);
  if (n > 0) std::memcpy(stream + 1, comps, sizeof(int64_t) * n);  // an empty list may be a null pointer
  // The view places the flows by the count stored in the stream, so it can be taken only after
  // that count is written. Temperature is not filled here; that cell keeps its earlier content.
  refhost::StreamView v = refhost::stream_view(stream);
  double total = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    // Flows are stored as given, not normalised; their sum goes both into the stream and back to
    // the caller through f.
    v.flows[i] = flows[i];
    total += flows[i];
  }
  *v.p = *p;
  *v.h = *hf;
  *v.total = total;
  *f = total;
}

void HOST_FLASH(double* stream, const int64_t* c, const int64_t* d1, const int64_t* d2,
                const int64_t* method, const int64_t* code, const int64_t* two,
                const int64_t* one, const int64_t* flash_int, const double* perturbation,
                double* spec1, double* spec2, double* spec3, const int64_t* diag1,
                const int64_t* diag2, const int64_t* zero, const int64_t* one_again,
                double* kvalue_area, double* component_area, double* result2) {
  {
    refhost::note_stream_call(refhost::StreamRoutine::flash);
    refhost::StreamRecord& r = refhost::stream_calls;
    // Turns the pointer into a 1-based store position, which has a meaning only if the stream lies
    // inside HOST_PARAM_STORE; the same holds for the two area pointers below.
    r.flash_stream = refhost::store_position(stream);
    const int64_t* cells[8] = {c, d1, d2, method, code, two, one, flash_int};
    for (int k = 0; k < 8; ++k) r.flash_cells[k] = *cells[k];
    r.flash_perturbation = *perturbation;
    const int64_t* tail[4] = {diag1, diag2, zero, one_again};
    for (int k = 0; k < 4; ++k) r.flash_tail[k] = *tail[k];
    r.flash_kvalue_area = refhost::store_position(kvalue_area);
    r.flash_component_area = refhost::store_position(component_area);
  }
  // The area pointers are logged but not handed over. A backend can deliver K-values and component
  // numbers through publish_flash_result(), which finds the areas from HOST_STREAM_WORK.
  backend().flash(stream, *method, *code, *perturbation, spec1, spec2, spec3, result2);
}

int64_t HOST_WATER_INDEX(const int64_t* comps, const int64_t* n) {
  return backend().water_index(comps, *n);
}

// The unnamed parameters are ignored but hold their places in the argument list, so none can be
// dropped without shifting the ones that follow. This call adds nothing to the stream record.
void HOST_FLASH_EXT(const int64_t* n, const int64_t* comps, const double* z,
                    double* x, double* y, void*, void*, void*, void*, void*,
                    void*, void*, void*, void*, double* t, double* p, double* vf,
                    double* hp, double* hlf, double* hvf, void*, void*,
                    const int64_t*, const int64_t*, const int64_t* option_record,
                    void*, const int64_t* code, void*, void*, int64_t*, void*,
                    void*, void*, double*, double*, double*, const int64_t*,
                    double*, const int64_t*, double*, void*, void*,
                    const int64_t*, int64_t* water_option, void*, void*, void*,
                    const int64_t*, int64_t*, double*, const int64_t*, double*) {
  // The state cells go through as pointers, so a backend can read t, p, vf and hp as
  // specifications and write its results into the same cells.
  backend().flash_ext(*n, comps, z, x, y, t, p, vf, hp, hlf, hvf, option_record,
                      *code, water_option);
}

}  // extern "C"
