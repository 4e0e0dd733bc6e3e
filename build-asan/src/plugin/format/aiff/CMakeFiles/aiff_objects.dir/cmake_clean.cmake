file(REMOVE_RECURSE
  "CMakeFiles/aiff_objects.dir/read/chunks.cpp.o"
  "CMakeFiles/aiff_objects.dir/read/chunks.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/read/header_scan.cpp.o"
  "CMakeFiles/aiff_objects.dir/read/header_scan.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/read/planar_decode.cpp.o"
  "CMakeFiles/aiff_objects.dir/read/planar_decode.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/read/read_setup.cpp.o"
  "CMakeFiles/aiff_objects.dir/read/read_setup.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/read/tile_transforms.cpp.o"
  "CMakeFiles/aiff_objects.dir/read/tile_transforms.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/read/tiled_reader.cpp.o"
  "CMakeFiles/aiff_objects.dir/read/tiled_reader.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/shell/entry.cpp.o"
  "CMakeFiles/aiff_objects.dir/shell/entry.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/shell/file_io.cpp.o"
  "CMakeFiles/aiff_objects.dir/shell/file_io.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/shell/memory.cpp.o"
  "CMakeFiles/aiff_objects.dir/shell/memory.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/shell/platform_posix.cpp.o"
  "CMakeFiles/aiff_objects.dir/shell/platform_posix.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/write/document_expand.cpp.o"
  "CMakeFiles/aiff_objects.dir/write/document_expand.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/write/tile_encoder.cpp.o"
  "CMakeFiles/aiff_objects.dir/write/tile_encoder.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/write/tile_writer.cpp.o"
  "CMakeFiles/aiff_objects.dir/write/tile_writer.cpp.o.d"
  "CMakeFiles/aiff_objects.dir/write/write_setup.cpp.o"
  "CMakeFiles/aiff_objects.dir/write/write_setup.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/aiff_objects.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
