# Explicit source lists, and a configure-time check that none is forgotten.
#
#   zem_sources(<var> <file>...)
#     Sets <var> to the files (relative to the current source dir) and
#     records them as listed.
#   zem_check_sources(<folder>...)
#     Fails the configure step when a .cpp under one of the folders is in no
#     list made by zem_sources, or a listed file does not exist. The folders
#     are globbed with CONFIGURE_DEPENDS, so a new .cpp (say, from a merge)
#     makes the next build re-run cmake and fail until it is listed.

function(zem_sources var)
  set(absolute "")
  foreach(file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE path)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "Listed source file does not exist: ${path} "
                          "(in ${CMAKE_CURRENT_LIST_FILE})")
    endif()
    list(APPEND absolute "${path}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZEM_LISTED_SOURCES ${absolute})
  set(${var} ${ARGN} PARENT_SCOPE)
endfunction()

function(zem_check_sources)
  get_property(listed GLOBAL PROPERTY ZEM_LISTED_SOURCES)
  set(missing "")
  foreach(folder IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE root)
    string(REGEX REPLACE "/+$" "" root "${root}")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/*.cpp")
    foreach(path IN LISTS found)
      if(NOT path IN_LIST listed)
        file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${path}")
        list(APPEND missing "${shown}")
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(SORT missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "These .cpp files are not in any source list:\n  ${shown}\n"
                        "Add each to the zem_sources() list of the target that builds it "
                        "(CMakeLists.txt for src/ and tools/, tests/CMakeLists.txt, "
                        "bench/CMakeLists.txt), one file per line, sorted.")
  endif()
endfunction()
