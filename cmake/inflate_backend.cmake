# inflate_backend.cmake: the backends of InflateToSize that the build can
# link, and the one the programs use.
#
# PG_INFLATE_BACKENDS lists the backends found: zlib always (the build needs
# it anyway), libdeflate where its header and library are found. Each gets a
# library inflate_<backend> (common/CMakeLists.txt), which the per-backend
# test and fuzz targets link; the programs link `inflate`, the one that
# PG_INFLATE_BACKEND picks: libdeflate where found (its whole-buffer inflater
# is the faster), zlib otherwise, unless a backend is named.
find_package(ZLIB REQUIRED)
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
find_library(LIBDEFLATE_LIBRARY NAMES deflate libdeflate)

set(PG_INFLATE_BACKENDS zlib)
if(LIBDEFLATE_INCLUDE_DIR AND LIBDEFLATE_LIBRARY)
  list(PREPEND PG_INFLATE_BACKENDS libdeflate)
endif()

if(PG_INFLATE_BACKEND STREQUAL "auto")
  list(GET PG_INFLATE_BACKENDS 0 PG_PROGRAM_INFLATE_BACKEND)
elseif(PG_INFLATE_BACKEND IN_LIST PG_INFLATE_BACKENDS)
  set(PG_PROGRAM_INFLATE_BACKEND ${PG_INFLATE_BACKEND})
else()
  list(JOIN PG_INFLATE_BACKENDS ", " found)
  message(FATAL_ERROR "PG_INFLATE_BACKEND is \"${PG_INFLATE_BACKEND}\": "
                      "give auto or a backend this build can link (${found})")
endif()
message(STATUS "InflateToSize backend: ${PG_PROGRAM_INFLATE_BACKEND} (found: ${PG_INFLATE_BACKENDS})")
