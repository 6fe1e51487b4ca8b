#!/usr/bin/env bash
# A release is made of what is committed: untracked files never reach the
# source tarball, which holds exactly the committed files and their folders;
# a changed tree is refused by name; the unpacked tarball gives the same
# tarball again; and a missing tool stops the release before anything is
# built, leaving an existing dist/ as it was. Run as `release_check.sh SOURCE`
# on a git checkout or an unpacked source tarball.
set -u
src=$(realpath "$1")
command -v git >/dev/null || { echo "no git: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
git_() {
  git -c user.name=orvalinth-tests -c user.email=tests@orvalinth.invalid \
      -c init.defaultBranch=main "$@"
}

failed=0
check() {  # what, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failed=1
  fi
}

# The source's files as they stand, committed into a repository of the
# test's own, so that the scripts under test are the ones in the tree.
if [ -e "$src/.git" ]; then
  (cd "$src" && git ls-files) > "$work/files"
else
  tail -n +2 "$src/MANIFEST" | cut -c 67- > "$work/files"
fi
repo=$work/repo
mkdir "$repo"
(cd "$src" && while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done < "$work/files" |
  tar -c --no-recursion --files-from=-) | tar -x -C "$repo"
(cd "$repo" && git_ init -q && git_ add -A && git_ commit -qm "the source") || exit 1
version=$(cd "$repo" && . release/lib.sh && project_version)
top=orvalinth-$version

# What the tarball must list: the top folder, every folder of a committed
# file, the committed files and MANIFEST.
(cd "$repo" && git ls-files && echo MANIFEST) |
  awk -v top="$top" '{ print top "/" $0; n = split($0, p, "/"); d = top
                       for (i = 1; i < n; i++) { d = d "/" p[i]; print d "/" } }
                     END { print top "/" }' | sort -u > "$work/expected"

cd "$repo" || exit 1
release/source "$work/clean" > "$work/out.txt" 2>&1 || cat "$work/out.txt"
tarball=$work/clean/$top.tar.gz
tar -tzf "$tarball" | sort > "$work/listed"
check "the tarball lists exactly the committed files and their folders" \
  diff "$work/expected" "$work/listed"
check "the top folder is an entry of its own, 0755" \
  bash -c "tar -tvzf '$tarball' | head -n 1 | grep -q '^drwxr-xr-x 0/0 .* $top/\$'"

# Whatever else lies in the folder stays out.
mkdir -p .vscode .idea
for f in notes.txt .env .vscode/settings.json .idea/workspace.xml compile_commands.json \
         src/main.cpp.orig src/.main.cpp.swo '#README.md#' .DS_Store examples/mine.bin; do
  echo "API_KEY=secret" > "$f"
done
echo '{ not a presets file' > CMakeUserPresets.json
release/source "$work/messy" > "$work/out.txt" 2>&1 || cat "$work/out.txt"
check "untracked files give the same tarball as a clean tree" \
  cmp "$tarball" "$work/messy/$top.tar.gz"

# A tree that differs from its commit is refused, naming each file.
refused() {  # the line that must name the change
  ! release/source "$work/refused" > "$work/out.txt" 2>&1 &&
    grep -qxF -- "$1" "$work/out.txt" && grep -q 'Commit them' "$work/out.txt" &&
    [ ! -e "$work/refused" ]
}
echo "one more line" >> README.md
check "a changed tracked file is refused by name" refused " M README.md"
git_ checkout -q README.md
echo new > new.txt
git_ add new.txt
check "a staged file is refused by name" refused "A  new.txt"
git_ rm -q --cached new.txt
rm new.txt

# The unpacked tarball gives the same tarball, whatever else is put beside
# its files, and refuses a changed one.
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
cd "$work/unpacked/$top" || exit 1
echo "API_KEY=secret" > .env
release/source "$work/again" > "$work/out.txt" 2>&1 || cat "$work/out.txt"
check "the unpacked tarball makes the same tarball" cmp "$tarball" "$work/again/$top.tar.gz"
echo "one more line" >> README.md
rm LICENSE
check "the unpacked tarball refuses a changed file by name" \
  bash -c "! release/source '$work/refused' > '$work/out.txt' 2>&1 &&
           grep -qxF ' M README.md' '$work/out.txt' && grep -qxF ' D LICENSE' '$work/out.txt'"

