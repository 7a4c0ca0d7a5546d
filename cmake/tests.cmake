# Unit tests: every folder under tests/ (but e2e and fuzz) becomes one
# GoogleTest program named after it. Natively each test case is its own CTest
# test; the Windows build runs each program whole under Wine.
# 32-bit Windows programs cannot start on this machine: the i686 build
# ships the programs and runs no tests.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(VOK_GTEST gtest_main gtest)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(VOK_GTEST GTest::gtest_main GTest::gtest)
endif()

# Folders named app_* test the installer's Windows code itself.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/app_tests.cmake)
endif()

file(GLOB VOK_TEST_FOLDERS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
foreach(folder ${VOK_TEST_FOLDERS})
  get_filename_component(name ${folder} NAME)
  if(NOT IS_DIRECTORY ${folder} OR name STREQUAL "e2e" OR name STREQUAL "fuzz" OR name STREQUAL "support")
    continue()
  endif()
  if(name MATCHES "^app_" AND NOT WIN32)
    continue()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    continue()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vokfront vokcore $<TARGET_NAME_IF_EXISTS:vokpack> ${VOK_GTEST})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(name MATCHES "^app_")
    target_link_libraries(${target} PRIVATE vokapp)
    add_dependencies(${target} vok_record_command)
  endif()
  # The core has no RTTI; a test class derived from one of its polymorphic
  # classes must not ask for type information the core never emits.
  target_compile_options(${target} PRIVATE -fno-rtti)
  target_compile_definitions(${target} PRIVATE VOK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               VOK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    add_test(NAME win_${name} COMMAND ${target})
    set_tests_properties(win_${name} PROPERTIES TIMEOUT 600
      ENVIRONMENT "VOK_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
  else()
    if(VOK_SANITIZE)
      set(prefix "sanitized.")
    else()
      set(prefix "")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" PROPERTIES TIMEOUT 300)
  endif()
endforeach()

# End-to-end checks of the built programs: scripts under tests/e2e.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  file(GLOB VOK_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
  foreach(script ${VOK_E2E_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e_${name} COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/e2e-run ${script} ${CMAKE_BINARY_DIR}
             ${CMAKE_SOURCE_DIR})
    # Programs in one Wine prefix share one keyboard focus and one desktop:
    # the scripts take turns in a prefix of their own, apart from the test
    # programs that run without a display.
    set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK wine_windows
      ENVIRONMENT "VOK_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-e2e")
  endforeach()
endif()

# Includes point down the layers only, and Windows headers stay in the
# Windows layers: a check of the sources, run once, with the native tests.
if(NOT WIN32 AND NOT VOK_SANITIZE)
  add_test(NAME layers COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-layers.sh ${CMAKE_SOURCE_DIR}/src)
endif()
