# The sources.list lines of a release's chroot, for tools/systems/tarball: from
# apt-get indextargets' "URI SUITE COMPONENT" lines of this machine's release
# `host` (its -updates and -security suites too), one "deb URI SUITE
# COMPONENTS" line for each mirror and suite, the suites renamed for
# `release`, in the order apt names them. unstable has no -updates or
# -security suites.
# usage: ... | awk -v host=RELEASE -v release=RELEASE -f mirrors.awk
$2 ~ "^" host "(-updates|-security)?$" {
  suite = release substr($2, length(host) + 1)
  if (release == "unstable" && suite != release) next
  key = $1 " " suite
  if (!(key in components)) { order[++n] = key; components[key] = $3 }
  else if (index(" " components[key] " ", " " $3 " ") == 0) components[key] = components[key] " " $3
}
END { for (i = 1; i <= n; i++) print "deb " order[i] " " components[order[i]] }
