# ccache turns a warm rebuild of JUCE from minutes into seconds. JUCE's core embeds __DATE__/__TIME__,
# so without time_macros sloppiness it would miss every time. Paths are hashed relative to the source
# folder, so that another clone (CI's) hits what this one cached, the sanitizer build's too.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(GRELM2_CCACHE_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER "${GRELM2_CCACHE_LAUNCHER}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${GRELM2_CCACHE_LAUNCHER}")
endif()
