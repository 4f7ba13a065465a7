# Release files made from the one project version: the Windows program's resources, the manual
# page, the install layout of each build and its package (a .deb natively, a .zip for Windows).
set(FERNWICK_SUMMARY "${PROJECT_DESCRIPTION}")
set(FERNWICK_AUTHORS "The Fernwick authors")
set(FERNWICK_COPYRIGHT "Copyright (c) 2026 the Fernwick authors")
set(FERNWICK_MAINTAINER "The Fernwick authors <fernwick@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
# The packages ship the user's README; the developers' README stays in the repository.
set(FERNWICK_USER_README ${CMAKE_CURRENT_SOURCE_DIR}/packaging/user/README.md)

if(WIN32)
  # The manifest asks for no elevation and names the Windows versions the program was built
  # for, so Windows gives it their behaviour instead of an older one's.
  enable_language(RC)
  set(FERNWICK_VERSION_QUAD "${PROJECT_VERSION}.0")
  set(FERNWICK_MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/Fernwick.manifest")
  configure_file(packaging/windows/Fernwick.manifest.in ${FERNWICK_MANIFEST_FILE} @ONLY)
  configure_file(packaging/windows/Fernwick.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Fernwick.rc @ONLY)
  target_sources(fernwick PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Fernwick.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/Fernwick.rc PROPERTIES
                              OBJECT_DEPENDS ${FERNWICK_MANIFEST_FILE})

  # The zip holds the program, its README and its licence side by side.
  install(TARGETS fernwick RUNTIME DESTINATION .)
  install(CODE "set(FERNWICK_CRLF_FILES ${FERNWICK_USER_README}
                                        ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)")
  install(SCRIPT packaging/windows/install-crlf.cmake)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Fernwick-${PROJECT_VERSION}-win64")
else()
  include(GNUInstallDirs)
  configure_file(packaging/fernwick.1.in ${CMAKE_CURRENT_BINARY_DIR}/fernwick.1 @ONLY)

  install(TARGETS fernwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fernwick.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(FERNWICK_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/fernwick)
  install(FILES ${FERNWICK_USER_README} DESTINATION ${FERNWICK_DOCDIR})
  # Debian's name for the licence file; a plain install keeps the same layout.
  install(FILES LICENSE DESTINATION ${FERNWICK_DOCDIR} RENAME copyright)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_NAME fernwick)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FERNWICK_MAINTAINER}")
  # Dependencies come from the libraries the program links (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary is the description's first line; this is the rest.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A parking run moves every file whose path below a root folder holds a
character outside 7-bit ASCII into the root folder under a plain placeholder
name (~~~1, ~~~2, ...) and records where each came from in a name list, so
the tree can pass through tools that only cope with ASCII names. A later
restoring run puts every file back where it was. Trees parked by the Windows
build can be restored by this one and the other way round.")
  # Debian wants manual pages compressed and a changelog; a plain install keeps the page as
  # written and has no changelog. (CPack hands only CPACK_ variables to its scripts.)
  set(CPACK_FERNWICK_DEBIAN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/debian-changelog)
  configure_file(packaging/debian-changelog.in ${CPACK_FERNWICK_DEBIAN_CHANGELOG} @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb-finish.cmake)
endif()

set(CPACK_PACKAGE_NAME Fernwick)
set(CPACK_PACKAGE_VENDOR "${FERNWICK_AUTHORS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${FERNWICK_SUMMARY}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${FERNWICK_USER_README})
include(CPack)
