# Empty dependencies file for aiff.
# This may be replaced when dependencies are built.
