file(REMOVE_RECURSE
  "CMakeFiles/aiff_resources.dir/pipl.cpp.o"
  "CMakeFiles/aiff_resources.dir/pipl.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/aiff_resources.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
