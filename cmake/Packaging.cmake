# Install rules and CPack packages: .deb and .tar.gz of the Linux build, .zip of the Windows one.
include(GNUInstallDirs)

if(TARGET greeting)
  install(TARGETS greeting RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  # The Windows host configuration installs the cross-built image.
  install(PROGRAMS ${greeting_program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES doc/greeting.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(GREETING_PACKAGE_CONTACT "greeting maintainers <maintainers@greeting.invalid>" CACHE STRING
  "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME greeting)
set(CPACK_PACKAGE_VENDOR "greeting maintainers")
set(CPACK_PACKAGE_CONTACT "${GREETING_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "greeting writes one fixed greeting line to standard output, waits for one character of standard input and exits with status 0.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32 OR GREETING_WINDOWS_TOOLCHAIN)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends worked out from the binary
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Per-generator settings (the .deb's man page is gzipped, as Debian's are).
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)
endif()

include(CPack)
