! Shared helpers of the golden makers: reading the case files line by line.
module caselib
  implicit none
  integer, parameter :: maxlen = 4000
contains
  ! Reads one line of unit u into line, its length into n; ios < 0 at the end.
  subroutine getline(u, line, n, ios)
    integer, intent(in) :: u
    character(len=maxlen), intent(out) :: line
    integer, intent(out) :: n, ios
    line = ' '
    n = 0
    read(u, '(A)', advance='no', size=n, iostat=ios) line
    if (is_iostat_eor(ios)) ios = 0
  end subroutine

  ! Reads on from line until a case's "@ label" line stands in it; ios < 0 at the end.
  subroutine next_case(u, line, n, ios)
    integer, intent(in) :: u
    character(len=maxlen), intent(inout) :: line
    integer, intent(inout) :: n, ios
    do while (ios == 0)
      if (line(1:2) == '@ ') return
      call getline(u, line, n, ios)
    end do
  end subroutine
end module
