# Proof that the include roots guard the layers: each probe compiles one file
# with the include paths of a library, including a header that library must
# not see. The test passes only when the compiler reports that header missing.
# Another check keeps "../" out of includes, the one way around the roots.

function(jl_layer_probe library header)
    string(MAKE_C_IDENTIFIER "${library}_${header}" id)
    set(probe "jl_layer_probe_${id}")
    set(source "${CMAKE_BINARY_DIR}/layer_probes/${probe}.cpp")
    file(WRITE "${source}" "#include \"${header}\"\n")
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL "${source}")
    set_target_properties(${probe} PROPERTIES AUTOMOC OFF)
    target_include_directories(${probe} PRIVATE
        "$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>")
    target_link_libraries(${probe} PRIVATE ${library})
    add_test(NAME "Layers.${library}_cannot_include_${header}"
        COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target ${probe})
    string(REPLACE "." "\\." pattern "${header}: No such file or directory")
    set_tests_properties("Layers.${library}_cannot_include_${header}" PROPERTIES
        PASS_REGULAR_EXPRESSION "${pattern}"
        # The build tree takes one build at a time.
        RESOURCE_LOCK jl_build_tree)
endfunction()

jl_layer_probe(jl_db core/suite/mastcfg.h)
jl_layer_probe(jl_admin core/suite/mastcfg.h)
jl_layer_probe(jl_core core/errorreport/errorreporter.h)
jl_layer_probe(jl_core gui/shell/themeforms.h)

add_test(NAME Layers.no_relative_parent_includes
    COMMAND "${CMAKE_COMMAND}" -DJL_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src
            -P "${CMAKE_SOURCE_DIR}/cmake/JlNoParentIncludes.cmake")
