# gfortran is the reference of the format engine: golden.f90 renders the case tables of
# tests/data/fortran_io with gfortran's own formatted I/O, and the tests compare.
find_program(VELSIFT_GFORTRAN gfortran REQUIRED)
set(fio_golden_dir ${CMAKE_CURRENT_BINARY_DIR}/fortran_io_golden)
set(fio_tables ${PROJECT_SOURCE_DIR}/tests/data/fortran_io)
set(fio_golden_exe ${fio_golden_dir}/golden)
add_custom_command(
  OUTPUT ${fio_golden_exe}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fio_golden_dir}
  COMMAND ${VELSIFT_GFORTRAN} -O0 -o ${fio_golden_exe} ${CMAKE_CURRENT_SOURCE_DIR}/fortran_io/golden.f90
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fortran_io/golden.f90
  WORKING_DIRECTORY ${fio_golden_dir}
  COMMENT "Building the gfortran reference of the format engine")
add_custom_command(
  OUTPUT ${fio_golden_dir}/write.golden
  COMMAND ${fio_golden_exe} write ${fio_tables}/write_cases.txt ${fio_golden_dir}/write.golden
  DEPENDS ${fio_golden_exe} ${fio_tables}/write_cases.txt
  WORKING_DIRECTORY ${fio_golden_dir}
  COMMENT "gfortran: golden records of write_cases.txt")
add_custom_command(
  OUTPUT ${fio_golden_dir}/read.golden
  COMMAND ${fio_golden_exe} read ${fio_tables}/read_cases.txt ${fio_golden_dir}/read.golden
  DEPENDS ${fio_golden_exe} ${fio_tables}/read_cases.txt
  WORKING_DIRECTORY ${fio_golden_dir}
  COMMENT "gfortran: golden values of read_cases.txt")
add_custom_target(fortran_io_golden DEPENDS ${fio_golden_dir}/write.golden ${fio_golden_dir}/read.golden)
add_dependencies(test_fortran_io fortran_io_golden)
target_compile_definitions(test_fortran_io PRIVATE
  FIO_GOLDEN_EXE="${fio_golden_exe}"
  FIO_WRITE_TABLE="${fio_tables}/write_cases.txt"
  FIO_WRITE_GOLDEN="${fio_golden_dir}/write.golden"
  FIO_READ_TABLE="${fio_tables}/read_cases.txt"
  FIO_READ_GOLDEN="${fio_golden_dir}/read.golden")
