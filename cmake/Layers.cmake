# Our code is built in layers, each a static library in its own folder under source/, linking only
# the layers below it. The order, bottom up:
#
#   utilities < platform < engine < presets < framework < update < editor_framework < product < editor
#
# A layer sees only the JUCE modules it names (and theirs): grelm2_juce_modules() gives it an include
# folder holding just those, so an include of a module or a layer it may not use fails to build.

# The engine's kernels (source/engine/KernelsV3.cpp) are built a second time for x86-64-v3 (AVX2,
# FMA); which build runs is chosen once per process from the CPU's features
# (source/engine/CpuDispatch.cpp). Contraction stays off there: fused multiply-adds only where the
# code asks for them (vmath::mulAdd).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-march=x86-64-v3 GRELM2_COMPILER_HAS_X86_64_V3)
set(GRELM2_V3_KERNEL_OPTIONS -march=x86-64-v3 -ffp-contract=off)

# What each JUCE module includes of the others.
set(GRELM2_JUCE_DEPS_juce_core "")
set(GRELM2_JUCE_DEPS_juce_events juce_core)
set(GRELM2_JUCE_DEPS_juce_data_structures juce_events)
set(GRELM2_JUCE_DEPS_juce_graphics juce_events)
set(GRELM2_JUCE_DEPS_juce_gui_basics juce_graphics juce_data_structures)
set(GRELM2_JUCE_DEPS_juce_gui_extra juce_gui_basics)
set(GRELM2_JUCE_DEPS_juce_audio_basics juce_core)
set(GRELM2_JUCE_DEPS_juce_audio_formats juce_audio_basics)
set(GRELM2_JUCE_DEPS_juce_audio_processors juce_gui_extra juce_audio_basics)
set(GRELM2_JUCE_DEPS_juce_dsp juce_audio_formats)
set(GRELM2_JUCE_DEPS_juce_audio_plugin_client juce_audio_processors)

function(grelm2_juce_module_closure out)
    set(pending ${ARGN})
    set(result "")
    while(pending)
        list(POP_FRONT pending module)
        if(NOT module IN_LIST result)
            list(APPEND result ${module})
            list(APPEND pending ${GRELM2_JUCE_DEPS_${module}})
        endif()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# grelm2_juce_modules(target scope module...): the target sees these JUCE modules through an include
# folder of links to them, and links the one compiled JUCE library.
function(grelm2_juce_modules target scope)
    grelm2_juce_module_closure(modules ${ARGN})
    set(folder "${CMAKE_BINARY_DIR}/juce_modules/${target}")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    foreach(module IN LISTS modules)
        file(CREATE_LINK "${JUCE_MODULES_DIR}/${module}" "${folder}/${module}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} SYSTEM ${scope} "${folder}")
    target_link_libraries(${target} ${scope} grelm2_juce)
endfunction()

# grelm2_add_layer(name JUCE module... LINKS layer...): the static library grelm2_<name> from
# source/<name>/.
function(grelm2_add_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "JUCE;LINKS")
    set(target grelm2_${name})
    grelm2_layer_library(${target} ${name} "${LAYER_JUCE}" "${LAYER_LINKS}")
    # What a variant of the layer needs to be built the same way.
    set_target_properties(${target} PROPERTIES GRELM2_LAYER_JUCE "${LAYER_JUCE}" GRELM2_LAYER_LINKS "${LAYER_LINKS}")
endfunction()

# grelm2_add_layer_variant(name variant DEFINITIONS definition...): grelm2_<name>_<variant>, the same
# layer built again with extra compile definitions, which also reach whatever links it (so the
# layer's inline code compiles the same way on both sides). It links the same layers below.
function(grelm2_add_layer_variant name variant)
    cmake_parse_arguments(PARSE_ARGV 2 VARIANT "" "" "DEFINITIONS")
    get_target_property(juceModules grelm2_${name} GRELM2_LAYER_JUCE)
    get_target_property(links grelm2_${name} GRELM2_LAYER_LINKS)
    set(target grelm2_${name}_${variant})
    grelm2_layer_library(${target} ${name} "${juceModules}" "${links}")
    target_compile_definitions(${target} PUBLIC ${VARIANT_DEFINITIONS})
endfunction()

function(grelm2_layer_library target name juceModules links)
    file(GLOB sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/source/${name}/*.cpp"
        "${PROJECT_SOURCE_DIR}/source/${name}/*.h")
    add_library(${target} STATIC ${sources})
    if(name STREQUAL "engine" AND GRELM2_COMPILER_HAS_X86_64_V3)
        set_source_files_properties("${PROJECT_SOURCE_DIR}/source/engine/KernelsV3.cpp" TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "${GRELM2_V3_KERNEL_OPTIONS}")
    endif()
    # Layers include each other as "layer/File.h"; each gets only its own folder, so a header of a
    # layer it does not link is simply not found.
    set(includeRoot "${CMAKE_BINARY_DIR}/layer_includes/${name}")
    file(REMOVE_RECURSE "${includeRoot}")
    file(MAKE_DIRECTORY "${includeRoot}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/source/${name}" "${includeRoot}/${name}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${includeRoot}")
    grelm2_juce_modules(${target} PUBLIC ${juceModules})
    target_link_libraries(${target} PUBLIC ${links} PRIVATE grelm2_warnings)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
