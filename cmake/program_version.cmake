# program_version.cmake: the one source of the programs' version data.
#
# pg_version_record(TARGET PROGRAM) gives TARGET the version record of
# PROGRAM: on Windows a VERSIONINFO resource generated from version.rc.in,
# elsewhere a compiled-in record generated from version_record.cc.in. Both
# are filled from the values below, so both builds show the same banner. The
# Windows resource also holds the application manifest utf8.manifest.

set(PG_Packrift_VERSION_NUMBERS 1 0 5111 0)
set(PG_Packrift_FILE_VERSION "1.0.5111.0 (marrowick-packrift_main.131229-2225)")
set(PG_Packrift_FILE_DESCRIPTION "Marrowick 5 VT7A/VSA extractor")
set(PG_Packrift_PRODUCT_VERSION "1.0.5111")

set(PG_Glazemill_VERSION_NUMBERS 1 0 5126 1)
set(PG_Glazemill_FILE_VERSION "1.0.5126.1 (marrowick-glazemill_main.140113-2250)")
set(PG_Glazemill_FILE_DESCRIPTION "Marrowick 5 TEX converter")
set(PG_Glazemill_PRODUCT_VERSION "1.0.5126")

set(PG_COMPANY_NAME "The Packrift and Glazemill authors")
set(PG_LEGAL_COPYRIGHT "Copyright (c) the Packrift and Glazemill authors")

set(PG_VERSION_TEMPLATE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(pg_version_record target program)
  set(PROGRAM_NAME ${program})
  list(JOIN PG_${program}_VERSION_NUMBERS "," VERSION_COMMAS)
  set(FILE_VERSION "${PG_${program}_FILE_VERSION}")
  set(FILE_DESCRIPTION "${PG_${program}_FILE_DESCRIPTION}")
  set(PRODUCT_VERSION "${PG_${program}_PRODUCT_VERSION}")
  set(COMPANY_NAME "${PG_COMPANY_NAME}")
  set(LEGAL_COPYRIGHT "${PG_LEGAL_COPYRIGHT}")
  set(MANIFEST_PATH "${PG_VERSION_TEMPLATE_DIR}/utf8.manifest")
  set(out_dir ${CMAKE_BINARY_DIR}/version/${target})
  configure_file(${PG_VERSION_TEMPLATE_DIR}/version_record.cc.in ${out_dir}/version_record.cc @ONLY)
  target_sources(${target} PRIVATE ${out_dir}/version_record.cc)
  if(WIN32)
    configure_file(${PG_VERSION_TEMPLATE_DIR}/version.rc.in ${out_dir}/version.rc @ONLY)
    target_sources(${target} PRIVATE ${out_dir}/version.rc)
  endif()
endfunction()
