# Shared build settings for the project's own targets.

# Warnings apply to our code only; third-party headers come in as system includes.
# CI turns TOLM_WERROR on (scripts/build does when CI=true), so no warning lands.
option(TOLM_WERROR "Treat compiler warnings in our own code as errors" OFF)
function(tolm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion
    -Wno-missing-field-initializers)
  if(TOLM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One precompiled header set for the heavy, stable headers every file pulls in.
# A precompiled header is large (~200 MB), so the test programs declared beside
# TestSupport share its one (same flags) instead of each building and caching
# their own. Programs declared in other folders get other Qt test definitions
# (QT_TESTCASE_BUILDDIR), so they keep their own.
function(tolm_pch target)
  if(TARGET TestSupport)
    get_target_property(support_dir TestSupport SOURCE_DIR)
  endif()
  if(TARGET TestSupport AND NOT target STREQUAL "TestSupport"
     AND CMAKE_CURRENT_SOURCE_DIR STREQUAL support_dir)
    target_precompile_headers(${target} REUSE_FROM TestSupport)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QDateTime> <QtCore/QTimer>
    <QtCore/QDir> <QtCore/QFile>
    <nlohmann/json.hpp>
    <QCoroTask>
    <functional> <memory> <optional> <string> <vector> <map> <unordered_map>)
endfunction()

# One test program of every *.cpp in the calling folder, run against the real
# home server of the CTest fixture "homeserver" (tests/matrix_client/integration
# starts it and writes the env file the tests read). SERIAL runs it alone: its
# waits on a busy server fail under full parallel load.
function(tolm_live_test name)
  cmake_parse_arguments(LIVE "SERIAL" "" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE TestSupport)
  tolm_warnings(test_${name})
  tolm_pch(test_${name})
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES
    RUN_SERIAL ${LIVE_SERIAL}
    FIXTURES_REQUIRED homeserver
    TIMEOUT 900
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOLM_HOMESERVER_ENV=${CMAKE_BINARY_DIR}/tests/matrix_client/integration/homeserver.env")
endfunction()
