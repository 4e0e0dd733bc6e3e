# Empty compiler generated dependencies file for aiff_tests.
# This may be replaced when dependencies are built.
