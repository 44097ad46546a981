# vidlark_include_root(<name> <folder>... OUT <variable>)
#
# An include root in the build tree that holds only the given folders (paths from the repository root, such as
# "effects" or "platform/gfx"), each a link to its source folder. A target that has only the roots of itself and of
# what it links finds "folder/File.h" for exactly those folders, so an include of a module it does not depend on
# fails to build.
function(vidlark_include_root name)
  cmake_parse_arguments(ARG "" "OUT" "" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(REMOVE ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(${ARG_OUT} ${root} PARENT_SCOPE)
endfunction()

# vidlark_module(<target> [QT] [DEPS <targets>...] [EXCLUDE <files>...])
#
# One library per folder. Sources are the folder's own *.cpp files, so adding a file needs no CMake edit; a folder
# without sources yet is an interface target, so the dependency graph stands before the code does. The folder's
# headers are seen by the library and its dependents through its own include root only, and its sources are
# compiled through that root too, so that not even an include relative to the source ("../other/File.h") reaches
# another folder. VIDLARK_MODULE_DIR is set to the folder as seen in the root: per-file properties and a
# program's main.cpp name their files through it.
function(vidlark_module target)
  cmake_parse_arguments(ARG "QT" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vidlark_include_root(${target} ${folder} OUT root)
  list(TRANSFORM sources PREPEND ${root}/${folder}/)
  list(TRANSFORM headers PREPEND ${root}/${folder}/)
  set(VIDLARK_MODULE_DIR ${root}/${folder} PARENT_SCOPE)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
