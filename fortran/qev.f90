! qev.f90: the Fortran interface of libqev.so and of the reference host.
!
! Written by scripts/fortran_module.py from include/qev/qev.h,
! include/qev/host_services.h and refhost/setup.h; edit those, then run
! the script.
!
! Every routine is a bind(C) interface: arguments by reference, integers
! integer(c_int64_t), reals real(c_double), arrays 1-based as in the
! headers. A character argument is a character(kind=c_char) array, and its
! length is an extra integer(c_int64_t) argument passed by value after all
! declared arguments (pass len(text)). Arguments the library never reads
! are assumed-type: pass any variable.
!
! Compile this file with the host (its .mod file is the compiler's own):
!   gfortran -c qev.f90 && gfortran host.f90 qev.o -lqev_refhost -lqev
!
! The shared data are bind(C) variables: the host program defines them
! through this module, and libqev.so and the reference host use those.
module qev
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int64_t
  implicit none
  public

  ! ---- property-method selectors of the reference host ----
  integer(c_int64_t), parameter :: refhost_ideal = 1
  integer(c_int64_t), parameter :: refhost_wilson = 2
  integer(c_int64_t), parameter :: refhost_peng_robinson = 3
  integer(c_int64_t), parameter :: refhost_constant_k = 4

  ! ---- shared data (include/qev/host_services.h) ----
  ! Real parameter store; also the home of the arenas (see above). Component
  ! molecular weights: HOST_PARAM_STORE(HOST_PARAM_OFFSETS(306) + c).
  real(c_double), bind(C, name="HOST_PARAM_STORE") :: host_param_store(2097152)
  ! Start positions in the parameter store. Entry 306 (1-based): molecular
  ! weights. Entries 7, 25, 26 and 30 of HOST_STREAM_OFFSETS (not these) locate
  ! flash results.
  integer(c_int64_t), bind(C, name="HOST_PARAM_OFFSETS") :: host_param_offsets(512)
  ! Integer globals. Word 5: handed to the property-model library. Word 8: the
  ! host's global message level, handed to HOST_DIAG_CHECK.
  integer(c_int64_t), bind(C, name="HOST_GLOBALS") :: host_globals(64)
  ! Real globals. Real 1: the two-phase initialisation keeps the flash vapour
  ! fraction when it is below this value. Real 2: "tiny" of the general flash
  ! initialisation.
  real(c_double), bind(C, name="HOST_REAL_GLOBALS") :: host_real_globals(64)
  ! Property settings block, passed by address to the enthalpy, mixture and
  ! pure-component services; the library never reads it.
  integer(c_int64_t), bind(C, name="HOST_PROP_FLAGS") :: host_prop_flags(64)
  ! Identifier of the block being processed: two words, four characters in the
  ! first four bytes of each, four blanks after.
  integer(c_int64_t), bind(C, name="HOST_BLOCK_ID") :: host_block_id(2)
  ! Default scales: real 1 S1 molar flow, 2 S2 temperature, 3 S3 molar
  ! enthalpy, 5 S5 pressure, 6 S6 K-value.
  real(c_double), bind(C, name="HOST_SCALE_SETTINGS") :: host_scale_settings(16)
  ! Initialisation values. Word 3 holds a position in HOST_PARAM_STORE.
  integer(c_int64_t), bind(C, name="HOST_INIT_VALUES") :: host_init_values(16)
  ! Stream work area of the host flash. Integers 1, 2: the positions a1, a2 of
  ! the flash result areas in HOST_PARAM_STORE; integer 3: the number m of
  ! components in the flash result. Reals 19 to 22: flash temperature,
  ! pressure, vapour fraction, duty.
  ! (integers and reals side by side: a real is transfer(word, 0.0_c_double))
  integer(c_int64_t), bind(C, name="HOST_STREAM_WORK") :: host_stream_work(64)
  ! Offsets within the flash result areas. With o7, o25, o26, o30 integers 7,
  ! 25, 26, 30: K-value of result entry l at HOST_PARAM_STORE(a1 + o25 + o7 +
  ! l − 2); component number of entry l (an int64_t kept in the real store) at
  ! HOST_PARAM_STORE(a2 + o26 + l − 1).
  integer(c_int64_t), bind(C, name="HOST_STREAM_OFFSETS") :: host_stream_offsets(64)
  ! Diagnostic buffer: 10 lines of 80 characters, blank-padded.
  character(kind=c_char), bind(C, name="HOST_DIAG_BUFFER") :: host_diag_buffer(800)

  interface

    ! ---- the 80 routines of libqev.so (include/qev/qev.h) ----

    ! Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other mode does
    ! nothing.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] mw_value value of the average molecular weight variable
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] mw_index index of the average molecular weight variable
    ! @param[in] nw words per name record
    ! @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
    !                 does nothing
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[in] unused13 not read
    ! @param[in] unused14 not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words) (mode
    !                   1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] residuals residual vector: the residual at position eq + 1 (mode
    !                       3)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 4)
    subroutine qev_mwset(nc, comps, x, mw_value, x_index, mw_index, nw, mode, eq, lv, nz, work, &
      unused13, unused14, names, rows, cols, residuals, values) bind(C, name="QEV_MWSET")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: mw_value
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: mw_index
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: mode
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      type(*) :: unused13
      type(*) :: unused14
      integer(c_int64_t) :: names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dimensions: eq += 1, nz += NC + 1.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_mwdim(nc, eq, lv, nz) bind(C, name="QEV_MWDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Equation name "<block>.BLKEQN.MOLWT" into record eq + 1 of names.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] unused7 not read
    ! @param[in] unused8 not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words)
    subroutine qev_mwnam(nc, comps, nw, eq, lv, nz, unused7, unused8, names) &
      bind(C, name="QEV_MWNAM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      type(*) :: unused7
      type(*) :: unused8
      integer(c_int64_t) :: names(*)
    end subroutine

    ! Sparsity: the NC composition columns, then the molecular-weight column.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] mw_index index of the average molecular weight variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_mwspr(nc, x_index, mw_index, eq, lv, nz, rows, cols) bind(C, name="QEV_MWSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: mw_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: average molecular weight of the normalised composition minus M.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] mw_value value of the average molecular weight variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_mwres(nc, comps, x, mw_value, eq, lv, nz, work, residuals) &
      bind(C, name="QEV_MWRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: mw_value
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Analytic Jacobian: (MW_i - A) / S for each component, then -1.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] mw_value value of the average molecular weight variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_mwjac(nc, comps, x, mw_value, eq, lv, nz, work, values) bind(C, name="QEV_MWJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: mw_value
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
    ! handed to JAC is 0.001 * perturbation_base); any other mode nothing.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
    !                              times this value
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] nw words per name record
    ! @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
    !                 does nothing
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[in] unused_a not read
    ! @param[in] unused_b not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words) (mode
    !                   1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] residuals residual vector: the residual at position eq + 1 (mode
    !                       3)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 4)
    subroutine qev_enset(nc, phase, method, comps, x, p, t, y, x_index, p_index, t_index, &
      y_index, perturbation_base, x_scale, p_scale, diag, nw, mode, eq, lv, nz, work, unused_a, &
      unused_b, names, rows, cols, residuals, values) bind(C, name="QEV_ENSET")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      real(c_double) :: perturbation_base
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: mode
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      type(*) :: unused_a
      type(*) :: unused_b
      integer(c_int64_t) :: names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dimensions: eq += 1, nz += NC + 3.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_endim(nc, eq, lv, nz) bind(C, name="QEV_ENDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Equation name of record eq + 1 (comps not read).
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] unused8 not read
    ! @param[in] unused9 not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words)
    subroutine qev_ennam(nc, phase, comps, nw, eq, lv, nz, unused8, unused9, names) &
      bind(C, name="QEV_ENNAM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      type(*) :: unused8
      type(*) :: unused9
      integer(c_int64_t) :: names(*)
    end subroutine

    ! Sparsity: composition columns, then P, T and Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_enspr(nc, x_index, p_index, t_index, y_index, eq, lv, nz, rows, cols) &
      bind(C, name="QEV_ENSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: property of the normalised composition (into work) minus Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_enres(nc, phase, method, comps, x, p, t, y, diag, eq, lv, nz, work, residuals) &
      bind(C, name="QEV_ENRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian by forward differences (temperature: forward difference, step scale 1000); y not read.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] perturbation relative perturbation of the finite differences (the
    !                         dispatcher hands 0.001 times the perturbation base)
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_enjac(nc, phase, method, comps, x, p, t, y, diag, perturbation, x_scale, &
      p_scale, eq, lv, nz, work, values) bind(C, name="QEV_ENJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      real(c_double) :: perturbation
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
    ! handed to JAC is 0.001 * perturbation_base); any other mode nothing.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
    !                              times this value
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] nw words per name record
    ! @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
    !                 does nothing
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[in] unused_a not read
    ! @param[in] unused_b not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words) (mode
    !                   1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] residuals residual vector: the residual at position eq + 1 (mode
    !                       3)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 4)
    subroutine qev_smset(nc, phase, method, comps, x, p, t, y, x_index, p_index, t_index, &
      y_index, perturbation_base, x_scale, p_scale, diag, nw, mode, eq, lv, nz, work, unused_a, &
      unused_b, names, rows, cols, residuals, values) bind(C, name="QEV_SMSET")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      real(c_double) :: perturbation_base
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: mode
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      type(*) :: unused_a
      type(*) :: unused_b
      integer(c_int64_t) :: names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dimensions: eq += 1, nz += NC + 3.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_smdim(nc, eq, lv, nz) bind(C, name="QEV_SMDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Equation name of record eq + 1 (comps not read).
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] unused8 not read
    ! @param[in] unused9 not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words)
    subroutine qev_smnam(nc, phase, comps, nw, eq, lv, nz, unused8, unused9, names) &
      bind(C, name="QEV_SMNAM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      type(*) :: unused8
      type(*) :: unused9
      integer(c_int64_t) :: names(*)
    end subroutine

    ! Sparsity: composition columns, then P, T and Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_smspr(nc, x_index, p_index, t_index, y_index, eq, lv, nz, rows, cols) &
      bind(C, name="QEV_SMSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: property of the normalised composition (into work) minus Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_smres(nc, phase, method, comps, x, p, t, y, diag, eq, lv, nz, work, residuals) &
      bind(C, name="QEV_SMRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian by forward differences (temperature: forward difference, step scale 1000); y not read.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] perturbation relative perturbation of the finite differences (the
    !                         dispatcher hands 0.001 times the perturbation base)
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_smjac(nc, phase, method, comps, x, p, t, y, diag, perturbation, x_scale, &
      p_scale, eq, lv, nz, work, values) bind(C, name="QEV_SMJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      real(c_double) :: perturbation
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
    ! handed to JAC is 0.001 * perturbation_base); any other mode nothing.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
    !                              times this value
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] nw words per name record
    ! @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
    !                 does nothing
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[in] unused_a not read
    ! @param[in] unused_b not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words) (mode
    !                   1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] residuals residual vector: the residual at position eq + 1 (mode
    !                       3)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 4)
    subroutine qev_vmset(nc, phase, method, comps, x, p, t, y, x_index, p_index, t_index, &
      y_index, perturbation_base, x_scale, p_scale, diag, nw, mode, eq, lv, nz, work, unused_a, &
      unused_b, names, rows, cols, residuals, values) bind(C, name="QEV_VMSET")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      real(c_double) :: perturbation_base
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: mode
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      type(*) :: unused_a
      type(*) :: unused_b
      integer(c_int64_t) :: names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dimensions: eq += 1, nz += NC + 3.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_vmdim(nc, eq, lv, nz) bind(C, name="QEV_VMDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Equation name of record eq + 1 (comps not read).
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] unused8 not read
    ! @param[in] unused9 not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words)
    subroutine qev_vmnam(nc, phase, comps, nw, eq, lv, nz, unused8, unused9, names) &
      bind(C, name="QEV_VMNAM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      type(*) :: unused8
      type(*) :: unused9
      integer(c_int64_t) :: names(*)
    end subroutine

    ! Sparsity: composition columns, then P, T and Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_vmspr(nc, x_index, p_index, t_index, y_index, eq, lv, nz, rows, cols) &
      bind(C, name="QEV_VMSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: property of the normalised composition (into work) minus Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_vmres(nc, phase, method, comps, x, p, t, y, diag, eq, lv, nz, work, residuals) &
      bind(C, name="QEV_VMRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian by forward differences (temperature: the service's dV/dT); y not read.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] perturbation relative perturbation of the finite differences (the
    !                         dispatcher hands 0.001 times the perturbation base)
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_vmjac(nc, phase, method, comps, x, p, t, y, diag, perturbation, x_scale, &
      p_scale, eq, lv, nz, work, values) bind(C, name="QEV_VMJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      real(c_double) :: perturbation
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
    ! handed to JAC is 0.001 * perturbation_base); any other mode nothing.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
    !                              times this value
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in] t_scale temperature perturbation scale
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] nw words per name record
    ! @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
    !                 does nothing
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[in] unused_a not read
    ! @param[in] unused_b not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words) (mode
    !                   1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] residuals residual vector: the residual at position eq + 1 (mode
    !                       3)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 4)
    subroutine qev_cpset(nc, phase, method, comps, x, p, t, y, x_index, p_index, t_index, &
      y_index, perturbation_base, x_scale, p_scale, t_scale, diag, nw, mode, eq, lv, nz, work, &
      unused_a, unused_b, names, rows, cols, residuals, values) bind(C, name="QEV_CPSET")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      real(c_double) :: perturbation_base
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      real(c_double) :: t_scale
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: mode
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      type(*) :: unused_a
      type(*) :: unused_b
      integer(c_int64_t) :: names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dimensions: eq += 1, nz += NC + 3.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_cpdim(nc, eq, lv, nz) bind(C, name="QEV_CPDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Equation name of record eq + 1 (comps not read).
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] unused8 not read
    ! @param[in] unused9 not read
    ! @param[out] names name list: the record of equation eq + 1 (nw words)
    subroutine qev_cpnam(nc, phase, comps, nw, eq, lv, nz, unused8, unused9, names) &
      bind(C, name="QEV_CPNAM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      type(*) :: unused8
      type(*) :: unused9
      integer(c_int64_t) :: names(*)
    end subroutine

    ! Sparsity: composition columns, then P, T and Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_cpspr(nc, x_index, p_index, t_index, y_index, eq, lv, nz, rows, cols) &
      bind(C, name="QEV_CPSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: property of the normalised composition (into work) minus Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_cpres(nc, phase, method, comps, x, p, t, y, diag, eq, lv, nz, work, residuals) &
      bind(C, name="QEV_CPRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian by forward differences (temperature: forward difference, step scale t_scale); y not read.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] x composition values (NC), normalised before use
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] perturbation relative perturbation of the finite differences (the
    !                         dispatcher hands 0.001 times the perturbation base)
    ! @param[in] x_scale composition perturbation scale
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in] t_scale temperature perturbation scale
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] work work vector (NC reals): the normalised composition handed
    !                  to the service
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_cpjac(nc, phase, method, comps, x, p, t, y, diag, perturbation, x_scale, &
      p_scale, t_scale, eq, lv, nz, work, values) bind(C, name="QEV_CPJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      real(c_double) :: x(*)
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      real(c_double) :: perturbation
      real(c_double) :: x_scale
      real(c_double) :: p_scale
      real(c_double) :: t_scale
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: work(*)
      real(c_double) :: values(*)
    end subroutine

    ! ENC: molar enthalpy. Dimensions: eq += 1, nz += NC + 3.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_encdim(nc, eq, lv, nz) bind(C, name="QEV_ENCDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Sparsity: composition columns, then P, T and Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_encspr(nc, x_index, p_index, t_index, y_index, eq, lv, nz, rows, cols) &
      bind(C, name="QEV_ENCSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: property of |x| normalised (unless it sums to exactly 0 or 1)
    ! minus Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] unused5 not read
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] x composition (NC), at the work vector's place; |x| is normalised
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_encres(nc, phase, method, comps, unused5, p, t, y, diag, eq, lv, nz, x, &
      residuals) bind(C, name="QEV_ENCRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      type(*) :: unused5
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: x(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian: composition columns in fraction space, pressure by a
    ! forward difference, temperature from the service's derivative.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] unused5 not read
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] unused8 not read
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] perturbation relative perturbation of the finite differences (the
    !                         dispatcher hands 0.001 times the perturbation base)
    ! @param[in] unused11 not read
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] x composition (NC), at the work vector's place; |x| is normalised
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_encjac(nc, phase, method, comps, unused5, p, t, unused8, diag, perturbation, &
      unused11, p_scale, eq, lv, nz, x, values) bind(C, name="QEV_ENCJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      type(*) :: unused5
      real(c_double) :: p
      real(c_double) :: t
      type(*) :: unused8
      integer(c_int64_t) :: diag
      real(c_double) :: perturbation
      type(*) :: unused11
      real(c_double) :: p_scale
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: x(*)
      real(c_double) :: values(*)
    end subroutine

    ! SMC: molar entropy. Dimensions: eq += 1, nz += NC + 3.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    subroutine qev_smcdim(nc, eq, lv, nz) bind(C, name="QEV_SMCDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Sparsity: composition columns, then P, T and Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] x_index index of the first composition variable (the members
    !                    follow it)
    ! @param[in] p_index index of the pressure variable
    ! @param[in] t_index index of the temperature variable
    ! @param[in] y_index index of the property variable
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_smcspr(nc, x_index, p_index, t_index, y_index, eq, lv, nz, rows, cols) &
      bind(C, name="QEV_SMCSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: x_index
      integer(c_int64_t) :: p_index
      integer(c_int64_t) :: t_index
      integer(c_int64_t) :: y_index
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residual: property of |x| normalised (unless it sums to exactly 0 or 1)
    ! minus Y.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] unused5 not read
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] y value of the property variable
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] x composition (NC), at the work vector's place; |x| is normalised
    ! @param[out] residuals residual vector: the residual at position eq + 1
    subroutine qev_smcres(nc, phase, method, comps, unused5, p, t, y, diag, eq, lv, nz, x, &
      residuals) bind(C, name="QEV_SMCRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      type(*) :: unused5
      real(c_double) :: p
      real(c_double) :: t
      real(c_double) :: y
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: x(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian: composition columns in fraction space, divided by the sum of |x|, pressure by a
    ! forward difference, temperature from the service's derivative.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] unused5 not read
    ! @param[in] p pressure value
    ! @param[in] t temperature value
    ! @param[in] unused8 not read
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] perturbation relative perturbation of the finite differences (the
    !                         dispatcher hands 0.001 times the perturbation base)
    ! @param[in] unused11 not read
    ! @param[in] p_scale pressure perturbation scale
    ! @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
    !                   by 1
    ! @param[in,out] lv local-variable counter, passed through (the block owns no
    !                   variable)
    ! @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
    !                   advanced by the block's count
    ! @param[in] x composition (NC), at the work vector's place; |x| is normalised
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_smcjac(nc, phase, method, comps, unused5, p, t, unused8, diag, perturbation, &
      unused11, p_scale, eq, lv, nz, x, values) bind(C, name="QEV_SMCJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      type(*) :: unused5
      real(c_double) :: p
      real(c_double) :: t
      type(*) :: unused8
      integer(c_int64_t) :: diag
      real(c_double) :: perturbation
      type(*) :: unused11
      real(c_double) :: p_scale
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: x(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dispatcher (42 arguments): mode 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL,
    ! RSCL, INI, XBND (lv restored before INI and XBND), 4 RES, 5 JAC with the
    ! perturbation 0.001 * pert; any other mode does nothing. label: exactly 4
    ! characters, no length argument.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] stream stream descriptor, handed to the host's stream routines by
    !                   the initialisation
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p index of the pressure P (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] pert perturbation base: the Jacobian's relative step is 0.001
    !                 times this value; the initialising flash receives it too
    ! @param[in] flash_int integer handed to the initialising flash (HOST_FLASH)
    ! @param[in] code flash specification code of the initialising flash (1 P and
    !                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
    ! @param[in] mode mode: 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI,
    !                 XBND, 4 RES, 5 JAC; any other value does nothing
    ! @param[in] unused16 not read
    ! @param[in,out] t index of T (`TFLS`): positive a host variable; zero or
    !                  negative at DIM makes it the block's own (DIM writes its
    !                  negative local index)
    ! @param[in,out] vf index of the vapour fraction VF (`VFRC`): positive a host
    !                   variable; zero or negative at DIM makes it the block's own
    !                   (DIM writes its negative local index)
    ! @param[in,out] q index of the heat duty Q (`DUTY`): positive a host
    !                  variable; zero or negative at DIM makes it the block's own
    !                  (DIM writes its negative local index)
    ! @param[in,out] v1 index of the first vapour component flow V_1 (group of
    !                   NC): positive a host variable; zero or negative at DIM
    !                   makes it the block's own (DIM writes its negative local
    !                   index)
    ! @param[in,out] l1 index of the first liquid component flow L_1 (group of
    !                   NC): positive a host variable; zero or negative at DIM
    !                   makes it the block's own (DIM writes its negative local
    !                   index)
    ! @param[in,out] v index of the total vapour flow V: positive a host variable;
    !                  zero or negative at DIM makes it the block's own (DIM
    !                  writes its negative local index)
    ! @param[in,out] l index of the total liquid flow L: positive a host variable;
    !                  zero or negative at DIM makes it the block's own (DIM
    !                  writes its negative local index)
    ! @param[in,out] hv index of the vapour enthalpy flow HV: positive a host
    !                   variable; zero or negative at DIM makes it the block's own
    !                   (DIM writes its negative local index)
    ! @param[in,out] hl index of the liquid enthalpy flow HL: positive a host
    !                   variable; zero or negative at DIM makes it the block's own
    !                   (DIM writes its negative local index)
    ! @param[in,out] x value vector: every variable at the magnitude of its index;
    !                  written in mode 3
    ! @param[in,out] scales variable scale vector: written in mode 3, read by JAC
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[in,out] ywork vapour work vector (NC reals): the vapour composition
    ! @param[in,out] xwork liquid work vector (NC reals): the liquid composition
    ! @param[out] var_names variable name list: the record of each local at its
    !                       position (nw words each) (mode 1)
    ! @param[out] eq_names equation name list: the records of the block's
    !                      equations (nw words each) (mode 1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] upper upper-bound vector, by variable position (mode 3)
    ! @param[out] lower lower-bound vector, by variable position (mode 3)
    ! @param[out] step step-bound vector, by variable position (mode 3)
    ! @param[out] eq_scales equation scale vector, by equation number (mode 3)
    ! @param[out] residuals residual vector: the block's residuals at its rows
    !                       (mode 4)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 5)
    subroutine qev_2flset(nc, method, stream, comps, nw, label, ids, f1, hf, p, diag, pert, &
      flash_int, code, mode, unused16, t, vf, q, v1, l1, v, l, hv, hl, x, scales, eq, lv, nz, &
      ywork, xwork, var_names, eq_names, rows, cols, upper, lower, step, eq_scales, residuals, &
      values) bind(C, name="QEV_2FLSET")
      import :: c_char, c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: method
      integer(c_int64_t) :: stream
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: p
      integer(c_int64_t) :: diag
      real(c_double) :: pert
      integer(c_int64_t) :: flash_int
      integer(c_int64_t) :: code
      integer(c_int64_t) :: mode
      type(*) :: unused16
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      real(c_double) :: x(*)
      real(c_double) :: scales(*)
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: ywork(*)
      real(c_double) :: xwork(*)
      integer(c_int64_t) :: var_names(*)
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: upper(*)
      real(c_double) :: lower(*)
      real(c_double) :: step(*)
      real(c_double) :: eq_scales(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
    end subroutine

    ! Dimensions: indices <= 0 become local, eq += 4NC+9, lv past the internal
    ! locals, nz += NC(3NC+21)+23.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in,out] t index of T (`TFLS`): positive a host variable; zero or
    !                  negative at DIM makes it the block's own (DIM writes its
    !                  negative local index)
    ! @param[in,out] vf index of the vapour fraction VF (`VFRC`): positive a host
    !                   variable; zero or negative at DIM makes it the block's own
    !                   (DIM writes its negative local index)
    ! @param[in,out] q index of the heat duty Q (`DUTY`): positive a host
    !                  variable; zero or negative at DIM makes it the block's own
    !                  (DIM writes its negative local index)
    ! @param[in,out] v1 index of the first vapour component flow V_1 (group of
    !                   NC): positive a host variable; zero or negative at DIM
    !                   makes it the block's own (DIM writes its negative local
    !                   index)
    ! @param[in,out] l1 index of the first liquid component flow L_1 (group of
    !                   NC): positive a host variable; zero or negative at DIM
    !                   makes it the block's own (DIM writes its negative local
    !                   index)
    ! @param[in,out] v index of the total vapour flow V: positive a host variable;
    !                  zero or negative at DIM makes it the block's own (DIM
    !                  writes its negative local index)
    ! @param[in,out] l index of the total liquid flow L: positive a host variable;
    !                  zero or negative at DIM makes it the block's own (DIM
    !                  writes its negative local index)
    ! @param[in,out] hv index of the vapour enthalpy flow HV: positive a host
    !                   variable; zero or negative at DIM makes it the block's own
    !                   (DIM writes its negative local index)
    ! @param[in,out] hl index of the liquid enthalpy flow HL: positive a host
    !                   variable; zero or negative at DIM makes it the block's own
    !                   (DIM writes its negative local index)
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    subroutine qev_2fldim(nc, unused, t, vf, q, v1, l1, v, l, hv, hl, eq, lv, nz) &
      bind(C, name="QEV_2FLDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Sparsity: rows eq+1 .. eq+4NC+9, columns in the block's fixed order.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p index of the pressure P (host variable)
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_2flspr(nc, f1, hf, p, unused, t, vf, q, v1, l1, v, l, hv, hl, eq, lv, nz, &
      rows, cols) bind(C, name="QEV_2FLSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: p
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Residuals at rows eq+1 ..; ywork, xwork: vapour and liquid work vectors.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p index of the pressure P (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] ywork vapour work vector (NC reals): the vapour composition
    ! @param[in,out] xwork liquid work vector (NC reals): the liquid composition
    ! @param[out] residuals residual vector: the block's residuals at its rows
    subroutine qev_2flres(nc, method, comps, f1, hf, p, diag, unused, t, vf, q, v1, l1, v, l, hv, &
      hl, x, lv, eq, ywork, xwork, residuals) bind(C, name="QEV_2FLRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: p
      integer(c_int64_t) :: diag
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      real(c_double) :: x(*)
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: eq
      real(c_double) :: ywork(*)
      real(c_double) :: xwork(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Starting values from the host flash of the feed under the flash code
    ! (1 P,Q; 3 P,VF; 4 T,Q; 5 T,VF; other T,P).
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] stream stream descriptor, handed to the host's stream routines by
    !                   the initialisation
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p index of the pressure P (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] pert perturbation base: the Jacobian's relative step is 0.001
    !                 times this value; the initialising flash receives it too
    ! @param[in] flash_int integer handed to the initialising flash (HOST_FLASH)
    ! @param[in] code flash specification code of the initialising flash (1 P and
    !                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] ywork vapour work vector (NC reals): the vapour composition
    ! @param[in,out] xwork liquid work vector (NC reals): the liquid composition
    ! @param[in,out] x value vector: starting values of the block's locals written
    subroutine qev_2flini(nc, method, stream, comps, f1, hf, p, diag, pert, flash_int, code, &
      unused, t, vf, q, v1, l1, v, l, hv, hl, lv, ywork, xwork, x) bind(C, name="QEV_2FLINI")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: method
      integer(c_int64_t) :: stream
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: p
      integer(c_int64_t) :: diag
      real(c_double) :: pert
      integer(c_int64_t) :: flash_int
      integer(c_int64_t) :: code
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: lv
      real(c_double) :: ywork(*)
      real(c_double) :: xwork(*)
      real(c_double) :: x(*)
    end subroutine

    ! Jacobian values in the order of SPR; a: the perturbation; scales: the
    ! variable scale vector.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p index of the pressure P (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] a relative perturbation of the finite differences (0.001 times
    !              the perturbation base)
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in] scales variable scale vector
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[in,out] ywork vapour work vector (NC reals): the vapour composition
    ! @param[in,out] xwork liquid work vector (NC reals): the liquid composition
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_2fljac(nc, method, comps, f1, hf, p, diag, a, unused, t, vf, q, v1, l1, v, l, &
      hv, hl, x, scales, eq, lv, nz, ywork, xwork, values) bind(C, name="QEV_2FLJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: p
      integer(c_int64_t) :: diag
      real(c_double) :: a
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      real(c_double) :: x(*)
      real(c_double) :: scales(*)
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: ywork(*)
      real(c_double) :: xwork(*)
      real(c_double) :: values(*)
    end subroutine

    ! One enthalpy-flow row (NC + 2 values: flows, P, T) for phase 2 liquid,
    ! other vapour; positions of the flow, P and T entries returned.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] phase phase flag: 2 liquid, any other value vapour
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] a relative perturbation of the finite differences (0.001 times
    !              the perturbation base)
    ! @param[in] unused7 not read
    ! @param[in] flow1 position of the phase's first component flow in the value
    !                  vector
    ! @param[in] ppos position of P
    ! @param[in] tpos position of T
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in] unused12 not read
    ! @param[in,out] eq equation counter: the row is eq + 1; advanced by 1
    ! @param[in,out] nz non-zero counter: the row's NC + 2 values go to nz + 1 ..;
    !                   advanced by NC + 2
    ! @param[in] fallback fallback composition (the phase's work vector), used
    !                     when the flows sum to zero
    ! @param[out] scratch scratch composition (NC reals); on return the base
    !                     composition
    ! @param[out] values value list: the row's values from position nz + 1
    ! @param[out] first_out position of the first flow entry written
    ! @param[out] p_out position of the pressure entry
    ! @param[out] t_out position of the temperature entry
    subroutine qev_denfldx(nc, phase, method, comps, diag, a, unused7, flow1, ppos, tpos, x, &
      unused12, eq, nz, fallback, scratch, values, first_out, p_out, t_out) &
      bind(C, name="QEV_DENFLDX")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: phase
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: diag
      real(c_double) :: a
      type(*) :: unused7
      integer(c_int64_t) :: flow1
      integer(c_int64_t) :: ppos
      integer(c_int64_t) :: tpos
      real(c_double) :: x(*)
      type(*) :: unused12
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: nz
      real(c_double) :: fallback(*)
      real(c_double) :: scratch(*)
      real(c_double) :: values(*)
      integer(c_int64_t) :: first_out
      integer(c_int64_t) :: p_out
      integer(c_int64_t) :: t_out
    end subroutine

    ! The NC K-value rows (3NC + 2 values each: F, R, K, P, T); scratch: 4NC
    ! reals; the positions of row 1's F, P, T, R, K entries and the row length
    ! returned.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] method property-method selector, passed unchanged to the host's
    !                   services
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] a relative perturbation of the finite differences (0.001 times
    !              the perturbation base)
    ! @param[in] unused not read
    ! @param[in] f1 position of F_1
    ! @param[in] r1 position of R_1
    ! @param[in] k1 position of K_1
    ! @param[in] ppos position of P
    ! @param[in] tpos position of T
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in] scales variable scale vector
    ! @param[in,out] eq equation counter: the rows are eq + 1 .. eq + NC; advanced
    !                   by NC
    ! @param[in,out] nz non-zero counter: the NC rows of 3NC + 2 values go to nz +
    !                   1 ..; advanced by NC(3NC + 2)
    ! @param[in,out] ywork vapour work vector; ends holding the base composition
    ! @param[in,out] xwork liquid work vector; ends holding the base composition
    ! @param[out] scratch scratch area of 4NC reals
    ! @param[out] values value list: the row's values from position nz + 1
    ! @param[out] f_out position of row 1's first F entry (nz + 1)
    ! @param[out] p_out position of row 1's P entry (nz + 3NC + 1)
    ! @param[out] t_out position of row 1's T entry (nz + 3NC + 2)
    ! @param[out] r_out position of row 1's first R entry (nz + NC + 1)
    ! @param[out] k_out position of row 1's first K entry (nz + 2NC + 1)
    ! @param[out] length_out row length 3NC + 2
    subroutine qev_dkvldx(nc, method, comps, diag, a, unused, f1, r1, k1, ppos, tpos, x, scales, &
      eq, nz, ywork, xwork, scratch, values, f_out, p_out, t_out, r_out, k_out, length_out) &
      bind(C, name="QEV_DKVLDX")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: method
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: diag
      real(c_double) :: a
      type(*) :: unused
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: r1
      integer(c_int64_t) :: k1
      integer(c_int64_t) :: ppos
      integer(c_int64_t) :: tpos
      real(c_double) :: x(*)
      real(c_double) :: scales(*)
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: nz
      real(c_double) :: ywork(*)
      real(c_double) :: xwork(*)
      real(c_double) :: scratch(*)
      real(c_double) :: values(*)
      integer(c_int64_t) :: f_out
      integer(c_int64_t) :: p_out
      integer(c_int64_t) :: t_out
      integer(c_int64_t) :: r_out
      integer(c_int64_t) :: k_out
      integer(c_int64_t) :: length_out
    end subroutine

    ! Names of the local variables into records at their positions.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused2 not read
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] unused6 not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] var_names variable name list: the record of each local at its
    !                       position (nw words each)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_2flxnam(nc, unused2, nw, label, ids, unused6, t, vf, q, v1, l1, v, l, hv, hl, &
      lv, var_names, label_len) bind(C, name="QEV_2FLXNAM")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused2
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      type(*) :: unused6
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: var_names(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! Names of the 4NC + 9 equations into records eq + 1 onward.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused2 not read
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] unused6 not read
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[out] eq_names equation name list: the records of the block's
    !                      equations (nw words each)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_2flrnam(nc, unused2, nw, label, ids, unused6, eq, eq_names, label_len) &
      bind(C, name="QEV_2FLRNAM")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused2
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      type(*) :: unused6
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! XNAM then RNAM.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused2 not read
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] unused6 not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] var_names variable name list: the record of each local at its
    !                       position (nw words each)
    ! @param[out] eq_names equation name list: the records of the block's
    !                      equations (nw words each)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_2flnam(nc, unused2, nw, label, ids, unused6, t, vf, q, v1, l1, v, l, hv, hl, &
      eq, lv, var_names, eq_names, label_len) bind(C, name="QEV_2FLNAM")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused2
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      type(*) :: unused6
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: var_names(*)
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! Variable type of every local variable through HOST_SET_VAR_TYPE.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] types variable type vector: each element handed to
    !                   HOST_SET_VAR_TYPE with its code
    subroutine qev_2flxpp(nc, unused, t, vf, q, v1, l1, v, l, hv, hl, lv, types) &
      bind(C, name="QEV_2FLXPP")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: types(*)
    end subroutine

    ! Variable scales of the block's locals (S1 flows, PHI, slacks; S2 T; S3*S1
    ! heat flows; S6 K; 1/S6 R; 1 VF).
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] scales variable scale vector: the scales of the block's locals
    subroutine qev_2flxscl(nc, unused, t, vf, q, v1, l1, v, l, hv, hl, lv, scales) &
      bind(C, name="QEV_2FLXSCL")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: lv
      real(c_double) :: scales(*)
    end subroutine

    ! Equation scales of rows eq+1 .. eq+4NC+9.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[out] eq_scales equation scale vector, by equation number
    subroutine qev_2flrscl(nc, unused, eq, eq_scales) bind(C, name="QEV_2FLRSCL")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: eq
      real(c_double) :: eq_scales(*)
    end subroutine

    ! Local values divided by (SCLX) or multiplied by (UNSX) their scales.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] x value vector: the block's locals are scaled in place
    subroutine qev_2flsclx(nc, unused, t, vf, q, v1, l1, v, l, hv, hl, lv, x) &
      bind(C, name="QEV_2FLSCLX")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: lv
      real(c_double) :: x(*)
    end subroutine

    ! Local values divided by (SCLX) or multiplied by (UNSX) their scales.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] x value vector: the block's locals are scaled in place
    subroutine qev_2flunsx(nc, unused, t, vf, q, v1, l1, v, l, hv, hl, lv, x) &
      bind(C, name="QEV_2FLUNSX")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      integer(c_int64_t) :: lv
      real(c_double) :: x(*)
    end subroutine

    ! Residuals divided by (SCLR) or multiplied by (UNSR) their row scales.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] residuals residual vector: the block's rows scaled in place
    subroutine qev_2flsclr(nc, unused, eq, residuals) bind(C, name="QEV_2FLSCLR")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: eq
      real(c_double) :: residuals(*)
    end subroutine

    ! Residuals divided by (SCLR) or multiplied by (UNSR) their row scales.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused not read
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] residuals residual vector: the block's rows scaled in place
    subroutine qev_2flunsr(nc, unused, eq, residuals) bind(C, name="QEV_2FLUNSR")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused
      integer(c_int64_t) :: eq
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian values of the scaled system: each value times its column's
    ! entry of scales over its row factor.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p index of the pressure P (host variable)
    ! @param[in] unused not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in] scales variable scale vector
    ! @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
    !                   + 9; advanced by 4NC + 9
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[in,out] values value list: the block's Jacobian values scaled in
    !                       place
    subroutine qev_2flsclj(nc, f1, hf, p, unused, t, vf, q, v1, l1, v, l, hv, hl, scales, eq, lv, &
      nz, values) bind(C, name="QEV_2FLSCLJ")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: p
      type(*) :: unused
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      real(c_double) :: scales(*)
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: values(*)
    end subroutine

    ! Upper, lower and step bounds of the block's locals from the values.
    !
    ! @param[in] nc NC, the number of components
    ! @param[in] unused2 not read
    ! @param[in] f1 index of the first feed component flow F_1 (host variables,
    !               group of NC)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] p_unread not read
    ! @param[in] t index of T (`TFLS`) (negative: a local position)
    ! @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
    !               position)
    ! @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
    ! @param[in] v1 index of the first vapour component flow V_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] l1 index of the first liquid component flow L_1 (group of NC)
    !               (negative: a local position)
    ! @param[in] v index of the total vapour flow V (negative: a local position)
    ! @param[in] l index of the total liquid flow L (negative: a local position)
    ! @param[in] hv index of the vapour enthalpy flow HV (negative: a local
    !               position)
    ! @param[in] hl index of the liquid enthalpy flow HL (negative: a local
    !               position)
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] upper upper-bound vector, by variable position
    ! @param[out] lower lower-bound vector, by variable position
    ! @param[out] step step-bound vector, by variable position
    subroutine qev_2flxbnd(nc, unused2, f1, hf, p_unread, t, vf, q, v1, l1, v, l, hv, hl, x, lv, &
      upper, lower, step) bind(C, name="QEV_2FLXBND")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: nc
      type(*) :: unused2
      integer(c_int64_t) :: f1
      integer(c_int64_t) :: hf
      type(*) :: p_unread
      integer(c_int64_t) :: t
      integer(c_int64_t) :: vf
      integer(c_int64_t) :: q
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: l1
      integer(c_int64_t) :: v
      integer(c_int64_t) :: l
      integer(c_int64_t) :: hv
      integer(c_int64_t) :: hl
      real(c_double) :: x(*)
      integer(c_int64_t) :: lv
      real(c_double) :: upper(*)
      real(c_double) :: lower(*)
      real(c_double) :: step(*)
    end subroutine

    ! Dispatcher: mode 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI, XBND,
    ! 4 RES, 5 JAC; any other mode nothing. label_len follows (4).
    !
    ! @param[in] n n, the number of components
    ! @param[in] option_record property option record (word 1: the property-method
    !                          selector), handed to PLIB_BEGIN and the extended
    !                          flash
    ! @param[in] unused3 not read
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] setting1 first flash setting, passed unchanged to the host's
    !                     extended flash
    ! @param[in] setting2 second flash setting, passed unchanged to the host's
    !                     extended flash
    ! @param[in] code flash specification code of the initialising flash (1 P and
    !                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
    ! @param[in] mode mode: 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI,
    !                 XBND, 4 RES, 5 JAC; any other value does nothing
    ! @param[in] option option word handed to every operation; not read
    ! @param[in,out] i17 index of the product temperature: positive a host
    !                    variable; zero or negative at DIM makes it the block's
    !                    own (DIM writes its negative local index)
    ! @param[in,out] i18 index of the vapour fraction: positive a host variable;
    !                    zero or negative at DIM makes it the block's own (DIM
    !                    writes its negative local index)
    ! @param[in,out] i19 index of the heat duty: positive a host variable; zero or
    !                    negative at DIM makes it the block's own (DIM writes its
    !                    negative local index)
    ! @param[in,out] i20 index of the first vapour component flow (group of n):
    !                    positive a host variable; zero or negative at DIM makes
    !                    it the block's own (DIM writes its negative local index)
    ! @param[in,out] i21 index of the first liquid component flow (group of n):
    !                    positive a host variable; zero or negative at DIM makes
    !                    it the block's own (DIM writes its negative local index)
    ! @param[in,out] i22 index of the total vapour flow: positive a host variable;
    !                    zero or negative at DIM makes it the block's own (DIM
    !                    writes its negative local index)
    ! @param[in,out] i23 index of the total liquid flow: positive a host variable;
    !                    zero or negative at DIM makes it the block's own (DIM
    !                    writes its negative local index)
    ! @param[in,out] i24 index of the vapour enthalpy flow: positive a host
    !                    variable; zero or negative at DIM makes it the block's
    !                    own (DIM writes its negative local index)
    ! @param[in,out] i25 index of the liquid enthalpy flow: positive a host
    !                    variable; zero or negative at DIM makes it the block's
    !                    own (DIM writes its negative local index)
    ! @param[in,out] x value vector: every variable at the magnitude of its index;
    !                  written in mode 3
    ! @param[out] var_scales variable scale vector, by variable position
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[out] y_out vapour composition (n mole fractions)
    ! @param[out] x_out liquid composition (n mole fractions)
    ! @param[out] var_names variable name list: the record of each local at its
    !                       position (nw words each) (mode 1)
    ! @param[out] eq_names equation name list: the records of the block's
    !                      equations (nw words each) (mode 1)
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
    !                  2)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    !                  (mode 2)
    ! @param[out] upper upper-bound vector, by variable position (mode 3)
    ! @param[out] lower lower-bound vector, by variable position (mode 3)
    ! @param[out] step step-bound vector, by variable position (mode 3)
    ! @param[out] eq_scales equation scale vector, by equation number (mode 3)
    ! @param[out] residuals residual vector: the block's residuals at its rows
    !                       (mode 4)
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity (mode 5)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_gflset(n, option_record, unused3, comps, nw, label, ids, feed, hf, pressure, &
      diag, setting1, setting2, code, mode, option, i17, i18, i19, i20, i21, i22, i23, i24, i25, &
      x, var_scales, eq, lv, nz, y_out, x_out, var_names, eq_names, rows, cols, upper, lower, &
      step, eq_scales, residuals, values, label_len) bind(C, name="QEV_GFLSET")
      import :: c_char, c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option_record(*)
      type(*) :: unused3
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: diag
      type(*) :: setting1
      type(*) :: setting2
      integer(c_int64_t) :: code
      integer(c_int64_t) :: mode
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      real(c_double) :: x(*)
      real(c_double) :: var_scales(*)
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: y_out(*)
      real(c_double) :: x_out(*)
      integer(c_int64_t) :: var_names(*)
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
      real(c_double) :: upper(*)
      real(c_double) :: lower(*)
      real(c_double) :: step(*)
      real(c_double) :: eq_scales(*)
      real(c_double) :: residuals(*)
      real(c_double) :: values(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! Layout: outputs o14 |i17|, o15..o22 |i18|..|i25|, o23 b, o24..o27 b+1..b+4,
    ! o28 P, o29..o33 P+1..P+5, o34 P+n+5, o35 P+n+6, o36 P+2n+6,
    ! o37..o40 P+2n+7..P+2n+10, o41 P+3n+10, o42 P+3n+11, o43..o51 water-phase
    ! positions (1); lv in c0, out P+4n+10.
    !
    ! @param[in] n n, the number of components
    ! @param[in] volume_flag volume-rate flag (1 in the block)
    ! @param[in] water_option water option (not read)
    ! @param[in] extra_option extra-variable option (0 in the block)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[out] o14 output 14 of the layout (see above)
    ! @param[out] o15 output 15 of the layout (see above)
    ! @param[out] o16 output 16 of the layout (see above)
    ! @param[out] o17 output 17 of the layout (see above)
    ! @param[out] o18 output 18 of the layout (see above)
    ! @param[out] o19 output 19 of the layout (see above)
    ! @param[out] o20 output 20 of the layout (see above)
    ! @param[out] o21 output 21 of the layout (see above)
    ! @param[out] o22 output 22 of the layout (see above)
    ! @param[out] o23 output 23 of the layout (see above)
    ! @param[out] o24 output 24 of the layout (see above)
    ! @param[out] o25 output 25 of the layout (see above)
    ! @param[out] o26 output 26 of the layout (see above)
    ! @param[out] o27 output 27 of the layout (see above)
    ! @param[out] o28 output 28 of the layout (see above)
    ! @param[out] o29 output 29 of the layout (see above)
    ! @param[out] o30 output 30 of the layout (see above)
    ! @param[out] o31 output 31 of the layout (see above)
    ! @param[out] o32 output 32 of the layout (see above)
    ! @param[out] o33 output 33 of the layout (see above)
    ! @param[out] o34 output 34 of the layout (see above)
    ! @param[out] o35 output 35 of the layout (see above)
    ! @param[out] o36 output 36 of the layout (see above)
    ! @param[out] o37 output 37 of the layout (see above)
    ! @param[out] o38 output 38 of the layout (see above)
    ! @param[out] o39 output 39 of the layout (see above)
    ! @param[out] o40 output 40 of the layout (see above)
    ! @param[out] o41 output 41 of the layout (see above)
    ! @param[out] o42 output 42 of the layout (see above)
    ! @param[out] o43 output 43 of the layout (see above)
    ! @param[out] o44 output 44 of the layout (see above)
    ! @param[out] o45 output 45 of the layout (see above)
    ! @param[out] o46 output 46 of the layout (see above)
    ! @param[out] o47 output 47 of the layout (see above)
    ! @param[out] o48 output 48 of the layout (see above)
    ! @param[out] o49 output 49 of the layout (see above)
    ! @param[out] o50 output 50 of the layout (see above)
    ! @param[out] o51 output 51 of the layout (see above)
    ! @param[in,out] lv local-variable counter: in c0, out the block's last local
    !                   position
    subroutine qev_gflpnt(n, volume_flag, water_option, extra_option, i18, i19, i20, i21, i22, &
      i23, i24, i25, i17, o14, o15, o16, o17, o18, o19, o20, o21, o22, o23, o24, o25, o26, o27, &
      o28, o29, o30, o31, o32, o33, o34, o35, o36, o37, o38, o39, o40, o41, o42, o43, o44, o45, &
      o46, o47, o48, o49, o50, o51, lv) bind(C, name="QEV_GFLPNT")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: volume_flag
      integer(c_int64_t) :: water_option
      integer(c_int64_t) :: extra_option
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: o14
      integer(c_int64_t) :: o15
      integer(c_int64_t) :: o16
      integer(c_int64_t) :: o17
      integer(c_int64_t) :: o18
      integer(c_int64_t) :: o19
      integer(c_int64_t) :: o20
      integer(c_int64_t) :: o21
      integer(c_int64_t) :: o22
      integer(c_int64_t) :: o23
      integer(c_int64_t) :: o24
      integer(c_int64_t) :: o25
      integer(c_int64_t) :: o26
      integer(c_int64_t) :: o27
      integer(c_int64_t) :: o28
      integer(c_int64_t) :: o29
      integer(c_int64_t) :: o30
      integer(c_int64_t) :: o31
      integer(c_int64_t) :: o32
      integer(c_int64_t) :: o33
      integer(c_int64_t) :: o34
      integer(c_int64_t) :: o35
      integer(c_int64_t) :: o36
      integer(c_int64_t) :: o37
      integer(c_int64_t) :: o38
      integer(c_int64_t) :: o39
      integer(c_int64_t) :: o40
      integer(c_int64_t) :: o41
      integer(c_int64_t) :: o42
      integer(c_int64_t) :: o43
      integer(c_int64_t) :: o44
      integer(c_int64_t) :: o45
      integer(c_int64_t) :: o46
      integer(c_int64_t) :: o47
      integer(c_int64_t) :: o48
      integer(c_int64_t) :: o49
      integer(c_int64_t) :: o50
      integer(c_int64_t) :: o51
      integer(c_int64_t) :: lv
    end subroutine

    ! Dimensions: local indices handed out; eq += 3n + 7 + library equations.
    !
    ! @param[in] n n, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] option option word handed to every operation; not read
    ! @param[in,out] i17 index of the product temperature: positive a host
    !                    variable; zero or negative at DIM makes it the block's
    !                    own (DIM writes its negative local index)
    ! @param[in,out] i18 index of the vapour fraction: positive a host variable;
    !                    zero or negative at DIM makes it the block's own (DIM
    !                    writes its negative local index)
    ! @param[in,out] i19 index of the heat duty: positive a host variable; zero or
    !                    negative at DIM makes it the block's own (DIM writes its
    !                    negative local index)
    ! @param[in,out] i20 index of the first vapour component flow (group of n):
    !                    positive a host variable; zero or negative at DIM makes
    !                    it the block's own (DIM writes its negative local index)
    ! @param[in,out] i21 index of the first liquid component flow (group of n):
    !                    positive a host variable; zero or negative at DIM makes
    !                    it the block's own (DIM writes its negative local index)
    ! @param[in,out] i22 index of the total vapour flow: positive a host variable;
    !                    zero or negative at DIM makes it the block's own (DIM
    !                    writes its negative local index)
    ! @param[in,out] i23 index of the total liquid flow: positive a host variable;
    !                    zero or negative at DIM makes it the block's own (DIM
    !                    writes its negative local index)
    ! @param[in,out] i24 index of the vapour enthalpy flow: positive a host
    !                    variable; zero or negative at DIM makes it the block's
    !                    own (DIM writes its negative local index)
    ! @param[in,out] i25 index of the liquid enthalpy flow: positive a host
    !                    variable; zero or negative at DIM makes it the block's
    !                    own (DIM writes its negative local index)
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    subroutine qev_gfldim(n, comps, option, i17, i18, i19, i20, i21, i22, i23, i24, i25, eq, lv, &
      nz) bind(C, name="QEV_GFLDIM")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
    end subroutine

    ! Sparsity: 3n + 5 own rows (10n + 14 non-zeros), then the library's pattern
    ! of rows H, V and its own rows.
    !
    ! @param[in] n n, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
    ! @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
    subroutine qev_gflspr(n, comps, feed, hf, pressure, option, i17, i18, i19, i20, i21, i22, &
      i23, i24, i25, eq, lv, nz, rows, cols) bind(C, name="QEV_GFLSPR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      integer(c_int64_t) :: rows(*)
      integer(c_int64_t) :: cols(*)
    end subroutine

    ! Starting values from the host's extended flash and the library's phase
    ! initialisation; writes the feed molar enthalpy too.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option_record property option record (word 1: the property-method
    !                          selector), handed to PLIB_BEGIN and the extended
    !                          flash
    ! @param[in] unused3 not read
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] setting1 first flash setting, passed unchanged to the host's
    !                     extended flash
    ! @param[in] setting2 second flash setting, passed unchanged to the host's
    !                     extended flash
    ! @param[in] code flash specification code of the initialising flash (1 P and
    !                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] y_out vapour composition (n mole fractions)
    ! @param[out] x_out liquid composition (n mole fractions)
    ! @param[in,out] x value vector: starting values of the block's locals written
    subroutine qev_gflini(n, option_record, unused3, comps, feed, hf, pressure, diag, setting1, &
      setting2, code, option, i17, i18, i19, i20, i21, i22, i23, i24, i25, lv, y_out, x_out, x) &
      bind(C, name="QEV_GFLINI")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option_record(*)
      type(*) :: unused3
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: diag
      type(*) :: setting1
      type(*) :: setting2
      integer(c_int64_t) :: code
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      real(c_double) :: y_out(*)
      real(c_double) :: x_out(*)
      real(c_double) :: x(*)
    end subroutine

    ! Residuals: own rows, then the library's rows H, V and its flash rows.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option_record property option record (word 1: the property-method
    !                          selector), handed to PLIB_BEGIN and the extended
    !                          flash
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[out] y_out vapour composition (n mole fractions)
    ! @param[out] x_out liquid composition (n mole fractions)
    ! @param[out] residuals residual vector: the block's residuals at its rows
    subroutine qev_gflres(n, option_record, comps, feed, hf, pressure, diag, option, i17, i18, &
      i19, i20, i21, i22, i23, i24, i25, x, lv, eq, y_out, x_out, residuals) &
      bind(C, name="QEV_GFLRES")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option_record(*)
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      real(c_double) :: x(*)
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: eq
      real(c_double) :: y_out(*)
      real(c_double) :: x_out(*)
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian values in sparsity order: 10n + 14 own, then the library's.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option_record property option record (word 1: the property-method
    !                          selector), handed to PLIB_BEGIN and the extended
    !                          flash
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] diag diagnostic level of the block, passed to the host's services
    !                 and to HOST_DIAG_CHECK
    ! @param[in] unused8 not read
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in] unused20 not read
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[in] unused24 not read
    ! @param[in] unused25 not read
    ! @param[out] values value list: Jacobian values at positions nz + 1 .., in
    !                    the order of the sparsity
    subroutine qev_gfljac(n, option_record, comps, feed, hf, pressure, diag, unused8, option, &
      i17, i18, i19, i20, i21, i22, i23, i24, i25, x, unused20, eq, lv, nz, unused24, unused25, &
      values) bind(C, name="QEV_GFLJAC")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option_record(*)
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: diag
      type(*) :: unused8
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      real(c_double) :: x(*)
      type(*) :: unused20
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      type(*) :: unused24
      type(*) :: unused25
      real(c_double) :: values(*)
    end subroutine

    ! Names of the block's local variables (own and library ones).
    !
    ! @param[in] n n, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] unused6 not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] var_names variable name list: the record of each local at its
    !                       position (nw words each)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_gflxnam(n, comps, nw, label, ids, unused6, i17, i18, i19, i20, i21, i22, i23, &
      i24, i25, lv, var_names, label_len) bind(C, name="QEV_GFLXNAM")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      type(*) :: unused6
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: var_names(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! Names of all the block's equations, records eq + 1 onward.
    !
    ! @param[in] n n, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] unused6 not read
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[out] eq_names equation name list: the records of the block's
    !                      equations (nw words each)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_gflrnam(n, comps, nw, label, ids, unused6, eq, eq_names, label_len) &
      bind(C, name="QEV_GFLRNAM")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      type(*) :: unused6
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! XNAM then RNAM, for a host that calls the names directly.
    !
    ! @param[in] n n, the number of components
    ! @param[in] comps component index list: the host's component numbers (NC)
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] ids component identifiers: two words of four characters (and four
    !                blanks) per component
    ! @param[in] unused6 not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] var_names variable name list: the record of each local at its
    !                       position (nw words each)
    ! @param[out] eq_names equation name list: the records of the block's
    !                      equations (nw words each)
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_gflnam(n, comps, nw, label, ids, unused6, i17, i18, i19, i20, i21, i22, i23, &
      i24, i25, eq, lv, var_names, eq_names, label_len) bind(C, name="QEV_GFLNAM")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: ids(*)
      type(*) :: unused6
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: var_names(*)
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t), value :: label_len
    end subroutine

    ! Library names from PLIB_FLASH_MAP: mode 0 equations (into eq_names from
    ! record eq + 1), 1 variables (into records), 2 both. v1..v27 are the
    ! library variable numbers; fourteen character lengths follow.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option1 first option (0)
    ! @param[in] water_option water option
    ! @param[in] extra_option extra-variable option
    ! @param[in] minus1 the value -1
    ! @param[in,out] eq equation counter (mode 0: the library's rows follow it)
    ! @param[in] component_names component name list (12 characters each)
    ! @param[in] units units table
    ! @param[in] quantities6 the six quantities
    ! @param[in] quantities5 the five quantities
    ! @param[in] prod "prod"
    ! @param[in] liq "liq"
    ! @param[in] vap "vap"
    ! @param[in] water_label water label
    ! @param[out] one_char a one-character cell
    ! @param[out] per_variable the per-variable characters
    ! @param[out] var_descriptions variable descriptions from the library (65
    !                              characters each)
    ! @param[out] items30 the 30-character items
    ! @param[out] eq_descriptions equation descriptions from the library (65
    !                             characters each)
    ! @param[in] v1 library variable number 1 (its position)
    ! @param[in] v2 library variable number 2 (its position)
    ! @param[in] v3 library variable number 3 (its position)
    ! @param[in] v4 library variable number 4 (its position)
    ! @param[in] v5 library variable number 5 (its position)
    ! @param[in] v6 library variable number 6 (its position)
    ! @param[in] v7 library variable number 7 (its position)
    ! @param[in] v8 library variable number 8 (its position)
    ! @param[in] v9 library variable number 9 (its position)
    ! @param[in] v10 library variable number 10 (its position)
    ! @param[in] v11 library variable number 11 (its position)
    ! @param[in] v12 library variable number 12 (its position)
    ! @param[in] v13 library variable number 13 (its position)
    ! @param[in] v14 library variable number 14 (its position)
    ! @param[in] v15 library variable number 15 (its position)
    ! @param[in] v16 library variable number 16 (its position)
    ! @param[in] v17 library variable number 17 (its position)
    ! @param[in] v18 library variable number 18 (its position)
    ! @param[in] v19 library variable number 19 (its position)
    ! @param[in] v20 library variable number 20 (its position)
    ! @param[in] v21 library variable number 21 (its position)
    ! @param[in] v22 library variable number 22 (its position)
    ! @param[in] v23 library variable number 23 (its position)
    ! @param[in] v24 library variable number 24 (its position)
    ! @param[in] v25 library variable number 25 (its position)
    ! @param[in] v26 library variable number 26 (its position)
    ! @param[in] v27 library variable number 27 (its position)
    ! @param[in] neq the library's equation count
    ! @param[in] nvar the library's variable count
    ! @param[out] records library name records (mode 1, 2): record j names library
    !                     variable j
    ! @param[out] eq_names equation name list (mode 0, 2): the library's equations
    !                      from record eq + 1
    ! @param[in] nw words per name record
    ! @param[in] label block label, 4 characters
    ! @param[in] mode 0 equation names, 1 variable names, 2 both
    ! @param[in] l7 length of the character argument it follows in order, by value
    ! @param[in] l8 length of the character argument it follows in order, by value
    ! @param[in] l9 length of the character argument it follows in order, by value
    ! @param[in] l10 length of the character argument it follows in order, by
    !                value
    ! @param[in] l11 length of the character argument it follows in order, by
    !                value
    ! @param[in] l12 length of the character argument it follows in order, by
    !                value
    ! @param[in] l13 length of the character argument it follows in order, by
    !                value
    ! @param[in] l14 length of the character argument it follows in order, by
    !                value
    ! @param[in] l15 length of the character argument it follows in order, by
    !                value
    ! @param[in] l16 length of the character argument it follows in order, by
    !                value
    ! @param[in] l17 length of the character argument it follows in order, by
    !                value
    ! @param[in] l18 length of the character argument it follows in order, by
    !                value
    ! @param[in] l19 length of the character argument it follows in order, by
    !                value
    ! @param[in] label_len length of label, by value (4)
    subroutine qev_gflmvd(n, option1, water_option, extra_option, minus1, eq, component_names, &
      units, quantities6, quantities5, prod, liq, vap, water_label, one_char, per_variable, &
      var_descriptions, items30, eq_descriptions, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, &
      v12, v13, v14, v15, v16, v17, v18, v19, v20, v21, v22, v23, v24, v25, v26, v27, neq, nvar, &
      records, eq_names, nw, label, mode, l7, l8, l9, l10, l11, l12, l13, l14, l15, l16, l17, &
      l18, l19, label_len) bind(C, name="QEV_GFLMVD")
      import :: c_char, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option1
      integer(c_int64_t) :: water_option
      integer(c_int64_t) :: extra_option
      integer(c_int64_t) :: minus1
      integer(c_int64_t) :: eq
      character(kind=c_char) :: component_names(*)
      character(kind=c_char) :: units(*)
      character(kind=c_char) :: quantities6(*)
      character(kind=c_char) :: quantities5(*)
      character(kind=c_char) :: prod(*)
      character(kind=c_char) :: liq(*)
      character(kind=c_char) :: vap(*)
      character(kind=c_char) :: water_label(*)
      character(kind=c_char) :: one_char(*)
      character(kind=c_char) :: per_variable(*)
      character(kind=c_char) :: var_descriptions(*)
      character(kind=c_char) :: items30(*)
      character(kind=c_char) :: eq_descriptions(*)
      integer(c_int64_t) :: v1
      integer(c_int64_t) :: v2
      integer(c_int64_t) :: v3
      integer(c_int64_t) :: v4
      integer(c_int64_t) :: v5
      integer(c_int64_t) :: v6
      integer(c_int64_t) :: v7
      integer(c_int64_t) :: v8
      integer(c_int64_t) :: v9
      integer(c_int64_t) :: v10
      integer(c_int64_t) :: v11
      integer(c_int64_t) :: v12
      integer(c_int64_t) :: v13
      integer(c_int64_t) :: v14
      integer(c_int64_t) :: v15
      integer(c_int64_t) :: v16
      integer(c_int64_t) :: v17
      integer(c_int64_t) :: v18
      integer(c_int64_t) :: v19
      integer(c_int64_t) :: v20
      integer(c_int64_t) :: v21
      integer(c_int64_t) :: v22
      integer(c_int64_t) :: v23
      integer(c_int64_t) :: v24
      integer(c_int64_t) :: v25
      integer(c_int64_t) :: v26
      integer(c_int64_t) :: v27
      integer(c_int64_t) :: neq
      integer(c_int64_t) :: nvar
      integer(c_int64_t) :: records(*)
      integer(c_int64_t) :: eq_names(*)
      integer(c_int64_t) :: nw
      character(kind=c_char) :: label(*)
      integer(c_int64_t) :: mode
      integer(c_int64_t), value :: l7
      integer(c_int64_t), value :: l8
      integer(c_int64_t), value :: l9
      integer(c_int64_t), value :: l10
      integer(c_int64_t), value :: l11
      integer(c_int64_t), value :: l12
      integer(c_int64_t), value :: l13
      integer(c_int64_t), value :: l14
      integer(c_int64_t), value :: l15
      integer(c_int64_t), value :: l16
      integer(c_int64_t), value :: l17
      integer(c_int64_t), value :: l18
      integer(c_int64_t), value :: l19
      integer(c_int64_t), value :: label_len
    end subroutine

    ! Variable type codes of the block's locals, stored into types.
    !
    ! @param[in] n n, the number of components
    ! @param[in] unused2 not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] types variable type vector: the codes stored at the locals'
    !                   positions
    subroutine qev_gflvar(n, unused2, i17, i18, i19, i20, i21, i22, i23, i24, i25, lv, types) &
      bind(C, name="QEV_GFLVAR")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: n
      type(*) :: unused2
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: types(*)
    end subroutine

    ! The same codes, handed to HOST_SET_VAR_TYPE.
    !
    ! @param[in] n n, the number of components
    ! @param[in] unused2 not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] types variable type vector: each element handed to
    !                   HOST_SET_VAR_TYPE with its code
    subroutine qev_gflxpp(n, unused2, i17, i18, i19, i20, i21, i22, i23, i24, i25, lv, types) &
      bind(C, name="QEV_GFLXPP")
      import :: c_int64_t
      implicit none
      integer(c_int64_t) :: n
      type(*) :: unused2
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: types(*)
    end subroutine

    ! Variable scales of the block's locals by kind (temperature S2, pressure
    ! S5, molar enthalpy S3, molar flow S1, heat flow S3*S1, others 1).
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] var_scales variable scale vector, by variable position
    subroutine qev_gflxscl(n, option, i17, i18, i19, i20, i21, i22, i23, i24, i25, lv, var_scales) &
      bind(C, name="QEV_GFLXSCL")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      real(c_double) :: var_scales(*)
    end subroutine

    ! Equation scales of the 7n + 20 rows from eq + 1.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[out] eq_scales equation scale vector, by equation number
    subroutine qev_gflrscl(n, option, eq, eq_scales) bind(C, name="QEV_GFLRSCL")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: eq
      real(c_double) :: eq_scales(*)
    end subroutine

    ! Divide (SCLX) or multiply (UNSX) the block's local values by their scales.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] x value vector: the block's locals are scaled in place
    subroutine qev_gflsclx(n, option, i17, i18, i19, i20, i21, i22, i23, i24, i25, lv, x) &
      bind(C, name="QEV_GFLSCLX")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      real(c_double) :: x(*)
    end subroutine

    ! Divide (SCLX) or multiply (UNSX) the block's local values by their scales.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] x value vector: the block's locals are scaled in place
    subroutine qev_gflunsx(n, option, i17, i18, i19, i20, i21, i22, i23, i24, i25, lv, x) &
      bind(C, name="QEV_GFLUNSX")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      integer(c_int64_t) :: lv
      real(c_double) :: x(*)
    end subroutine

    ! Divide (SCLR) or multiply (UNSR) the block's residuals by their scales.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] residuals residual vector: the block's rows scaled in place
    subroutine qev_gflsclr(n, option, eq, residuals) bind(C, name="QEV_GFLSCLR")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: eq
      real(c_double) :: residuals(*)
    end subroutine

    ! Divide (SCLR) or multiply (UNSR) the block's residuals by their scales.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] residuals residual vector: the block's rows scaled in place
    subroutine qev_gflunsr(n, option, eq, residuals) bind(C, name="QEV_GFLUNSR")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: eq
      real(c_double) :: residuals(*)
    end subroutine

    ! Jacobian values of the scaled system: each value times its column's
    ! standard scale over its row's scale. Reads only n, eq, nz and values.
    !
    ! @param[in] n n, the number of components
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[out] var_scales variable scale vector, by variable position
    ! @param[in,out] eq equation counter: the block's rows follow it; advanced by
    !                   the block's equation count
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[in,out] nz non-zero counter: the block's non-zeros follow it;
    !                   advanced by the block's count
    ! @param[in,out] values value list: the block's Jacobian values scaled in
    !                       place
    subroutine qev_gflsclj(n, feed, hf, pressure, option, i17, i18, i19, i20, i21, i22, i23, i24, &
      i25, var_scales, eq, lv, nz, values) bind(C, name="QEV_GFLSCLJ")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: option
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      real(c_double) :: var_scales(*)
      integer(c_int64_t) :: eq
      integer(c_int64_t) :: lv
      integer(c_int64_t) :: nz
      real(c_double) :: values(*)
    end subroutine

    ! Bounds of the block's locals: upper 1e30, lower 0 for temperatures and
    ! pressures else -1e30, step x + 5e29.
    !
    ! @param[in] n n, the number of components
    ! @param[in] option option word handed to every operation; not read
    ! @param[in] feed index of the first feed component flow (host variables,
    !                 group of n)
    ! @param[in] hf index of the feed molar enthalpy hF (host variable)
    ! @param[in] pressure index of the flash pressure (host variable)
    ! @param[in] i17 index of the product temperature (negative: a local position)
    ! @param[in] i18 index of the vapour fraction (negative: a local position)
    ! @param[in] i19 index of the heat duty (negative: a local position)
    ! @param[in] i20 index of the first vapour component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i21 index of the first liquid component flow (group of n)
    !                (negative: a local position)
    ! @param[in] i22 index of the total vapour flow (negative: a local position)
    ! @param[in] i23 index of the total liquid flow (negative: a local position)
    ! @param[in] i24 index of the vapour enthalpy flow (negative: a local
    !                position)
    ! @param[in] i25 index of the liquid enthalpy flow (negative: a local
    !                position)
    ! @param[in] x value vector: every variable at the magnitude of its index
    ! @param[in,out] lv local-variable counter: the layout is computed from it;
    !                   left after the block's last local
    ! @param[out] upper upper-bound vector, by variable position
    ! @param[out] lower lower-bound vector, by variable position
    ! @param[out] step step-bound vector, by variable position
    subroutine qev_gflxbnd(n, option, feed, hf, pressure, i17, i18, i19, i20, i21, i22, i23, i24, &
      i25, x, lv, upper, lower, step) bind(C, name="QEV_GFLXBND")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: n
      integer(c_int64_t) :: option
      integer(c_int64_t) :: feed
      integer(c_int64_t) :: hf
      integer(c_int64_t) :: pressure
      integer(c_int64_t) :: i17
      integer(c_int64_t) :: i18
      integer(c_int64_t) :: i19
      integer(c_int64_t) :: i20
      integer(c_int64_t) :: i21
      integer(c_int64_t) :: i22
      integer(c_int64_t) :: i23
      integer(c_int64_t) :: i24
      integer(c_int64_t) :: i25
      real(c_double) :: x(*)
      integer(c_int64_t) :: lv
      real(c_double) :: upper(*)
      real(c_double) :: lower(*)
      real(c_double) :: step(*)
    end subroutine

    ! Bounds of one variable k: upper b, lower -b (sign bit inverted), step
    ! x(k) + d.
    !
    ! @param[in] k variable position k
    ! @param[in] x value vector
    ! @param[out] upper upper-bound vector: b at position k
    ! @param[out] lower lower-bound vector: -b (sign bit inverted) at position k
    ! @param[out] step step-bound vector: x(k) + d at position k
    ! @param[in] b bound b
    ! @param[in] d offset d of the step bound
    subroutine qev_gflsetbnd(k, x, upper, lower, step, b, d) bind(C, name="QEV_GFLSETBND")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: k(*)
      real(c_double) :: x(*)
      real(c_double) :: upper(*)
      real(c_double) :: lower(*)
      real(c_double) :: step(*)
      real(c_double) :: b
      real(c_double) :: d
    end subroutine

    ! ---- property services a host may call itself (host_services.h) ----

    ! request 1: molar enthalpy into h; 2: also its temperature derivative into
    ! dhdt.
    subroutine host_liq_enthalpy(t, p, x, nc, comps, method, diag, prop_flags, request, h, dhdt, &
      ierr) bind(C, name="HOST_LIQ_ENTHALPY")
      import :: c_double, c_int64_t
      implicit none
      real(c_double) :: t
      real(c_double) :: p
      real(c_double) :: x(*)
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: method
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: prop_flags(*)
      integer(c_int64_t) :: request
      real(c_double) :: h
      real(c_double) :: dhdt
      integer(c_int64_t) :: ierr
    end subroutine

    ! As HOST_LIQ_ENTHALPY, for the vapour of composition y.
    subroutine host_vap_enthalpy(t, p, y, nc, comps, method, diag, prop_flags, request, h, dhdt, &
      ierr) bind(C, name="HOST_VAP_ENTHALPY")
      import :: c_double, c_int64_t
      implicit none
      real(c_double) :: t
      real(c_double) :: p
      real(c_double) :: y(*)
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: method
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: prop_flags(*)
      integer(c_int64_t) :: request
      real(c_double) :: h
      real(c_double) :: dhdt
      integer(c_int64_t) :: ierr
    end subroutine

    ! K-values. request 1: the NC K-values into k (second is one unread cell).
    ! request 2: k is one unread cell, the NC temperature derivatives go into
    ! second.
    subroutine host_kvalues(t, p, x, y, nc, comps, method, diag, request, k, second, ierr) &
      bind(C, name="HOST_KVALUES")
      import :: c_double, c_int64_t
      implicit none
      real(c_double) :: t
      real(c_double) :: p
      real(c_double) :: x(*)
      real(c_double) :: y(*)
      integer(c_int64_t) :: nc
      integer(c_int64_t) :: comps(*)
      integer(c_int64_t) :: method
      integer(c_int64_t) :: diag
      integer(c_int64_t) :: request
      real(c_double) :: k(*)
      real(c_double) :: second(*)
      integer(c_int64_t) :: ierr
    end subroutine

    ! ---- the reference host's set-up (refhost/setup.h) ----

    ! Every shared-data item back to its start-up value, the arenas and the
    ! diagnostic records emptied; components of the host's own, kij and constant
    ! K-values forgotten (the bundled table stays); the scripted backend in force
    ! and diagnostic messages printed on standard error, as at start-up.
    subroutine refhost_reset() bind(C, name="REFHOST_RESET")
      implicit none
    end subroutine

    ! The selector of a model named "ideal", "wilson", "peng-robinson" or
    ! "constant-k" (case ignored); 0 for any other name.
    integer(c_int64_t) function refhost_model(name, name_len) bind(C, name="REFHOST_MODEL")
      import :: c_char, c_int64_t
      implicit none
      character(kind=c_char) :: name(*)
      integer(c_int64_t), value :: name_len
    end function

    ! The host component number of a component in the table (bundled or
    ! defined), found by its identifier (case ignored); 0 when absent.
    integer(c_int64_t) function refhost_component(id, id_len) bind(C, name="REFHOST_COMPONENT")
      import :: c_char, c_int64_t
      implicit none
      character(kind=c_char) :: id(*)
      integer(c_int64_t), value :: id_len
    end function

    ! Number of components in the table (bundled first, then defined ones).
    integer(c_int64_t) function refhost_component_count() bind(C, name="REFHOST_COMPONENT_COUNT")
      import :: c_int64_t
      implicit none
    end function

    ! Whether the bundled table was read whole: 0 when it was, 1 when not; then
    ! message (message_len characters, blank-padded) says why and where it
    ! looked. The table is share/qev/data/components.csv of the tree that holds
    ! the library, or the folder the environment variable QEV_DATA_DIR names.
    integer(c_int64_t) function refhost_table_status(message, message_len) &
      bind(C, name="REFHOST_TABLE_STATUS")
      import :: c_char, c_int64_t
      implicit none
      character(kind=c_char) :: message(*)
      integer(c_int64_t), value :: message_len
    end function

    ! Defines a component of the host's own after those in the table and
    ! returns its host number. mw kg/kmol, tc K, pc Pa, omega the acentric
    ! factor; cp: the five coefficients of the ideal-gas heat capacity,
    ! Cp/R = cp1 + cp2 T + cp3 T^2 + cp4 T^3 + cp5 T^4 between 50 and 1000 K,
    ! or a null pointer for Cp/R = 4 at every temperature. Refused (returns 0,
    ! and why, why_len characters blank-padded, says why) when the identifier is
    ! empty or already in the table, mw, tc or pc is not positive and finite, or
    ! omega is not finite.
    integer(c_int64_t) function refhost_define_component(id, mw, tc, pc, omega, cp, why, id_len, &
      why_len) bind(C, name="REFHOST_DEFINE_COMPONENT")
      import :: c_char, c_double, c_int64_t
      implicit none
      character(kind=c_char) :: id(*)
      real(c_double) :: mw
      real(c_double) :: tc
      real(c_double) :: pc
      real(c_double) :: omega
      real(c_double), optional :: cp(5)
      character(kind=c_char) :: why(*)
      integer(c_int64_t), value :: id_len
      integer(c_int64_t), value :: why_len
    end function

    ! Peng-Robinson binary interaction parameter of host components i and j
    ! (symmetric; 0 unless set; kii stays 0).
    subroutine refhost_set_kij(i, j, kij) bind(C, name="REFHOST_SET_KIJ")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: i
      integer(c_int64_t) :: j
      real(c_double) :: kij
    end subroutine

    ! K-value of host component c under the constant-K model (default 1).
    subroutine refhost_set_constant_k(c, k) bind(C, name="REFHOST_SET_CONSTANT_K")
      import :: c_double, c_int64_t
      implicit none
      integer(c_int64_t) :: c
      real(c_double) :: k(*)
    end subroutine

    ! Puts the real thermodynamics in force: publishes the molecular weight of
    ! every component in the table where the blocks read it (HOST_PARAM_STORE)
    ! and serves the property services, HOST_FLASH and HOST_FLASH_EXT with the
    ! models above. Call it after the last definition.
    subroutine refhost_use_thermo() bind(C, name="REFHOST_USE_THERMO")
      implicit none
    end subroutine

    ! Puts the scripted backend in force (every service answers 0; for tests).
    subroutine refhost_use_scripted() bind(C, name="REFHOST_USE_SCRIPTED")
      implicit none
    end subroutine

  end interface

end module qev
