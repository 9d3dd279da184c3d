# The browser build's settings, included by the top CMakeLists.txt under emscripten's toolchain.
# zlib with minizip, libmikmod and SDL 1.2 (with the page's canvas and WebAudio drivers) are
# built once from Debian's source packages into deps/ of the build folder; pkg-config finds them
# there and nowhere else.
set(ORBIVOLTA_WEB_DEPS ${PROJECT_BINARY_DIR}/deps)
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/web/build-deps.sh ${ORBIVOLTA_WEB_DEPS}
                RESULT_VARIABLE depsResult)
if(NOT depsResult EQUAL 0)
  message(FATAL_ERROR "The browser build's libraries could not be built (tools/web/build-deps.sh)")
endif()
# A change to the script or to the SDL files configures again, which rebuilds what changed.
file(GLOB webSdlFiles ${PROJECT_SOURCE_DIR}/tools/web/sdl/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/tools/web/build-deps.sh ${webSdlFiles})
set(ENV{PKG_CONFIG_LIBDIR} ${ORBIVOLTA_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "pkg-config of the build machine")

# Its tests are the page's in a browser (tools/web/CMakeLists.txt), not the native suites.
enable_testing()
set(ORBIVOLTA_TESTS OFF CACHE BOOL "" FORCE)
set(ORBIVOLTA_BENCH OFF CACHE BOOL "" FORCE)
set(ORBIVOLTA_FUZZ OFF CACHE BOOL "" FORCE)
if(NOT ORBIVOLTA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "The browser build has no sanitizer builds")
endif()

# C++ exceptions carry the demo's errors; SSE2 intrinsics run as WebAssembly SIMD.
add_compile_options(-fexceptions -msimd128 -msse2)
add_link_options(-fexceptions)

# The libraries lie in the build folder, outside emscripten's system root.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)

# emcc's JavaScript optimiser needs acorn, which Debian's node-acorn installs under
# /usr/share/nodejs; a node from elsewhere does not look there.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
