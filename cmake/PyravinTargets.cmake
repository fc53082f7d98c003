# Helpers shared by every target of our own: warnings, sanitizers and the
# one-test-executable-per-module convention with CTest labels per area.

# A build that runs only some tests (the ThreadSanitizer build runs the ...ThreadSafety... ones) need not
# compile the others: with this set, a test executable is built only from its sources whose text contains it
# (and the sources that hold no tests, such as shared helpers); an executable left with no such source is not
# built at all.
set(PYRAVIN_TESTS_CONTAINING "" CACHE STRING
    "Build only the test sources whose text contains this string (empty: all)")

# Keeps in the list variable sources_var the test sources that PYRAVIN_TESTS_CONTAINING selects; empties it
# when none of them contains the string.
function(pyravin_select_test_sources sources_var)
    if(PYRAVIN_TESTS_CONTAINING STREQUAL "")
        return()
    endif()
    set(selected)
    set(matched FALSE)
    foreach(source IN LISTS ${sources_var})
        file(READ "${source}" text)
        string(FIND "${text}" "${PYRAVIN_TESTS_CONTAINING}" position)
        if(NOT position EQUAL -1)
            list(APPEND selected "${source}")
            set(matched TRUE)
        elseif(NOT text MATCHES "(^|\n)[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
            list(APPEND selected "${source}")
        endif()
    endforeach()
    if(NOT matched)
        set(selected)
    endif()
    set(${sources_var} "${selected}" PARENT_SCOPE)
endfunction()

# The target test-programs (tests/CMakeLists.txt) builds every executable defined below tests/ and the
# programs registered here (those a test starts that are defined elsewhere), so that a sanitizer build compiles
# what its tests run and not the tools and benchmarks beside them.
function(pyravin_register_test_program target)
    set_property(GLOBAL APPEND PROPERTY PYRAVIN_TEST_PROGRAMS ${target})
endfunction()

# The executables defined in the folder and every folder below it, into result_var.
function(pyravin_collect_executables folder result_var)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    set(found)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        pyravin_collect_executables("${subfolder}" below)
        list(APPEND found ${below})
    endforeach()
    set(${result_var} ${found} PARENT_SCOPE)
endfunction()

set(PYRAVIN_WARNING_FLAGS -Wall -Wextra)
if(CMAKE_UNITY_BUILD)
    # A unity file includes the sources, so GCC takes a test fixture in a source's anonymous namespace for one
    # declared in a header and warns about every test derived from it.
    list(APPEND PYRAVIN_WARNING_FLAGS $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

set(PYRAVIN_SANITIZER_FLAGS)
if(PYRAVIN_SANITIZE)
    set(PYRAVIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(PYRAVIN_TSAN)
    set(PYRAVIN_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

# CI builds with CMAKE_UNITY_BUILD on, which compiles a target's sources several to a file and so parses the
# JUCE and GoogleTest headers once for all of them. The given sources (relative to the calling folder) define
# file-local names that other sources of their target define too, or bring a namespace into the file's scope:
# each is compiled on its own.
function(pyravin_compile_alone)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Applies our warning and sanitizer settings to a target of our own code.
function(pyravin_configure_target target)
    target_compile_options(${target} PRIVATE ${PYRAVIN_WARNING_FLAGS} ${PYRAVIN_SANITIZER_FLAGS})
    if(PYRAVIN_SANITIZER_FLAGS)
        target_link_options(${target} PUBLIC ${PYRAVIN_SANITIZER_FLAGS})
    endif()
endfunction()

# Options for the test executables' own sources only: CI compiles them at -O1, which takes a fraction of the
# time -O2 takes while the code under test, in its libraries, stays as optimised as the build type makes it.
set(PYRAVIN_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options for the test executables' own sources")

# pyravin_configure_target for a test executable.
function(pyravin_configure_test_target target)
    pyravin_configure_target(${target})
    target_compile_options(${target} PRIVATE ${PYRAVIN_TEST_COMPILE_OPTIONS})
endfunction()

# A library of ours: one static library built from every source below its folder,
# included by paths relative to INCLUDE_ROOT (the modules folder by default).
function(pyravin_add_module name)
    cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPENDS;EXCLUDE" ${ARGN})
    if(NOT ARG_INCLUDE_ROOT)
        set(ARG_INCLUDE_ROOT "${PROJECT_SOURCE_DIR}/modules")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    # Files built by a library of their own (paths relative to this folder).
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
    endforeach()
    if(NOT sources)
        # Header-only so far.
        add_library(${name} INTERFACE ${headers})
        target_include_directories(${name} INTERFACE "${ARG_INCLUDE_ROOT}")
        target_link_libraries(${name} INTERFACE Threads::Threads ${ARG_DEPENDS})
        return()
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${ARG_INCLUDE_ROOT}")
    target_link_libraries(${name} PUBLIC Threads::Threads ${ARG_DEPENDS})
    pyravin_configure_target(${name})
endfunction()

# One GoogleTest executable for everything under the current folder. Each
# direct subfolder is an area: its tests carry the area's name as a CTest label.
# Areas named in EXCLUDE_AREAS build executables of their own.
function(pyravin_add_test_executable name)
    cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPENDS;EXCLUDE_AREAS" ${ARGN})
    if(NOT ARG_INCLUDE_ROOT)
        set(ARG_INCLUDE_ROOT "${PROJECT_SOURCE_DIR}/modules")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(excluded IN LISTS ARG_EXCLUDE_AREAS)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    endforeach()
    pyravin_select_test_sources(sources)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    pyravin_register_test_program(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_compile_definitions(${name} PRIVATE
        PYRAVIN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        PYRAVIN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    pyravin_configure_test_target(${name})

    file(GLOB areas LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(area IN LISTS areas)
        if(NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${area}" OR area IN_LIST ARG_EXCLUDE_AREAS)
            continue()
        endif()
        file(GLOB_RECURSE area_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp")
        set(built_area_sources)
        foreach(source IN LISTS area_sources)
            if(source IN_LIST sources)
                list(APPEND built_area_sources "${source}")
            endif()
        endforeach()
        set(area_sources ${built_area_sources})
        if(NOT area_sources)
            continue()
        endif()
        gtest_add_tests(TARGET ${name} SOURCES ${area_sources} TEST_LIST area_tests
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        if(area_tests)
            set_tests_properties(${area_tests} PROPERTIES LABELS "${area};${name}" TIMEOUT 300)
            # Tests of mended faults (suites named ...Faults) also carry the label "faults".
            foreach(test IN LISTS area_tests)
                if(test MATCHES "^[A-Za-z0-9_]*Faults\\.")
                    set_property(TEST ${test} APPEND PROPERTY LABELS faults)
                endif()
            endforeach()
        endif()
    endforeach()
endfunction()

# A Google Benchmark executable built from the given sources.
function(pyravin_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
    pyravin_configure_target(${name})
endfunction()
