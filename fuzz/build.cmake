# cmake -DSRC=<fuzz dir> -DBIN=<build dir> -DCXX=<clang++> [-DLAUNCHER=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache] -P build.cmake
set(extra "")
if(LAUNCHER)
  set(extra "${LAUNCHER}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -G Ninja -DCMAKE_CXX_COMPILER=${CXX} ${extra}
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "fuzz: configuring ${SRC} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} -j4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "fuzz: building the fuzz targets failed")
endif()
