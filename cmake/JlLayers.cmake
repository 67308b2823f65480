# Layers: jl_db -> jl_core -> jl_errorreport -> jl_gui -> programs; jl_admin and
# the tools sit on jl_db. A library compiles against an include root of its own
# in the build tree, holding links to its own folders only, and passes that root
# on to what links it. So a header of a higher layer (or of a library that is
# not linked) is simply not there: including it fails to compile.

set(JL_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include")

# jl_include_root(<target> <name> <folder> [<name> <folder> ...])
# Makes <root>/<name> a link to <folder> and gives <root> to the target and,
# publicly, to its users. <name> is the path the sources include by ("db",
# "core/access").
function(jl_include_root target)
    set(root "${JL_INCLUDE_ROOTS}/${target}")
    file(REMOVE_RECURSE "${root}")
    set(pairs ${ARGN})
    list(LENGTH pairs count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "jl_include_root(${target}): give pairs of name and folder")
    endif()
    while(pairs)
        list(POP_FRONT pairs name folder)
        get_filename_component(parent "${root}/${name}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${folder}" "${root}/${name}" SYMBOLIC)
    endwhile()
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()
