# The installer stub: a GUI program with its own entry point that links no C
# or C++ run-time library, only Windows system DLLs (and libgcc's static
# helpers for stack probes and 64-bit division on i686).
file(GLOB VOK_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
set(VOK_STUB_LIBRARIES kernel32 user32 gdi32 comctl32 comdlg32 shell32 ole32 oleaut32 advapi32 uuid gcc)

function(vok_add_stub target resources)
  add_executable(${target} WIN32 ${VOK_APP_SOURCES} ${resources})
  target_include_directories(${target} PRIVATE src ${CMAKE_BINARY_DIR}/res)
  target_compile_options(${target} PRIVATE ${VOK_STUB_FLAGS} ${VOK_WARNINGS})
  set_source_files_properties(${resources} PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/res/resources.rc")
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -s -Wl,--gc-sections)
  target_link_libraries(${target} PRIVATE vokfront vokcore ${VOK_STUB_LIBRARIES})
endfunction()

vok_add_stub(vok-sfx src/res/stub.rc)
vok_add_stub(vok-sfx-admin src/res/stub-admin.rc)
