# The Debian package: `cpack -G DEB` in the build folder turns the install
# rules (the three programs, the desktop entry, the icons and the manual
# pages) into zorvik_<version>_amd64.deb.

set(ZORVIK_PACKAGE_MAINTAINER "Tovrane <${ZORVIK_SUPPORT_ADDRESS}>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
# Values reach cpack exactly as written here, quotes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VENDOR Tovrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture the screen print-outs of a GPIB instrument")
# The long description as Debian shows it: its lines as they stand, an
# empty line between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[Zorvik captures the screen print-outs of a GPIB (IEEE-488) instrument,
such as a spectrum analyser or an oscilloscope, through a "++"-style
(Prologix-compatible) USB-to-GPIB adapter on a serial port. It shows each
screen, saves it as a numbered image, prints, copies and exports it, and
saves and restores the instrument's configuration.

The package holds the desktop program zorvik, the command-line program
zorvik-cli, and zorvik-sim, a simulated adapter and instrument for trying
both without an instrument.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Packaged programs lose their debugging symbols; the build tree keeps them.
set(CPACK_STRIP_FILES ON)
# Folders the package makes are 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps. Qt's plug-ins
# are loaded at run time, so it cannot see them: the desktop program needs
# a platform plug-in to open a window and the SVG plug-in for its icons;
# TIFF, WebP and other export formats are welcome but not needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")

include(CPack)
