# The installer stub: a GUI program with its own entry point that links no C
# or C++ run-time library, only Windows system DLLs (and libgcc's static
# helpers for stack probes and 64-bit division on i686).
file(GLOB VOK_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
set(VOK_STUB_LIBRARIES kernel32 user32 gdi32 comctl32 comdlg32 shell32 ole32 oleaut32 advapi32 uuid gcc)

# Resources made at build time: the string table from the built-in texts,
# the pictures from their drawing script, one manifest per execution level.
set(VOK_RES_DIR ${CMAKE_BINARY_DIR}/res)
file(MAKE_DIRECTORY ${VOK_RES_DIR})
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${VOK_RES_DIR}/strings.rc
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/src/res/make_strings.py
          ${CMAKE_SOURCE_DIR}/src/common/messages.h ${CMAKE_SOURCE_DIR}/src/common/messages.cpp
          ${VOK_RES_DIR}/strings.rc
  DEPENDS ${CMAKE_SOURCE_DIR}/src/res/make_strings.py ${CMAKE_SOURCE_DIR}/src/common/messages.h
          ${CMAKE_SOURCE_DIR}/src/common/messages.cpp
  COMMENT "Writing the string table")
add_custom_command(OUTPUT ${VOK_RES_DIR}/app.ico ${VOK_RES_DIR}/side.bmp
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/src/res/draw_pictures.py
          ${VOK_RES_DIR}/app.ico ${VOK_RES_DIR}/side.bmp
  DEPENDS ${CMAKE_SOURCE_DIR}/src/res/draw_pictures.py
  COMMENT "Drawing the icon and the side picture")
set(VOK_EXECUTION_LEVEL asInvoker)
configure_file(src/res/app.manifest.in ${VOK_RES_DIR}/invoker.manifest @ONLY)
set(VOK_EXECUTION_LEVEL requireAdministrator)
configure_file(src/res/app.manifest.in ${VOK_RES_DIR}/admin.manifest @ONLY)
add_custom_target(vok_stub_resources DEPENDS ${VOK_RES_DIR}/strings.rc ${VOK_RES_DIR}/app.ico ${VOK_RES_DIR}/side.bmp)
set(VOK_RES_DEPENDS ${CMAKE_SOURCE_DIR}/src/res/resources.rc ${CMAKE_SOURCE_DIR}/src/res/resource_ids.h
    ${VOK_RES_DIR}/strings.rc ${VOK_RES_DIR}/app.ico ${VOK_RES_DIR}/side.bmp ${VOK_RES_DIR}/invoker.manifest
    ${VOK_RES_DIR}/admin.manifest)

function(vok_add_stub target resources)
  add_executable(${target} WIN32 ${VOK_APP_SOURCES} ${resources})
  target_include_directories(${target} PRIVATE src ${CMAKE_BINARY_DIR}/res)
  target_compile_options(${target} PRIVATE ${VOK_STUB_FLAGS} ${VOK_WARNINGS})
  set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS "${VOK_RES_DEPENDS}")
  add_dependencies(${target} vok_stub_resources)
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -s -Wl,--gc-sections)
  target_link_libraries(${target} PRIVATE vokfront vokcore ${VOK_STUB_LIBRARIES})
endfunction()

vok_add_stub(vok-sfx src/res/stub.rc)
vok_add_stub(vok-sfx-admin src/res/stub-admin.rc)
