# The include graph of the headers under src/, read from their text once:
# which project headers each includes (quoted includes, resolved as the
# compiler does: beside the header first, then from src/).
include_guard(GLOBAL)

# Reads the graph into global properties: TOLM_REACH_HEADERS (every header,
# relative to src/) and TOLM_REACH_DEPS_<header> (the project headers it
# includes) and TOLM_REACH_LINES_<header> (its include lines).
function(tolm_read_include_graph)
  get_property(read GLOBAL PROPERTY TOLM_REACH_READ)
  if(read)
    return()
  endif()
  set(root ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE headers RELATIVE ${root} ${root}/*.h)
  foreach(header ${headers})
    tolm_include_lines(${root}/${header} ${root} deps lines)
    set_property(GLOBAL PROPERTY TOLM_REACH_DEPS_${header} ${deps})
    set_property(GLOBAL PROPERTY TOLM_REACH_LINES_${header} "${lines}")
  endforeach()
  set_property(GLOBAL PROPERTY TOLM_REACH_HEADERS ${headers})
  set_property(GLOBAL PROPERTY TOLM_REACH_READ ON)
endfunction()

# The include lines of file into out_lines, and into out_deps the headers
# under root its quoted includes name (relative to root).
function(tolm_include_lines file root out_deps out_lines)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(dir ${file} DIRECTORY)
  set(deps)
  foreach(line ${lines})
    if(line MATCHES "\"([^\"]+)\"")
      set(inc ${CMAKE_MATCH_1})
      if(EXISTS ${dir}/${inc})
        file(RELATIVE_PATH inc ${root} ${dir}/${inc})
      endif()
      list(APPEND deps ${inc})
    endif()
  endforeach()
  set(${out_deps} ${deps} PARENT_SCOPE)
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

# Sets out_var to the headers of headers (relative to root) that are one of
# the further arguments or include one, directly or through others of headers. deps_<header>
# must hold each header's includes.
function(tolm_reach_closure out_var headers)
  set(reach ${ARGN})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(header ${headers})
      if(header IN_LIST reach)
        continue()
      endif()
      foreach(dep ${deps_${header}})
        if(dep IN_LIST reach)
          list(APPEND reach ${header})
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out_var} ${reach} PARENT_SCOPE)
endfunction()

# Sets out_var to the headers under src/ that are target (relative to src/)
# or reach it; computed once per target.
function(tolm_src_headers_reaching out_var target)
  string(MAKE_C_IDENTIFIER "${target}" key)
  get_property(done GLOBAL PROPERTY TOLM_REACHING_${key} SET)
  if(NOT done)
    tolm_read_include_graph()
    get_property(headers GLOBAL PROPERTY TOLM_REACH_HEADERS)
    foreach(header ${headers})
      get_property(deps_${header} GLOBAL PROPERTY TOLM_REACH_DEPS_${header})
    endforeach()
    tolm_reach_closure(reach "${headers}" ${target})
    set_property(GLOBAL PROPERTY TOLM_REACHING_${key} ${reach})
  endif()
  get_property(reach GLOBAL PROPERTY TOLM_REACHING_${key})
  set(${out_var} ${reach} PARENT_SCOPE)
endfunction()
