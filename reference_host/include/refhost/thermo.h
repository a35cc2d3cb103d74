// Thermodynamics of the reference host: the component table, four property
// models, a vapour-liquid flash engine, and the property backend that serves
// the HOST_ property services, HOST_FLASH, HOST_FLASH_EXT and HOST_WATER_INDEX
// with them.
//
// Units: SI with kmol. T in K, P in Pa, molar enthalpy J/kmol, molar entropy
// and heat capacity J/(kmol K), molar volume m3/kmol. R = 8314.462618.
// Reference states: the ideal gas at 298.15 K has h = 0; the ideal gas at
// 298.15 K and 101325 Pa has s = 0 (mixtures add the ideal mixing term
// -R sum x ln x).
//
// Property-method selector (passed by the blocks unchanged):
//   1 ideal          Raoult's law, Lee-Kesler vapour pressures, ideal gas,
//                    Rackett liquid volumes
//   2 wilson         as ideal with K = (Pc/P) exp(5.37 (1 + w)(1 - Tc/T))
//   3 peng-robinson  the 1976 Peng-Robinson equation of state with kij
//   4 constant-k     K-values set by the host program; enthalpies as ideal
// Any other selector is treated as ideal and the service sets its error flag.
//
// Host component numbers: 1-based positions in the component table, the 22
// bundled components first in the order of data/components.csv, components
// defined by the host program after them.
//
// Every function here is for the host program's single thread. Only the
// table allocates: loading it (at first use; install() loads it, so no
// service call ever does), define_component, set_kij's growth with the table,
// and list_components.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refhost/backend.h"
#include "refhost/stream.h"

