# inflate_backend.cmake: picks the backend of InflateToSize.
#
# libdeflate where the build finds it (its whole-buffer inflater is the
# faster), zlib's inflate stream otherwise. PG_INFLATE_BACKEND can force one.
find_package(ZLIB REQUIRED)
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
find_library(LIBDEFLATE_LIBRARY NAMES deflate libdeflate)
if(LIBDEFLATE_INCLUDE_DIR AND LIBDEFLATE_LIBRARY)
  set(PG_HAVE_LIBDEFLATE ON)
else()
  set(PG_HAVE_LIBDEFLATE OFF)
endif()

if(NOT PG_INFLATE_BACKEND)
  if(PG_HAVE_LIBDEFLATE)
    set(PG_INFLATE_BACKEND libdeflate)
  else()
    set(PG_INFLATE_BACKEND zlib)
  endif()
endif()
message(STATUS "InflateToSize backend: ${PG_INFLATE_BACKEND}")

# pg_inflate_library(NAME BACKEND): a static library holding InflateToSize.
function(pg_inflate_library name backend)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/common/inflate_${backend}.cc)
  if(backend STREQUAL "libdeflate")
    target_include_directories(${name} PRIVATE ${LIBDEFLATE_INCLUDE_DIR})
    target_link_libraries(${name} PUBLIC ${LIBDEFLATE_LIBRARY})
  else()
    target_link_libraries(${name} PUBLIC ZLIB::ZLIB)
  endif()
endfunction()
