# libFuzzer targets: every tests/fuzz/*_fuzzer.cpp. Each runs for a fixed
# number of inputs from its seed corpus (made by tests/fuzz/make_seeds) as a
# CTest test.
file(GLOB VOK_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzzer.cpp)
foreach(source ${VOK_FUZZERS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE vokcore $<TARGET_NAME_IF_EXISTS:vokpack>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  add_test(NAME ${name}
    COMMAND sh -c "mkdir -p '${corpus}' && cp -n '${CMAKE_SOURCE_DIR}'/tests/fuzz/seeds/${name}/* '${corpus}'/ 2>/dev/null; exec '$<TARGET_FILE:${name}>' -runs=20000 -max_len=65536 -rss_limit_mb=2048 -timeout=20 '${corpus}'")
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endforeach()
