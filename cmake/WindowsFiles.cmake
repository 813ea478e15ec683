# The names of the Windows files a release ships, for a version: the one
# place that states them. greeting_windows_files(version) sets, in the
# caller's scope, greeting_zip_name (greeting-VERSION-win32.zip),
# greeting_msi_name (the installer for all users) and greeting_user_msi_name
# (the one for the current user alone). The Windows build makes them so
# named; the suite hands the names down to the checks of a release.
function(greeting_windows_files version)
  set(greeting_zip_name greeting-${version}-win32.zip PARENT_SCOPE)
  set(greeting_msi_name greeting-${version}-win32.msi PARENT_SCOPE)
  set(greeting_user_msi_name greeting-${version}-win32-user.msi PARENT_SCOPE)
endfunction()
