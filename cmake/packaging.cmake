# SPDX-License-Identifier: MIT
# CPack settings for the Debian package: `cpack -G DEB` in the build directory
# (scripts/package.sh does the whole build and checks the result).

set(CUBEDEMO_PACKAGE_MAINTAINER
    "The OpenGL Cube Demo 4 developers <cubedemo4@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME cubedemo4)
set(CPACK_PACKAGE_VENDOR "The OpenGL Cube Demo 4 developers")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/cubedemo4/cubedemo4")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated, lit OpenGL scene driven from the keyboard")
set(CPACK_PACKAGE_DESCRIPTION
    "One window with an animated, lit OpenGL scene: a blue diamond ring and a
cluster of red hexagonal prisms turning against each other, and a
colour-cycling satellite circling them. Keys choose the rotation axis,
reverse or pause the rotation, change its speed, the size of the scene and
the distance of the camera, and hide the satellite; the scene can also be
shown full screen.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_CUBEDEMO_STRIP "${CMAKE_STRIP}")
set(CPACK_CUBEDEMO_STRIP_FILES "${CMAKE_INSTALL_BINDIR}/cubedemo4;${CUBEDEMO_READER_DIR}/cursor-reader")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-notes.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CUBEDEMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so shlibdeps cannot see them: the xcb platform
# plugin, a font with the Traditional Chinese menu captions (without one
# the menus cannot be read), and the Wayland plugin (without it a Wayland
# desktop runs the program through XWayland).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-arphic-uming | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
