# How test programs are registered with CTest.
#
# tonelift_add_test_program(target [WHOLE] [WIDGETS])
#   WHOLE    the program runs as one CTest test: for programs whose cases share
#            an expensive start-up (a QApplication, a child program per case),
#            where a process per case would spend most of the time starting.
#   WIDGETS  runs on Qt's offscreen platform.
# Without WHOLE every case is its own test, so long CPU-bound suites spread
# over the cores.
function(tonelift_add_test_program target)
  cmake_parse_arguments(ARG "WHOLE;WIDGETS" "" "" ${ARGN})
  # A test program's own code is checks and set-up; its time goes to the
  # libraries it tests, which keep their optimisation. -O1 compiles the
  # GoogleTest expansions far faster than -O3.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  set(environment "")
  if(ARG_WIDGETS)
    set(environment QT_QPA_PLATFORM=offscreen)
  endif()
  if(ARG_WHOLE)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    if(environment)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  else()
    if(environment)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
