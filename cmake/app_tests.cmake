# The installer's Windows code for the test programs of tests/app_*, which
# call it directly: every source of the stub but its entry point and the
# run-time replacements, as a library, so that a test links only what it
# uses. And the small programs those tests start as Setup and Presetup.
file(GLOB VOK_APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(FILTER VOK_APP_TEST_SOURCES EXCLUDE REGEX "/(runtime|sfx_main)\\.cpp$")
add_library(vokapp STATIC ${VOK_APP_TEST_SOURCES})
target_include_directories(vokapp PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/res)
target_compile_options(vokapp PRIVATE ${VOK_STUB_FLAGS} ${VOK_WARNINGS})
add_dependencies(vokapp vok_stub_resources)
set(VOK_APP_TEST_LIBRARIES ${VOK_STUB_LIBRARIES})
list(REMOVE_ITEM VOK_APP_TEST_LIBRARIES gcc)
target_link_libraries(vokapp PUBLIC vokfront vokcore ${VOK_APP_TEST_LIBRARIES})

# Writes its folder and command line to the file VOK_RECORD_FILE names.
add_executable(vok_record_command WIN32 ${CMAKE_SOURCE_DIR}/tests/support/record_command.cpp)
target_link_options(vok_record_command PRIVATE -static)
