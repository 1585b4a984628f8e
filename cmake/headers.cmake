# Every header compiles on its own: one generated translation unit per header,
# holding only its include, compiled syntax-only. A precompiled header of the
# standard library and Qt Core's common classes comes first, as parsing those
# again for each of hundreds of headers would cost more than CI can spend; so
# a header that misses an include of one of them is not caught here, but one
# that misses any project header, Qt Gui, Qt Widgets, QCoro, JSON, any other
# library or a less common Qt Core class is. (All of Qt Core would cost a
# third more: a larger precompiled header is slower to load.)
# The JSON library costs as much to parse as all the rest of most headers, so
# a header whose own includes reach it, read from the text, is checked with a
# second precompiled header that holds it too: for such a header that changes
# nothing but the time.

# The precompiled headers, built once and shared by every check target (they
# all compile with the same flags).
set(TOLM_HEADER_CHECK_PCH
  <algorithm> <array> <atomic> <chrono> <cmath> <compare> <coroutine> <cstddef> <cstdint> <deque>
  <exception> <functional> <initializer_list> <limits> <map> <memory> <mutex> <optional> <set>
  <span> <stdexcept> <string> <string_view> <tuple> <type_traits> <unordered_map> <unordered_set>
  <utility> <variant> <vector>
  <QtCore/QtGlobal> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QDateTime> <QtCore/QDate> <QtCore/QUrl> <QtCore/QPointer> <QtCore/QList> <QtCore/QHash>
  <QtCore/QSet> <QtCore/QMap> <QtCore/QVariant> <QtCore/QTimer> <QtCore/QPoint> <QtCore/QRect>
  <QtCore/QSize> <QtCore/QLocale>)

# Every step, the precompiled headers' too, goes through the launcher, which
# compiles with clang where it is installed.
function(tolm_header_check_flags target)
  target_link_libraries(${target} PRIVATE tolm_external)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF
    CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/header_check_cc.sh)
endfunction()

set(pch_source ${CMAKE_BINARY_DIR}/header_check/pch.cpp)
file(CONFIGURE OUTPUT ${pch_source} CONTENT "// Only the precompiled header of the header check.\n")
add_library(tolm_header_pch OBJECT EXCLUDE_FROM_ALL ${pch_source})
tolm_header_check_flags(tolm_header_pch)
target_precompile_headers(tolm_header_pch PRIVATE ${TOLM_HEADER_CHECK_PCH})
set(pch_json_source ${CMAKE_BINARY_DIR}/header_check/pch_json.cpp)
file(CONFIGURE OUTPUT ${pch_json_source} CONTENT "// Only the precompiled header of the header check.\n")
add_library(tolm_header_pch_json OBJECT EXCLUDE_FROM_ALL ${pch_json_source})
tolm_header_check_flags(tolm_header_pch_json)
target_precompile_headers(tolm_header_pch_json PRIVATE ${TOLM_HEADER_CHECK_PCH} <nlohmann/json.hpp>)

# Sets out_var to the headers under root (relative paths) whose text, or that
# of a project header they include, includes the JSON library.
include(${CMAKE_CURRENT_LIST_DIR}/header_reach.cmake)
function(tolm_headers_reaching_json out_var root headers)
  set(seeds)
  foreach(header ${headers})
    tolm_include_lines(${root}/${header} ${root} deps_${header} lines)
    if(lines MATCHES "<nlohmann/json\\.hpp>")
      list(APPEND seeds ${header})
    endif()
  endforeach()
  tolm_reach_closure(reach "${headers}" ${seeds})
  set(${out_var} ${reach} PARENT_SCOPE)
endfunction()

# Target of one syntax-only unit per header under root; ALL puts it in the
# default build. LAYERS: root is src, and each header compiles against its
# own layer's include root (cmake/layers.cmake), so a header that needs one
# of a higher layer fails here too.
function(tolm_header_check target root)
  cmake_parse_arguments(H "ALL;LAYERS" "" "" ${ARGN})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.h)
  tolm_headers_reaching_json(json_headers ${root} "${headers}")
  foreach(layer ${TOLM_LAYERS})
    foreach(folder ${TOLM_LAYER_${layer}_FOLDERS})
      set(layer_of_${folder} ${layer})
    endforeach()
  endforeach()
  set(groups)
  foreach(header ${headers})
    set(unit ${CMAKE_BINARY_DIR}/header_check/${target}/${header}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
    set(group all)
    if(H_LAYERS)
      string(REGEX MATCH "^[^/]+" folder "${header}")
      set(group ${layer_of_${folder}})
    endif()
    if(header IN_LIST json_headers)
      set(part json)
    else()
      set(part plain)
    endif()
    if(NOT DEFINED units_${group}_${part})
      list(APPEND groups ${group})
    endif()
    list(APPEND units_${group}_${part} ${unit})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  if(H_ALL)
    add_custom_target(${target} ALL)
  else()
    add_custom_target(${target})
  endif()
  foreach(group ${groups})
    if(group STREQUAL "all")
      set(name ${target})
      # Headers outside src/ (the refusal tests' own) see every layer.
      set(include_root ${root} ${TOLM_LAYER_ROOTS}/app)
    else()
      set(name ${target}_${group})
      set(include_root ${TOLM_LAYER_ROOTS}/${group})
    endif()
    foreach(part plain json)
      if(part STREQUAL "json")
        set(pch tolm_header_pch_json)
      else()
        set(pch tolm_header_pch)
      endif()
      if(NOT units_${group}_${part})
        continue()
      endif()
      add_library(${name}_${part} OBJECT EXCLUDE_FROM_ALL ${units_${group}_${part}})
      tolm_header_check_flags(${name}_${part})
      target_include_directories(${name}_${part} PRIVATE ${include_root})
      target_precompile_headers(${name}_${part} REUSE_FROM ${pch})
      add_dependencies(${target} ${name}_${part})
    endforeach()
  endforeach()
endfunction()
