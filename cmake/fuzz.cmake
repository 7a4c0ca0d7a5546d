# libFuzzer targets: every tests/fuzz/*_fuzzer.cpp. Each runs as a CTest
# test for a fixed number of inputs, starting from its checked-in seeds
# (tests/fuzz/seeds/NAME) in a fresh working corpus, so every run does the
# same amount of work; a line "// fuzz-runs: N" in the source sets the
# number where one input is costly. On a crowded machine the time cap ends a
# run that has not finished its inputs, before the test's own time-out.
# The seed is fixed: a test run replays the same inputs for the same code, so
# a red run is a fault anyone can reproduce. Searching for new faults with
# random seeds and a growing corpus is `make fuzz-long`.
set(VOK_FUZZ_SEED 1 CACHE STRING "libFuzzer seed of the fuzz tests")
file(GLOB VOK_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzzer.cpp)
foreach(source ${VOK_FUZZERS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer -fno-rtti)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:vokfront> vokcore $<TARGET_NAME_IF_EXISTS:vokpack>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(runs 20000)
  file(STRINGS ${source} runs_line REGEX "^// fuzz-runs: [0-9]+$")
  if(runs_line)
    string(REGEX REPLACE "^// fuzz-runs: " "" runs "${runs_line}")
  endif()
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  add_test(NAME ${name}
    COMMAND sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}' && cp -n '${CMAKE_SOURCE_DIR}'/tests/fuzz/seeds/${name}/* '${corpus}'/ 2>/dev/null; exec '$<TARGET_FILE:${name}>' -seed=${VOK_FUZZ_SEED} -runs=${runs} -max_len=65536 -rss_limit_mb=2048 -timeout=20 -max_total_time=420 '${corpus}'")
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endforeach()
