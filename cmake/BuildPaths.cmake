# zarnex_build_path(TARGET MACRO VALUE)
# Gives the target's sources MACRO, naming a character array that holds VALUE, a path of this build.
# The path itself is compiled from a small source of its own that the build writes, not into the
# target's sources: those then compile alike in every clone, and a compiler cache serves them to a
# fresh clone in another folder. VALUE may hold generator expressions ($<TARGET_FILE:...>).
function(zarnex_build_path target macro value)
  string(TOLOWER ${macro} name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.cpp)
  file(GENERATE OUTPUT ${source}
    CONTENT "// Written by the build.\nextern const char ${name}[];\nconst char ${name}[] = \"${value}\";\n")
  set_source_files_properties(${source} PROPERTIES GENERATED ON SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${source})
  target_compile_definitions(${target} PRIVATE ${macro}=${name})
endfunction()
