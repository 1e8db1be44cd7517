# The Windows program folder and its zip, telvora-VERSION-windows-x64.zip:
#
#   telvora.exe Ostrel.exe telvora-cli.exe   the programs
#   dll\Kestrin.dll  help\telvora.chm  user\ custom\ (the starter schemes) temp\
#   Qt6*.dll, the MinGW runtime, platforms\qwindows.dll, styles\, the Chinese
#   translations of Qt's own texts (translations\), qt.conf pointing Qt there
#
# The build lays out the same folder in bin/ (windows_runtime), so that the
# programs and the suites run there under wine as they will from the zip.
#
#   cmake --build build-win && (cd build-win && cpack)

get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
set(mingw_runtime_dirs /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
set(mingw_runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(qt_libraries Core Gui Widgets)
set(qt_plugins platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
               imageformats/qico.dll)
# Debian's qt6-translations-l10n: the same catalogues on every system (qt_zh_CN
# names the other two, and loads only with them).
set(qt_translations /usr/share/qt6/translations/qt_zh_CN.qm
                    /usr/share/qt6/translations/qtbase_zh_CN.qm
                    /usr/share/qt6/translations/qtmultimedia_zh_CN.qm)

set(runtime_files)
foreach(dll ${mingw_runtime})
  find_file(path_${dll} ${dll} PATHS ${mingw_runtime_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT path_${dll})
    message(FATAL_ERROR "The MinGW runtime ${dll} is missing (Debian: g++-mingw-w64-x86-64-posix)")
  endif()
  list(APPEND runtime_files "${path_${dll}}|.")
endforeach()
foreach(lib ${qt_libraries} Test)
  list(APPEND runtime_files "${qt_prefix}/bin/Qt6${lib}.dll|.")
endforeach()
foreach(plugin ${qt_plugins})
  get_filename_component(sub ${plugin} DIRECTORY)
  list(APPEND runtime_files "${qt_prefix}/plugins/${plugin}|${sub}")
endforeach()
foreach(qm ${qt_translations})
  if(NOT EXISTS ${qm})
    message(FATAL_ERROR "${qm} is missing (Debian: qt6-translations-l10n)")
  endif()
  list(APPEND runtime_files "${qm}|translations")
endforeach()

set(qt_conf ${CMAKE_CURRENT_BINARY_DIR}/qt.conf)
file(WRITE ${qt_conf} "[Paths]\nPrefix=.\nPlugins=.\nTranslations=translations\n")

set(stamps)
foreach(entry ${runtime_files})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 from)
  list(GET parts 1 sub)
  get_filename_component(name ${from} NAME)
  set(to ${TELVORA_APP_DIR}/${sub}/${name})
  set(strip_command)
  if(name MATCHES "\\.dll$")
    set(strip_command COMMAND ${CMAKE_STRIP} --strip-unneeded ${to})
  endif()
  add_custom_command(OUTPUT ${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TELVORA_APP_DIR}/${sub}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to}
    ${strip_command}
    DEPENDS ${from} VERBATIM)
  list(APPEND stamps ${to})
endforeach()
add_custom_command(OUTPUT ${TELVORA_APP_DIR}/qt.conf
  COMMAND ${CMAKE_COMMAND} -E copy ${qt_conf} ${TELVORA_APP_DIR}/qt.conf
  DEPENDS ${qt_conf} VERBATIM)
add_custom_target(windows_runtime ALL DEPENDS ${stamps} ${TELVORA_APP_DIR}/qt.conf)

# ---- The zip ----------------------------------------------------------------
install(TARGETS telvora Ostrel telvora-cli RUNTIME DESTINATION .)
install(TARGETS Kestrin RUNTIME DESTINATION dll LIBRARY DESTINATION dll)
install(DIRECTORY ${TELVORA_APP_DIR}/help/ DESTINATION help)
foreach(entry ${runtime_files})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 from)
  list(GET parts 1 sub)
  get_filename_component(name ${from} NAME)
  if(NOT name STREQUAL "Qt6Test.dll")
    install(FILES ${TELVORA_APP_DIR}/${sub}/${name} DESTINATION ${sub})
  endif()
endforeach()
install(FILES ${qt_conf} DESTINATION .)
set(empty ${CMAKE_CURRENT_BINARY_DIR}/empty)
foreach(sub user custom temp)
  file(MAKE_DIRECTORY ${empty}/${sub})
endforeach()
install(DIRECTORY ${empty}/user ${empty}/custom ${empty}/temp DESTINATION .)
# custom/ starts with the starter schemes and their tables' licence, as the
# Linux build makes them from OpenCC's tables (Windows has no opencc_dict).
install(DIRECTORY ${TELVORA_HOST_BUILD}/starter/schemes/ DESTINATION custom)

set(CPACK_PACKAGE_NAME telvora)
set(CPACK_PACKAGE_VENDOR Telvora)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME telvora-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
