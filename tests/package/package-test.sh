#!/usr/bin/env bash
# Makes the Debian package of the build folder with cpack, unpacks it into a scratch folder with
# dpkg-deb -x, and checks it as an installed game: velna --version and velna --check run from there
# and find the application folder in usr/share/velna, the programs are stripped (and those of a
# plain cmake --install), Depends covers the
# shared libraries dpkg-shlibdeps finds, and the desktop entry, the AppStream description and the
# icons are there and valid.
#   package-test.sh BUILD_DIR
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/velna_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no velna_*.deb: $(ls "$scratch/out")"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# The installed game runs from where it was unpacked.
version=$("$root/usr/bin/velna" --version)
[ "$version" = "velna $(dpkg-deb -f "$deb" Version)" ] || fail "velna --version said: $version"
check=$("$root/usr/bin/velna" --check --data-dir "$scratch/data" 2>&1) || fail "velna --check failed: $check"
grep -q "application folder: $root/usr/share/velna" <<<"$check" || fail "the app folder is not usr/share/velna: $check"
grep -q "working database:   $scratch/data/assets/db/VelnaDB.db" <<<"$check" || fail "no working database: $check"
"$root/usr/bin/velna-server" --help >/dev/null 2>&1 || fail "velna-server does not run"

# Stripped: no debug information, no symbol table.
for exe in "$root"/usr/bin/*; do
  if readelf -S "$exe" | grep -qE '\.debug_info|\.symtab'; then fail "$exe is not stripped"; fi
done

# A plain install strips too.
cmake --install "$build" --prefix "$scratch/plain" >/dev/null
for exe in "$scratch"/plain/bin/*; do
  if readelf -S "$exe" | grep -qE '\.debug_info|\.symtab'; then fail "cmake --install left $exe unstripped"; fi
done

# Every package dpkg-shlibdeps finds for the programs is in Depends.
depends=$(dpkg-deb -f "$deb" Depends)
mkdir -p "$scratch/shlibs/debian"
printf 'Source: velna\n\nPackage: velna\nArchitecture: any\n' >"$scratch/shlibs/debian/control"
found=$(cd "$scratch/shlibs" && dpkg-shlibdeps -O "$root"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$found" ] || fail "dpkg-shlibdeps found nothing"
names() { tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | sort -u; }
missing=$(comm -23 <(names <<<"$found") <(names <<<"$depends"))
[ -z "$missing" ] || fail "Depends lacks $missing (dpkg-shlibdeps: $found; Depends: $depends)"

# Desktop integration.
desktop-file-validate "$root/usr/share/applications/velna.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/de.velna.chat.metainfo.xml" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "the AppStream description is not valid"; }
for size in 16 22 24 32 48 64 128 256 512; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/velna.png" ] || fail "no ${size}x${size} icon"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/velna.svg" ] || fail "no scalable icon"
echo "package-test: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) Depends: $depends"
