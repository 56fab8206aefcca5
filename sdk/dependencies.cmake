# msgpack-c's packer is header-only (static inline functions), so only its headers are used; the
# library itself is not linked.
find_package(msgpack CONFIG REQUIRED)
target_include_directories(zentari PRIVATE $<TARGET_PROPERTY:msgpackc,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(zentari PRIVATE SQLite::SQLite3)

# Frame bodies are compressed with LZ4 blocks and with zstd and a shared dictionary. GLOBAL, so the
# tests that build dictionaries of their own can link libzstd too.
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET GLOBAL liblz4)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET GLOBAL libzstd)
target_link_libraries(zentari PRIVATE PkgConfig::LZ4 PkgConfig::ZSTD)

# The SDK's resources sit beside libzentari.so, where it looks them up.
set(ZT_SDK_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Resources/2kdict.zst)
set(ZT_SDK_INSTALLED_RESOURCES)
foreach(resource ${ZT_SDK_RESOURCES})
  get_filename_component(resource_name ${resource} NAME)
  foreach(folder ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${ZT_INTERNAL_LIBRARY_DIRECTORY})
    set(installed ${folder}/${resource_name})
    add_custom_command(OUTPUT ${installed}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resource} ${installed}
      DEPENDS ${resource}
      COMMENT "Copying ${resource_name} beside libzentari.so")
    list(APPEND ZT_SDK_INSTALLED_RESOURCES ${installed})
  endforeach()
endforeach()
add_custom_target(zentari-resources ALL DEPENDS ${ZT_SDK_INSTALLED_RESOURCES})
add_dependencies(zentari zentari-resources)

# The HTTP monitor follows the host's libcurl transfers through libcurl's own interfaces.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zentari PRIVATE PkgConfig::CURL)
