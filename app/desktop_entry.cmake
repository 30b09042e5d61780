# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the desktop entry for an install prefix:
#   cmake -DTEMPLATE=quirna.desktop.in -DPREFIX=/usr -DOUTPUT=quirna.desktop -P desktop_entry.cmake
# Also included by the install step, which sets the same three variables.
#
# Under /usr and /usr/local the program is on every user's PATH and the icon in a theme folder
# that desktops search, so the entry names both; any other prefix (a portable folder) gets
# absolute paths, so the entry works wherever the user copies it.
foreach(required TEMPLATE PREFIX OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "desktop_entry.cmake: ${required} is not set")
    endif()
endforeach()

get_filename_component(quirna_prefix "${PREFIX}" ABSOLUTE)
if(quirna_prefix STREQUAL "/usr" OR quirna_prefix STREQUAL "/usr/local")
    set(QUIRNA_DESKTOP_EXEC "quirna")
    set(QUIRNA_DESKTOP_ICON "quirna")
else()
    # Quoted, with the characters that stay special inside quotes escaped (Exec key rules),
    # then every backslash doubled once more for the string value itself.
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quirna_exec "${quirna_prefix}/bin/quirna")
    string(REPLACE "\\" "\\\\" quirna_exec "${quirna_exec}")
    set(QUIRNA_DESKTOP_EXEC "\"${quirna_exec}\"")
    set(QUIRNA_DESKTOP_ICON "${quirna_prefix}/share/icons/hicolor/32x32/apps/quirna.png")
endif()
# A data file whatever the template's mode (a git archive's files are 0664).
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
