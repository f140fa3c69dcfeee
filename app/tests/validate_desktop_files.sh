#!/usr/bin/env bash
# Runs the desktop's own validators over the desktop entry and the metainfo.
# Exits 77 (skipped) where the validators are not installed;
# scripts/install-deps.sh installs them.
set -euo pipefail
app_dir=$1
if ! command -v desktop-file-validate >/dev/null || ! command -v appstreamcli >/dev/null; then
  echo "desktop-file-validate or appstreamcli missing: skipped"
  exit 77
fi
desktop-file-validate "$app_dir/tonelift.desktop"
appstreamcli validate --pedantic --no-net "$app_dir/io.tonelift.tonelift.metainfo.xml"
