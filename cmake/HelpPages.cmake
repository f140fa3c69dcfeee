# Help texts and manual pages from one source per program (dist/man/*.help).
#
# tonelift_help_page(<program> TARGET <target>)
#   Makes <program>_help.h (hyphens as underscores) for <target>, which
#   includes it as "help/<program>_help.h", and the gzipped manual page
#   <program>.1.gz, installed into man1.

# A manual page carries the date of the release it describes: the metainfo's.
file(STRINGS ${CMAKE_SOURCE_DIR}/app/io.tonelift.tonelift.metainfo.xml tonelift_release_line
     REGEX "<release version=\"${PROJECT_VERSION}\" date=\"[0-9-]+\"")
string(REGEX REPLACE ".*date=\"([0-9-]+)\".*" "\\1" TONELIFT_RELEASE_DATE "${tonelift_release_line}")
if(NOT TONELIFT_RELEASE_DATE)
  message(FATAL_ERROR "The metainfo has no <release> entry for version ${PROJECT_VERSION}")
endif()

find_program(TONELIFT_GZIP gzip REQUIRED)
set(TONELIFT_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

function(tonelift_help_page program)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  string(REPLACE "-" "_" stem ${program})
  set(source ${CMAKE_SOURCE_DIR}/dist/man/${program}.help)
  set(header ${TONELIFT_GENERATED_DIR}/help/${stem}_help.h)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${header} ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TONELIFT_GENERATED_DIR}/help ${CMAKE_BINARY_DIR}/man
    COMMAND tonelift_help_page ${source} --version ${PROJECT_VERSION} --date ${TONELIFT_RELEASE_DATE} ${header} ${page}
    # Debian's way: best compression, no name or time stamp inside.
    COMMAND ${TONELIFT_GZIP} -9nkf ${page}
    DEPENDS tonelift_help_page ${source}
    COMMENT "Help text and manual page of ${program}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${header})
  target_include_directories(${ARG_TARGET} PRIVATE ${TONELIFT_GENERATED_DIR})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
