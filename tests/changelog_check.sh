#!/usr/bin/env bash
# CHANGELOG.md may hold an "## Unreleased" section above the releases: the
# Debian changelog made from it is the same as without it, and the newest
# release still has to be the project's version. Run as
# `changelog_check.sh SOURCE_DIR VERSION`.
set -u
src=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

debian_changelog() {  # CHANGELOG.md to read, the changelog to write
  cmake -DLICENSE="$src/LICENSE" -DCHANGELOG="$1" -DNAME=orvalinth -DVERSION="$version" \
    "-DMAINTAINER=Tests <tests@orvalinth.invalid>" -DCOPYRIGHT_OUT=copyright \
    -DCHANGELOG_OUT="$2" -P "$src/cmake/debian_docs.cmake"
}

# The changelog without any such section, then with one where a maintainer
# writes it, above the newest release.
awk '/^## / { skip = ($0 == "## Unreleased") } !skip' "$src/CHANGELOG.md" > plain.md
awk '/^## / && !done { print "## Unreleased\n\n- A change not released yet,\n  on two lines.\n"; done = 1 }
     { print }' plain.md > with-unreleased.md
grep -q '^## Unreleased$' plain.md && { echo "FAIL the section was not taken out"; exit 1; }
grep -q '^## Unreleased$' with-unreleased.md || { echo "FAIL no section was added"; exit 1; }
if debian_changelog plain.md plain.txt && debian_changelog with-unreleased.md unreleased.txt &&
   cmp -s plain.txt unreleased.txt && ! grep -q 'not released' unreleased.txt; then
  echo "ok   an Unreleased section is left out of the Debian changelog"
else
  echo "FAIL an Unreleased section changes the Debian changelog:"
  diff plain.txt unreleased.txt
  failed=1
fi
# The newest release is still checked against the project's version.
sed "s/^## $version (/## 0.0 (/" with-unreleased.md > older.md
if debian_changelog older.md older.txt 2> older-errors.txt; then
  echo "FAIL a changelog whose newest release is not $version was taken"
  failed=1
else
  echo "ok   a changelog whose newest release is not $version is refused"
fi
exit "$failed"
