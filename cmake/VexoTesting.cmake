# Test helpers: one GoogleTest executable per library, discovered by ctest.
include(GoogleTest)

set(VEXO_TEST_MEDIA_DIR ${CMAKE_BINARY_DIR}/media CACHE PATH "Where tools/make_test_media.sh writes")

# vexo_add_gtest(<name> SOURCES ... LIBS ... [MEDIA] [DISPLAY] [XVFB <state>] [RENDER_LOOPS] [JACK]
#                [LABELS ...] [LOCKS ...])
#  MEDIA   : the tests read files made by tools/make_test_media.sh (env VEXO_TEST_MEDIA)
#  DISPLAY : each test on an Xvfb server of its own (tests/support/with_display.sh starts it)
#  XVFB    : the same on the server of fixture vexo_<state> (tests/CMakeLists.txt), e.g. xvfb_large
#  RENDER_LOOPS : every test runs twice, prefixed "basic." and "threaded.", its executable given
#            --render-loop=basic or --render-loop=threaded (its own main sets QSG_RENDER_LOOP)
#  JACK    : the tests need the shared JACK server (JACK_DEFAULT_SERVER, tests/support/with_jack.sh)
#  LOCKS   : resources the tests hold alone (e.g. vexo_dev_log for a syslog daemon on /dev/log)
function(vexo_add_gtest name)
  cmake_parse_arguments(T "MEDIA;DISPLAY;RENDER_LOOPS;JACK" "XVFB" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${VEXO_TEST_CODE_FLAGS})
  # gtest_discover_tests cannot pass a list through ENVIRONMENT, so the environment
  # travels on the launcher's command line (it also runs for discovery).
  set(fixtures "")
  set(launcher /usr/bin/env VEXO_TEST_MEDIA=${VEXO_TEST_MEDIA_DIR} VEXO_SOURCE_DIR=${PROJECT_SOURCE_DIR})
  if(T_MEDIA)
    list(APPEND fixtures vexo_media)
  endif()
  if(T_DISPLAY)
    # The launcher gives each test an Xvfb of its own (no other test's window takes its focus).
    list(APPEND launcher VEXO_XVFB_OWN=1 QT_QPA_PLATFORM=xcb QSG_RENDER_LOOP=basic
         ${PROJECT_SOURCE_DIR}/tests/support/with_display.sh)
  elseif(T_XVFB)
    list(APPEND fixtures vexo_${T_XVFB})
    list(APPEND launcher VEXO_XVFB_STATE=${CMAKE_BINARY_DIR}/${T_XVFB} QT_QPA_PLATFORM=xcb QSG_RENDER_LOOP=basic
         ${PROJECT_SOURCE_DIR}/tests/support/with_display.sh)
  endif()
  if(T_JACK)
    list(APPEND fixtures vexo_jackd)
    list(APPEND launcher VEXO_JACK_STATE=${CMAKE_BINARY_DIR}/jackd ${PROJECT_SOURCE_DIR}/tests/support/with_jack.sh)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(lists ${name}_TESTS)
  if(T_RENDER_LOOPS)
    set(lists "")
    foreach(loop basic threaded)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX ${loop}.
        EXTRA_ARGS --render-loop=${loop} TEST_LIST ${name}_${loop}_TESTS)
      list(APPEND lists ${name}_${loop}_TESTS)
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  # Discovery cannot carry list-valued properties, so they are set by a second file that
  # ctest reads after the discovered test list.
  # Tests on the one JACK server run one at a time: each listens to every port on it.
  set(locks ${T_LOCKS})
  if(T_JACK)
    list(APPEND locks vexo_jackd)
  endif()
  if(fixtures OR T_LABELS OR locks)
    set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${props} "")
    foreach(list IN LISTS lists)
      file(APPEND ${props}
        "if(${list})\n"
        "  set_tests_properties(\${${list}} PROPERTIES FIXTURES_REQUIRED \"${fixtures}\" LABELS \"${T_LABELS}\"\n"
        "    RESOURCE_LOCK \"${locks}\")\n"
        "endif()\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
  endif()
endfunction()

# vexo_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built only with VEXO_FUZZ
# (tools/fuzz.sh configures that build in its own directory).
function(vexo_add_fuzzer name)
  if(NOT VEXO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
