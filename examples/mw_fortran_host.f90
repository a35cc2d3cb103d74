! A Fortran host of the library through the qev module (fortran/qev.f90):
! bind(C) interfaces, 64-bit integers and reals, the shared data as bind(C)
! variables. It drives one molecular-weight block through DIM, SPR, RES and
! JAC.
program mw_fortran_host
  use qev
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t
  implicit none

  integer(c_int64_t) :: nc = 2, comps(2) = [1_c_int64_t, 2_c_int64_t]
  integer(c_int64_t) :: xi = 7, mi = 12, nw = 8, mode, eq, lv, nz
  integer(c_int64_t) :: names(32), rows(8), cols(8)
  real(c_double) :: x(2) = [0.2d0, 0.3d0], m = 25d0, work(2), res(4), values(8)
  real(c_double) :: a
  integer(c_int64_t) :: unread = 0
  integer :: failures = 0

  host_param_offsets(306) = 500
  host_param_store(501) = 18.01528d0
  host_param_store(502) = 32.04186d0
  a = 0.4d0 * 18.01528d0 + 0.6d0 * 32.04186d0

  do mode = 0, 4
    if (mode == 1) cycle  ! names need the block identifier; the C host covers them
    eq = 2; lv = 100; nz = 3
    call qev_mwset(nc, comps, x, m, xi, mi, nw, mode, eq, lv, nz, work, &
                   unread, unread, names, rows, cols, res, values)
    if (eq /= 3 .or. lv /= 100 .or. nz /= 6) failures = failures + 1
  end do

  if (rows(4) /= 3 .or. cols(4) /= 7 .or. cols(5) /= 8 .or. cols(6) /= 12) failures = failures + 1
  if (abs(res(3) - (a - 25d0)) > 1d-12) failures = failures + 1
  if (abs(values(4) - (18.01528d0 - a) / 0.5d0) > 1d-12) failures = failures + 1
  if (abs(values(6) + 1d0) > 0d0) failures = failures + 1

  write (*, '(A, F14.10, A, 3F14.8)') 'residual ', res(3), ', jacobian', values(4:6)
  if (failures /= 0) then
    write (*, '(A, I0, A)') 'molecular-weight block from Fortran: ', failures, ' mismatches'
    stop 1
  end if
  write (*, '(A)') 'molecular-weight block from Fortran: as expected'
end program
