file(REMOVE_RECURSE
  "CMakeFiles/aiffhost.dir/drivers.cpp.o"
  "CMakeFiles/aiffhost.dir/drivers.cpp.o.d"
  "CMakeFiles/aiffhost.dir/elf_section.cpp.o"
  "CMakeFiles/aiffhost.dir/elf_section.cpp.o.d"
  "CMakeFiles/aiffhost.dir/exchange.cpp.o"
  "CMakeFiles/aiffhost.dir/exchange.cpp.o.d"
  "CMakeFiles/aiffhost.dir/host.cpp.o"
  "CMakeFiles/aiffhost.dir/host.cpp.o.d"
  "CMakeFiles/aiffhost.dir/host_file.cpp.o"
  "CMakeFiles/aiffhost.dir/host_file.cpp.o.d"
  "CMakeFiles/aiffhost.dir/host_memory.cpp.o"
  "CMakeFiles/aiffhost.dir/host_memory.cpp.o.d"
  "CMakeFiles/aiffhost.dir/image.cpp.o"
  "CMakeFiles/aiffhost.dir/image.cpp.o.d"
  "CMakeFiles/aiffhost.dir/pipl.cpp.o"
  "CMakeFiles/aiffhost.dir/pipl.cpp.o.d"
  "CMakeFiles/aiffhost.dir/plugin_loader.cpp.o"
  "CMakeFiles/aiffhost.dir/plugin_loader.cpp.o.d"
  "CMakeFiles/aiffhost.dir/result_text.cpp.o"
  "CMakeFiles/aiffhost.dir/result_text.cpp.o.d"
  "libaiffhost.a"
  "libaiffhost.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/aiffhost.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
