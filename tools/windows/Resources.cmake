# The Windows executable's resources, compiled by windres: the icon, drawn from the emblem's
# planet by the native build's datagen, the manifest (aware of each monitor's scaling) and the
# version information of the project's version. Included by tools/windows/CMakeLists.txt.
set(ORBIVOLTA_ICON ${PROJECT_BINARY_DIR}/orbivolta.ico)
set(ORBIVOLTA_MANIFEST ${PROJECT_BINARY_DIR}/orbivolta.manifest)
set(ORBIVOLTA_DATAGEN ${ORBIVOLTA_NATIVE_BUILD}/tools/datagen)
add_custom_command(OUTPUT ${ORBIVOLTA_ICON}
  COMMAND ${ORBIVOLTA_DATAGEN} --icon ${ORBIVOLTA_ICON}
  DEPENDS ${ORBIVOLTA_DATAGEN} VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/src/demo/ManifestWindows.manifest.in ${ORBIVOLTA_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/demo/ResourcesWindows.rc.in ${PROJECT_BINARY_DIR}/orbivolta.rc @ONLY)
target_sources(orbivolta PRIVATE ${PROJECT_BINARY_DIR}/orbivolta.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/orbivolta.rc TARGET_DIRECTORY orbivolta
                            PROPERTIES OBJECT_DEPENDS "${ORBIVOLTA_ICON};${ORBIVOLTA_MANIFEST}")
# The icon is made in this folder's scope: the executable's target waits for it.
add_custom_target(orbivolta_icon DEPENDS ${ORBIVOLTA_ICON})
add_dependencies(orbivolta orbivolta_icon)

# What the Wine tests read the resources with (not shipped): the manifest's DPI awareness as
# Windows' loader reads it, the version strings and the icon's sizes.
add_executable(resource_probe ${PROJECT_SOURCE_DIR}/tests/windows/ResourceProbe.c)
target_compile_options(resource_probe PRIVATE -municode)
target_link_options(resource_probe PRIVATE -municode)
target_link_libraries(resource_probe PRIVATE version)
set_target_properties(resource_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
