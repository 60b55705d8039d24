# vg_library(<name> [DEPS <targets>...])
# One static library per source directory, made of every .cpp in it (an
# interface library while the folder has no .cpp yet). The include root is
# src/, so headers are included as "platform/core/signal.h". Dependencies are
# linked once every directory is known, and only those that exist as targets.
set(VG_GAME_LIBRARIES "" CACHE INTERNAL "")
function(vg_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(EMSCRIPTEN AND VG_DESKTOP_ONLY_SOURCES)
    # The browser build has its own versions of these (src/platform/browser).
    list(FILTER sources EXCLUDE REGEX "${VG_DESKTOP_ONLY_SOURCES}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_definitions(${name} PUBLIC SDL_MAIN_HANDLED)
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_compile_definitions(${name} INTERFACE SDL_MAIN_HANDLED)
    set(scope INTERFACE)
  endif()
  string(JOIN " " deps ${ARG_DEPS})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _vg_link_deps ${name} ${scope} ${deps})")
  set(VG_GAME_LIBRARIES ${VG_GAME_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

function(_vg_link_deps name scope)
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      target_link_libraries(${name} ${scope} ${dep})
    endif()
  endforeach()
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
  add_dependencies(${name} vg_data)
  target_link_libraries(${name} PRIVATE vg_test_env)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# Every test runs headless: a tiny object linked into each test binary sets the
# dummy drivers and the resource folder before main (unless already set).
function(vg_test_support)
  if(NOT TARGET vg_test_env)
    add_library(vg_test_env OBJECT "${CMAKE_SOURCE_DIR}/tests/common/test_env.cpp")
    target_compile_definitions(vg_test_env PRIVATE VG_RESOURCE_DIR="${VG_RESOURCE_DIR}")
  endif()
endfunction()
