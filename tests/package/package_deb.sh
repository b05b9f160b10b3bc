#!/usr/bin/env bash
# Makes the Debian package from this build tree into a temporary folder,
# checks its name, its dependencies and its contents, unpacks it into a
# temporary root and runs the programs from there: zorvik-cli decodes a
# real print-out and zorvik-sim shows its help.
#
# Usage: package_deb.sh CPACK BUILD_DIR VERSION
# The decode needs a sample from $ZORVIK_SAMPLES; without one every other
# check still runs and the test ends as skipped (status 77).
set -euo pipefail

cpack=$1 build=$2 version=$3
sample=${ZORVIK_SAMPLES:-}/hp8563e_print.pcl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs run from the package keep their settings in here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# cpack installs from the finished build tree into its own staging folder
# under -B; with Ninja it builds nothing, so it never runs alongside a build.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
fi
grep -q "preinstall" "$work/cpack.log" && fail "cpack ran a build step: $(cat "$work/cpack.log")"

debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "zorvik_${version}_amd64.deb" ] ||
    fail "package is named $(basename "$deb"), not zorvik_${version}_amd64.deb"

info=$(dpkg-deb -I "$deb")
grep -qx ' Package: zorvik' <<<"$info" || fail "no 'Package: zorvik' in: $info"
grep -qx " Version: $version" <<<"$info" || fail "no 'Version: $version' in: $info"
grep -qx ' Architecture: amd64' <<<"$info" || fail "no 'Architecture: amd64' in: $info"
depends=$(grep '^ Depends: ' <<<"$info") || fail "no Depends line in: $info"
# Versioned library dependencies come only from dpkg-shlibdeps.
for library in libc6 libqt6core6 libqt6widgets6 libqt6printsupport6 libgif7; do
    grep -qE "[ ,]$library \(>= [^)]+\)" <<<"$depends" ||
        fail "$library is not a versioned dependency: $depends"
done
for plugin in qt6-qpa-plugins libqt6svg6; do
    grep -qE "[ ,]$plugin(,|$)" <<<"$depends" || fail "$plugin is not a dependency: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for program in zorvik zorvik-cli zorvik-sim; do
    [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is missing or not executable"
done
for file in share/applications/zorvik.desktop \
    share/icons/hicolor/48x48/apps/zorvik.png \
    share/icons/hicolor/scalable/apps/zorvik.svg \
    share/zorvik/instruments/hp8563e-print.json \
    share/zorvik/instruments/agilent-e4406a.json; do
    [ -s "$root/usr/$file" ] || fail "usr/$file is missing"
done
for page in zorvik zorvik-cli zorvik-sim; do
    gz=$root/usr/share/man/man1/$page.1.gz
    gzip -t "$gz" 2>/dev/null || fail "usr/share/man/man1/$page.1.gz is missing or broken"
    zcat "$gz" | grep -q "^\.TH .*\"Zorvik $version\"" ||
        fail "$page.1 does not carry version $version"
done
# Only the packaged files, all below usr/.
stray=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$stray" ] || fail "files outside usr/: $stray"

help=$("$root/usr/bin/zorvik-sim" --help) || fail "zorvik-sim --help failed"
grep -q '^Usage: zorvik-sim' <<<"$help" || fail "zorvik-sim --help printed: $help"
help=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/zorvik" --help 2>&1) || fail "zorvik --help failed: $help"
grep -q -- '--print-to' <<<"$help" || fail "zorvik --help printed: $help"
# Both programs name the package's version, zorvik without a display.
for program in zorvik zorvik-cli; do
    line=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version 2>&1) ||
        fail "$program --version failed: $line"
    [ "$line" = "zorvik $version" ] || fail "$program --version printed: $line"
done

if [ ! -f "$sample" ]; then
    echo "SKIP: no sample print-out at $sample; the package checks passed"
    exit 77
fi
png=$work/out.png
line=$(cd "$work" && "$root/usr/bin/zorvik-cli" decode "$sample" -o "$png") ||
    fail "zorvik-cli decode failed: $line"
[[ $line == rows=* ]] || fail "zorvik-cli decode printed: $line"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "$png is missing or not a PNG"
echo "package $(basename "$deb") checked; decode printed: $line"
