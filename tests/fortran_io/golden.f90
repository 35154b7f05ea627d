! Reference output for the format engine's tests: gfortran's own formatted I/O applied to
! the rows of a case table.
!
!   golden write <table> <out>   rows "kinds | format | values": the records written
!   golden read  <table> <out>   rows "kinds | format | [record][record]...": the values read
!
! Each row's output starts with a line "#<row number>". Kinds: one letter per item
! (R real, I integer, L logical, A text) in write tables, a '!' in front when the write is
! expected to fail ('?' when only the engine refuses it); blank-separated R, I or A<length> in read tables. A format "*" reads
! list-directed.
program golden
  implicit none
  type text_item
    character(len=:), allocatable :: s
  end type
  ! Items of the read table's current row.
  character(len=1) :: kinds(40)
  character(len=40) :: pat
  type(text_item) :: tv(40)
  real(8) :: r(40)
  integer :: iv(40), n, ios, u_out
  character(len=16) :: mode
  character(len=1024) :: table, out
  call get_command_argument(1, mode)
  call get_command_argument(2, table)
  call get_command_argument(3, out)
  if (mode == 'write') then
    call write_cases(trim(table), trim(out))
  else if (mode == 'read') then
    call read_cases(trim(table), trim(out))
  else
    stop 'usage: golden write|read <table> <out>'
  end if

