# Empty dependencies file for aiff_resources.
# This may be replaced when dependencies are built.
