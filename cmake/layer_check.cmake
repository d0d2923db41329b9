# The maker's libraries must build on one another one way only. CMake itself
# accepts a cycle between static libraries, and an include can run back up
# the tree without any link saying so, so both are checked at configure time:
#
#   tx_check_layers("lib:folder lib:folder ...")   lowest library first
#
# A library may link only to libraries listed before it, and a source or
# header in its folder may include only from its own folder or from the
# folders of libraries listed before it. A folder shared by several
# libraries (platform and its toolkit faces) counts at its first place.
function(tx_check_layers layers)
  set(libraries "")
  set(folders "")
  foreach(entry IN LISTS layers)
    string(REPLACE ":" ";" pair "${entry}")
    list(GET pair 0 library)
    list(GET pair 1 folder)
    list(APPEND libraries ${library})
    list(FIND folders ${folder} known)
    if(known EQUAL -1)
      list(APPEND folders ${folder})
    endif()
  endforeach()

  # Links: each library to libraries before it only.
  foreach(library IN LISTS libraries)
    if(NOT TARGET ${library})
      continue()   # left out of this build (the toolkit faces, the hosts)
    endif()
    list(FIND libraries ${library} position)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${library} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      list(FIND libraries "${link}" linked)
      if(linked GREATER_EQUAL position)
        message(FATAL_ERROR "${library} links ${link}, which lies above it: the libraries must link one way")
      endif()
    endforeach()
  endforeach()

  # Nothing sits at the root of the tree: a header there belongs to no layer,
  # so every layer could include it and the check below would not see it.
  file(GLOB stray RELATIVE ${TX_SRC_DIR} ${TX_SRC_DIR}/*.h ${TX_SRC_DIR}/*.cpp)
  foreach(name IN LISTS stray)
    message(FATAL_ERROR "src/${name} sits at the root of src, in no library: move it into the folder of the lowest library that uses it")
  endforeach()

  # Includes: "folder/file.h" names the folder of a library; it must not lie
  # above the including file's own folder. "file.h" must be a neighbour.
  foreach(folder IN LISTS folders)
    list(FIND folders ${folder} rank)
    file(GLOB sources ${TX_SRC_DIR}/${folder}/*.h ${TX_SRC_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} local_includes REGEX "^#include \"[a-z0-9_]+\\.h\"")
      foreach(line IN LISTS local_includes)
        string(REGEX REPLACE "^#include \"([a-z0-9_]+\\.h)\".*" "\\1" name "${line}")
        if(NOT EXISTS ${TX_SRC_DIR}/${folder}/${name})
          file(RELATIVE_PATH shown ${TX_SRC_DIR}/.. ${source})
          message(FATAL_ERROR "${shown} includes \"${name}\", which is not in ${folder}/: name a library's header by its folder")
        endif()
      endforeach()
      file(STRINGS ${source} includes REGEX "^#include \"[a-z0-9_/]+/[a-z0-9_]+\\.h\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([a-z0-9_/]+)/[a-z0-9_]+\\.h\".*" "\\1" target_folder "${line}")
        list(FIND folders ${target_folder} target_rank)
        if(target_rank GREATER rank)
          file(RELATIVE_PATH shown ${TX_SRC_DIR}/.. ${source})
          message(FATAL_ERROR "${shown} includes from ${target_folder}/, which lies above ${folder}/: the libraries must build on one another one way")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The player's folders (companions/player) are checked the same way: it is
# compiled as one program, so there are no links to check, but its folders
# are layers all the same.
#
#   tx_check_folder_layers(ROOT dir FOLDERS "a b c|d ..." [BAN folders headers why ...])
#
# FOLDERS lists the folders under ROOT, lowest first; "c|d" are siblings of
# one rank (the hosts of two systems), which may not include each other. A
# file may include "folder/file.h" only from its own folder or one listed
# before it, and "file.h" only from its own folder. Nothing may sit at ROOT
# itself but CMake files. BAN keeps system headers out of folders: each
# folder whose name matches `folders` (a regular expression) refuses an
# include <...> whose name begins with a match of `headers`, for `why`.
function(tx_check_folder_layers)
  cmake_parse_arguments(L "" "ROOT" "FOLDERS;BAN" ${ARGN})
  file(RELATIVE_PATH root_shown ${CMAKE_SOURCE_DIR} ${L_ROOT})
  string(REPLACE ";" " <- " order "${L_FOLDERS}")
  set(rank 0)
  set(known "")
  foreach(entry IN LISTS L_FOLDERS)
    string(REPLACE "|" ";" siblings "${entry}")
    foreach(folder IN LISTS siblings)
      list(APPEND known ${folder})
      set(rank_of_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  file(GLOB stray RELATIVE ${L_ROOT} ${L_ROOT}/*.h ${L_ROOT}/*.cpp)
  foreach(name IN LISTS stray)
    message(FATAL_ERROR "${root_shown}/${name} sits in no folder of ${root_shown} (${order}): "
                        "move it into the lowest folder whose files it includes")
  endforeach()

  set(include_line "^[ \t]*#[ \t]*include[ \t]*")
  foreach(folder IN LISTS known)
    file(GLOB sources ${L_ROOT}/${folder}/*.h ${L_ROOT}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${source})
      file(STRINGS ${source} lines REGEX "${include_line}[<\"]")
      foreach(line IN LISTS lines)
        if(line MATCHES "${include_line}\"([^\"/]+)\"")
          if(NOT EXISTS ${L_ROOT}/${folder}/${CMAKE_MATCH_1})
            message(FATAL_ERROR "${shown} includes \"${CMAKE_MATCH_1}\", which is not in ${folder}/: "
                                "name a header of another folder by its folder")
          endif()
        elseif(line MATCHES "${include_line}\"([a-z0-9_]+)/[^\"]+\"")
          set(target_folder ${CMAKE_MATCH_1})
          if(DEFINED rank_of_${target_folder} AND NOT target_folder STREQUAL folder
             AND rank_of_${target_folder} GREATER_EQUAL rank_of_${folder})
            message(FATAL_ERROR "${shown} includes from ${target_folder}/, which does not lie below ${folder}/: "
                                "the folders of ${root_shown} must build on one another one way (${order})")
          endif()
        elseif(line MATCHES "${include_line}<([^>]+)>")
          set(header ${CMAKE_MATCH_1})
          set(bans ${L_BAN})
          while(bans)
            list(POP_FRONT bans folders_banned headers_banned why)
            if(folder MATCHES "^(${folders_banned})$" AND header MATCHES "^(${headers_banned})")
              message(FATAL_ERROR "${shown} includes <${header}>, which ${folder}/ may not include: ${why}")
            endif()
          endwhile()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
