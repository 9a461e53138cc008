include(GoogleTest)
# runner_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per test folder; each TEST becomes its own CTest case.
function(runner_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock runner_warnings)
  target_compile_definitions(${name} PRIVATE RUNNER_CONTENT_DIR="${RUNNER_CONTENT_DIR}"
                                             RUNNER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
endfunction()
