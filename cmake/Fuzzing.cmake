# The fuzz build: every line, JUCE's modules included, compiled with AddressSanitizer and UBSan and
# with libFuzzer's coverage instrumentation; the fuzzer's own main links into the targets only.
# The allocation counter of the tests replaces malloc, which the sanitizers need for themselves, so
# the test program is not part of this build.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GRELM2_FUZZ needs clang (libFuzzer): configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

set(GRELM2_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)

add_compile_options(${GRELM2_SANITIZERS} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -gline-tables-only)
add_link_options(${GRELM2_SANITIZERS})
