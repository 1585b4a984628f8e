# Shared build settings for the project's own targets.

# Warnings apply to our code only; third-party headers come in as system includes.
# CI turns TOLM_WERROR on (scripts/build does when CI=true), so no warning lands.
option(TOLM_WERROR "Treat compiler warnings in our own code as errors" OFF)
function(tolm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion
    -Wno-missing-field-initializers)
  # Clang's -Wconversion also warns on sign changes, which GCC's does not.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
  if(TOLM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Two precompiled headers for the heavy, stable headers every file pulls in:
# one built for tolm_base and reused by every layer and App (all compile with
# the same flags: tolm_external), and one built for TestSupport, with
# GoogleTest added, reused by every test program (all declared in
# tests/CMakeLists.txt, so they share Qt's test definitions). A precompiled
# header is large (~200 MB) and slow to build, so none is built twice.
set(TOLM_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QDateTime> <QtCore/QTimer>
  <QtCore/QDir> <QtCore/QFile>
  <nlohmann/json.hpp>
  <QCoroTask>
  <functional> <memory> <optional> <string> <vector> <map> <unordered_map>)
function(tolm_pch target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()  # and no dependency on the target that would have built it
  elseif(target STREQUAL "tolm_base")
    target_precompile_headers(${target} PRIVATE ${TOLM_PCH_HEADERS})
  elseif(target STREQUAL "TestSupport")
    target_precompile_headers(${target} PRIVATE ${TOLM_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  elseif(target MATCHES "^test_")
    target_precompile_headers(${target} REUSE_FROM TestSupport)
  else()
    target_precompile_headers(${target} REUSE_FROM tolm_base)
  endif()
endfunction()
