#!/usr/bin/env bash
# Packs the build with CPack into a temporary folder and checks the Debian
# package: its name, its control fields (dependencies from dpkg-shlibdeps),
# that it holds exactly what `cmake --install` installs, and that the
# stripped programs still run.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$1
version=$2
for tool in dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$work/tonelift_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "no $(basename "$deb") among: $(ls "$work")"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tonelift ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == graphics ]] || fail "Section: $(field Section)"
depends=$(field Depends)
for library in libc6 libqt6widgets6 libopencv-core libexiv2 qt6-image-formats-plugins; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# Exactly the files of an install, under /usr.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
expected=$(cd "$work/prefix" && find . ! -type d | sed 's|^\./|usr/|' | sort)
packed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
if [[ $packed != "$expected" ]]; then
  fail "the package's files differ from an install's (< install, > package):"
  diff <(echo "$expected") <(echo "$packed") || true
fi
for path in usr/bin/tonelift usr/share/man/man1/tonelift-cli.1.gz usr/share/doc/tonelift/copyright \
            usr/share/doc/tonelift/changelog.gz usr/share/applications/io.tonelift.tonelift.desktop; do
  grep -qx "$path" <<<"$packed" || fail "the package lacks $path"
done

dpkg-deb -x "$deb" "$work/root"
for program in tonelift tonelift-cli; do
  shown=$("$work/root/usr/bin/$program" --version 2>&1) || fail "$program --version: $shown"
  [[ $shown == "$program $version" ]] || fail "$program --version says '$shown'"
done
"$work/root/usr/bin/tonelift-engine" --help >/dev/null || fail "tonelift-engine --help failed"
for page in "$work"/root/usr/share/man/man1/*.gz "$work/root/usr/share/doc/tonelift/changelog.gz"; do
  gzip -t "$page" || fail "$page is not a good gzip file"
done

if ((failures > 0)); then
  exit 1
fi
echo "$(basename "$deb"): $(wc -l <<<"$packed") files, depends on $(tr ',' '\n' <<<"$depends" | wc -l) packages"
