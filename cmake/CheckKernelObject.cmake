# cmake -DNM=<nm> -DOBJECTS=<object files> -P CheckKernelObject.cmake
#
# The x86-64-v3 kernels (KernelsV3.cpp) must define no code that other object files may define too
# (weak symbols: inline functions and templates compiled out of line). Built for AVX2, such a copy
# could be the one the linker keeps for the whole program, and the baseline would no longer run on
# every x86-64.

set(found FALSE)

foreach(object IN LISTS OBJECTS)
    if(NOT object MATCHES "KernelsV3\\.cpp\\.o(bj)?$")
        continue()
    endif()

    set(found TRUE)
    # Mangled names: demangled ones hold brackets, which would split CMake's list wrongly.
    execute_process(COMMAND "${NM}" --defined-only "${object}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()

    string(REPLACE "\n" ";" lines "${symbols}")
    set(shared "")

    foreach(line IN LISTS lines)
        # Weak code or data (W, V, u, w). Allowed: the personality routine's reference, type
        # descriptions (UBSan's function check emits them for the kernels' function types: read-only
        # data, the same from any object, no instructions) and VectorMath's x86-64-v3 namespace.
        # (Each MATCHES sets CMAKE_MATCH_1 anew: the name is kept before the others run.)
        if(NOT line MATCHES "^[0-9a-fA-F]* [WVuvw] (.*)$")
            continue()
        endif()

        set(name "${CMAKE_MATCH_1}")

        # VectorMath's functions built for x86-64-v3 live in an inline namespace of their own
        # (vmath::sse2_avx2_fma, or scalar_avx2_fma): no other object defines those names.
        if(NOT name MATCHES "^DW\\.ref\\.__gxx_personality_v0$" AND NOT name MATCHES "^_ZT[IS]"
           AND NOT name MATCHES "5vmath[0-9]+(sse2|scalar)_avx2_fma")
            list(APPEND shared "${name}")
        endif()
    endforeach()

    if(shared)
        string(REPLACE ";" "\n  " shared "${shared}")
        message(FATAL_ERROR "${object} defines shared code built for x86-64-v3:\n  ${shared}")
    endif()

    message(STATUS "${object}: no shared code")
endforeach()

if(NOT found)
    message(FATAL_ERROR "no KernelsV3 object among: ${OBJECTS}")
endif()
