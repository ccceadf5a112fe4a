# zarnex_compile_together(TARGET)
# Compiles the target's C++ sources as one unit: each would otherwise parse the same test and Qt
# headers again. The unit includes them by their paths in the clone, so that it compiles alike in
# every clone and a compiler cache serves it to a fresh clone in another folder (CMake's own unity
# build names them by absolute paths). Call it before adding generated sources that must stay apart.
# A source is marked as not compiled on its own in its folder; one that another target of the folder
# compiles on its own is given the source property ZARNEX_APART first, and stays apart.
function(zarnex_compile_together target)
  get_target_property(sources ${target} SOURCES)
  set(unit "// Written by the build: the sources of ${target}, compiled together.\n")
  foreach(source ${sources})
    get_source_file_property(apart ${source} ZARNEX_APART)
    if(source MATCHES "\\.cpp$" AND NOT apart)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
      string(APPEND unit "#include \"${path}\"\n")
      set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_unit.cpp CONTENT "${unit}")
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_unit.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # A class of a source's own (in its anonymous namespace) is then in an included file, which GCC
  # would warn of when a test's class derives from it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
