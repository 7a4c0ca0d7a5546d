# The speed benchmark (bench/run.py runs it): native only, never part of the
# default build or of CTest. The peer libraries it compares against are
# linked here and nowhere else; without them the target is left out.
find_package(ZLIB QUIET)
find_package(OpenSSL QUIET COMPONENTS Crypto)
find_library(VOK_LIBDEFLATE deflate)
find_path(VOK_LIBDEFLATE_INCLUDE libdeflate.h)
if(ZLIB_FOUND AND OPENSSL_FOUND AND VOK_LIBDEFLATE AND VOK_LIBDEFLATE_INCLUDE AND TARGET vokpack)
  file(GLOB VOK_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  add_executable(vok_bench EXCLUDE_FROM_ALL ${VOK_BENCH_SOURCES})
  target_include_directories(vok_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests ${VOK_LIBDEFLATE_INCLUDE})
  target_link_libraries(vok_bench PRIVATE vokcore vokpack ZLIB::ZLIB OpenSSL::Crypto ${VOK_LIBDEFLATE} ${CMAKE_DL_LIBS})
  # Without RTTI like the core, whose UnpackIO the benchmark derives from.
  target_compile_options(vok_bench PRIVATE ${VOK_WARNINGS} -fno-rtti)
  # The C decoder of python3-ppmd is loaded at run time and needs a few
  # symbols of the executable.
  set_target_properties(vok_bench PROPERTIES ENABLE_EXPORTS ON)
endif()
