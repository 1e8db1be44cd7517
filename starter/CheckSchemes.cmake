# cmake -DCLI=telvora-cli -DFOLDER=dir -P CheckSchemes.cmake
# Every scheme of FOLDER must pass `telvora-cli check`; the build stops at
# the first that does not, with its findings.
file(GLOB schemes ${FOLDER}/*.dtt)
if(NOT schemes)
  message(FATAL_ERROR "no schemes in ${FOLDER}")
endif()
foreach(scheme ${schemes})
  execute_process(COMMAND ${CLI} check ${scheme} RESULT_VARIABLE result
                  OUTPUT_VARIABLE found ERROR_VARIABLE found)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${scheme} does not pass telvora-cli check:\n${found}")
  endif()
endforeach()
