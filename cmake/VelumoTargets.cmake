# Precompiled headers. Most of a source file's compile time here goes into parsing the same
# system headers again (the standard library, the GL loader, the drawing libraries, Qt, the
# test framework): each set is parsed once into a precompiled header that the sources of a
# kind of target share. A kind is a small object library of its own, built first; the
# libraries and programs of that kind reuse its header, which needs the same compile flags
# and definitions that change what the headers declare: one kind per set of flags (the core
# libraries, the graphics layer and above, the position-independent Qt layers, and the same
# three for the test programs), and one more for the graphics library itself, the only one
# whose header holds the GL loader: a GL call anywhere above it does not compile. The headers
# are listed in cmake/pch/. Sources still include what they use; configure with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check that.
function(velumo_precompiled_headers name)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPENDS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiled only to make the precompiled header.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  list(TRANSFORM ARG_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/cmake/pch/)
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  # Whether the kind carries the core libraries' own flags (VELUMO_CORE_FLAGS, in a build
  # that makes the fuzz targets): a target that reuses it must carry them too.
  get_directory_property(options COMPILE_OPTIONS)
  if("-fsanitize=fuzzer-no-link" IN_LIST options)
    set_property(TARGET ${name} PROPERTY VELUMO_CORE_KIND ON)
  endif()
endfunction()

# Makes target use the precompiled headers of kind (made by velumo_precompiled_headers).
function(velumo_use_precompiled_headers target kind)
  if(kind AND TARGET ${kind})
    target_precompile_headers(${target} REUSE_FROM ${kind})
    get_target_property(core ${kind} VELUMO_CORE_KIND)
    if(core)
      target_compile_options(${target} PRIVATE ${VELUMO_CORE_FLAGS})
    endif()
  endif()
endfunction()

# One static library per subsystem folder, made of every source file in that folder
# (SUBFOLDERS: and in the folders below it).
# Headers are included by folder: #include "system/log.h".
# PCH: the kind of precompiled headers its sources use.
function(velumo_subsystem_library name)
  cmake_parse_arguments(ARG "SUBFOLDERS" "PCH" "DEPENDS" ${ARGN})
  if(ARG_SUBFOLDERS)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    # A folder whose first code has not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  velumo_use_precompiled_headers(${name} "${ARG_PCH}")
endfunction()

# One GoogleTest executable per tests/<folder>, made of every test source in it.
function(velumo_test_folder folder)
  # OWN_MAIN: the folder has its own main() (a toolkit application object must outlive the
  # tests and go before the toolkit's own static clean-up).
  # ENVIRONMENT: extra NAME=value settings for every test of the folder.
  # SHARDS: into how many parts the program's tests are split (default 1).
  # PCH: the kind of precompiled headers its sources use.
  cmake_parse_arguments(ARG "OWN_MAIN" "SHARDS;PCH" "DEPENDS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  if(ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest_main GTest::gmock)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  velumo_use_precompiled_headers(${target} "${ARG_PCH}")
  # GCC loses the system-header mark of GoogleTest's macros when they come from a precompiled
  # header: the if/else inside every EXPECT_* would then warn as a dangling else after a plain
  # `if (c) EXPECT_EQ(...)`.
  if(ARG_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-dangling-else)
  endif()
  # Linked at a fixed address: a position-independent test program of this size spends most
  # of its start in the loader's millions of relocations.
  target_link_options(${target} PRIVATE -no-pie)
  # The folder's environment is set by the test program itself before main(), so that a run
  # by hand (one test with --gtest_filter) gets it as well as a run through CTest.
  if(ARG_ENVIRONMENT)
    string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/helpers/test_environment.cpp)
    target_compile_definitions(${target} PRIVATE VELUMO_TEST_ENVIRONMENT="${environment}")
  endif()
  # Each test program runs whole, in one process: starting a sanitized program costs about a
  # second, more than most single tests take. A large program is split into SHARDS parts by
  # GoogleTest's own sharding so that the parts spread over the cores; COST starts the long
  # ones first. A test that hangs ends its part at the timeout, named in the output.
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name ${target})
    if(ARG_SHARDS GREATER 1)
      set(name ${target}.${index})
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "VELUMO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 1200
      COST ${ARG_SHARDS})
  endforeach()
endfunction()