namespace refhost::thermo {

inline constexpr double kGasConstant = 8314.462618;  // J/(kmol K)
inline constexpr double kReferenceT = 298.15;       // K
inline constexpr double kReferenceP = 101325.0;     // Pa
inline constexpr int64_t kMaxTableComponents = 1000;

enum class Model : int64_t { ideal = 1, wilson = 2, peng_robinson = 3, constant_k = 4 };

// The model a selector names; false (and *m = ideal) for an unknown selector.
bool model_from_selector(int64_t selector, Model* m);
const char* model_name(Model m);

// ---- component table ------------------------------------------------------

// What a component is defined by. Heat capacity of the ideal gas:
// Cp/R = cp[0] + cp[1] T + cp[2] T^2 + cp[3] T^3 + cp[4] T^4, used between
// cp_tmin and cp_tmax; outside that range Cp is held at its value at the
// nearer end (h and s stay continuous).
struct ComponentData {
  std::string id;     // identifier, matched without regard to case
  std::string name;   // default: the identifier
  std::string cas;    // default: empty
  double mw = 0.0;    // kg/kmol
  double tc = 0.0;    // K
  double pc = 0.0;    // Pa
  double omega = 0.0;
  bool has_cp = false;  // false: Cp/R = 4.0 at every temperature
  double cp[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  double cp_tmin = 0.0, cp_tmax = 0.0;  // default when has_cp: 50 .. 1000 K
  // Atoms of the molecule ("CH4O": C 1, H 4, O 1), empty when not known.
  std::vector<std::pair<std::string, int64_t>> atoms;
  // Ideal-gas enthalpy and Gibbs energy of formation from the elements at
  // 298.15 K (J/kmol), when has_formation.
  bool has_formation = false;
  double hf = 0.0, gf = 0.0;
};

struct Component : ComponentData {
  int64_t number = 0;     // host component number
  bool bundled = false;   // from data/components.csv
};

// The table is loaded at first use from QEV_DATA_DIR/components.csv, where
// QEV_DATA_DIR is the environment variable when set, else share/qev/data of
// the tree that holds this library (found from the library's own path, in
// the build tree and in an installed one alike). On a load failure the table
// holds no bundled components and table_error() says why.
int64_t component_count();
const Component* component(int64_t number);  // nullptr when out of range
int64_t find_component(std::string_view id);  // host number, 0 when absent
std::vector<Component> list_components();     // allocates
const std::string& table_error();
const std::string& data_directory();

// Adds a component of the host program's own after the present ones and
// returns its host number. Refused (returns 0, *why says why when given) when
// the identifier is empty or already in the table, mw, tc or pc is not a
// positive finite number, omega is not finite, or the table is full. The new
// component's molecular weight is published in the parameter store.
int64_t define_component(const ComponentData& d, std::string* why = nullptr);

// Binary interaction parameters of the Peng-Robinson model, symmetric
// (kij(i, j) = kij(j, i)), 0 unless set; kii is always 0.
void set_kij(int64_t i, int64_t j, double k);
double kij(int64_t i, int64_t j);

// K-values of the constant-k model by host component number (default 1.0).
void set_constant_k(int64_t c, double k);
double constant_k(int64_t c);

// Forgets host-defined components, kij and constant K-values (the bundled
// table stays).
void reset_definitions();

// (Re)publishes every table molecular weight with refhost::set_molecular_weight
// and puts the thermodynamic backend in force. Call after refhost::reset().
void install();

// ---- per-phase evaluation with derivatives ---------------------------------

// One phase at T, P and the composition vector c (n entries, used as given:
// NOT normalised). The model's functions of the unnormalised vector are
// evaluated and differentiated exactly as written:
//   peng-robinson  a = sum_i sum_j c_i c_j a_ij(T), b = sum_i c_i b_i,
//                  A = a P/(RT)^2, B = b P/(RT), Z the cubic's root for the
//                  phase asked (two or three roots: liquid the smallest,
//                  vapour the largest; one root where A/B exceeds
//                  Omega_a/Omega_b, so that the equation has a loop: the
//                  kind whose branch it lies on, B/Z > eta_c = 0.253077...
//                  for the liquid, and the other kind on the pseudo-root
//                  Z = B / eta_s(A/B), eta_s its spinodal b/v; one root
//                  without a loop: both kinds on it, whatever its density,
//                  except a liquid asked of a dilute root or just below the
//                  critical ratio, whose b/v is drawn towards eta_c
//                  (docs/thermodynamics.md); other root rules below),
//                  ln phi_i = b_i/b (Z-1) - ln(Z-B)
//                  - A/(2 sqrt2 B) (2 sum_j c_j a_ij / a - b_i/b) ln((Z+(1+sqrt2)B)/(Z+(1-sqrt2)B)),
//                  h = sum_i c_i h_i^ig(T) + RT(Z-1) + (T a_T - a)/(2 sqrt2 b) ln(...),
//                  v = Z R T / P.
//   ideal, wilson, constant-k
//                  vapour: phi_i = 1, h = sum_i c_i h_i^ig(T), v = RT/P;
//                  liquid: phi_i = Ps_i(T)/P (ideal: Lee-Kesler Ps; wilson:
//                  Pc exp(5.37(1+w)(1-Tc/T)); constant-k: phi_i = K_i),
//                  h = sum_i c_i (h_i^ig(T) - dHvap_i(T)), v = sum_i c_i v_i^Rackett(T).
// Derivatives: of phi_i (not ln phi_i), h and v, by T (P and c fixed), by P
// (T and c fixed) and by each c_j (T, P and the other c fixed), analytic.
// Returns false (the values are still the best finite ones) when T, P or c is
// not usable, a component number is unknown, or the cubic has no root above B.
// The Peng-Robinson root rule of every service and evaluate_phase:
//   standard         the root of the phase's kind, with the pseudo-roots
//                    above where that kind has no root it could be on (a
//                    single root without a loop stands for a vapour
//                    whatever its density);
//   by_density       as standard, but a single root without a loop is the
//                    liquid's when denser than eta_c, else the vapour's,
//                    and the other kind stands on the pseudo-root at eta_c:
//                    the incipient phase of a dense one-phase fluid keeps
//                    a composition of its own;
//   stable_real      every phase on the real root of lower Gibbs energy of
//                    its own composition, never a pseudo-root: exactly the
//                    physical fluid (a one-phase answer's incipient phase
//                    may then be trivial).
//   liquids          Peng-Robinson: every phase asked, the vapour
//                    included, is evaluated as a liquid (standard rule):
//                    the host sets it for a block whose two products are
//                    two liquids (FlashResult::liquid_liquid), so that the
//                    block's vapour side is the second liquid, liquid 2.
//                    The other models are unchanged by it.
// No per-phase rule tells a dense vapour from a liquid in every case; the
// command solves again with the other rules when an answer fails its
// verification.
enum class RootRule { standard, by_density, stable_real, liquids };
void set_root_rule(RootRule r);
RootRule root_rule();

struct PhaseEvaluation {
  int64_t n = 0;
  double phi[kMaxComponents];
  double dphi_dt[kMaxComponents];
  double dphi_dp[kMaxComponents];
  double dphi_dc[kMaxComponents][kMaxComponents];  // [i][j] = d phi_i / d c_j
  double h = 0, dh_dt = 0, dh_dp = 0;
  double dh_dc[kMaxComponents];
  double v = 0, dv_dt = 0, dv_dp = 0;
  double dv_dc[kMaxComponents];
};
bool evaluate_phase(Phase ph, double t, double p, const double* c, int64_t n,
                    const int64_t* comps, int64_t selector, PhaseEvaluation* out);

// ---- per-state properties (normalised compositions) ------------------------

// Properties of one phase of composition x (mole fractions, used as given) at
// T and P: what the property services return. cp is the isobaric molar heat
// capacity dh/dT; ds_dt = cp/T and dg_dt = -s, except on a Peng-Robinson
// pseudo-root (see evaluate_phase), where both are the derivatives of s and g
// as written.
struct StateProperties {
  int64_t n = 0;
  double phi[kMaxComponents];
  double lnphi[kMaxComponents];
  double h = 0, dh_dt = 0;
  double s = 0, ds_dt = 0;
  double v = 0, dv_dt = 0;
  double cp = 0;
  double g = 0;        // molar Gibbs energy h - T s
  double dg_dt = 0;    // its temperature derivative (-s on a real root)
  double z = 0;        // compressibility factor P v / (R T)
  bool pseudo = false;  // Peng-Robinson: on a pseudo-root (no root of this kind)
};
bool state_properties(Phase ph, double t, double p, const double* x, int64_t n,
                      const int64_t* comps, int64_t selector, StateProperties* out);

// K_i = phiL_i(x) / phiV_i(y) (the model's K-values); dkdt (may be null) their
// temperature derivatives at fixed x and y.
bool kvalues(double t, double p, const double* x, const double* y, int64_t n,
             const int64_t* comps, int64_t selector, double* k, double* dkdt);

// Pure-component ideal-gas properties (J/kmol, J/(kmol K)) of component c.
double ideal_gas_enthalpy(int64_t c, double t);
double ideal_gas_cp(int64_t c, double t);
// The temperature part of the ideal-gas entropy, int_298.15^T Cp/T dT
// (J/(kmol K)); the pressure part is -R ln(P / 101325 Pa).
double ideal_gas_entropy_t(int64_t c, double t);
// The atoms of a chemical formula ("CH4O", "C2H6", "H3N": element symbols,
// each with an optional count); false for a text that is not one.
bool parse_formula(std::string_view formula, std::vector<std::pair<std::string, int64_t>>* atoms);
// Vapour pressure of the ideal model (Lee-Kesler below Tc; above Tc ln Ps is
// continued linearly in 1/T with its slope at Tc) and of the wilson model.
double vapour_pressure(int64_t c, double t, Model m);

// ---- Rachford-Rice --------------------------------------------------------

// Solves sum z_i (K_i - 1) / (1 + beta (K_i - 1)) = 0 for beta in [0, 1] on
// a bracket that never leaves the window where every denominator is
// positive. Returns 0 when sum z K <= 1 (all liquid) and 1 when
// sum z / K <= 1 (all vapour). x, y (may be null) get
// x_i = z_i / (1 + beta (K_i - 1)), y_i = K_i x_i, normalised in the
// single-phase cases to the incipient phase.
double rachford_rice(const double* z, const double* k, int64_t n, double* x, double* y);

// ---- flash engine ---------------------------------------------------------

// The flash codes, as HOST_FLASH numbers them: which two quantities are given.
enum class FlashSpec : int64_t {
  p_duty = 1,  // P and duty (product enthalpy = feed enthalpy + duty / flow)
  t_p = 2,     // T and P (also every other code)
  p_vf = 3,    // P and vapour fraction
  t_duty = 4,  // T and duty
  t_vf = 5,    // T and vapour fraction
};
FlashSpec flash_spec_from_code(int64_t code);

struct FlashRequest {
  FlashSpec spec = FlashSpec::t_p;
  double t = 0;        // given (t_p, t_duty, t_vf) or the starting guess (0: none)
  double p = 0;        // given (t_p, p_duty, p_vf) or the starting guess (0: none)
  double vf = 0;       // given for p_vf, t_vf (clipped to 0 .. 1)
  double duty = 0;     // given for p_duty, t_duty (J per unit of flow time)
  double feed_h = 0;   // feed molar enthalpy (J/kmol)
  double flow = 1;     // feed flow (kmol per unit time)
};

struct FlashResult {
  bool converged = false;
  int phases = 0;           // 1 or 2
  Phase phase = Phase::vapour;  // the present phase of a single-phase result
  double t = 0, p = 0, vf = 0;
  double h = 0;             // product molar enthalpy
  double hl = 0, hv = 0;    // phase molar enthalpies (incipient phase's too)
  double duty = 0;          // flow (h - feed_h)
  double x[kMaxComponents];
  double y[kMaxComponents];
  double k[kMaxComponents];  // y_i / x_i; incipient-phase K for one phase
  int iterations = 0;
  // A bubble or dew point asked where none exists (no one-phase state next
  // to a two-phase one of that kind between the limits of T or P).
  bool no_saturation_point = false;
  // Peng-Robinson, a converged TP split: both phases on the cubic's liquid
  // root (the smallest real root where it is the stable one, or a single
  // root denser than eta_c on an isotherm with a loop). y is the
  // less dense liquid (larger molar volume), vf its fraction of the feed;
  // hv is evaluated on the liquid root.
  bool liquid_liquid = false;
  // Peng-Robinson TP flash, not converged: a split in equilibrium that a
  // trial phase finds unstable, and no two-phase split from that trial is
  // stable: the stable state has three phases. trial holds the trial's
  // composition and trial_distance its tangent-plane distance against the
  // split (x, y, vf the split).
  bool three_phases = false;
  double trial_distance = 0;
  double trial[kMaxComponents];
  // With three_phases: the three-phase split, when the engine finds one
  // that passes the check (equal fugacities in all three, each phase on its
  // stable real root, no negative tangent-plane distance): the phases in
  // order of falling molar volume, their fractions of the feed and
  // compositions, and whether each is on the liquid root.
  bool three_phase_split = false;
  double phase_fraction[3] = {0, 0, 0};
  double phase_composition[3][kMaxComponents];
  bool phase_liquid[3] = {false, false, false};
};

// Flashes the feed z (n mole fractions, normalised here) of the given host
// components with the model the selector names. Components with zero feed
// take no part (x = y = 0 for them, K finite: the model's at infinite
// dilution); one component with feed is a pure fluid, which saturates on the
// cubic's two real roots and has no saturation point at or above its
// critical point (no_saturation_point).
bool flash(const int64_t* comps, const double* z, int64_t n, int64_t selector,
           const FlashRequest& req, FlashResult* out);

// Michelsen's tangent-plane stability test of composition z at T, P with the
// model of the selector (trials from Wilson's K-values both ways and, where
// those find none, each present component almost pure); true when z is
// stable as one phase. When unstable,
// k_guess (may be null) gets K-values from the trial phase found.
// Peng-Robinson: feed and trial phases on the cubic's real roots only, never
// a pseudo-root.
bool is_stable(double t, double p, const double* z, int64_t n, const int64_t* comps,
               int64_t selector, double* k_guess);

// ---- critical point ---------------------------------------------------------

// The exact critical point of the Peng-Robinson fluid of feed z (n mole
// fractions of the given host components, normalised here; components with
// zero feed take no part), by the criteria of Heidemann and Khalil in
// Michelsen's formulation: with the feed as one kmol at T and total volume
// V, the matrix Q_ij = sqrt(z_i z_j) d ln f_i / d n_j (fixed T, V; analytic)
// has a zero smallest eigenvalue, and the cubic form of the Helmholtz energy
// along its eigenvector (dn_i = sqrt(z_i) u_i) vanishes, taken as the
// central difference of dn^T Q dn along dn. At each reduced density b/V
// the temperature of a zero eigenvalue is found by Newton's method, and b/V
// by the secant method on the cubic form. t_guess, p_guess (0: none) start
// it (without a T the start is 1.5 sum z_i Tc_i, without a P b/V = 1/4). A pure component's
// answer is its Tc and Pc. False for another model, unusable input, or when
// the iteration does not converge (out then holds zeros).
struct CriticalPoint {
  double t = 0;  // K
  double p = 0;  // Pa
  double v = 0;  // m3/kmol
  int iterations = 0;  // secant steps in T
};
bool critical_point(const int64_t* comps, const double* z, int64_t n, int64_t selector, double t_guess,
                    double p_guess, CriticalPoint* out);

// ---- phase envelope -----------------------------------------------------------

// The P-T phase envelope of feed z (n mole fractions of the given host
// components, normalised here; components with zero feed take no part),
// traced as one continuous curve by continuation in X = (ln K_i, ln T,
// ln P). With phase fraction beta (vf) of the incipient side, x_i = z_i /
// (1 - beta + beta K_i), y_i = K_i x_i, the n + 2 equations are
//   ln K_i + ln phi_i(y) - ln phi_i(x) = 0,  sum_i (y_i - x_i) = 0,
//   X_s - S = 0  (the specified variable s, set to S),
// solved by Newton's method with the analytic Jacobian (Peng-Robinson:
// every phase on the real root of lower Gibbs energy of its own
// composition; the other models: x the liquid, y the vapour). The trace
// starts at p_start on the side of vf (bubble side for vf = 0) and, after
// each point, solves J dX/dS = e for the curve's sensitivities; the next
// specified variable is the one of largest sensitivity along the unit
// tangent, the next point's start the linear prediction along it.
// Step control: the step along the unit tangent (the Euclidean norm of
// dX) starts at 0.05, grows by 1.5 after a point that took at most 3
// Newton iterations (up to step_max), shrinks by 0.7 after more than 6,
// and is halved and retried from the last point after a failed solve or a
// point behind the last or far from its prediction (down to 1e-5); no
// step changes ln T by more than 0.1, ln P by more than 0.15 or a ln K by
// more than 4. Each phase stands on the real root of lower Gibbs energy,
// or on the root of its kind where that one continues the phase's molar
// volume from the last point. At the
// critical point every ln K passes through 0 (x = y): approaching it the
// step is held so that the leading ln K (largest magnitude) at most
// halves, and once it is below 0.012 the next step specifies that ln K at
// minus its value, across the critical point in one step; the critical
// point is the cubic Hermite interpolation of ln T and ln P in that ln K
// between the two points, with their sensitivities. Past it, the same
// equations are the other side of the envelope (vf = 0: the dew curve,
// the feed now the vapour), traced down to p_start. The cricondentherm
// and cricondenbar are where d ln T/dS or d ln P/dS vanish between two
// points: found by the Illinois (regula falsi) method on that sensitivity
// with the step's specified variable as the unknown, each trial a full
// solve of the curve there. With through_critical false the trace stops at
// the critical point (a line of constant vapour fraction).
// Where the trace stops short (no convergence at the smallest step, T or P
// beyond the model's range, the most points), a trace from p_start on the
// other side (phase fraction 1 - vf) covers what it can of the rest; the
// envelope is then partial and says where and why.
// Each point of a Peng-Robinson envelope is checked by the tangent-plane
// stability test (is_stable) of the feed (vf = 0 or 1) or of both phases:
// a point where a more stable phase exists (three phases, a metastable
// stretch) is marked unstable.
// A pure fluid (one component with feed) is its vapour-pressure curve: the
// flash engine's saturation points from p_start (at most 0.3 Pc) to 0.9999
// Pc, ending at Tc, Pc, its critical point, cricondentherm and cricondenbar.
// Allocates (the points); single-threaded like the rest of the host.
struct EnvelopeOptions {
  double vf = 0.0;           // the curve's phase fraction on its starting side, 0 <= vf < 1
  double p_start = 1e5;      // Pa: both sides start (and the far side ends) here
  bool through_critical = true;
  double step_max = 5.0;     // largest step along the tangent
  int max_points = 500;
  bool check_stability = true;
};

struct EnvelopePoint {
  double t = 0, p = 0;
  // 'T', 'P' or 'K' (the ln K of component specified_component, a
  // position among the n given) specified at this point.
  char specified = 'P';
  int64_t specified_component = -1;
  // ln K_i = ln(y_i / x_i), y the vapour side (vf = 0: the incipient
  // phase before the critical point, the feed past it); n entries, 0 for a
  // component without feed.
  std::vector<double> ln_k;
  double dlnt_ds = 0, dlnp_ds = 0;  // unit tangent along the trace
  int iterations = 0;
  bool stable = true;   // no phase more stable found (always true unchecked)
};

struct EnvelopeSide {
  // The points in order of rising pressure from p_start (the trace's own
  // order on the starting side, reversed on the far side).
  std::vector<EnvelopePoint> points;
  bool reaches_critical = false;
  std::string end;  // why the side ends where it does
};

struct EnvelopeFeature {
  bool found = false;
  double t = 0, p = 0;
  std::string why;  // when not found
};

struct Envelope {
  double vf = 0;
  EnvelopeSide near_side;  // phase fraction vf (bubble side for vf = 0)
  EnvelopeSide far_side;   // phase fraction 1 - vf (dew side for vf = 0)
  EnvelopeFeature critical, cricondenbar, cricondentherm;
  bool complete = false;   // the curve from p_start to p_start, every feature found
  std::string why;         // where and why a partial envelope stops
  int points_solved = 0, newton_iterations = 0, evaluations = 0, stability_tests = 0;
};

// False only for unusable input (no feed, unknown component, vf outside
// [0, 1), or more components than the host takes); a partial envelope
// returns true with complete false.
bool trace_envelope(const int64_t* comps, const double* z, int64_t n, int64_t selector,
                    const EnvelopeOptions& o, Envelope* out);

// ---- verification of an answer ----------------------------------------------

// Whether an answer is a physically valid equilibrium, judged on the
// equation of state's real roots only (each phase on the real root of lower
// Gibbs energy, never a pseudo-root):
//  - equal fugacities, max_i |ln(x_i phiL_i) - ln(y_i phiV_i)| <=
//    kFugacityTolerance, where two phases exist (0 < vf < 1) or one is
//    incipient at a bubble or dew point (saturation), and not a trivial
//    split (x = y);
//  - tangent-plane stability: no trial composition w with
//    sum w_i (ln w_i + ln phi_i(w) - ln c_i - ln phi_i(c)) < -kTangentPlaneTolerance,
//    c the feed of a one-phase answer, each phase of a two-phase one
//    (trials from Wilson's K-values both ways, their cube roots, and each
//    component present almost pure).
// z, x, y are normalised here. The models without composition dependence
// pass unless a split has unequal fugacities. Returns equilibrium && stable.
inline constexpr double kFugacityTolerance = 1e-6;
inline constexpr double kTangentPlaneTolerance = 1e-6;
struct Verification {
  bool checked = false;      // false: the state could not be evaluated
  bool equilibrium = false;  // equal fugacities (or none needed), not trivial
  bool stable = false;       // no negative tangent-plane distance found
  bool trivial = false;      // a split with x = y
  // A Peng-Robinson split whose two phases both stand on the liquid root
  // (as FlashResult::liquid_liquid): two liquids.
  bool liquid_liquid = false;
  int phases = 0;            // 1 or 2, as the answer claims
  int64_t n = 0;
  double max_fugacity_residual = 0;      // 0 where no equality is checked
  double min_tangent_plane_distance = 0;  // smallest found (0: only trivial trials)
  double trial[kMaxComponents];  // the trial composition of that distance
  const char* reason = "";       // "" when valid, else why not
};
bool verify_equilibrium(double t, double p, const double* z, const double* x, const double* y,
                        double vf, bool saturation, int64_t n, const int64_t* comps,
                        int64_t selector, Verification* out);

// ---- the backend ------------------------------------------------------------

class ThermoBackend : public PropertyBackend {
 public:
  void enthalpy(Phase ph, double t, double p, const double* x, int64_t nc,
                const int64_t* comps, int64_t method, int64_t request, double* h,
                double* dhdt, int64_t* ierr) override;
  void volume(Phase ph, double t, double p, const double* x, int64_t nc,
              const int64_t* comps, int64_t method, int64_t request, double* v,
              double* dvdt, int64_t* ierr) override;
  // Kinds (request flag 1: value into cell k; 2: also its T derivative into
  // cell k + 5): 1 molar Gibbs energy, 2 molar enthalpy, 3 molar entropy,
  // 4 molar volume, 5 isobaric molar heat capacity.
  void mix_thermo(Phase ph, double t, double p, const double* x, int64_t nc,
                  const int64_t* comps, int64_t method, const int64_t* req,
                  double* const* r, int64_t* ierr) override;
  void pure_thermo(Phase ph, double t, double p, int64_t comp, int64_t method,
                   const int64_t* req, double* const* r, int64_t* ierr) override;
  void kvalues(double t, double p, const double* x, const double* y, int64_t nc,
               const int64_t* comps, int64_t method, int64_t request, double* k,
               double* second, int64_t* ierr) override;
  void flash(double* stream, int64_t method, int64_t code, double perturbation,
             double* spec1, double* spec2, double* spec3, double* result2) override;
  void flash_ext(int64_t n, const int64_t* comps, const double* z, double* x,
                 double* y, double* t, double* p, double* vf, double* hp,
                 double* hlf, double* hvf, const int64_t* option_record,
                 int64_t code, int64_t* water_option) override;
  int64_t water_index(const int64_t* comps, int64_t n) override;
};

// The one thermodynamic backend (install() puts it in force).
ThermoBackend& backend();

}  // namespace refhost::thermo
