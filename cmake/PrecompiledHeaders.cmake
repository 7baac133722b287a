# Precompiled headers: nearly every translation unit includes the JSON library and the same standard
# headers, and every test includes GoogleTest and GoogleMock. Parsing them once per build instead of
# once per file is a good part of the compile time. Two headers are precompiled, each once: one for
# the libraries and programs, one more for the test executables; every target reuses one of them.
#
# Only system headers go in, so a target that does not link a library whose header is precompiled
# gets nothing but declarations it never uses. The precompiled headers are built with the project's
# common flags; a target built with sanitizers (the fuzz targets) keeps compiling without, and so does
# a target whose libraries pick another set of C library features (it sets VELNA_NO_PCH).
option(VELNA_PCH "Precompile the JSON library, GoogleTest and the common standard headers" ON)

set(velna_pch_std
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>
  <nlohmann/json.hpp>)

# SDL's compile flags define _REENTRANT on every target that links it, and a precompiled header is
# only used where the macros it tests are the same. With glibc and _GNU_SOURCE (always on in g++) the
# macro changes nothing, so it is defined for every target alike.
if(VELNA_PCH)
  add_compile_definitions(_REENTRANT)
endif()

function(velna_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    velna_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every C++ library and executable under the source tree one of the two precompiled headers.
function(velna_use_precompiled_headers)
  if(NOT VELNA_PCH)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/velna_pch.cpp)
  file(WRITE ${stub}.in "// The precompiled headers are built from this empty file.\n")
  configure_file(${stub}.in ${stub} COPYONLY)

  add_library(velna_pch OBJECT ${stub})
  target_precompile_headers(velna_pch PRIVATE ${velna_pch_std})
  set(have_tests OFF)
  if(TARGET GTest::gtest)
    set(have_tests ON)
    add_library(velna_test_pch OBJECT ${stub})
    target_link_libraries(velna_test_pch PRIVATE GTest::gtest GTest::gmock)
    # Built with the tests' own optimisation level (tests/CMakeLists.txt).
    target_compile_options(velna_test_pch PRIVATE ${VELNA_TEST_OPTIMIZE})
    target_precompile_headers(velna_test_pch PRIVATE ${velna_pch_std} <gtest/gtest.h> <gmock/gmock.h>)
  endif()

  velna_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    if(t STREQUAL velna_pch OR t STREQUAL velna_test_pch)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    if(own OR options MATCHES "-fsanitize")
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    get_target_property(no_pch ${t} VELNA_NO_PCH)
    if(no_pch)
      continue()
    endif()
    if(have_tests AND "GTest::gtest" IN_LIST libs)
      target_precompile_headers(${t} REUSE_FROM velna_test_pch)
    else()
      target_precompile_headers(${t} REUSE_FROM velna_pch)
    endif()
  endforeach()
endfunction()
