
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-lead/tests/host/drivers_test.cpp" "tests/CMakeFiles/aiff_tests.dir/host/drivers_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/host/drivers_test.cpp.o.d"
  "/work/wt-lead/tests/host/exchange_test.cpp" "tests/CMakeFiles/aiff_tests.dir/host/exchange_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/host/exchange_test.cpp.o.d"
  "/work/wt-lead/tests/host/host_services_test.cpp" "tests/CMakeFiles/aiff_tests.dir/host/host_services_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/host/host_services_test.cpp.o.d"
  "/work/wt-lead/tests/host/pipl_test.cpp" "tests/CMakeFiles/aiff_tests.dir/host/pipl_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/host/pipl_test.cpp.o.d"
  "/work/wt-lead/tests/read/header_scan_test.cpp" "tests/CMakeFiles/aiff_tests.dir/read/header_scan_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/read/header_scan_test.cpp.o.d"
  "/work/wt-lead/tests/resources/elf_file.cpp" "tests/CMakeFiles/aiff_tests.dir/resources/elf_file.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/resources/elf_file.cpp.o.d"
  "/work/wt-lead/tests/resources/exports_test.cpp" "tests/CMakeFiles/aiff_tests.dir/resources/exports_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/resources/exports_test.cpp.o.d"
  "/work/wt-lead/tests/resources/pipl_test.cpp" "tests/CMakeFiles/aiff_tests.dir/resources/pipl_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/resources/pipl_test.cpp.o.d"
  "/work/wt-lead/tests/shell/dispatch_test.cpp" "tests/CMakeFiles/aiff_tests.dir/shell/dispatch_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/shell/dispatch_test.cpp.o.d"
  "/work/wt-lead/tests/shell/fake_host.cpp" "tests/CMakeFiles/aiff_tests.dir/shell/fake_host.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/shell/fake_host.cpp.o.d"
  "/work/wt-lead/tests/shell/file_io_test.cpp" "tests/CMakeFiles/aiff_tests.dir/shell/file_io_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/shell/file_io_test.cpp.o.d"
  "/work/wt-lead/tests/shell/memory_test.cpp" "tests/CMakeFiles/aiff_tests.dir/shell/memory_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/shell/memory_test.cpp.o.d"
  "/work/wt-lead/tests/tiled/tile_transforms_test.cpp" "tests/CMakeFiles/aiff_tests.dir/tiled/tile_transforms_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/tiled/tile_transforms_test.cpp.o.d"
  "/work/wt-lead/tests/write/tile_encoder_test.cpp" "tests/CMakeFiles/aiff_tests.dir/write/tile_encoder_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/write/tile_encoder_test.cpp.o.d"
  "/work/wt-lead/tests/write/write_analysis_test.cpp" "tests/CMakeFiles/aiff_tests.dir/write/write_analysis_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/write/write_analysis_test.cpp.o.d"
  "/work/wt-lead/tests/write/write_frame_test.cpp" "tests/CMakeFiles/aiff_tests.dir/write/write_frame_test.cpp.o" "gcc" "tests/CMakeFiles/aiff_tests.dir/write/write_frame_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-lead/build-asan/src/plugin/format/aiff/CMakeFiles/aiff_core.dir/DependInfo.cmake"
  "/work/wt-lead/build-asan/host/CMakeFiles/aiffhost.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
