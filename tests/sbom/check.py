#!/usr/bin/env python3
"""Checks the release's bill of materials (greeting-VERSION.spdx.json)
against the release itself: every file that SHA256SUMS lists is a package
of it with the same SHA-256, each file of the source has its licence and
copyright (those the REUSE data state, which are its licence texts' and
the REUSE data's own aside), and each static program's tarball is linked
statically to musl-dev with the version of it that built it, this
machine's. Prints a line a check, and exits 1 where one fails.

usage: tests/sbom/check.py   (after tools/release, from the suite, which
  sets GREETING_RELEASE, the release folder, and GREETING_VERSION)"""
import json
import os
import pathlib
import re
import subprocess
import sys


def sums(folder):
    """SHA256SUMS, as {name: checksum}."""
    listed = {}
    for line in (folder / "SHA256SUMS").read_text().splitlines():
        checksum, name = line.split(maxsplit=1)
        listed[name.lstrip("*")] = checksum
    return listed


def musl_built_with(tarball):
    """The version of musl-dev that this machine built the tarball's program
    with: the one of the Debian architecture its name's processor is."""
    processor = re.match(r"greeting-.*-([^-]+)-linux-musl\.tar\.gz$", tarball).group(1)
    arch = subprocess.run(["dpkg-architecture", "-t", f"{processor}-linux-gnu", "-qDEB_HOST_ARCH"],
                          check=True, capture_output=True, text=True).stdout.strip()
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", f"musl-dev:{arch}"],
                          check=True, capture_output=True, text=True).stdout


# The files that state licences and copyrights rather than have them.
STATING = re.compile(r"^\./(LICENSE|LICENSES/.*|\.reuse/.*)$")


def problems(document, listed, sbom_name, musl_versions):
    """What is wrong with `document` for a release whose SHA256SUMS is `listed`."""
    found = []
    unstated = []
    for held in document.get("files", []):
        stated = held.get("licenseInfoInFiles", ["NOASSERTION"]) + [held.get("copyrightText", "NOASSERTION")]
        if "NOASSERTION" in stated and not STATING.match(held["fileName"]):
            unstated.append(held["fileName"])
    if unstated or not document.get("files"):
        found.append(f"the source's files without a licence or a copyright: {' '.join(unstated) or 'all'}")
    packages = {p["SPDXID"]: p for p in document.get("packages", [])}
    by_name = {p["name"]: p for p in packages.values()}
    if sbom_name not in listed:
        found.append(f"SHA256SUMS does not list {sbom_name}")
    for name, checksum in sorted(listed.items()):
        if name == sbom_name:
            continue
        package = by_name.get(name)
        if package is None:
            found.append(f"{name}: listed in SHA256SUMS, not a package of the SBOM")
            continue
        stated = [c["checksumValue"] for c in package.get("checksums", []) if c["algorithm"] == "SHA256"]
        if stated != [checksum]:
            found.append(f"{name}: the SBOM gives SHA-256 {stated}, SHA256SUMS {checksum}")
    for name, version in sorted(musl_versions.items()):
        package = by_name.get(name)
        if package is None:
            continue  # said above
        linked = [packages[r["relatedSpdxElement"]] for r in document.get("relationships", [])
                  if r["spdxElementId"] == package["SPDXID"] and r["relationshipType"] == "STATIC_LINK"
                  and r["relatedSpdxElement"] in packages]
        musl = [p.get("versionInfo") for p in linked if p["name"] == "musl-dev"]
        if not musl:
            found.append(f"{name}: no STATIC_LINK to musl-dev, which its program holds")
        elif musl != [version]:
            found.append(f"{name}: STATIC_LINK to musl-dev {musl}, built with {version}")
    return found


def handed_down():
    """The release folder and the version, as the suite hands them down."""
    try:
        return pathlib.Path(os.environ["GREETING_RELEASE"]), os.environ["GREETING_VERSION"]
    except KeyError as missing:
        sys.exit(f"not set: {missing}, which the suite hands down")


def main():
    folder, version = handed_down()
    sbom_name = f"greeting-{version}.spdx.json"
    listed = sums(folder)
    document = json.loads((folder / sbom_name).read_text())
    musl = {n: musl_built_with(n) for n in listed if n.endswith("-linux-musl.tar.gz")}
    found = problems(document, listed, sbom_name, musl)
    for problem in found:
        print(f"FAIL: {problem}", file=sys.stderr)
    if not found:
        print(f"ok:   {sbom_name}: the {len(listed) - 1} files of SHA256SUMS, each with its SHA-256;"
              f" the source's {len(document['files'])} files, with their licences and copyrights;"
              f" musl-dev {', '.join(sorted(set(musl.values())))} in each of the {len(musl)} static programs")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
