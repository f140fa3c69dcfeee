# Run by CPack on the package's staging folder: strips the programs as
# Debian's own tools do, with the compiler's .comment and .note sections,
# which plain `strip` leaves in.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_TONELIFT_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Cannot strip ${program}")
  endif()
endforeach()
