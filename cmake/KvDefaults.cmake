# Defaults for every target of our own code.
if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Every library a fuzz target links is instrumented for coverage; only the targets themselves
# link libFuzzer's main.
if(KV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KV_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# GCC 12 at -O3 reports overlapping copies inside std::string for plain concatenations
# ("x" + s); the warning is the compiler's own fault there and would fail every Release build.
set(KV_GCC12 "$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>")

function(kv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${KV_WERROR}>:-Werror> $<${KV_GCC12}:-Wno-restrict>)
  target_link_libraries(${target} PUBLIC kv_common)
endfunction()

# A shared library of ours: hidden symbols, only what its export macro marks is seen.
function(kv_shared_library target)
  add_library(${target} SHARED ${ARGN})
  kv_target_defaults(${target})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# The code of one of the system's libraries, compiled once for the library and its tests.
function(kv_object_library target)
  add_library(${target} OBJECT ${ARGN})
  kv_target_defaults(${target})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# One of the system's libraries, built from its object library; the version script is the list
# of what it exports, and nothing else leaves it whatever the code marks.
function(kv_module_library target objects version_script)
  add_library(${target} SHARED)
  target_link_libraries(${target} PRIVATE ${objects})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
endfunction()

# A GoogleTest executable, registered with CTest test by test.
function(kv_test target)
  add_executable(${target} ${ARGN})
  kv_target_defaults(${target})
  # PkgConfig::LIBPQ: the backend-neutral suites make scratch databases on the test server.
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads PkgConfig::LIBPQ)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(kv_bench target)
  add_executable(${target} ${ARGN})
  kv_target_defaults(${target})
  target_link_libraries(${target} PRIVATE benchmark::benchmark Threads::Threads)
endfunction()
