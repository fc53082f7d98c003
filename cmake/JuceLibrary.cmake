# JUCE, compiled once into one static library that every JUCE-based target of
# ours links. Debian's JUCE uses the system's zlib, libpng and libjpeg, and the
# formats and browser we do not need are switched off.

find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

add_library(pyravin_juce STATIC)
target_sources(pyravin_juce PRIVATE "${CMAKE_CURRENT_LIST_DIR}/juce_library_anchor.cpp")
# Each JUCE module source already gathers its module into one file; they are compiled one by one even in a
# unity build.
set_target_properties(pyravin_juce PROPERTIES UNITY_BUILD OFF)

target_link_libraries(pyravin_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        Threads::Threads)

target_compile_definitions(pyravin_juce
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Consumers see JUCE's headers and module definitions without compiling JUCE.
target_include_directories(pyravin_juce INTERFACE
    $<TARGET_PROPERTY:pyravin_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(pyravin_juce INTERFACE
    $<TARGET_PROPERTY:pyravin_juce,COMPILE_DEFINITIONS>)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PYRAVIN_JUCE_SYSTEM REQUIRED IMPORTED_TARGET
    libcurl zlib libpng libjpeg freetype2 alsa fontconfig)
target_link_libraries(pyravin_juce PUBLIC PkgConfig::PYRAVIN_JUCE_SYSTEM ${CMAKE_DL_LIBS})

# The JACK client is named after the program (JUCE's own default is "JUCEJack"); only JUCE's device code reads
# the name, so only that file is compiled with it.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    TARGET_DIRECTORY pyravin_juce
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Marrowind\"")
