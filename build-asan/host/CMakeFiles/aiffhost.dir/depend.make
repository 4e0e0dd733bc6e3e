# Empty dependencies file for aiffhost.
# This may be replaced when dependencies are built.
