# CMake generated Testfile for 
# Source directory: /work/wt-lead
# Build directory: /work/wt-lead/build-asan
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("src/plugin/format/aiff")
subdirs("host")
subdirs("tools/iffhost")
subdirs("tests")
