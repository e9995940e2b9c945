# Compiler flags shared by every target of the project.
#
# Narrow string literals hold the system's own Shift-JIS (CP932) bytes, so a source line can read
# "%s:ファイルがありません" and carry exactly the bytes the original files and messages use. Clang has
# no -fexec-charset for anything but UTF-8; it is used only for the fuzz build, where crash finding
# does not depend on the bytes of message texts.
add_compile_options(-Wall -Wextra -ffp-contract=off -finput-charset=UTF-8)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fexec-charset=CP932)
endif()

if(ORVI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ORVI_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(ORVI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVI_FUZZ needs clang++ (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Every library is instrumented for coverage; only the fuzz executables link libFuzzer's main.
  # Undefined behaviour stops the run like any other report, so that it is a finding and not a
  # line in the log.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A test that hangs fails after two minutes; the sanitizer builds run the exhaustive tables several
# times slower, so they get ten.
if(ORVI_SANITIZE OR ORVI_TSAN)
  set(ORVI_TEST_TIMEOUT 600)
else()
  set(ORVI_TEST_TIMEOUT 120)
endif()

# Register the GoogleTest cases of TARGET whose full names match FILTER under the CTest LABEL.
# One test executable serves a whole layer; each unit's suites get their own label.
function(orvi_label_tests target label filter)
  gtest_discover_tests(${target}
    TEST_FILTER "${filter}"
    PROPERTIES LABELS "${label}" TIMEOUT ${ORVI_TEST_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()
