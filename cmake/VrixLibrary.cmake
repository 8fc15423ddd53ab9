# vrix_library(name dir...): a static library of every .cpp below the given folders,
# with src/ as its include root and our warnings on.
function(vrix_library name)
    set(sources)
    foreach(dir ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND sources ${found})
        # *_main.cpp files are the entry points of helper programs, not library code.
        list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
    endforeach()
    if(NOT sources)
        # A layer still being written: keep the target so its dependents configure.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "// no sources yet\n")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    vrix_warnings(${name})
endfunction()
