# The programs' pictures on Windows, taken from a Linux build's renderings
# (desktop/CMakeLists.txt): Qt's SVG module is not built for Windows.

# telvora_windows_resources(TARGET QRC...): each resource file again, under
# its own name (so Q_INIT_RESOURCE finds it) and with the same resource
# names, each picture a PNG rendering: a button's from desktop/windows/icons,
# a program's icon at 64 px.
function(telvora_windows_resources target)
  foreach(source ${ARGN})
    get_filename_component(qrc_name ${source} NAME)
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/windows/${qrc_name})
    set(body "<RCC>\n  <qresource prefix=\"/\">\n")
    file(STRINGS ${source} lines REGEX "<file")
    foreach(line ${lines})
      if(line MATCHES "alias=\"([^\"]*)\"")
        set(name ${CMAKE_MATCH_1})
      else()
        string(REGEX REPLACE ".*<file>(.*)</file>.*" "\\1" name "${line}")
      endif()
      get_filename_component(stem ${name} NAME_WE)
      set(png ${TELVORA_WINDOWS_ICONS}/icons/${stem}.png)
      if(NOT EXISTS ${png})
        set(png ${TELVORA_HOST_BUILD}/desktop/icons/64x64/${stem}.png)
      endif()
      if(NOT EXISTS ${png})
        message(FATAL_ERROR "${source}: no PNG rendering of ${name} in ${TELVORA_HOST_BUILD}")
      endif()
      string(APPEND body "    <file alias=\"${name}\">${png}</file>\n")
    endforeach()
    string(APPEND body "  </qresource>\n</RCC>\n")
    file(GENERATE OUTPUT ${qrc} CONTENT "${body}")
    target_sources(${target} PRIVATE ${qrc})
  endforeach()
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

# telvora_windows_manifest(TARGET): the programs' manifest (windows/telvora.manifest)
# as the executable's own: long paths where the system allows them. Our file
# layer gives the system every path in its \\?\ form as well, which needs no
# manifest; Qt's own file calls and the system's dialogs go by this one.
function(telvora_windows_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  # 1 RT_MANIFEST (24): the manifest the system reads when the program starts.
  file(GENERATE OUTPUT ${rc} CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/cmake/windows/telvora.manifest\"\n")
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/telvora.manifest)
endfunction()
