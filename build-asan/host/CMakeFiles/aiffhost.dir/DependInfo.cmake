
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-lead/host/drivers.cpp" "host/CMakeFiles/aiffhost.dir/drivers.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/drivers.cpp.o.d"
  "/work/wt-lead/host/elf_section.cpp" "host/CMakeFiles/aiffhost.dir/elf_section.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/elf_section.cpp.o.d"
  "/work/wt-lead/host/exchange.cpp" "host/CMakeFiles/aiffhost.dir/exchange.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/exchange.cpp.o.d"
  "/work/wt-lead/host/host.cpp" "host/CMakeFiles/aiffhost.dir/host.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/host.cpp.o.d"
  "/work/wt-lead/host/host_file.cpp" "host/CMakeFiles/aiffhost.dir/host_file.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/host_file.cpp.o.d"
  "/work/wt-lead/host/host_memory.cpp" "host/CMakeFiles/aiffhost.dir/host_memory.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/host_memory.cpp.o.d"
  "/work/wt-lead/host/image.cpp" "host/CMakeFiles/aiffhost.dir/image.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/image.cpp.o.d"
  "/work/wt-lead/host/pipl.cpp" "host/CMakeFiles/aiffhost.dir/pipl.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/pipl.cpp.o.d"
  "/work/wt-lead/host/plugin_loader.cpp" "host/CMakeFiles/aiffhost.dir/plugin_loader.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/plugin_loader.cpp.o.d"
  "/work/wt-lead/host/result_text.cpp" "host/CMakeFiles/aiffhost.dir/result_text.cpp.o" "gcc" "host/CMakeFiles/aiffhost.dir/result_text.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
