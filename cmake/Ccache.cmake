# ccache turns a warm rebuild of JUCE from minutes into seconds. JUCE's core embeds __DATE__/__TIME__,
# so without time_macros sloppiness it would miss every time. Paths are hashed relative to the source
# folder and the folder a compile runs in is not hashed, so that another clone (CI's) hits what this
# one cached. (__FILE__ is then relative: tests find the project's files through GRELM2_SOURCE_DIR.)
# A header changed while a compile that includes it runs must not be cached against its new content
# (the object was made from the old one), so ccache's own check of include files' times stays on.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(GRELM2_CCACHE_ENV
        CCACHE_SLOPPINESS=time_macros
        CCACHE_NOHASHDIR=1
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${GRELM2_CCACHE_ENV} ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${GRELM2_CCACHE_ENV} ${CCACHE_PROGRAM})
endif()
