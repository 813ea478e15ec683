# The whole matrix: what needs a whole Debian system or an emulator, and what
# only those use (the next version that piuparts upgrades to, built here).
set(system "builds or installs the package in a Debian system of its own")
set(other_lintian "runs another release's lintian, in a Debian system of its own")
foreach(release IN LISTS releases)
  list(FIND releases ${release} index)
  set(lintian_but " but what only unstable's can judge")
  if(release STREQUAL "unstable")
    set(lintian_but ", and wrap-and-sort -ast wants no change")
  endif()
  # This machine's own lintian reads the release as it is, in the commit stage.
  set(stage MATRIX "${other_lintian}" NEEDS userns)
  if(index EQUAL host_index)
    set(stage "")
  endif()
  suite_test(lintian.${release} REQUIRES release LABELS debian packages ${stage} COST 200
    WHAT "${release}'s lintian on the .changes and .dsc finds nothing${lintian_but}"
    COMMAND tools/steps/lintian ${release})
  suite_test(piuparts.${release} REQUIRES release piuparts-next LABELS debian NEEDS userns COST 400 DISK 2
    MATRIX "${system}" WHAT "install and purge, and the upgrade to a next version, on ${release}"
    COMMAND tools/steps/piuparts ${release})
  # The package builds, with its tests, in this machine's release and the
  # later ones, where an upload goes.
  if(index EQUAL host_index)
    suite_test(sbuild.${release}.${native} REQUIRES release LABELS debian NEEDS userns COST 400 DISK 2
      MATRIX "${system}" WHAT "sbuild in a clean ${release} chroot, with the tests, blhc on its log, the release's .deb, byte for byte"
      COMMAND tools/steps/sbuild ${release} ${native})
  elseif(index GREATER host_index)
    suite_test(sbuild.${release}.${native} REQUIRES release LABELS debian suites NEEDS userns COST 600 DISK 2
      MATRIX "${system}" WHAT "sbuild in a clean ${release} chroot, with the tests, blhc on its log"
      COMMAND tools/steps/sbuild ${release} ${native})
  endif()
endforeach()
suite_test(piuparts.next SETS piuparts-next REQUIRES release LABELS debian COST 60
  MATRIX "makes the next version that only piuparts installs" WHAT "a next version of the package, for the upgrade"
  COMMAND tools/steps/piuparts --next)
suite_test(autopkgtest.${host_release} REQUIRES release LABELS debian NEEDS userns COST 240
  MATRIX "${system}" WHAT "debian/tests against the installed package, in ${host_release}"
  COMMAND tools/steps/autopkgtest)
suite_test(lintian.${cross_release}.source REQUIRES release LABELS debian NEEDS userns COST 120
  MATRIX "${other_lintian}" WHAT "the source-only upload: ${cross_release}'s lintian on its _source.changes finds nothing"
  COMMAND tools/steps/lintian --source-only ${cross_release})
suite_test(spdx.unstable REQUIRES release NEEDS userns COST 120
  MATRIX "runs unstable's SPDX validator, in a Debian system of its own"
  WHAT "pyspdxtools, the SPDX project's validator, finds the bill of materials valid"
  COMMAND tools/steps/spdx)
suite_test(pipeline.job COST 300 DISK 3 LEFT_OUT "${pipeline_left_out}" COMMAND tools/steps/pipeline --job interrupt
  MATRIX "runs a job of the pipeline end to end, under gitlab-ci-local, in a copy of the tree of its own"
  WHAT "the pipeline's job interrupt passes under gitlab-ci-local, isolated, its JUnit report among its artifacts")
suite_test(sbuild.${cross_release}.cross-${cross_architecture} REQUIRES release LABELS debian NEEDS userns
  COST 600 DISK 3 MATRIX "${system}"
  WHAT "the ${cross_architecture} cross build in ${cross_release}, where no foreign program may run, every ELF file ${cross_architecture}'s"
  COMMAND tools/steps/sbuild --cross ${cross_release} ${cross_architecture})

foreach(arch IN LISTS architectures)
  execute_process(COMMAND ${tools}/systems/binfmt --emulated ${arch} OUTPUT_VARIABLE emulated)
  set(what "sbuild of the ${arch} package in a clean ${host_release} chroot, with the tests, blhc on its log")
  if(emulated)
    set(left_out "")
    if(native_only)
      string(CONCAT left_out "emulated, and left out (GREETING_NATIVE_ONLY=1, ${cores} cores): "
        "GREETING_NATIVE_ONLY=0 tools/check architectures builds it, best on ${few_cores} or more cores")
    endif()
    suite_test(sbuild.${host_release}.${arch} REQUIRES release LABELS debian architectures
      NEEDS userns binfmt COST 1500 DISK 2 LEFT_OUT "${left_out}"
      MATRIX "builds the package under an emulator, in a Debian system of its own" WHAT "${what} (emulated)"
      COMMAND tools/steps/sbuild ${host_release} ${arch})
  else()
    suite_test(sbuild.${host_release}.${arch} REQUIRES release LABELS debian architectures
      NEEDS userns COST 400 DISK 2 MATRIX "${system}" WHAT "${what}"
      COMMAND tools/steps/sbuild ${host_release} ${arch})
  endif()
endforeach()

# A new user's way in: a bare system of each release a user has, running
# tools/run, cold and warm, and then the commit stage; in the release this
# machine does not run, the whole matrix too (but the bare systems), so that
# it is shown to pass on a host of each release. That one is left out on a
# small machine.
# Each one's own suite must hold its largest test, besides the system's
# packages (3 GB, tools/steps/bare), and more to run tests side by side,
# up to bare_disk_most: a suite given less runs fewer at once.
list(FILTER releases EXCLUDE REGEX "^unstable$")
get_property(largest GLOBAL PROPERTY greeting_largest_disk)
foreach(release IN LISTS releases)
  set(left_out "")
  if(release STREQUAL host_release)
    set(stages "")
    set(what "a new user on a bare ${release} system: tools/run, cold and warm, then tools/check")
    math(EXPR bare_disk "${largest} + 3 + ${cores} / 4")
  else()
    set(stages --all)
    set(what "a new user on a bare ${release} system: tools/run, cold and warm, tools/check, then the whole matrix there")
    math(EXPR bare_disk "${largest} + 3 + ${cores} / 2")
    if(cores LESS few_cores)
      string(CONCAT left_out "${cores} cores, and the whole matrix in a bare system takes a good part of an hour: "
        "tools/steps/bare ${release} --all runs it, best on ${few_cores} or more cores")
    endif()
  endif()
  if(bare_disk GREATER bare_disk_most)
    set(bare_disk ${bare_disk_most})
  endif()
  suite_test(bare.${release} NEEDS userns COST 1800 DISK ${bare_disk} SUITE LEFT_OUT "${left_out}"
    MATRIX "a Debian system of its own, which installs everything" WHAT "${what}"
    COMMAND tools/steps/bare ${release} ${stages})
endforeach()
