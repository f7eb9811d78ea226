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
    execute_process(COMMAND "${NM}" -C --defined-only "${object}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()

    string(REPLACE "\n" ";" lines "${symbols}")
    set(shared "")

    foreach(line IN LISTS lines)
        # Weak code or data (W, V, u, w); the personality routine's reference is the only one allowed.
        if(line MATCHES "^[0-9a-fA-F]* [WVuvw] (.*)$" AND NOT CMAKE_MATCH_1 MATCHES "^DW\\.ref\\.__gxx_personality_v0$")
            list(APPEND shared "${CMAKE_MATCH_1}")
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
