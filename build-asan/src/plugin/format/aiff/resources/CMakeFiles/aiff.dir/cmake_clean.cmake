file(REMOVE_RECURSE
  "../../../../../bin/aiff.pdb"
  "../../../../../bin/aiff.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/aiff.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
