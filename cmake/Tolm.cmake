# Shared build settings for the project's own targets.

# Warnings apply to our code only; third-party headers come in as system includes.
function(tolm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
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
