# packaging.cmake: install rules and the CPack packages.
#
# Linux (the native build): `cmake --install` and the .tar.gz and .deb
# packages lay out
#   bin/Packrift, bin/Glazemill          the programs
#   bin/packrift, bin/glazemill          lower-case links, the usual spelling
#                                        of commands on POSIX systems
#   share/man/man1/packrift.1, glazemill.1
#   share/doc/packrift-glazemill/README.md, LICENSE
# Windows (the 32-bit cross build): a zip that unpacks into one folder holding
# Packrift.exe, Glazemill.exe, README.txt and LICENSE.txt, the two texts with
# CR LF line ends so that any Windows editor shows them.
#
# Included at the end of the top-level CMakeLists.txt, once the program
# targets exist.

set(PG_PACKAGE_NAME packrift-glazemill)
set(PG_PACKAGE_SUMMARY "Marrowick 5 archive extractor and TEX texture converter")

set(PG_PROGRAMS Packrift Glazemill)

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

  foreach(program ${PG_PROGRAMS})
    string(TOLOWER ${program} command)
    install(FILES ${CMAKE_SOURCE_DIR}/man/${command}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${PG_DOC_DIR})

  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME
      ${PG_PACKAGE_NAME}-${PG_PACKAGE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

  # Debian: the dependencies (zlib, the C and C++ runtimes) come from
  # the programs' own shared-library needs through dpkg-shlibdeps.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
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