# release/check on a release folder: a whole one passes, and each kind of
# damage fails it by name. The package and the zip are made here, holding
# the files a release holds; the tarball is the real one.
cd "$repo" || exit 1
. release/lib.sh
commit=$(git_ rev-parse HEAD)
arch=$(dpkg --print-architecture 2>/dev/null || echo amd64)
export name version commit arch
make_dist() {  # folder
  local stage
  stage=$(mktemp -d -p "$work")
  mkdir -p "$1" "$stage/pkg/DEBIAN"
  cp "$tarball" "$1/"
  package_files | while IFS= read -r f; do mkdir -p "$stage/pkg/$(dirname "$f")"; echo "$f" > "$stage/pkg/$f"; done
  printf 'Package: %s\nVersion: %s\nArchitecture: %s\nMaintainer: t <t@t.invalid>\nDescription: t\n' \
    "$name" "$version" "$arch" > "$stage/pkg/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$stage/pkg" "$1/${name}_${version}_$arch.deb" > /dev/null
  mkdir -p "$stage/win/$name-$version-win32"
  zip_files | while IFS= read -r f; do printf '%s\r\n' "$f" > "$stage/win/$name-$version-win32/$f"; done
  (cd "$stage/win" && zip -q -X -r "$1/$name-$version-win32.zip" "$name-$version-win32")
  sums "$1"
}
# The checksum files and BUILDINFO anew, for the files as they now are.
sums() {  # folder
  write_checksums "$1" "$version" "$arch"
  { echo "Commit: $commit"; echo "Build-Architecture: $arch"; echo "Checksums-Sha256:"
    buildinfo_checksums "$1"
  } > "$1/BUILDINFO"
}
export -f sums write_checksums buildinfo_checksums release_artefacts checksum_files
# A copy of the whole release, damaged by a snippet of bash that gets its
# folder as $1: release/check must fail it, saying so.
damaged() {  # the message, the snippet
  local dist
  dist=$(mktemp -d -p "$work")
  cp "$good"/* "$dist/"
  bash -ec "$2" _ "$dist" || return 1
  ! release/check "$dist" "$commit" > "$work/check.txt" 2>&1 && grep -qF -- "$1" "$work/check.txt"
}
if command -v zip >/dev/null && command -v dpkg-deb >/dev/null; then
  good=$work/good
  make_dist "$good"
  check "release/check passes a whole release" release/check "$good" "$commit"
  check "release/check finds a changed artefact" damaged "SHA256SUMS: " 'printf x >> "$1"/*.zip'
  check "release/check finds a file beside the release" damaged "> notes.txt" 'echo more > "$1/notes.txt"'
  check "release/check finds a missing artefact" damaged "< ${name}_${version}_$arch.deb" 'rm "$1"/*.deb'
  check "release/check finds BUILDINFO of another commit" damaged "BUILDINFO was built from" \
    'sed -i "s/^Commit: .*/Commit: 0000000000000000000000000000000000000000/" "$1/BUILDINFO"'
  check "release/check finds BUILDINFO's checksums wrong" damaged "BUILDINFO's checksums are not" \
    'sed -i "\$s/^ \([0-9a-f]\)/ 0\1/" "$1/BUILDINFO"'
  check "release/check finds a zip with a file missing" damaged "the zip holds other files (< missing, > not wanted): < $name-$version-win32/README.txt" \
    'zip -q -d "$1"/*.zip "*/README.txt" && sums "$1"'
  check "release/check finds a zip text without CR LF" damaged "has a line end without CR" \
    'd=$(mktemp -d) && cd "$d" && unzip -q "$1"/*.zip && printf "LF only\n" > */README.txt &&
     rm "$1"/*.zip && zip -q -X -r "$1/$name-$version-win32.zip" * && sums "$1"'
  check "release/check finds a package with a file missing" damaged "installs other files (< missing, > not wanted): < ./usr/share/man/man1/$name-prepare.1.gz" \
    'd=$(mktemp -d) && dpkg-deb -R "$1"/*.deb "$d" && rm "$d"/usr/share/man/man1/* &&
     dpkg-deb --root-owner-group --build "$d" "$1"/*.deb > /dev/null && sums "$1"'
  check "release/check finds a tarball whose files differ from its MANIFEST" damaged "differ from its MANIFEST" \
    'd=$(mktemp -d) && tar -xzf "$1"/*.tar.gz -C "$d" && echo more >> "$d"/*/README.md &&
     (cd "$d" && tar -czf "$1/$name-$version.tar.gz" *) && sums "$1"'
else
  echo "no zip or dpkg-deb: release/check is not tried"
fi

# With zip and lintian missing, the release names them and their packages
# before it builds anything, and an existing dist/ is left as it was.
cd "$repo" || exit 1
shim=$work/bin
mkdir "$shim"
for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  [ -d "$dir" ] && ln -s "$dir"/* "$shim"/ 2>/dev/null
done
rm -f "$shim/zip" "$shim/lintian"
mkdir dist
echo "an earlier release" > dist/orvalinth_1.00_amd64.deb
PATH=$shim release/run > "$work/out.txt" 2>&1
status=$?
check "a missing tool stops the release" test "$status" -ne 0
check "the missing zip is named with its package" grep -qxF "  zip, in the package zip" "$work/out.txt"
check "the missing lintian is named with its package" \
  grep -qxF "  lintian, in the package lintian" "$work/out.txt"
check "nothing was built" test ! -e build
check "an existing dist/ is left as it was" \
  bash -c "[ \"\$(ls dist)\" = orvalinth_1.00_amd64.deb ] && grep -qx 'an earlier release' dist/*"
[ "$failed" -eq 0 ] || cat "$work/out.txt"
exit "$failed"
