# Empty dependencies file for aiff_objects.
# This may be replaced when dependencies are built.
