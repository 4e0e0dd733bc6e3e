# Empty compiler generated dependencies file for aiff_core.
# This may be replaced when dependencies are built.
