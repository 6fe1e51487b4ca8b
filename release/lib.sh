# Helpers of release/run and release/source, sourced from the project's top
# folder with LC_ALL=C.

name=orvalinth

# The version, as project() in CMakeLists.txt gives it.
project_version() {
  sed -n 's/^project(orvalinth VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt
}

# The time written into the archives: the date of the newest CHANGELOG.md
# entry, which the source tarball carries too, unless the caller gives one.
release_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    return
  fi
  local day
  day=$(sed -n 's/^## [^ ]* (\([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\))$/\1/p' CHANGELOG.md | head -n 1)
  if [ -z "$day" ]; then
    echo "release: CHANGELOG.md has no dated entry" >&2
    return 1
  fi
  date -u -d "$day" +%s
}

# Where the source comes from: "git" for a checkout, "tarball" for an
# unpacked source tarball, which lists its own files in MANIFEST.
source_kind() {
  if [ -e .git ]; then
    echo git
  elif [ -f MANIFEST ]; then
    echo tarball
  else
    echo "release: this folder is neither a git checkout nor an unpacked source tarball" >&2
    return 1
  fi
}

# Each "program package" pair whose program is not on PATH, one a line.
missing_programs() {
  local program package
  while read -r program package; do
    command -v "$program" >/dev/null 2>&1 || echo "$program $package"
  done
}

# Each "package" given that dpkg does not have installed, one a line.
missing_packages() {
  local package
  for package in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" = "ii " ] ||
      echo "$package"
  done
}

# The files a release is made of, one a line, as SHA256SUMS lists them;
# BUILDINFO and the checksum files stand beside them.
release_artefacts() {  # version, Debian architecture
  echo "${name}_$1_$2.deb"
  echo "$name-$1.tar.gz"
  echo "$name-$1-win32.zip"
}

# The checksum files of a release, each with the program that makes and
# checks it.
checksum_files() {
  echo "SHA256SUMS sha256sum"
}

# Writes each checksum file of the release in its folder.
write_checksums() {  # folder, version, Debian architecture
  local file tool
  while read -r file tool; do
    (cd "$1" && release_artefacts "$2" "$3" | xargs -d '\n' "$tool" -- > "$file")
  done < <(checksum_files)
}

# BUILDINFO's checksum lines: each artefact's SHA-256, size and name.
buildinfo_checksums() {  # folder
  local sum file
  (cd "$1" && while read -r sum file; do echo " $sum $(stat -c %s "$file") $file"; done < SHA256SUMS)
}

# What the Windows zip holds, in its one folder.
zip_files() {
  printf '%s\n' LICENSE.txt README.txt hello.hex orvalinth-prepare.exe orvalinth.exe
}

# What the Debian package installs, beside its folders.
package_files() {
  printf '%s\n' ./usr/bin/$name ./usr/bin/$name-prepare ./usr/share/doc/$name/changelog.gz \
    ./usr/share/doc/$name/copyright ./usr/share/man/man1/$name-prepare.1.gz \
    ./usr/share/man/man1/$name.1.gz
}
