# The commit stage: every program the project ships, and its release.
suite_test(linux.build SETS linux LABELS build PROCESSORS 2 COST 120
  WHAT "the Linux build (the default preset), warnings as errors"
  COMMAND tools/steps/build default)
suite_test(linux.test REQUIRES linux LABELS build PROCESSORS 2 COST 120
  WHAT "the Linux program's cases, mutants, memcheck, the manual page, the footprint and the hardening"
  COMMAND ctest --preset default)
suite_test(windows.build SETS windows LABELS build windows PROCESSORS 2 COST 120 DISK 2
  WHAT "greeting.exe and its two installers (the windows-x86 preset)"
  COMMAND tools/steps/build windows-x86)
# Debian 13's Wine starts no wineserver under a TMPDIR of run-test's: in /tmp.
suite_test(windows.test REQUIRES windows LABELS build windows PROCESSORS 2 COST 400
  WHAT "the same cases under Wine, the console window, the installers' cases and their mutants, on 32- and 64-bit Windows"
  COMMAND env -u TMPDIR ctest --preset windows-x86)
# Those tests ended in the middle of a case, as an interrupted run or a
# timeout ends them, leave no process behind. They run in a windows-x86 build
# of the step's own, with its own display and Wine prefixes, so that nothing
# an interruption leaves is windows.test's.
suite_test(interrupt LABELS windows PROCESSORS 2 COST 300 COMMAND tools/steps/interrupt
  WHAT "tests ended in the middle of a case (SIGTERM, SIGINT, a timeout's SIGKILL) leave no process behind")
suite_test(sanitize LABELS build PROCESSORS 2 COST 180
  WHAT "the cases against an AddressSanitizer and UBSan build"
  COMMAND cmake --workflow --preset sanitize)
# Each analyser on its own, side by side; clang-tidy, which reads every unit
# of three builds, takes minutes on a small machine.
foreach(tool format tidy cppcheck scripts cmake reuse)
  set(cost 60)
  if(tool STREQUAL "tidy")
    set(cost 240)
  endif()
  suite_test(lint.${tool} REQUIRES linux windows ${greeting_host_static_preset} COST ${cost}
    WHAT "tools/lint ${tool}: no finding" COMMAND tools/lint ${tool})
endforeach()
# Every build's own hardening test: the Linux program's, greeting.exe's and
# each static program's.
suite_test(hardening REQUIRES linux windows ${greeting_static_presets} LABELS build windows COST 30
  WHAT "each build's hardening: PIE, full RELRO, no executable stack, fortified calls, and DYNAMIC_BASE, .reloc, NX_COMPAT"
  COMMAND tools/steps/hardening default windows-x86 ${greeting_static_presets})
# The static builds, one for each static-PROCESSOR preset; the one for this
# machine's processor runs natively, and the start-up benchmark measures it.
foreach(preset IN LISTS greeting_static_presets)
  string(REGEX REPLACE "^static-" "" processor ${preset})
  suite_test(static.${processor}.build SETS ${preset} LABELS build PROCESSORS 2 COST 60
    WHAT "the static ${processor} program, a static PIE linked against musl"
    COMMAND tools/steps/build ${preset})
  # Its empty-root case enters a user namespace.
  suite_test(static.${processor}.test REQUIRES ${preset} LABELS build NEEDS userns COST 60
    WHAT "the Linux cases against the static ${processor} program, its footprint, an empty root, its mutants"
    COMMAND ctest --preset ${preset})
endforeach()
suite_test(startup REQUIRES linux ${greeting_host_static_preset} COST 30 COMMAND bench/startup --check
  WHAT "the start-up's instructions against true's, of the Linux program and this machine's static one")

# The release, and the checks of it that need no system but this one.
suite_test(release SETS release PROCESSORS 2 COST 180 DISK 2 COMMAND tools/release --work-tree
  WHAT "tools/release --work-tree: every artifact, and SHA256SUMS")
suite_test(packages REQUIRES release LABELS debian windows COST 30 COMMAND tools/steps/packages
  WHAT "what the .deb, the source package, the static tarballs, the zip and both installers hold")
# Its bill of materials (tests/sbom/), and that check's mutants.
suite_test(sbom REQUIRES release COST 10 COMMAND tests/sbom/check.py
  WHAT "the bill of materials: every file SHA256SUMS lists, with its SHA-256, and musl in each static program, the version that built it")
