# The sanitizer build: every line, JUCE's modules included, compiled by clang with AddressSanitizer and
# UBSan, or with ThreadSanitizer (GRELM2_THREAD_SANITIZE), any report ending the program, as a Debug
# build so that JUCE's assertions speak, optimised just enough (-O1) for the tests to finish in time. It builds the layers, the unit tests and, with
# GRELM2_FUZZ, the fuzz targets with libFuzzer's coverage instrumentation; not the plug-in.
# The tests' allocation counter uses the sanitizer's allocation hooks here, as it cannot replace malloc.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GRELM2_SANITIZE and GRELM2_FUZZ need clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

set(GRELM2_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
# ThreadSanitizer cannot share a build with AddressSanitizer. Its build is for the tests of several
# threads at once (tests/product/threads), which is all tools/run-sanitized-tests.sh builds there.
if(GRELM2_THREAD_SANITIZE)
    set(GRELM2_SANITIZERS -fsanitize=thread)
endif()

add_compile_options(${GRELM2_SANITIZERS} -fno-omit-frame-pointer -O1 -gline-tables-only)
add_link_options(${GRELM2_SANITIZERS})

if(GRELM2_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# JUCE 7.0.5 copies empty memory blocks with memcpy (nullptr, nullptr, 0): undefined by the letter of
# the C standard, harmless in practice, and not ours to change. Only JUCE's own code is let off.
set(GRELM2_JUCE_SANITIZER_EXCEPTIONS -fno-sanitize=nonnull-attribute)
