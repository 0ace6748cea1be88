# Defaults for every target of our own code.
if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(kv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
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

# A GoogleTest executable, registered with CTest test by test.
function(kv_test target)
  add_executable(${target} ${ARGN})
  kv_target_defaults(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(kv_bench target)
  add_executable(${target} ${ARGN})
  kv_target_defaults(${target})
  target_link_libraries(${target} PRIVATE benchmark::benchmark Threads::Threads)
endfunction()
