# SPDX-License-Identifier: GPL-2.0-or-later
# What the Windows program needs beside it at run time: the C++ runtime's and Qt's DLLs, the
# platform and style plugins, Qt's Japanese translation and a qt.conf that points Qt at
# them (Qt's own paths are those of the build machine's cache). Copied into the build's bin/
# by the target nubrel_runtime, so that the programs and the GUI tests run from there under
# Wine, and installed beside the programs, which is the tree the MSI is made of.

# The C++ runtime, as the compiler links it.
set(nubrel_runtime_files)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
    message(FATAL_ERROR "${dll} not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  get_filename_component(dll_path "${dll_path}" REALPATH)
  list(APPEND nubrel_runtime_files "${dll_path}")
endforeach()

set(nubrel_qt_modules Core Gui Widgets PrintSupport)
if(TARGET Qt6::Svg)
  list(APPEND nubrel_qt_modules Svg)
endif()
set(nubrel_qt_dlls)
foreach(module ${nubrel_qt_modules})
  list(APPEND nubrel_qt_dlls "$<TARGET_FILE:Qt6::${module}>")
endforeach()

# The windows platform and its native style; offscreen for the tests, in the build only.
set(nubrel_platform_plugins "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>")
set(nubrel_style_plugins)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  list(APPEND nubrel_style_plugins "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>")
endif()

# Qt's Japanese translation, when the Qt build has it (tools/qt-mingw.sh puts it there).
set(nubrel_qt_translations "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ja.qm")
if(NOT EXISTS "${nubrel_qt_translations}")
  set(nubrel_qt_translations)
endif()

set(nubrel_qt_conf "${CMAKE_BINARY_DIR}/generated/qt.conf")
file(WRITE "${nubrel_qt_conf}" "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

set(bin "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
set(copy ${CMAKE_COMMAND} -E copy_if_different)
set(nubrel_runtime_commands
  COMMAND ${CMAKE_COMMAND} -E make_directory "${bin}/platforms" "${bin}/styles" "${bin}/translations"
  COMMAND ${copy} ${nubrel_runtime_files} ${nubrel_qt_dlls} "${nubrel_qt_conf}" "${bin}"
  COMMAND ${copy} ${nubrel_platform_plugins} "$<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>" "${bin}/platforms")
if(nubrel_style_plugins)
  list(APPEND nubrel_runtime_commands COMMAND ${copy} ${nubrel_style_plugins} "${bin}/styles")
endif()
if(nubrel_qt_translations)
  list(APPEND nubrel_runtime_commands COMMAND ${copy} ${nubrel_qt_translations} "${bin}/translations")
endif()
if(BUILD_TESTING)
  list(APPEND nubrel_runtime_commands COMMAND ${copy} "$<TARGET_FILE:Qt6::Test>" "${bin}")
endif()
add_custom_target(nubrel_runtime ALL ${nubrel_runtime_commands} VERBATIM)

install(FILES ${nubrel_runtime_files} ${nubrel_qt_dlls} "${nubrel_qt_conf}" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${nubrel_platform_plugins} DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
if(nubrel_style_plugins)
  install(FILES ${nubrel_style_plugins} DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
endif()
if(nubrel_qt_translations)
  install(FILES ${nubrel_qt_translations} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
endif()

# The manual pages as HTML, for a system without man (groff's HTML device, when there).
find_program(NUBREL_GROFF groff)
if(NUBREL_GROFF)
  set(nubrel_html_pages)
  foreach(page nubrel nubrelctl)
    set(html "${CMAKE_BINARY_DIR}/doc/${page}.html")
    add_custom_command(OUTPUT "${html}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/doc"
      COMMAND sh -c "\"$0\" -man -Thtml -P-l -P-r \"$1\" > \"$2\"" "${NUBREL_GROFF}"
              "${PROJECT_SOURCE_DIR}/man/${page}.1" "${html}"
      DEPENDS "${PROJECT_SOURCE_DIR}/man/${page}.1" VERBATIM)
    list(APPEND nubrel_html_pages "${html}")
  endforeach()
  add_custom_target(nubrel_html_manual ALL DEPENDS ${nubrel_html_pages})
  install(FILES ${nubrel_html_pages} DESTINATION doc)
endif()
