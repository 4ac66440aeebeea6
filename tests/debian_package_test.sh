#!/usr/bin/env bash
# The Debian package of this build, made with cpack, installed into a throwaway root with
# dpkg --root (its own package database: the machine's packages, its dpkg lock and its
# log are not touched), run from there, and removed again without a file left behind.
#   debian_package_test.sh CPACK BUILD_DIR VERSION
# Exit 77 (skipped, the reason on standard output) without root or without dpkg.
set -euo pipefail
cpack=$1 build=$2 version=$3

skip() {
  echo "skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root: the package's files are installed owned by root"
for program in dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$program" >/dev/null ||
    skip "$program is missing (package dpkg-dev: bash scripts/install-deps.sh test)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

# The package, into the work folder (its staging files too), not the build folder.
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/package/tav49_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/package"; fail "no $deb"; }

expected="./usr/bin/tav49
./usr/bin/tav49-report
./usr/share/man/man1/tav49-report.1.gz
./usr/share/man/man1/tav49.1.gz
./usr/share/man/man5/tav49-record.5.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libc6* ]] || fail "Depends from shlibdeps lacks libc6: '$depends'"

# A root of its own: an empty package database. The package's dependencies (libc6 and
# what the build links) are the machine's, so they are not asked of this root.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
in_root() { dpkg --root="$root" --log="$work/dpkg.log" "$@"; }
in_root --force-depends -i "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "dpkg -i"; }
in_root -s tav49 | grep -q '^Status: install ok installed' || fail "not installed"

out=$("$root/usr/bin/tav49" --version)
[ "$out" = "tav49 $version" ] || fail "tav49 --version says '$out'"
out=$("$root/usr/bin/tav49-report" --version)
[ "$out" = "tav49-report $version" ] || fail "tav49-report --version says '$out'"
if command -v man >/dev/null; then
  for page in "1 tav49" "1 tav49-report" "5 tav49-record"; do
    set -- $page
    found=$(man -M "$root/usr/share/man" -w "$1" "$2") || fail "man -w $1 $2"
    [ "$found" = "$root/usr/share/man/man$1/$2.$1.gz" ] || fail "man -w $1 $2 gives $found"
  done
else
  echo "man is missing: the pages are checked as files only"
fi

in_root -P tav49 >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -P"; }
if in_root -s tav49 2>/dev/null | grep -q '^Status: install'; then fail "still installed"; fi
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "left after the removal: $left"
echo "package $deb: installed, run and removed"
