# Compiles JUCE's modules once into grelm2_juce. Everything else links it and gets JUCE's configuration
# macros and system libraries through its interface, but not the module sources again. Which modules a
# target may include it says itself (grelm2_juce_modules in Layers.cmake).

set(GRELM2_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_formats
    juce_audio_processors
    juce_dsp)

# Configuration shared by the JUCE build and every consumer: the macros must agree on both sides.
set(GRELM2_JUCE_CONFIG
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    # JUCE's leak detector and its explicit assertions (jassertfalse) report in every build, on stderr
    # (see JuceAssertionLog.cpp); plain jassert conditions are still compiled out of release builds. (A
    # statement that needs no semicolon: CMake's lists would split one.)
    JUCE_CHECK_MEMORY_LEAKS=1
    "JUCE_LOG_CURRENT_ASSERTION=if (juce::logAssertion (__FILE__, __LINE__), true) {}"
    LINUX=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

foreach(module IN LISTS GRELM2_JUCE_MODULES)
    list(APPEND GRELM2_JUCE_CONFIG JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

add_library(grelm2_juce STATIC "${CMAKE_CURRENT_LIST_DIR}/JuceAssertionLog.cpp")

foreach(module IN LISTS GRELM2_JUCE_MODULES)
    target_link_libraries(grelm2_juce PRIVATE juce::${module})
endforeach()

target_compile_definitions(grelm2_juce PUBLIC ${GRELM2_JUCE_CONFIG})
target_compile_features(grelm2_juce PUBLIC cxx_std_17)

# Debian's JUCE uses the system's image and compression libraries; with --as-needed the library that
# compiles juce_graphics has to name them itself.
target_link_libraries(grelm2_juce PRIVATE juce::juce_vst3_headers)
target_link_libraries(grelm2_juce PUBLIC
    CURL::libcurl
    PNG::PNG
    JPEG::JPEG)

# JUCE's recommended optimisation levels, except in the sanitizer build, which sets its own.
if(NOT GRELM2_SANITIZE)
    target_link_libraries(grelm2_juce PUBLIC juce::juce_recommended_config_flags)
endif()

if(GRELM2_SANITIZE)
    target_compile_options(grelm2_juce PRIVATE ${GRELM2_JUCE_SANITIZER_EXCEPTIONS})
endif()

# GCC 12 warns falsely about dangling pointers inside JUCE's ListenerList.
target_compile_options(grelm2_juce PRIVATE -w)

set_target_properties(grelm2_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    INTERFACE_POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# Our own code builds with warnings on.
add_library(grelm2_warnings INTERFACE)
target_compile_options(grelm2_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wunused -Wformat=2
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
