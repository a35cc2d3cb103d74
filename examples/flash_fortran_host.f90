! flash_fortran_host.f90: a host in Fortran, through the qev module, that
! solves a two-phase flash with the reference host's real thermodynamics by
! Newton's method and then checks the vapour product with an enthalpy
! relation (EN). The same flowsheet as the C example flash_host.c: a feed of
! methane, ethane and propane (0.5, 0.3, 0.2 kmol/s, vapour at 300 K and
! 2 MPa) flashed at 220 K and 2 MPa with the Peng-Robinson model.
!
! Exit status 0 when Newton converged and the checks hold.
program flash_fortran_host
  use qev
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t
  implicit none

  integer(c_int64_t), parameter :: nc = 3
  ! Positions of the host's variables; the block's own follow from 9 on.
  integer(c_int64_t), parameter :: feed1 = 1, hfeed = 4, pres = 5, temp = 6, vfrc = 7, duty = 8
  integer(c_int64_t), parameter :: nhost = 8
  integer(c_int64_t), parameter :: neq = 4 * nc + 9, nnz = nc * (3 * nc + 21) + 23
  integer(c_int64_t), parameter :: nw = 6, nmax = 64

  real(c_double) :: x(nmax) = 0, xscale(nmax) = 1, upper(nmax) = 1d30, lower(nmax) = -1d30
  real(c_double) :: stepbound(nmax) = 0, residuals(neq) = 0, eqscale(neq) = 1, values(nnz) = 0
  integer(c_int64_t) :: var_names(nw * nmax) = 0, eq_names(nw * neq) = 0, rows(nnz) = 0, cols(nnz) = 0
  real(c_double) :: ywork(nc) = 1d0 / 3, xwork(nc) = 1d0 / 3

  ! The block's arguments.
  integer(c_int64_t) :: comps(nc), ids(2 * nc), method, stream = 1, nwords = nw, diag = 0
  integer(c_int64_t) :: ifeed = feed1, ihfeed = hfeed, ipres = pres, flash_int = 50, code = 2
  integer(c_int64_t) :: index9(9) = [temp, vfrc, duty, 0_c_int64_t, 0_c_int64_t, 0_c_int64_t, &
                                     0_c_int64_t, 0_c_int64_t, 0_c_int64_t]
  integer(c_int64_t) :: nvar, unread = 0, ncomp = nc
  real(c_double) :: pert = 1d-3
  character(len=4) :: label = 'F1  '
  character(len=8), parameter :: names(nc) = [character(len=8) :: 'METHANE', 'ETHANE', 'PROPANE']

  real(c_double), parameter :: z(nc) = [0.5d0, 0.3d0, 0.2d0]
  real(c_double) :: t_feed = 300d0, p_flash = 2d6, h_feed, dhdt, y(nc), xl(nc), sv, sl, k(nc), cell(nc)
  integer(c_int64_t) :: one = 1, ierr, i, v1, l1
  integer :: failures = 0
  logical :: converged

  ! 1. The reference host: bundled components, Peng-Robinson, real
  ! thermodynamics in force.
  call refhost_reset()
  do i = 1, nc
    comps(i) = refhost_component(names(i), len_trim(names(i), kind=c_int64_t))
    ids(2 * i - 1) = transfer(names(i)(1:4) // '    ', 0_c_int64_t)
    ids(2 * i) = transfer(names(i)(5:8) // '    ', 0_c_int64_t)
  end do
  method = refhost_model('peng-robinson', 13_c_int64_t)
  call refhost_use_thermo()
  if (any(comps == 0) .or. method /= refhost_peng_robinson) then
    write (*, '(A)') 'reference host set-up failed'
    stop 1
  end if

  ! 2. The host's variables: feed flows, feed enthalpy from the host's vapour
  ! enthalpy service, P and T given; VF and the duty are unknowns.
  x(feed1:feed1 + nc - 1) = z
  ierr = 0
  call host_vap_enthalpy(t_feed, p_flash, z, ncomp, comps, method, diag, host_prop_flags, one, &
                         h_feed, dhdt, ierr)
  call check(ierr == 0, 'feed enthalpy')
  x(hfeed) = h_feed
  x(pres) = p_flash
  x(temp) = 220d0
  x(vfrc) = 0.5d0
  xscale(duty) = host_scale_settings(3) * host_scale_settings(1)
  lower(vfrc) = 0
  upper(vfrc) = 1

  ! 3. Dimensions, names, sparsity, initialisation.
  call flash_block(0_c_int64_t)
  call flash_block(1_c_int64_t)
  call flash_block(2_c_int64_t)
  call flash_block(3_c_int64_t)
  write (*, '(A, I0, A, I0, A)') 'flash block: ', neq, ' equations, ', nvar, ' variables'

  ! 4. Newton on the scaled system; the unknowns are VF, the duty and the
  ! block's own variables.
  call newton(1d-10, 20, converged)
  call check(converged, 'Newton converged')

  ! 5. The answer, checked: balances, two phases, y = K x by the host's own
  ! K-values.
  v1 = -index9(4)
  l1 = -index9(5)
  sv = sum(x(v1:v1 + nc - 1))
  sl = sum(x(l1:l1 + nc - 1))
  y = x(v1:v1 + nc - 1) / sv
  xl = x(l1:l1 + nc - 1) / sl
  call check(all(abs(x(v1:v1 + nc - 1) + x(l1:l1 + nc - 1) - z) < 1d-10), 'component balances')
  call check(x(vfrc) > 0 .and. x(vfrc) < 1, 'two phases')
  call host_kvalues(x(temp), x(pres), xl, y, ncomp, comps, method, diag, one, k, cell, ierr)
  call check(ierr == 0 .and. all(abs(y - k * xl) < 1d-8), 'phase equilibrium')
  write (*, '(A, F10.4, A, F12.1, A, F12.8)') 'T = ', x(temp), ' K, P = ', x(pres), ' Pa, VF = ', x(vfrc)
  do i = 1, nc
    write (*, '(2X, A8, 3F14.8)') names(i), y(i), xl(i), k(i)
  end do

  ! 6. A property relation on the vapour product: the EN residual at the
  ! block's vapour molar enthalpy HV / V is zero.
  call enthalpy_relation(x(-index9(8)) / x(-index9(6)))

  if (failures /= 0) then
    write (*, '(I0, A)') failures, ' checks failed'
    stop 1
  end if
  write (*, '(A)') 'two-phase flash from Fortran: converged, phases in equilibrium'

contains

  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      write (*, '(2A)') 'CHECK FAILED: ', what
      failures = failures + 1
    end if
  end subroutine

  ! One dispatcher call; every pass starts from the same counters.
  subroutine flash_block(mode)
    integer(c_int64_t), intent(in) :: mode
    integer(c_int64_t) :: eq, lv, nz, m
    eq = 0
    lv = nhost
    nz = 0
    m = mode
    call qev_2flset(ncomp, method, stream, comps, nwords, label, ids, ifeed, ihfeed, ipres, diag, &
                    pert, flash_int, code, m, unread, index9(1), index9(2), index9(3), index9(4), &
                    index9(5), index9(6), index9(7), index9(8), index9(9), x, xscale, eq, lv, nz, &
                    ywork, xwork, var_names, eq_names, rows, cols, upper, lower, stepbound, eqscale, &
                    residuals, values)
    if (mode == 0) nvar = lv
  end subroutine

  logical function fixed(p)
    integer(c_int64_t), intent(in) :: p
    fixed = p <= temp
  end function

  subroutine newton(tol, max_iterations, ok)
    real(c_double), intent(in) :: tol
    integer, intent(in) :: max_iterations
    logical, intent(out) :: ok
    real(c_double) :: a(neq, neq), dx(neq), alpha, d, f
    integer(c_int64_t) :: column(nmax), position(neq), n, p, e, kk, c, piv, j
    integer :: it
    n = 0
    do p = 1, nvar
      column(p) = 0
      if (.not. fixed(p)) then
        n = n + 1
        column(p) = n
        position(n) = p
      end if
    end do
    call check(n == neq, 'as many unknowns as equations')
    ok = .false.
    do it = 0, max_iterations
      call flash_block(4_c_int64_t)
      write (*, '(A, I0, A, ES10.3)') '  iteration ', it, ': max |scaled residual| ', &
        maxval(abs(residuals / eqscale))
      if (maxval(abs(residuals / eqscale)) < tol) then
        ok = .true.
        return
      end if
      call flash_block(5_c_int64_t)
      a = 0
      do kk = 1, nnz
        c = column(cols(kk))
        if (c == 0) cycle
        a(rows(kk), c) = a(rows(kk), c) + values(kk) * xscale(cols(kk)) / eqscale(rows(kk))
      end do
      dx = -residuals / eqscale
      ! Gaussian elimination with partial pivoting.
      do kk = 1, n
        piv = kk - 1 + maxloc(abs(a(kk:n, kk)), 1)
        if (.not. abs(a(piv, kk)) > 0) return
        if (piv /= kk) then
          a([kk, piv], :) = a([piv, kk], :)
          dx([kk, piv]) = dx([piv, kk])
        end if
        do e = kk + 1, n
          f = a(e, kk) / a(kk, kk)
          a(e, kk:n) = a(e, kk:n) - f * a(kk, kk:n)
          dx(e) = dx(e) - f * dx(kk)
        end do
      end do
      do kk = n, 1, -1
        do j = kk + 1, n
          dx(kk) = dx(kk) - a(kk, j) * dx(j)
        end do
        dx(kk) = dx(kk) / a(kk, kk)
      end do
      ! A step that keeps every unknown within its bounds.
      alpha = 1
      do c = 1, n
        p = position(c)
        d = dx(c) * xscale(p)
        if (d > 0 .and. x(p) + d > upper(p)) alpha = min(alpha, (upper(p) - x(p)) / d)
        if (d < 0 .and. x(p) + d < lower(p)) alpha = min(alpha, (lower(p) - x(p)) / d)
      end do
      do c = 1, n
        x(position(c)) = x(position(c)) + alpha * dx(c) * xscale(position(c))
      end do
    end do
  end subroutine

  ! The enthalpy relation of the vapour product at the flash's T and P,
  ! through its dispatcher (mode 3, residual), against the vapour molar
  ! enthalpy hv the flash block gives.
  subroutine enthalpy_relation(hv)
    real(c_double), intent(in) :: hv
    integer(c_int64_t) :: phase = 1, xi = 1, pi = 2, ti = 3, yi = 4, mode = 3, eq, lv, nz
    integer(c_int64_t) :: en_names(nw), en_rows(nc + 3), en_cols(nc + 3)
    real(c_double) :: work(nc), r(1), jac(nc + 3), scale = 1
    real(c_double) :: h, dh
    eq = 0
    lv = 0
    nz = 0
    call qev_enset(ncomp, phase, method, comps, y, x(pres), x(temp), hv, xi, pi, ti, yi, pert, &
                   scale, scale, diag, nwords, mode, eq, lv, nz, work, unread, unread, en_names, &
                   en_rows, en_cols, r, jac)
    call check(eq == 1 .and. nz == nc + 3, 'counters of the enthalpy relation')
    call host_vap_enthalpy(x(temp), x(pres), y, ncomp, comps, method, diag, host_prop_flags, one, &
                           h, dh, ierr)
    write (*, '(A, ES16.8, A, ES10.3)') 'vapour molar enthalpy ', hv, ' J/kmol; EN residual ', r(1)
    call check(abs(r(1)) <= 1d-9 * abs(hv), 'EN residual at the flash enthalpy')
    call check(abs(h - hv) <= 1d-9 * abs(hv), 'host vapour enthalpy at the flash enthalpy')
  end subroutine

end program
