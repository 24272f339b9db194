! Reads each case of read_cases.txt with the compiler's runtime.
! A case: "@ label", "F format" (F * for a free-form read), optionally "M internal" (the
! records are a text in memory, else a file), "T items" (C<len> texts, then I integers,
! then R doubles, then S singles, e.g. "T C4 R R"), then its records, "> " and the record.
! Output: "@ label", "status OK", "status END" or "status ERR"; after OK, one line per item
! (C [text], I value, R and S as the bits of the value in hexadecimal) and, for a file,
! "next " and the record that a further read would take, or "next END".
! Items start as "?" texts, -7777 and -7777.0, so that items left unread show.
program golden_read
  use caselib
  implicit none
  character(len=maxlen) :: line, label, fmt, types, nextrec
  integer :: nn
  character(len=maxlen) :: recs(200)
  integer :: reclen(200), nrec, n, ios, ios2, k, nc, ni, nr, ns, clen, p
  logical :: internal
  character(len=:), allocatable :: c(:)
  character(len=:), allocatable :: buf(:)
  integer :: iv(400)
  real(8) :: rv(400)
  real(4) :: sv(400)
  character(len=8) :: tok

  open(10, file='read_cases.txt', status='old', action='read')
  open(20, file='read_cases.golden', status='replace')
  call getline(10, line, n, ios)
  do
    call next_case(10, line, n, ios)
    if (ios /= 0) exit
    label = line(1:n)
    fmt = ' '; types = ' '; internal = .false.; nrec = 0
    do
      call getline(10, line, n, ios)
      if (ios /= 0) exit
      if (line(1:2) == '@ ') exit
      if (n == 0 .or. line(1:1) == '#') cycle
      select case (line(1:1))
      case ('F')
        fmt = line(3:n)
      case ('M')
        internal = line(3:n) == 'internal'
      case ('T')
        types = line(3:n)
      case ('>')
        nrec = nrec + 1
        recs(nrec) = line(3:max(n,2))
        reclen(nrec) = max(n - 2, 0)
      end select
    end do
    ! Count the items of each kind.
    nc = 0; ni = 0; nr = 0; ns = 0; clen = 1
    p = 1
    do
      call next_token(types, p, tok)
      if (tok == ' ') exit
      select case (tok(1:1))
      case ('C')
        nc = nc + 1
        read(tok(2:), *) clen
      case ('I')
        ni = ni + 1
      case ('R')
        nr = nr + 1
      case ('S')
        ns = ns + 1
      end select
    end do
    allocate(character(len=clen) :: c(max(nc,1)))
    c = repeat('?', clen)
    iv = -7777; rv = -7777d0; sv = -7777.0
    if (internal) then
      allocate(character(len=maxlen) :: buf(max(nrec,1)))
      buf = ' '
      do k = 1, nrec
        buf(k) = recs(k)(1:reclen(k))
      end do
      if (trim(fmt) == '*') then
        read(buf(1:nrec), *, iostat=ios2) c(1:nc), iv(1:ni), rv(1:nr), sv(1:ns)
      else
        read(buf(1:nrec), fmt, iostat=ios2) c(1:nc), iv(1:ni), rv(1:nr), sv(1:ns)
      end if
      deallocate(buf)
    else
      open(11, file='records.txt', status='replace')
      do k = 1, nrec
        write(11, '(A)') recs(k)(1:reclen(k))
      end do
      close(11)
      open(11, file='records.txt', status='old')
      if (trim(fmt) == '*') then
        read(11, *, iostat=ios2) c(1:nc), iv(1:ni), rv(1:nr), sv(1:ns)
      else
        read(11, fmt, iostat=ios2) c(1:nc), iv(1:ni), rv(1:nr), sv(1:ns)
      end if
    end if
    write(20, '(A)') trim(label)
    if (ios2 == 0) then
      write(20, '(A)') 'status OK'
      do k = 1, nc
        write(20, '(A)') 'C [' // c(k) // ']'
      end do
      do k = 1, ni
        write(20, '(A,I0)') 'I ', iv(k)
      end do
      do k = 1, nr
        write(20, '(A,Z16.16)') 'R ', rv(k)
      end do
      do k = 1, ns
        write(20, '(A,Z8.8)') 'S ', sv(k)
      end do
      if (.not. internal) then
        nextrec = ' '
        read(11, '(A)', advance='no', size=nn, iostat=ios2) nextrec
        if (ios2 == 0 .or. is_iostat_eor(ios2)) then
          write(20, '(A)') 'next ' // nextrec(1:nn)
        else
          write(20, '(A)') 'next END'
        end if
      end if
    else if (ios2 < 0) then
      write(20, '(A)') 'status END'
    else
      write(20, '(A)') 'status ERR'
    end if
    if (.not. internal) close(11)
    deallocate(c)
  end do
  close(20)
contains
  subroutine next_token(s, p, tok)
    character(len=*), intent(in) :: s
    integer, intent(inout) :: p
    character(len=8), intent(out) :: tok
    integer :: q
    tok = ' '
    do while (p <= len_trim(s))
      if (s(p:p) /= ' ') exit
      p = p + 1
    end do
    if (p > len_trim(s)) return
    q = p
    do while (q <= len(s))
      if (s(q:q) == ' ') exit
      q = q + 1
    end do
    tok = s(p:q-1)
    p = q
  end subroutine
end program
