# Run by CPack between installing into its staging folder and packing it.
# The .tar.gz holds the program folder alone, at its top, so that it runs
# where it is unpacked, with its user/, custom/ and temp/ beside it; the
# launchers and desktop files only make sense under an installation prefix.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()
set(staging ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(program ${staging}/${CPACK_TELVORA_PROGRAM_DIR})
if(NOT IS_DIRECTORY ${program})
  message(FATAL_ERROR "The program folder ${program} was not installed")
endif()
file(GLOB top RELATIVE ${staging} ${staging}/*)
file(RENAME ${program} ${staging}.program)
foreach(entry ${top})
  file(REMOVE_RECURSE ${staging}/${entry})
endforeach()
file(REMOVE_RECURSE ${staging})
file(RENAME ${staging}.program ${staging})
# Unpacked anywhere, the archive keeps user/, custom/ and temp/ beside itself:
# it is no installed copy.
file(REMOVE ${staging}/installed)
