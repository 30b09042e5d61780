# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules (scripts/package runs it):
#   cpack --config build/package/CPackConfig.cmake -G DEB
set(CPACK_PACKAGE_NAME quirna)
set(CPACK_PACKAGE_VENDOR "QUIRNA developers")
set(CPACK_PACKAGE_CONTACT "${QUIRNA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for plain-text logs that hold one entry a line")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary line first and indents these paragraphs as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[QUIRNA is a small desktop editor for plain-text logs that hold one entry a
line, with a Japanese user interface. Besides the usual file and clipboard
commands it rewrites a whole log at once: Reverse (the lines in reverse
order), Tail cut (every line cut at the first occurrence of a text you type)
and Line insert (a rule of dashes after every line).

Files are read and written in the Windows Japanese code page (CP932) byte for
byte; UTF-8 logs are recognised and saved back as UTF-8.

1行に1件のテキストのログを編集する、日本語の画面のエディタです。]=])

# The libraries the program links come from dpkg-shlibdeps. What it cannot see: the Japanese
# font the interface is drawn in and Qt's own Japanese dialog texts. The X11 platform plugin
# ships in libqt6gui6 (found by shlibdeps) on Debian 12; the Wayland one is a separate package.
# Logs on other machines are reached through the user's own ssh client.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, openssh-client")

# lintian's overrides, each with its reason on the line before it, travel in the package only: the
# component debian, which a plain cmake --install leaves out and CPack installs beside the rest.
set(quirna_lintian_overrides "")
if(QUIRNA_MAINTAINER STREQUAL QUIRNA_DEFAULT_MAINTAINER)
    string(REGEX REPLACE ".*<(.*)>.*" "\\1" quirna_address "${QUIRNA_MAINTAINER}")
    string(APPEND quirna_lintian_overrides [=[
# Default of QUIRNA_MAINTAINER, unreachable on purpose: whoever hands the package on sets it.
quirna: bogus-mail-host Maintainer @quirna_address@
# The changelog's entry is signed by the same default maintainer.
quirna: bogus-mail-host-in-debian-changelog @quirna_address@ *
]=])
endif()
if(quirna_lintian_overrides)
    file(CONFIGURE OUTPUT lintian-overrides CONTENT "${quirna_lintian_overrides}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
            DESTINATION share/lintian/overrides RENAME quirna
            COMPONENT debian EXCLUDE_FROM_ALL)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
    ${CMAKE_BINARY_DIR} ${PROJECT_NAME} ALL /
    ${CMAKE_BINARY_DIR} ${PROJECT_NAME} debian /)

include(CPack)
