#!/usr/bin/env bash
# CI stage: the Debian package. Builds it (scripts/package.sh), runs lintian
# on it (errors fail the stage), checks its dependencies came from
# dpkg-shlibdeps, unpacks it with dpkg-deb -x into a temporary root and runs
# the iffhost in there on the sample. (The Windows ZIP is checked by the
# Windows stage.)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "package stage FAILED: $*" >&2; exit 1; }
step() { echo "-- package: $*"; }

step "building the .deb"
deb=$("$root/scripts/package.sh" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh made no .deb"

step "lintian $(basename "$deb")"
lintian --tag-display-limit 0 "$deb" > "$root/build/package/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$root/build/package/lintian.txt" || true
! grep -q '^E: ' "$root/build/package/lintian.txt" || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libpng16-16; do
  grep -q "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/aiff-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
step "dpkg-deb -x, every installed file in the package, iffhost from the unpacked tree"
dpkg-deb -x "$deb" "$scratch/root"
# Every install component goes into the one package (manual pages are
# compressed on the way).
DESTDIR="$scratch/staged" cmake --install "$root/build/package" > /dev/null
listing() { (cd "$1" && find . ! -type d | sed -E 's|(/share/man/man[^/]*/[^/]+)\.gz$|\1|' | sort); }
diff <(listing "$scratch/staged") <(listing "$scratch/root") ||
  fail "the package and cmake --install hold different files (< installed only, > packaged only)"
iffhost="$scratch/root/usr/bin/iffhost"
plugin=$(find "$scratch/root/usr/lib" -path '*/aiff/aiff.so')
[ -n "$plugin" ] || fail "the package has no lib/.../aiff/aiff.so"
env -i PATH=/usr/bin:/bin "$iffhost" info "$root/samples/sample.iff" | grep -qx 'width: 64' ||
  fail "the unpacked iffhost cannot read the sample"
env -i PATH=/usr/bin:/bin "$iffhost" --quiet read "$root/samples/sample.iff" "$scratch/sample.png" ||
  fail "the unpacked iffhost cannot convert the sample to PNG"
echo "package stage passed: $(basename "$deb"), Depends: $depends"
