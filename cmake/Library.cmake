# paperloom_add_library(NAME SOURCES files... DEPENDS libraries... [HEADERS files...])
# One static library per subsystem folder. DEPENDS is the subsystem's place
# in the dependency graph: a library can use only what it lists there (and
# what those list). Includes are written from the source root
# ("platform/ooxml/zip/ZipPackage.h"), and the build holds each library to
# its list twice over:
# - headers: a library does not see the source root. It sees a view of it
#   (build/include-views/NAME) that holds only its own folder, at the same
#   path, and the views of what it depends on; including a header of any
#   other library fails to compile. HEADERS adds single files outside the
#   folder to the view (platform/Platform.h).
# - symbols: with PAPERLOOM_CHECK_GRAPH, each library is also linked alone
#   into a shared object with --no-undefined against only what it depends
#   on (paperloom_link_check_NAME, built with everything else), so a symbol
#   used from an undeclared library fails the build.
# The sources of one library lie in one folder: the first source's.
option(PAPERLOOM_CHECK_GRAPH "Link each library alone against only its declared dependencies" OFF)
if(PAPERLOOM_CHECK_GRAPH)
  if(WIN32 OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "PAPERLOOM_CHECK_GRAPH needs an ELF toolchain (GCC or Clang on Linux)")
  endif()
  # The libraries go into shared objects for the check, so their code must be
  # position-independent.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

function(paperloom_add_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS;HEADERS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})

  list(GET arg_SOURCES 0 firstSource)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR}/${firstSource} DIRECTORY)
  file(RELATIVE_PATH relativeFolder ${PROJECT_SOURCE_DIR} ${folder})
  set(view ${PROJECT_BINARY_DIR}/include-views/${name})
  file(REMOVE_RECURSE ${view})
  set(viewMade TRUE)
  foreach(entry IN ITEMS ${relativeFolder} ${arg_HEADERS})
    get_filename_component(parent ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${view}/${entry} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      set(viewMade FALSE)
    endif()
  endforeach()
  if(viewMade)
    target_include_directories(${name} PUBLIC ${view})
  else()
    # Windows without the right to make symbolic links (Developer Mode off):
    # the build still works, without the header check.
    message(WARNING "${name}: cannot make symbolic links in the build folder, so this build "
                    "does not check which headers the library includes")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS} PRIVATE paperloom_standard_settings)
  set_property(GLOBAL APPEND PROPERTY PAPERLOOM_LIBRARIES ${name})

  if(PAPERLOOM_CHECK_GRAPH)
    add_library(paperloom_link_check_${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/LinkCheck.cpp)
    target_link_libraries(paperloom_link_check_${name} PRIVATE
      "-Wl,--whole-archive" ${name} "-Wl,--no-whole-archive" ${arg_DEPENDS} "-Wl,--no-undefined")
  endif()
endfunction()
