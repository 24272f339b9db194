! Writes each case of free_cases.txt in free form (list-directed) with the compiler's
! runtime. A case: "@ label", then its items in order, one a line: "I value" (a 4-byte
! integer), "L value" (an 8-byte integer), "D value" (a double), "S value" (a single),
! "C:text|" (the text between ":" and the last "|"). Each sequence of item kinds is one
! output statement below.
! Output: "@ label", then the line written.
program golden_free
  use caselib
  implicit none
  character(len=maxlen) :: line, label
  character(len=20) :: shape
  character(len=200) :: ct(10)
  integer :: lc(10), iv(10), n, ios, ns, nc, ni, nd, nf, nl, k
  integer(8) :: lv(10)
  real(8) :: dv(10)
  real(4) :: sv(10)

  open(10, file='free_cases.txt', status='old', action='read')
  open(20, file='free_cases.golden', status='replace')
  call getline(10, line, n, ios)
  do
    call next_case(10, line, n, ios)
    if (ios /= 0) exit
    label = line(1:n)
    shape = ' '; ns = 0; nc = 0; ni = 0; nd = 0; nf = 0; nl = 0
    do
      call getline(10, line, n, ios)
      if (ios /= 0) exit
      if (line(1:2) == '@ ') exit
      if (n == 0 .or. line(1:1) == '#') cycle
      ns = ns + 1
      shape(ns:ns) = line(1:1)
      select case (line(1:1))
      case ('I')
        ni = ni + 1
        read(line(3:n), *) iv(ni)
      case ('L')
        nl = nl + 1
        read(line(3:n), *) lv(nl)
      case ('D')
        nd = nd + 1
        read(line(3:n), *) dv(nd)
      case ('S')
        nf = nf + 1
        read(line(3:n), *) sv(nf)
      case ('C')
        nc = nc + 1
        k = index(line(1:n), '|', back=.true.)
        ct(nc) = line(3:k-1)
        lc(nc) = k - 3
      end select
    end do
    write(20, '(A)') trim(label)
    select case (trim(shape))
    case ('')
      write(20, *)
    case ('I')
      write(20, *) iv(1)
    case ('L')
      write(20, *) lv(1)
    case ('D')
      write(20, *) dv(1)
    case ('S')
      write(20, *) sv(1)
    case ('C')
      write(20, *) ct(1)(1:lc(1))
    case ('CC')
      write(20, *) ct(1)(1:lc(1)), ct(2)(1:lc(2))
    case ('CI')
      write(20, *) ct(1)(1:lc(1)), iv(1)
    case ('IC')
      write(20, *) iv(1), ct(1)(1:lc(1))
    case ('II')
      write(20, *) iv(1), iv(2)
    case ('CIC')
      write(20, *) ct(1)(1:lc(1)), iv(1), ct(2)(1:lc(2))
    case ('CICI')
      write(20, *) ct(1)(1:lc(1)), iv(1), ct(2)(1:lc(2)), iv(2)
    case ('CD')
      write(20, *) ct(1)(1:lc(1)), dv(1)
    case ('CS')
      write(20, *) ct(1)(1:lc(1)), sv(1)
    case ('ICDC')
      write(20, *) iv(1), ct(1)(1:lc(1)), dv(1), ct(2)(1:lc(2))
    case ('CSCI')
      write(20, *) ct(1)(1:lc(1)), sv(1), ct(2)(1:lc(2)), iv(1)
    case ('DDD')
      write(20, *) dv(1), dv(2), dv(3)
    case ('CCC')
      write(20, *) ct(1)(1:lc(1)), ct(2)(1:lc(2)), ct(3)(1:lc(3))
    case default
      write(20, '(A)') '!unsupported ' // trim(shape)
    end select
  end do
  close(20)
end program
