# TOVRIN_SANITIZE=address builds every target with AddressSanitizer and UndefinedBehaviorSanitizer
# (undefined behaviour stops the test that met it), TOVRIN_SANITIZE=thread with
# ThreadSanitizer. tools/sanitize.sh builds such trees and runs their unit tests.
set(TOVRIN_SANITIZE "" CACHE STRING "Sanitizer for every target: address (with undefined) or thread")
set_property(CACHE TOVRIN_SANITIZE PROPERTY STRINGS "" address thread)

if(TOVRIN_SANITIZE STREQUAL "address")
  set(km_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(TOVRIN_SANITIZE STREQUAL "thread")
  set(km_sanitize_flags -fsanitize=thread)
elseif(TOVRIN_SANITIZE)
  message(FATAL_ERROR "TOVRIN_SANITIZE is address or thread, not ${TOVRIN_SANITIZE}")
endif()
# The checks a sanitizer adds, at -O1, hide from g++'s flow analysis that a value was set
# (moves of std::optional and nlohmann::json); the normal build keeps the warning.
set(km_sanitize_warnings -Wno-maybe-uninitialized)

if(km_sanitize_flags)
  # Frame pointers give the reports whole stacks; line tables are all they read. -O1 after the
  # build type's -O2 halves the compile time, and the tests stay quick.
  add_compile_options(${km_sanitize_flags} ${km_sanitize_warnings} -fno-omit-frame-pointer -O1
                      -g1)
  add_link_options(${km_sanitize_flags})
endif()
