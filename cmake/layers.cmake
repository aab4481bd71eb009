# Layered include roots: tarvo_layer_include_root(target folder...) gives target an include
# directory that holds the named source folders and nothing else, so a header
# of any other folder cannot be found from the target's sources. Where the
# platform folder is seen, the include folder of the machine the build is for
# is seen too (TARVO_HOST_DIR/include): it holds host/ alone, the records
# whose layout differs by machine.
function(tarvo_layer_include_root target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    if(folder STREQUAL "platform")
      target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${TARVO_HOST_DIR}/include>)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
