# vg_library(<name> [DEPS <targets>...])
# One static library per source directory, made of every .cpp in it.
# The include root is src/, so headers are included as "platform/core/signal.h".
set(VG_GAME_LIBRARIES "" CACHE INTERNAL "")
function(vg_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_definitions(${name} PUBLIC SDL_MAIN_HANDLED)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set(VG_GAME_LIBRARIES ${VG_GAME_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# vg_test_dir(<name> LIBS <targets>...)
# One test executable per tests/<area>/ directory, made of every .cpp in it;
# each test case becomes a ctest entry. Tests run headless.
function(vg_test_dir name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VG_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VG_BINARY_DIR="${CMAKE_BINARY_DIR}" VG_RESOURCE_DIR="${VG_RESOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;VORNGLADE_RESOURCES=${VG_RESOURCE_DIR}")
endfunction()
