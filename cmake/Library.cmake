# paperloom_add_library(NAME SOURCES files... DEPENDS libraries...)
# One static library per subsystem folder. DEPENDS is the subsystem's place
# in the dependency graph: a library can use only what it lists there (and
# what those list), so the link graph keeps the layers apart. Includes are
# written from the source root ("platform/ooxml/zip/ZipPackage.h").
function(paperloom_add_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS} PRIVATE paperloom_standard_settings)
  set_property(GLOBAL APPEND PROPERTY PAPERLOOM_LIBRARIES ${name})
endfunction()
