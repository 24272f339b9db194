! Writes each case of write_cases.txt through its format with the compiler's runtime.
! A case: "@ label", "F format", then its items, one a line: "C<len>:text" (a text of
! that length), "I value" or "R value" (a double). The items must come as texts, then
! integers, then reals, or as (text of 4, integer, text of 1) triples.
! Output: "@ label", then the records the write produced; "!error" after a write that
! failed.
program golden_write
  use caselib
  implicit none
  character(len=maxlen) :: line, label, fmt
  character(len=:), allocatable :: c(:)
  character(len=4) :: c4(400)
  character(len=1) :: c1(400)
  integer :: iv(2000), n, ios, nc, ni, nr, clen, k, ntrip, ios2
  real(8) :: rv(2000)
  character(len=4000) :: shape
  integer :: ns
  character(len=maxlen) :: texts(2000)

  open(10, file='write_cases.txt', status='old', action='read')
  open(20, file='write_cases.golden', status='replace')
  call getline(10, line, n, ios)
  do
    call next_case(10, line, n, ios)
    if (ios /= 0) exit
    label = line(1:n)
    call getline(10, line, n, ios)
    fmt = line(3:n)
    nc = 0; ni = 0; nr = 0; ns = 0; clen = 0; shape = ' '
    do
      call getline(10, line, n, ios)
      if (ios /= 0) exit
      if (n == 0) cycle
      if (line(1:1) == '#') cycle
      if (line(1:2) == '@ ') exit
      ns = ns + 1
      select case (line(1:1))
      case ('C')
        k = index(line, ':')
        read(line(2:k-1), *) clen
        nc = nc + 1
        texts(nc) = line(k+1:n)
        shape(ns:ns) = 'C'
      case ('I')
        ni = ni + 1
        read(line(3:n), *) iv(ni)
        shape(ns:ns) = 'I'
      case ('R')
        nr = nr + 1
        read(line(3:n), *) rv(nr)
        shape(ns:ns) = 'R'
      end select
    end do
    write(20, '(A)') trim(label)
    if (is_triple(shape, ns)) then
      ! (text of 4, integer, text of 1) triples
      ntrip = ns / 3
      do k = 1, ntrip
        c4(k) = texts(2*k-1)
        c1(k) = texts(2*k)
      end do
      write(20, fmt, iostat=ios2) (c4(k), iv(k), c1(k), k = 1, ntrip)
      if (ios2 /= 0) write(20, '(A)') '!error'
    else
      allocate(character(len=max(clen,1)) :: c(max(nc,1)))
      do k = 1, nc
        c(k) = texts(k)
      end do
      write(20, fmt, iostat=ios2) c(1:nc), iv(1:ni), rv(1:nr)
      if (ios2 /= 0) write(20, '(A)') '!error'
      deallocate(c)
    end if
  end do
  close(20)
contains
  logical function is_triple(shape, ns)
    character(len=*), intent(in) :: shape
    integer, intent(in) :: ns
    integer :: j
    is_triple = ns > 0 .and. mod(ns, 3) == 0
    if (.not. is_triple) return
    do j = 1, ns, 3
      if (shape(j:j+2) /= 'CIC') is_triple = .false.
    end do
  end function
end program
