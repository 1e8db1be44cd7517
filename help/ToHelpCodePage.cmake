# Writes a file of the help in the help's own code page, GBK (the compiled
# help's language is 0x804; its viewer reads the contents, the index and the
# topic titles in that code page): a page's charset says so.
#   cmake -DIN=FILE -DOUT=FILE -DICONV=iconv -P ToHelpCodePage.cmake
# A character that GBK lacks stops the build, naming the file: write it as an
# HTML entity (&dagger;).
file(READ "${IN}" text)
string(REPLACE "<meta charset=\"utf-8\">" "<meta charset=\"gbk\">" text "${text}")
file(WRITE "${OUT}.utf-8" "${text}")
execute_process(COMMAND "${ICONV}" -f UTF-8 -t GBK "${OUT}.utf-8"
  OUTPUT_FILE "${OUT}" RESULT_VARIABLE status ERROR_VARIABLE error)
file(REMOVE "${OUT}.utf-8")
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${IN}: not all of it is in GBK, the help's code page: ${error}")
endif()
