# Shared compile settings and helpers for the project's targets.

add_library(meter_warnings INTERFACE)
target_compile_options(meter_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(METER_WERROR)
    target_compile_options(meter_warnings INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 at -O2/-O3 reports impossible overlaps inside std::string assignments
    # (a known false positive of its -Wrestrict), which -Werror would turn into failures.
    target_compile_options(meter_warnings INTERFACE -Wno-restrict)
endif()

if(METER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(METER_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "METER_FUZZ needs clang (configure with CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# meter_add_library(name SOURCES ... [QT] [LIBS ...])
# One library per module; QT turns on moc for it.
function(meter_add_library name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE meter_warnings)
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC OFF)
    endif()
endfunction()

# Tests keep Qt's runtime files inside the build folder (Qt wants it private).
set(METER_TEST_RUNTIME_DIR "${PROJECT_BINARY_DIR}/test-runtime")
file(MAKE_DIRECTORY "${METER_TEST_RUNTIME_DIR}")
file(CHMOD "${METER_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# meter_add_test(name LABEL label SOURCES ... [LIBS ...] [QT_APP | QT_CORE_APP] [E2E])
# QT_APP: the test runs with a QApplication on the offscreen platform.
# QT_CORE_APP: with a QCoreApplication (logic tests that must not need widgets).
function(meter_add_test name)
    cmake_parse_arguments(ARG "QT_APP;QT_CORE_APP;E2E" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock meter_warnings)
    # For tests/support/, also in tests that link no module library.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(ARG_QT_APP)
        target_link_libraries(${name} PRIVATE meter_test_qtmain)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    elseif(ARG_QT_CORE_APP)
        target_link_libraries(${name} PRIVATE meter_test_coremain)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    # One label only: gtest_discover_tests would split a list.  End-to-end tests
    # carry "e2e" in it, so `ctest -LE e2e` leaves them out.
    set(labels ${ARG_LABEL})
    if(ARG_E2E AND NOT labels MATCHES "e2e")
        set(labels "${ARG_LABEL}-e2e")
    endif()
    # The environment goes through env(1): gtest_discover_tests splits list-valued
    # properties, so ENVIRONMENT could carry only one variable.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "/usr/bin/env;QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${METER_TEST_RUNTIME_DIR};METER_BUILD_DIR=${PROJECT_BINARY_DIR};METER_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${labels}")
endfunction()

# meter_add_fuzzer(name SOURCES ... LIBS ...)
# In fuzz builds a libFuzzer binary; otherwise a replay of fuzz/corpus/<name> under ctest,
# so every target keeps compiling and the seeds keep passing.
function(meter_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} meter_warnings)
    if(METER_FUZZ)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzzers ${name})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
        add_test(NAME ${name}_corpus COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
        set_tests_properties(${name}_corpus PROPERTIES LABELS "fuzz" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# meter_add_bench(name SOURCES ... LIBS ...)
function(meter_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main meter_warnings)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(meter_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
