# msgpack-c's packer is header-only (static inline functions), so only its headers are used; the
# library itself is not linked.
find_package(msgpack CONFIG REQUIRED)
target_include_directories(zentari PRIVATE $<TARGET_PROPERTY:msgpackc,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(zentari PRIVATE SQLite::SQLite3)
