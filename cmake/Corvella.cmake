# Project-wide compile settings and the helper that registers unit tests.

option(CORVELLA_WERROR "Treat warnings as errors" ON)
option(CORVELLA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVELLA_FUZZ "Build libFuzzer targets (needs clang)" OFF)
option(CORVELLA_BENCH "Build benchmarks" ON)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

add_library(corvella_warnings INTERFACE)
target_compile_options(corvella_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(CORVELLA_WERROR)
  target_compile_options(corvella_warnings INTERFACE -Werror)
endif()
# GCC 12 at -O3 reports false -Wrestrict warnings inside libstdc++'s string code (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(corvella_warnings INTERFACE -Wno-restrict)
endif()

if(CORVELLA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

include(GoogleTest)

# corvella_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# One gtest executable; every test case becomes its own ctest entry.
function(corvella_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock corvella_warnings)
  # Shared test helpers (platform/testing) are included from the top of the tree.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # Paths reach tests as compile definitions; the SDL drivers (dummy video and audio) come from
  # the test presets' environment, since a list-valued property does not survive discovery.
  target_compile_definitions(${name} PRIVATE CORVELLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             CORVELLA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    set(labels LABELS ${T_LABELS})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${labels})
endfunction()

# corvella_fuzz_target(NAME SOURCES a.cpp LIBS lib1 [CORPUS dir...]): a libFuzzer executable
# (clang, the `fuzz` preset), listed with its seed corpora in <build>/fuzz-targets.txt, which
# `./dev fuzz` reads. The code under test gets coverage with -fsanitize=fuzzer-no-link.
function(corvella_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} corvella_warnings)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpora "")
  foreach(dir ${F_CORPUS})
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    string(APPEND corpora " ${dir}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY CORVELLA_FUZZ_TARGETS "${name} $<TARGET_FILE:${name}>${corpora}")
endfunction()

# Writes the list of fuzz targets once every area has added its own.
function(corvella_write_fuzz_targets)
  get_property(targets GLOBAL PROPERTY CORVELLA_FUZZ_TARGETS)
  string(JOIN "\n" content ${targets})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()

# corvella_version(TARGET): CORVELLA_VERSION, the project's version text, for a binary's --version.
function(corvella_version target)
  target_compile_definitions(${target} PRIVATE CORVELLA_VERSION="${PROJECT_VERSION}")
endfunction()
