# The Debian package: `cpack -G DEB` in the build folder gives brimlet_<version>_<arch>.deb
# with everything that `cmake --install` installs, under /usr.
set(CPACK_PACKAGE_NAME brimlet)
set(CPACK_PACKAGE_VENDOR "Brimlet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look into Microsoft cabinet archives and extract files")
set(CPACK_PACKAGE_DESCRIPTION
    "Brimlet is a small Qt desktop program that looks into Microsoft cabinet
(.cab) archives, chained cabinet sets included. It saves a cabinet's listing
as a list file, shows the files of one or more cabinets, lets you pick files
and extracts them.

The package also holds brimlet-extract, the command-line tool on libmspack
that does every listing and extraction for Brimlet and can be used on its own.")
set(BRIMLET_MAINTAINER "Brimlet maintainers <maintainers@users.noreply.c-seed-7bc9cd8a.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${BRIMLET_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIMLET_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev). Qt loads its platform
# plugin (xcb, wayland) at run time, which no library dependency shows: without
# qt6-qpa-plugins Brimlet cannot open a window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# qt6-qpa-plugins holds the X11 plugin only; Qt's Wayland plugin is a package of its own.
# Without it Brimlet opens its window on X11 (XWayland) in a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
