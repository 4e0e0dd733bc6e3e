file(REMOVE_RECURSE
  "libaiff_core.a"
  "libaiff_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/aiff_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
