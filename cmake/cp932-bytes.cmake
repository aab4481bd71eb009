# Turns a UTF-8 text file into its code-page-932 bytes, each line ending in
# CR LF, as a header defining NAME_BYTES (a ".byte" line for the assembler)
# and NAME_LENGTH (its byte count, as a text).
#   cmake -DINPUT=text.txt -DOUTPUT=text.h -DNAME=NAME -P cmake/cp932-bytes.cmake
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND iconv -f UTF-8 -t CP932 ${INPUT}
  OUTPUT_FILE ${OUTPUT}.cp932 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "iconv could not convert ${INPUT} to code page 932")
endif()
file(READ ${OUTPUT}.cp932 hex HEX)
file(REMOVE ${OUTPUT}.cp932)
string(REGEX MATCHALL ".." bytes "${hex}")
set(byte_list "")
foreach(byte IN LISTS bytes)
  if(byte STREQUAL "0a")
    list(APPEND byte_list 0x0d)
  endif()
  list(APPEND byte_list 0x${byte})
endforeach()
list(LENGTH byte_list length)
string(REPLACE ";" "," byte_list "${byte_list}")
get_filename_component(source_name ${INPUT} NAME)
file(WRITE ${OUTPUT}
  "// Made by cmake/cp932-bytes.cmake from ${source_name}.\n"
  "#define ${NAME}_BYTES \".byte ${byte_list}\\n\"\n"
  "#define ${NAME}_LENGTH \"${length}\"\n")