contains

  subroutine split_row(line, a, b, c)
    character(len=*), intent(in) :: line
    character(len=*), intent(out) :: a, b, c
    integer :: p1, p2
    p1 = index(line, '|')
    p2 = p1 + index(line(p1+1:), '|')
    a = adjustl(line(1:p1-1))
    b = adjustl(line(p1+1:p2-1))
    c = line(p2+1:)
  end subroutine

  logical function skip_line(line)
    character(len=*), intent(in) :: line
    skip_line = len_trim(line) == 0 .or. line(1:1) == '#'
  end function

  subroutine write_cases(table, out)
    character(len=*), intent(in) :: table, out
    character(len=2048) :: line, vals
    character(len=256) :: kinds, fmt
    character(len=200) :: tok(40)
    real(8) :: r(40)
    integer :: iv(40), clen(40)
    logical :: lv(40), expect_error, same
    integer :: n, k, ios, row, u_in, u_out, u
    open(newunit=u_in, file=table, status='old', action='read')
    open(newunit=u_out, file=out, status='replace', action='write')
    row = 0
    do
      read(u_in, '(A)', iostat=ios) line
      if (ios /= 0) exit
      if (skip_line(line)) cycle
      row = row + 1
      call split_row(line, kinds, fmt, vals)
      expect_error = kinds(1:1) == '!' .or. kinds(1:1) == '?'
      if (expect_error) kinds = kinds(2:)
      n = len_trim(kinds)
      if (kinds == '-') n = 0
      if (n > 0) read(vals, *) tok(1:n)
      do k = 1, n
        clen(k) = len_trim(tok(k))
        select case (kinds(k:k))
        case ('R')
          read(tok(k), *) r(k)
        case ('I')
          read(tok(k), *) iv(k)
        case ('L')
          read(tok(k), *) lv(k)
        end select
      end do
      write(u_out, '(A,I0)') '#', row
      u = u_out
      if (expect_error) open(newunit=u, status='scratch')
      same = n > 0
      do k = 2, n
        if (kinds(k:k) /= kinds(1:1)) same = .false.
      end do
      ios = 0
      if (n == 0) then
        write(u, fmt, iostat=ios)
      else if (same .and. kinds(1:1) == 'R') then
        write(u, fmt, iostat=ios) (r(k), k = 1, n)
      else if (same .and. kinds(1:1) == 'I') then
        write(u, fmt, iostat=ios) (iv(k), k = 1, n)
      else if (same .and. kinds(1:1) == 'L') then
        write(u, fmt, iostat=ios) (lv(k), k = 1, n)
      else if (same .and. kinds(1:1) == 'A') then
        write(u, fmt, iostat=ios) (tok(k)(1:clen(k)), k = 1, n)
      else
        select case (kinds(1:n))
        case ('IA')
          write(u, fmt, iostat=ios) iv(1), tok(2)(1:clen(2))
        case ('AI')
          write(u, fmt, iostat=ios) tok(1)(1:clen(1)), iv(2)
        case ('IR')
          write(u, fmt, iostat=ios) iv(1), r(2)
        case ('RI')
          write(u, fmt, iostat=ios) r(1), iv(2)
        case ('AR')
          write(u, fmt, iostat=ios) tok(1)(1:clen(1)), r(2)
        case ('RA')
          write(u, fmt, iostat=ios) r(1), tok(2)(1:clen(2))
        case ('IIR')
          write(u, fmt, iostat=ios) iv(1), iv(2), r(3)
        case ('IRIR')
          write(u, fmt, iostat=ios) iv(1), r(2), iv(3), r(4)
        case ('RRA')
          write(u, fmt, iostat=ios) r(1), r(2), tok(3)(1:clen(3))
        case ('LIRA')
          write(u, fmt, iostat=ios) lv(1), iv(2), r(3), tok(4)(1:clen(4))
        case default
          write(u_out, '(A)') 'UNSUPPORTED KINDS ' // kinds(1:n)
        end select
      end if
      if (expect_error) then
        close(u)
        if (ios /= 0) then
          write(u_out, '(A)') 'ERROR'
        else
          write(u_out, '(A)') 'NO ERROR'
        end if
      end if
    end do
    close(u_in)
    close(u_out)
  end subroutine

  subroutine read_cases(table, out)
    character(len=*), intent(in) :: table, out
    character(len=2048) :: line, recs
    character(len=256) :: kinds_text, fmt
    integer :: lens(40)
    integer :: k, row, u_in, u, p, q
    open(newunit=u_in, file=table, status='old', action='read')
    open(newunit=u_out, file=out, status='replace', action='write')
    row = 0
    do
      read(u_in, '(A)', iostat=ios) line
      if (ios /= 0) exit
      if (skip_line(line)) cycle
      row = row + 1
      call split_row(line, kinds_text, fmt, recs)
      if (kinds_text(1:1) == '?') kinds_text = kinds_text(2:)
      ! Items: R, I or A<length>, separated by blanks.
      n = 0
      p = 1
      do while (p <= len_trim(kinds_text))
        if (kinds_text(p:p) == ' ') then
          p = p + 1
          cycle
        end if
        n = n + 1
        kinds(n) = kinds_text(p:p)
        q = index(kinds_text(p:), ' ') + p - 1
        if (kinds(n) == 'A') then
          read(kinds_text(p+1:q-1), *) lens(n)
          if (allocated(tv(n)%s)) deallocate(tv(n)%s)
          allocate(character(len=lens(n)) :: tv(n)%s)
          tv(n)%s(:) = 'init'
        end if
        p = q + 1
      end do
      pat = ''
      do k = 1, n
        pat(k:k) = kinds(k)
      end do
      r(1:n) = -7.5d0
      iv(1:n) = -77
      ! The records, each in [ ], go to a scratch file that is read back.
      open(newunit=u, status='scratch', action='readwrite')
      p = index(recs, '[')
      do while (p > 0)
        q = index(recs(p+1:), ']') + p
        write(u, '(A)') recs(p+1:q-1)
        p = index(recs(q+1:), '[')
        if (p > 0) p = p + q
      end do
      rewind(u)
      ios = 0
      if (fmt == '*') then
        call read_items(u, '*', .true.)
      else
        call read_items(u, trim(fmt), .false.)
      end if
      close(u)
      write(u_out, '(A,I0)') '#', row
      if (ios /= 0 .and. fmt /= '*') then
        write(u_out, '(A)') 'FAIL'
      else if (ios > 0) then
        write(u_out, '(A)') 'ERROR'
      else if (ios < 0) then
        write(u_out, '(A)') 'EOF'
      else
        do k = 1, n
          select case (kinds(k))
          case ('R')
            write(u_out, '(A,Z16.16)') 'R ', transfer(r(k), 0_8)
          case ('I')
            write(u_out, '(A,I0)') 'I ', iv(k)
          case ('A')
            write(u_out, '(A)') 'A [' // tv(k)%s // ']'
          end select
        end do
      end if
    end do
    close(u_in)
    close(u_out)
  end subroutine

    subroutine read_items(u, f, list)
      integer, intent(in) :: u
      character(len=*), intent(in) :: f
      logical, intent(in) :: list
      logical :: same
      integer :: k
      same = n > 0
      do k = 2, n
        if (kinds(k) /= kinds(1)) same = .false.
      end do
      if (list) then
        if (same .and. kinds(1) == 'R') then
          read(u, *, iostat=ios) (r(k), k = 1, n)
        else if (same .and. kinds(1) == 'I') then
          read(u, *, iostat=ios) (iv(k), k = 1, n)
        else if (same .and. kinds(1) == 'A') then
          read(u, *, iostat=ios) (tv(k)%s, k = 1, n)
        else
          select case (pat)
          case ('IIR')
            read(u, *, iostat=ios) iv(1), iv(2), r(3)
          case ('RA')
            read(u, *, iostat=ios) r(1), tv(2)%s
          case ('AR')
            read(u, *, iostat=ios) tv(1)%s, r(2)
          case ('RI')
            read(u, *, iostat=ios) r(1), iv(2)
          case ('IR')
            read(u, *, iostat=ios) iv(1), r(2)
          case default
            write(u_out, '(A)') 'UNSUPPORTED KINDS ' // trim(pat)
          end select
        end if
        return
      end if
      if (same .and. kinds(1) == 'R') then
        read(u, f, iostat=ios) (r(k), k = 1, n)
      else if (same .and. kinds(1) == 'I') then
        read(u, f, iostat=ios) (iv(k), k = 1, n)
      else if (same .and. kinds(1) == 'A') then
        read(u, f, iostat=ios) (tv(k)%s, k = 1, n)
      else
        select case (pat)
        case ('IIR')
          read(u, f, iostat=ios) iv(1), iv(2), r(3)
        case ('RA')
          read(u, f, iostat=ios) r(1), tv(2)%s
        case ('AR')
          read(u, f, iostat=ios) tv(1)%s, r(2)
        case ('RI')
          read(u, f, iostat=ios) r(1), iv(2)
        case ('IR')
          read(u, f, iostat=ios) iv(1), r(2)
        case ('RRAA')
          read(u, f, iostat=ios) r(1), r(2), tv(3)%s, tv(4)%s
        case ('RRRRRRRAA')
          read(u, f, iostat=ios) (r(k), k = 1, 7), tv(8)%s, tv(9)%s
        case ('RRRRRRRAARR')
          read(u, f, iostat=ios) (r(k), k = 1, 7), tv(8)%s, tv(9)%s, r(10), r(11)
        case default
          write(u_out, '(A)') 'UNSUPPORTED KINDS ' // trim(pat)
        end select
      end if
    end subroutine

end program golden
