# Install rules and CPack packages: .deb and .tar.gz of the Linux build, .zip of the Windows one.
include(GNUInstallDirs)
# The same folder modes in every package, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(GREETING_PACKAGE_CONTACT "greeting maintainers <maintainers@greeting.invalid>" CACHE STRING
  "Maintainer named in the packages")

# Whether these are the Windows packages: the cross build itself, or the host
# configuration that makes greeting.exe.
if(WIN32 OR GREETING_WINDOWS_TOOLCHAIN)
  set(greeting_windows_package ON)
else()
  set(greeting_windows_package OFF)
endif()

if(greeting_windows_package)
  # What a Windows user unpacks: one folder with the program, what it is and
  # how to start it, and its licence, as text files with Windows line ends.
  if(TARGET greeting)
    install(TARGETS greeting RUNTIME DESTINATION .)
  else()
    # The Windows host configuration installs the cross-built image.
    install(PROGRAMS ${greeting_program} DESTINATION .)
  endif()
  configure_file(doc/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  # As a Debian user finds it: the program, its manual page, and in the
  # documentation folder a README for users, the licence as a copyright file
  # and the release notes as a changelog.
  include(cmake/DebianFiles.cmake)
  greeting_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/copyright)
  greeting_debian_changelog(${PROJECT_SOURCE_DIR}/NEWS.md "${GREETING_PACKAGE_CONTACT}"
    ${PROJECT_BINARY_DIR}/changelog)
  install(TARGETS greeting RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/greeting.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES doc/README ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME greeting)
set(CPACK_PACKAGE_VENDOR "${greeting_authors}")
set(CPACK_PACKAGE_CONTACT "${GREETING_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
greeting writes one fixed line, " Greetings,    Tavnido! ", to standard
output, then waits until one character can be read from standard input
(at a terminal, until Enter is pressed) and exits with status 0.

It takes no options and ignores its arguments and environment. It prints
nothing else, not even on failure: with standard output closed, full or a
pipe nobody reads, it still waits and still exits with status 0.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/doc/README)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_VERBATIM_VARIABLES ON)

if(greeting_windows_package)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends worked out from the binary
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Per-generator settings: the .deb's files are finished as Debian's are.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)
  set(CPACK_GREETING_STRIP ${CMAKE_STRIP})
endif()

include(CPack)
