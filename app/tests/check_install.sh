#!/usr/bin/env bash
# Installs the build into a temporary prefix and compares the installed files
# with the list a desktop user needs: the three programs, the desktop entry,
# the metainfo, the icons, the manual pages, the shell completion, and the
# package's copyright and changelog.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
expected=$(sort <<'LIST'
bin/tonelift
bin/tonelift-cli
bin/tonelift-engine
share/applications/io.tonelift.tonelift.desktop
share/metainfo/io.tonelift.tonelift.metainfo.xml
share/icons/hicolor/scalable/apps/io.tonelift.tonelift.svg
share/icons/hicolor/16x16/apps/io.tonelift.tonelift.png
share/icons/hicolor/24x24/apps/io.tonelift.tonelift.png
share/icons/hicolor/32x32/apps/io.tonelift.tonelift.png
share/icons/hicolor/48x48/apps/io.tonelift.tonelift.png
share/man/man1/tonelift.1.gz
share/man/man1/tonelift-cli.1.gz
share/man/man1/tonelift-engine.1.gz
share/doc/tonelift/copyright
share/doc/tonelift/changelog.gz
share/bash-completion/completions/tonelift-cli
LIST
)
if [[ "$actual" != "$expected" ]]; then
  echo "installed files differ from the expected list:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
for program in tonelift tonelift-cli tonelift-engine; do
  [[ -x "$prefix/bin/$program" ]] || { echo "$program is not executable"; exit 1; }
done
echo "installed: $(echo "$actual" | wc -l) files"
