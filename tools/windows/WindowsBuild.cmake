# The Windows x64 build's settings, included by the top CMakeLists.txt under the mingw-w64
# toolchain (cmake/mingw-w64-x86_64.cmake). tools/windows/build-deps.sh has built SDL 1.2,
# libmikmod, zlib and minizip into deps/ of the build folder; pkg-config finds them there and
# nowhere else.
set(ORBIVOLTA_WINDOWS_DEPS ${PROJECT_BINARY_DIR}/deps CACHE PATH "The Windows build's libraries (build-deps.sh)")
if(NOT EXISTS ${ORBIVOLTA_WINDOWS_DEPS}/lib/pkgconfig/sdl.pc)
  message(FATAL_ERROR "No libraries in ${ORBIVOLTA_WINDOWS_DEPS}: tools/windows/build.sh builds them first")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${ORBIVOLTA_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "pkg-config of the build machine")
list(APPEND CMAKE_FIND_ROOT_PATH ${ORBIVOLTA_WINDOWS_DEPS})

# Only the demo is built; its tests drive the executable under Wine (tools/windows/CMakeLists.txt).
enable_testing()
set(ORBIVOLTA_TESTS OFF CACHE BOOL "" FORCE)
set(ORBIVOLTA_BENCH OFF CACHE BOOL "" FORCE)
set(ORBIVOLTA_FUZZ OFF CACHE BOOL "" FORCE)
if(NOT ORBIVOLTA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "The Windows build has no sanitizer builds")
endif()
