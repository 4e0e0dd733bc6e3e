# The packages: `cpack -G DEB` from a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does it), `cpack -G ZIP`
# from the Windows build.
set(CPACK_PACKAGE_NAME aiff)
set(CPACK_PACKAGE_VENDOR "The AIFF developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IFF picture file-format plug-in, command-line host and C library")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${AIFF_PACKAGE_MAINTAINER}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME aiff-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${AIFF_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The extended description; CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "The AIFF plug-in opens planar ILBM pictures (palette, bitmap, 24-bit,
hold-and-modify, masks) and tiled CIMG images (8- and 16-bit RGB and RGBA),
and saves tiled CIMG files. The package holds the plug-in, iffhost (a
command-line host that converts IFF pictures to and from PNG and Netpbm
files), and libaiffhost, a C library with pkg-config and CMake files through
which other programs read and write IFF pictures with the plug-in.")
  # Dependencies from the binaries themselves; the shared library's shlibs
  # file and ldconfig trigger.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # iffhost loads libpng when it first meets a PNG (dlopen), which
  # dpkg-shlibdeps cannot see: named here, by the soname it loads. The
  # Pillow package is Python (integrations/pillow); what it and the other
  # integrations work with is suggested, not required.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16, python3")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pil, python3-numpy, gimp, eog")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # The ldconfig trigger (CPack's own postinst and postrm call ldconfig
  # besides, which lintian only warns about). A gdk-pixbuf loader dropped
  # into its folder needs no trigger of ours: gdk-pixbuf's package has an
  # interest in that folder and updates its cache itself.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_man_pages.cmake)
endif()

include(CPack)
