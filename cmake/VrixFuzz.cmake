# VRIX_FUZZ=ON builds the libFuzzer targets of tests/fuzz. Everything of ours (model, platform,
# engine) is compiled by clang with coverage instrumentation and ASan+UBSan, so the fuzzers see
# inside the readers; only the drivers link the libFuzzer runtime. Use a build folder of its own
# (make fuzz uses build-fuzz/): the flags apply to every target.
option(VRIX_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VRIX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VRIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(NOT VRIX_SANITIZE STREQUAL "")
        message(FATAL_ERROR "VRIX_FUZZ brings its own sanitizers; leave VRIX_SANITIZE empty")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
