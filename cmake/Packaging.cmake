# Install rules and CPack packages: the .tar.gz of a Linux build, the .zip of the Windows one.
# The Debian package is built from the same install rules by debhelper (debian/).
include(GNUInstallDirs)
# The same folder modes in every package, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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
  # The program, its manual page, and in the documentation folder a README
  # for users, the licence and the release notes.
  if(TARGET greeting)
    install(TARGETS greeting RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    # The static host configuration installs the program its toolchain built.
    install(PROGRAMS ${greeting_program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES doc/greeting.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES doc/README LICENSE NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(greeting_runtime_copyright)
    install(FILES ${greeting_runtime_copyright} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright.musl)
  endif()
  if(greeting_compiler_runtime_copyright)
    install(FILES ${greeting_compiler_runtime_copyright} DESTINATION ${CMAKE_INSTALL_DOCDIR}
      RENAME copyright.libgcc)
  endif()
endif()

set(CPACK_PACKAGE_NAME greeting)
set(CPACK_PACKAGE_VENDOR "${greeting_authors}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/doc/README)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_VERBATIM_VARIABLES ON)

if(greeting_windows_package)
  set(CPACK_GENERATOR ZIP)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsFiles.cmake)
  greeting_windows_files(${PROJECT_VERSION})
  string(REGEX REPLACE "\\.zip$" "" CPACK_PACKAGE_FILE_NAME ${greeting_zip_name})
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_STRIP_FILES ON)
  if(greeting_platform_name)
    set(CPACK_SYSTEM_NAME ${greeting_platform_name})  # greeting-VERSION-x86_64-linux-musl.tar.gz
  endif()
endif()

include(CPack)
