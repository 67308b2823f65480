# An include that climbs out of its folder ("../core/...") would reach past the
# layers' include roots; none is allowed under src/.
file(GLOB_RECURSE files "${JL_SOURCE_DIR}/*.h" "${JL_SOURCE_DIR}/*.cpp")
set(found "")
foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\./")
    if(lines)
        list(APPEND found "${file}: ${lines}")
    endif()
endforeach()
if(found)
    list(JOIN found "\n" text)
    message(FATAL_ERROR "Includes through \"../\":\n${text}")
endif()
