# ccache turns a warm rebuild of JUCE from minutes into seconds. JUCE's core embeds __DATE__/__TIME__,
# so without time_macros sloppiness it would miss every time. The folder a compile runs in is not
# hashed, so that another clone (CI's) hits what this one cached. The fuzz build also hashes paths
# relative to the source folder; the others never do, whatever the user's ccache configuration says,
# since the tests find files next to __FILE__.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(GRELM2_CCACHE_ENV CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime CCACHE_NOHASHDIR=1)
    if(GRELM2_FUZZ)
        list(APPEND GRELM2_CCACHE_ENV CCACHE_BASEDIR=${CMAKE_SOURCE_DIR})
    else()
        list(APPEND GRELM2_CCACHE_ENV CCACHE_BASEDIR=)
    endif()

    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${GRELM2_CCACHE_ENV} ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${GRELM2_CCACHE_ENV} ${CCACHE_PROGRAM})
endif()