suite_test(sbom.mutants REQUIRES release COST 10 COMMAND tests/sbom/mutants.py
  WHAT "the bill of materials with a file missing, a wrong checksum or no musl for a static program: each fails the check")
suite_test(dist REQUIRES release PROCESSORS 2 COST 90 COMMAND tools/steps/dist
  WHAT "the .orig.tar.gz, unpacked alone, builds and passes the Linux tests")
suite_test(clean LABELS debian PROCESSORS 2 COST 120 COMMAND tools/steps/clean
  WHAT "debian/rules clean after a build leaves the tree as it is in git, and blhc finds no hardening flag missing in that build")
# The cross build's quick form: this machine's cross compiler, no clean system.
suite_test(crossbuild.${cross_architecture} LABELS debian NEEDS userns COST 30
  WHAT "debian/rules build, cross-built for ${cross_architecture} here, where no foreign program may run"
  COMMAND tools/steps/crossbuild ${cross_architecture})
suite_test(reproducible NEEDS fuse PROCESSORS 2 COST 300 DISK 3 COMMAND tools/steps/reproducible
  WHAT "reprotest: two releases, all that it varies here varied (not the user, group or host names), no artifact differs")
# Signed releases (tests/signing/): throwaway keys, three releases of the work
# tree signed with them in build/signing/, and what is checked of those, side
# by side.
suite_test(signing.keys SETS signing-keys COST 20 COMMAND tests/signing/keys.py
  WHAT "throwaway keys of each kind, a test authority and its code-signing leaf, for the signed releases")
suite_test(signing.releases SETS signing-releases REQUIRES signing-keys LABELS debian windows PROCESSORS 4 COST 120
  WHAT "three releases of the work tree signed with them, one timestamped by a server on 127.0.0.1"
  COMMAND tests/signing/releases.py)
suite_test(signing.refused REQUIRES release signing-keys COST 40 COMMAND tests/signing/refused.py
  WHAT "keys that cannot sign, a silent timestamp server, a chain out of order: the release stops, in one line naming the variable")
suite_test(signing.interrupt REQUIRES signing-keys PROCESSORS 2 COST 60 COMMAND tests/signing/interrupt.py
  WHAT "an interrupted signed release, by its group or alone, stops and leaves nothing half-signed")
suite_test(signing.verify REQUIRES signing-keys signing-releases LABELS debian windows COST 20
  WHAT "every signature verified by gpgv, sqv, minisign, osslsigncode and dpkg-source"
  COMMAND tests/signing/verify.py)
suite_test(signing.readme REQUIRES signing-keys signing-releases COST 10 COMMAND tests/signing/readme.py
  WHAT "README's checking steps, run as written with only the packages they name, pass and refuse a tampered file")
suite_test(signing.additions REQUIRES release signing-keys signing-releases LABELS windows COST 10
  WHAT "signing adds signatures and nothing else, and two releases with the same keys are the same bytes"
  COMMAND tests/signing/additions.py)
suite_test(signing.mutants REQUIRES signing-keys signing-releases COST 20 COMMAND tests/signing/mutants.py
  WHAT "the verifiers' mutants: each wrong signature fails its check")
suite_test(signing.wine REQUIRES signing-keys signing-releases LABELS windows PROCESSORS 2 COST 300
  WHAT "the Windows cases against the signed greeting.exe and installers"
  COMMAND tests/signing/wine.py)
# The pipeline (.gitlab-ci.yml), read by gitlab-ci-local.
suite_test(pipeline.jobs COST 120 LEFT_OUT "${pipeline_left_out}" COMMAND tools/steps/pipeline --jobs
  WHAT "every test is run by exactly one job of the pipeline, whose tags ask for what its tests need, and whose limit is above theirs")
suite_test(pipeline.mutants COST 240 LEFT_OUT "${pipeline_left_out}" COMMAND tools/steps/pipeline --mutants
  WHAT "a pipeline with a job missing, two jobs running one test, a job's tags asking too little or its limit too short: each fails that check")
# The builds, their cases, the release (signed too), its packages and
# tools/run, from a copy of the work tree at a path of 150 characters with
# spaces and letters beyond ASCII in it.
suite_test(any-folder REQUIRES signing-keys LABELS build windows NEEDS userns PROCESSORS 4 COST 400 DISK 5 SUITE COMMAND tools/steps/any-folder
  WHAT "from a copy at a long path with spaces and letters beyond ASCII: the builds, the release, reprotest, signing, tools/run")
