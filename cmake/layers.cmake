# Layers of the code under src/: one static library per folder (or group of folders), each
# listing its sources by name. The USES of a layer are the layers whose headers it may include;
# they are the allowed direction of dependencies, written once here. The check
# (cmake/check_layers.cmake) runs before anything compiles and fails the build when
#   - a file under a layer's folder includes a header of a layer it does not use, or
#   - a .cpp under src/ is in no layer's source list.
#
# opv_layer(NAME DIRS folder... [SOURCES file...] [USES layer...] [LINKS lib...]
#           [LINK_ONLY lib...] [EXECUTABLE])
#   DIRS      folders (relative to src/) that the layer owns, sub-folders included unless
#             another layer owns them
#   SOURCES   .cpp files relative to the first folder (may be empty: a layer in the making)
#   USES      layers whose headers this one includes; linked PUBLIC (the layer's headers
#             include theirs) — transitive: using a layer allows including what it uses
#   LINKS     outside libraries, linked PRIVATE
#   LINK_ONLY libraries needed at link time whose headers the layer must NOT include (the
#             implementations of src/interfaces/)

set_property(GLOBAL PROPERTY OPV_LAYERS "")

function(opv_layer name)
  cmake_parse_arguments(ARG "EXECUTABLE" "" "DIRS;SOURCES;USES;LINKS;LINK_ONLY" ${ARGN})
  list(GET ARG_DIRS 0 home)
  set(sources)
  foreach(source ${ARG_SOURCES})
    list(APPEND sources ${PROJECT_SOURCE_DIR}/src/${home}/${source})
  endforeach()
  if(ARG_EXECUTABLE)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE opv_options ${ARG_USES} ${ARG_LINKS} ${ARG_LINK_ONLY})
  elseif(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC opv_options ${ARG_USES} PRIVATE ${ARG_LINKS})
    foreach(lib ${ARG_LINK_ONLY})
      target_link_libraries(${name} INTERFACE $<LINK_ONLY:${lib}>)
    endforeach()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE opv_options ${ARG_USES})
    foreach(lib ${ARG_LINK_ONLY})
      target_link_libraries(${name} INTERFACE $<LINK_ONLY:${lib}>)
    endforeach()
  endif()
  add_dependencies(${name} opv_layer_check)
  set_property(GLOBAL APPEND PROPERTY OPV_LAYERS ${name})
  set_property(GLOBAL PROPERTY OPV_LAYER_${name}_DIRS ${ARG_DIRS})
  set_property(GLOBAL PROPERTY OPV_LAYER_${name}_SOURCES ${ARG_SOURCES})
  set_property(GLOBAL PROPERTY OPV_LAYER_${name}_USES ${ARG_USES})
  set(sqlite FALSE)
  if("SQLite::SQLite3" IN_LIST ARG_LINKS)
    set(sqlite TRUE)
  endif()
  set_property(GLOBAL PROPERTY OPV_LAYER_${name}_SQLITE ${sqlite})
endfunction()

# Writes the layer table for the check and adds the check target. Call after every opv_layer.
function(opv_layer_check_setup)
  get_property(layers GLOBAL PROPERTY OPV_LAYERS)
  set(table "")
  foreach(layer ${layers})
    # Everything the layer may include: itself and, transitively, what its USES use.
    set(allowed ${layer})
    set(queue ${layer})
    while(queue)
      list(POP_FRONT queue current)
      get_property(uses GLOBAL PROPERTY OPV_LAYER_${current}_USES)
      foreach(used ${uses})
        if(NOT used IN_LIST allowed)
          list(APPEND allowed ${used})
          list(APPEND queue ${used})
        endif()
      endforeach()
    endwhile()
    set(allowed_dirs)
    foreach(a ${allowed})
      get_property(dirs GLOBAL PROPERTY OPV_LAYER_${a}_DIRS)
      list(APPEND allowed_dirs ${dirs})
    endforeach()
    get_property(dirs GLOBAL PROPERTY OPV_LAYER_${layer}_DIRS)
    get_property(sources GLOBAL PROPERTY OPV_LAYER_${layer}_SOURCES)
    string(APPEND table "set(LAYER_${layer}_DIRS \"${dirs}\")\n")
    string(APPEND table "set(LAYER_${layer}_SOURCES \"${sources}\")\n")
    string(APPEND table "set(LAYER_${layer}_ALLOWED \"${allowed_dirs}\")\n")
    get_property(sqlite GLOBAL PROPERTY OPV_LAYER_${layer}_SQLITE)
    string(APPEND table "set(LAYER_${layer}_SQLITE ${sqlite})\n")
  endforeach()
  string(APPEND table "set(LAYERS \"${layers}\")\n")
  file(WRITE ${PROJECT_BINARY_DIR}/layers_table.cmake "${table}")
endfunction()

# The check target exists before the layers so that each can depend on it. The files it reads
# are globbed only to know when to run again; the layers' sources are the explicit lists.
file(GLOB_RECURSE opv_checked_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/src
          -DTABLE=${PROJECT_BINARY_DIR}/layers_table.cmake
          -DSTAMP=${PROJECT_BINARY_DIR}/layers.checked
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${opv_checked_files} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
          ${PROJECT_BINARY_DIR}/layers_table.cmake
  COMMENT "Checking the direction of includes between layers"
  VERBATIM)
add_custom_target(opv_layer_check DEPENDS ${PROJECT_BINARY_DIR}/layers.checked)
