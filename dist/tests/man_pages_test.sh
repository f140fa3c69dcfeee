#!/usr/bin/env bash
# Each manual page renders without a complaint from groff, and says what its
# program's --help says: every usage line and every long option.
# Usage: man_pages_test.sh MAN_DIR BIN_DIR
set -euo pipefail
man_dir=$1
bin_dir=$2
if ! command -v man >/dev/null; then
  echo "SKIPPED: man (man-db) is not installed"
  exit 77
fi

warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT

squeezed() { tr -s ' ' | sed 's/^ //'; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in tonelift tonelift-cli tonelift-engine; do
  page=$man_dir/$program.1.gz
  [[ -f $page ]] || { fail "$page is missing"; continue; }
  rendered=$(MANWIDTH=250 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>"$warnings" | squeezed)
  [[ -s $warnings ]] && fail "$program: groff says: $(cat "$warnings")"
  grep -qx "$program - .*" <<<"$rendered" || fail "$program: no NAME line"
  help=$("$bin_dir/$program" --help)
  while IFS= read -r usage; do
    grep -qF -- "$usage" <<<"$rendered" || fail "$program: the page lacks the usage line '$usage'"
  done < <(awk '/^Usage:/ { usage = 1; sub(/^Usage:/, ""); print; next }
               usage && /^ / { print; next }
               { usage = 0 }' <<<"$help" | squeezed | grep .)
  for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$rendered" || fail "$program: the page lacks $option"
  done
done
if ((failures > 0)); then
  exit 1
fi
echo "The three manual pages agree with --help"
