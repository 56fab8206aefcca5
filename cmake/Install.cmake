# `cmake --install` lays the SDK out for a host: the two libraries, the headers under
# include/zentari/, the zstd dictionary beside libzentari (where the SDK looks for it), the CMake
# package (find_package(Zentari 1.4) gives Zentari::zentari) and zentari.pc.
include(CMakePackageConfigHelpers)

set(ZT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zentari)

install(TARGETS zentari zentari-platform EXPORT ZentariTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/Resources/2kdict.zst DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The public headers are the whole of include/zentari/: they include nothing of the SDK's sources.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zentari/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zentari)
install(FILES ${PROJECT_BINARY_DIR}/include/zentari/ZentariVersion.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zentari)

install(EXPORT ZentariTargets NAMESPACE Zentari:: DESTINATION ${ZT_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZentariConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZentariConfig.cmake INSTALL_DESTINATION ${ZT_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZentariConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZentariConfig.cmake ${PROJECT_BINARY_DIR}/ZentariConfigVersion.cmake
  DESTINATION ${ZT_INSTALL_CMAKEDIR})

# Relative to its own folder, so the package can be installed to any prefix.
file(RELATIVE_PATH ZT_PC_PREFIX_FROM_PCFILEDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zentari.pc.in ${PROJECT_BINARY_DIR}/zentari.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zentari.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
