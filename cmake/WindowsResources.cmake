# The programs' pictures on Windows, taken from a Linux build's renderings
# (desktop/CMakeLists.txt): Qt's SVG module is not built for Windows.

# telvora_windows_resources(TARGET BUTTONS_QRC ICON): a resource file for
# TARGET with ICON's picture under the name ":/ICON.svg" and, when BUTTONS_QRC
# is given, every picture that file lists, under the names it gives them, as
# PNG renderings.
function(telvora_windows_resources target buttons_qrc icon)
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}_windows.qrc)
  set(body "<RCC>\n  <qresource prefix=\"/\">\n")
  string(APPEND body "    <file alias=\"${icon}.svg\">${TELVORA_HOST_BUILD}/desktop/icons/64x64/${icon}.png</file>\n")
  if(buttons_qrc)
    file(STRINGS ${buttons_qrc} lines REGEX "<file>")
    foreach(line ${lines})
      string(REGEX REPLACE ".*<file>(.*)</file>.*" "\\1" name "${line}")
      get_filename_component(stem ${name} NAME_WE)
      string(APPEND body "    <file alias=\"${name}\">${TELVORA_WINDOWS_ICONS}/icons/${stem}.png</file>\n")
    endforeach()
  endif()
  string(APPEND body "  </qresource>\n</RCC>\n")
  file(GENERATE OUTPUT ${qrc} CONTENT "${body}")
  target_sources(${target} PRIVATE ${qrc})
endfunction()

# telvora_windows_icon(TARGET ICON): ICON.ico as the executable's own icon,
# the one Explorer and the taskbar show.
function(telvora_windows_icon target icon)
  if(NOT WIN32)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.rc)
  file(TO_CMAKE_PATH "${TELVORA_WINDOWS_ICONS}/${icon}.ico" ico)
  file(GENERATE OUTPUT ${rc} CONTENT "1 ICON \"${ico}\"\n")
  target_sources(${target} PRIVATE ${rc})
endfunction()
