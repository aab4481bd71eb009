# The program as an MS-DOS executable: tarvo.elf linked through the linker
# script, TARVO.EXE copied out of it, then the segment map printed and the
# budget of the data segment and of the stack checked.
set(tarvo_dos_script ${CMAKE_SOURCE_DIR}/platform/dos/tarvo.ld)
set_target_properties(tarvo PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${tarvo_dos_script})
target_link_options(tarvo PRIVATE
  -m16 -nostdlib -static
  -Wl,-T,${tarvo_dos_script}
  -Wl,-u,DosProcessorCheck
  -Wl,-u,DosStart
  -Wl,--gc-sections
  -Wl,--no-check-sections
  -Wl,--orphan-handling=error
  -Wl,--no-undefined
  -Wl,--build-id=none
  -Wl,-Map,${CMAKE_BINARY_DIR}/tarvo.map)
add_custom_command(TARGET tarvo POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary -j .mz -j .text -j .data $<TARGET_FILE:tarvo> ${CMAKE_BINARY_DIR}/TARVO.EXE
  COMMAND ${CMAKE_SOURCE_DIR}/platform/dos/check-segments $<TARGET_FILE:tarvo> ${CMAKE_BINARY_DIR}/TARVO.EXE
    ${CMAKE_BINARY_DIR}
  COMMENT "TARVO.EXE and its segment map"
  VERBATIM)
