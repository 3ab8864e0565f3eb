# packaging.cmake: install rules and the CPack packages.
#
# Linux (the native build): `cmake --install` and the .tar.gz and .deb
# packages lay out
#   bin/Packrift, bin/Glazemill          the programs
#   bin/packrift, bin/glazemill          lower-case links, the usual spelling
#                                        of commands on POSIX systems
#   share/man/man1/packrift.1.gz, glazemill.1.gz
#                                        the manual pages, compressed, with
#   share/man/man1/Packrift.1.gz, Glazemill.1.gz
#                                        links under the programs' names
#   share/doc/packrift-glazemill/README.md, LICENSE
#   share/doc/packrift-glazemill/copyright, changelog.gz
#                                        what a Debian package carries
# Windows (the 32-bit cross build): a zip that unpacks into one folder holding
# Packrift.exe, Glazemill.exe, README.txt and LICENSE.txt, the two texts with
# CR LF line ends so that any Windows editor shows them.
#
# Included at the end of the top-level CMakeLists.txt, once the program
# targets exist.

set(PG_PACKAGE_NAME packrift-glazemill)
set(PG_PACKAGE_SUMMARY "Marrowick 5 archive extractor and TEX texture converter")

set(PG_PROGRAMS Packrift Glazemill)
set(PG_PACKAGE_AUTHORS "the Packrift and Glazemill authors")
set(PG_PACKAGE_MAINTAINER "Packrift and Glazemill authors <authors@packrift-glazemill.example>")

# The package carries both programs, so it takes the newer of their versions.
set(PG_PACKAGE_VERSION ${PG_Packrift_PRODUCT_VERSION})
if(PG_Glazemill_PRODUCT_VERSION VERSION_GREATER PG_PACKAGE_VERSION)
  set(PG_PACKAGE_VERSION ${PG_Glazemill_PRODUCT_VERSION})
endif()

set(PG_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PG_PACKAGING_DIR})

if(WIN32)
  # A flat folder: the programs run from wherever the zip was unpacked.
  install(TARGETS ${PG_PROGRAMS} RUNTIME DESTINATION .)

  # README.txt and LICENSE.txt are made at configure time; a change of their
  # sources configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE)
  foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET pair 0 source)
    list(GET pair 1 target)
    file(READ ${CMAKE_SOURCE_DIR}/${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PG_PACKAGING_DIR}/${target} "${text}")
    install(FILES ${PG_PACKAGING_DIR}/${target} DESTINATION .)
  endforeach()

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PG_PACKAGE_NAME}-${PG_PACKAGE_VERSION}-win32)
else()
  include(GNUInstallDirs)
  set(PG_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PG_PACKAGE_NAME})

  install(TARGETS ${PG_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The links are made in the build tree and installed as links. A system
  # whose file names ignore letter case would see the link replace the
  # program itself, so they are left out there.
  if(NOT APPLE)
    foreach(program ${PG_PROGRAMS})
      string(TOLOWER ${program} command)
      file(CREATE_LINK ${program} ${PG_PACKAGING_DIR}/${command} SYMBOLIC)
      install(FILES ${PG_PACKAGING_DIR}/${command} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endforeach()
  endif()

  # Manual pages are installed compressed (gzip -9n, which keeps no name or
  # time, so that the same page gives the same bytes), under the command's
  # name and, through a link, under the program's.
  set(compressed_pages)
  foreach(program ${PG_PROGRAMS})
    string(TOLOWER ${program} command)
    set(page ${PG_PACKAGING_DIR}/${command}.1.gz)
    add_custom_command(OUTPUT ${page}
                       COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/man/${command}.1' > '${page}'"
                       DEPENDS ${CMAKE_SOURCE_DIR}/man/${command}.1 VERBATIM)
    list(APPEND compressed_pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(NOT APPLE)
      file(CREATE_LINK ${command}.1.gz ${PG_PACKAGING_DIR}/${program}.1.gz SYMBOLIC)
      install(FILES ${PG_PACKAGING_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${PG_DOC_DIR})

  # The copyright file in Debian's machine-readable form, the licence text
  # taken from LICENSE; and the changelog that a native package carries.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE license_lines)
  set(license_text "")
  set(in_grant OFF)
  foreach(line IN LISTS license_lines)
    if(line MATCHES "^Permission is hereby granted")
      set(in_grant ON)
    endif()
    if(in_grant)
      if(line STREQUAL "")
        string(APPEND license_text " .\n")
      else()
        string(APPEND license_text " ${line}\n")
      endif()
    endif()
  endforeach()
  file(WRITE ${PG_PACKAGING_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: ${PG_PACKAGE_NAME}\n\n"
       "Files: *\n"
       "Copyright: 2026 ${PG_PACKAGE_AUTHORS}\n"
       "License: Expat\n"
       "${license_text}")
  file(WRITE ${PG_PACKAGING_DIR}/changelog
       "${PG_PACKAGE_NAME} (${PG_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * Packrift ${PG_Packrift_PRODUCT_VERSION} and Glazemill ${PG_Glazemill_PRODUCT_VERSION}.\n\n"
       " -- ${PG_PACKAGE_MAINTAINER}  Thu, 01 Jan 2026 00:00:00 +0000\n")
  add_custom_command(OUTPUT ${PG_PACKAGING_DIR}/changelog.gz
                     COMMAND sh -c "gzip -9nc '${PG_PACKAGING_DIR}/changelog' > '${PG_PACKAGING_DIR}/changelog.gz'"
                     DEPENDS ${PG_PACKAGING_DIR}/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${PG_PACKAGING_DIR}/changelog.gz)
  install(FILES ${PG_PACKAGING_DIR}/copyright ${PG_PACKAGING_DIR}/changelog.gz
          DESTINATION ${PG_DOC_DIR})

  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME
      ${PG_PACKAGE_NAME}-${PG_PACKAGE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

  # Debian: the dependencies (zlib, the C and C++ runtimes) come from
  # the programs' own shared-library needs through dpkg-shlibdeps.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PG_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # CPack puts the summary line in front of this.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Packrift extracts the stored files of the VT7A and VSA archives of the\n\
game Marrowick 5, names them through a user-supplied list of path names,\n\
and harvests further candidate names from the XML and script files that\n\
it extracts. Glazemill converts the game's TEX textures into 32-bit\n\
uncompressed TGA images that image viewers open.")
endif()

set(CPACK_PACKAGE_NAME ${PG_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PG_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "the Packrift and Glazemill authors")
set(CPACK_PACKAGE_CONTACT "the Packrift and Glazemill authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PG_PACKAGE_SUMMARY})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Only binary packages: a source package would sweep up the build trees.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
