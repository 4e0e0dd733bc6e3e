
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-lead/src/plugin/format/aiff/read/chunks.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/chunks.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/chunks.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/read/header_scan.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/header_scan.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/header_scan.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/read/planar_decode.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/planar_decode.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/planar_decode.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/read/read_setup.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/read_setup.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/read_setup.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/read/tile_transforms.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/tile_transforms.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/tile_transforms.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/read/tiled_reader.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/tiled_reader.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/read/tiled_reader.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/shell/entry.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/entry.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/entry.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/shell/file_io.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/file_io.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/file_io.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/shell/memory.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/memory.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/memory.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/shell/platform_posix.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/platform_posix.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/shell/platform_posix.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/write/document_expand.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/document_expand.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/document_expand.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/write/tile_encoder.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/tile_encoder.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/tile_encoder.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/write/tile_writer.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/tile_writer.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/tile_writer.cpp.o.d"
  "/work/wt-lead/src/plugin/format/aiff/write/write_setup.cpp" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/write_setup.cpp.o" "gcc" "src/plugin/format/aiff/CMakeFiles/aiff_objects.dir/write/write_setup.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
