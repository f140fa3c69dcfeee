#!/usr/bin/env bash
# Tab completion of tonelift-cli, as bash would ask for it: COMP_WORDS and
# COMP_CWORD set, the completion function called, COMPREPLY checked.
# Usage: completion_test.sh COMPLETION_FILE PICTURE_FORMATS_HEADER
set -uo pipefail
completion=$1
formats_header=$2
export LC_ALL=C
# shellcheck source=../bash-completion/tonelift-cli
source "$completion"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

complete -p tonelift-cli | grep -q -- '-F _tonelift_cli' || fail "tonelift-cli has no completion: $(complete -p tonelift-cli 2>&1)"

# The picture types are the program's: the extensions of its table of opened formats.
opened=$(sed -n 's/^ *{"[^"]*", "[^"]*", "\([^"]*\)"}.*/\1/p' "$formats_header" | tr ' ' '\n' | sort | xargs)
completed=$(tr ' ' '\n' <<<"$_tonelift_cli_picture_extensions" | sort | xargs)
[[ -n $opened && $opened == "$completed" ]] || fail "picture extensions: the program opens '$opened', completion offers '$completed'"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch photo.jpg BEACH.JPG raw.NEF 'with space.png' notes.txt look.json settings.JSON
mkdir shoot

# The looks --look offers come from the program itself.
tonelift-cli() {
    [[ $1 == looks && $2 == --names ]] && printf '%s\n' Natural Vivid 'Black and White' 'Sun/Shade'
}

# The words typed so far, the last one being completed -> the offers, sorted, joined by "|".
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _tonelift_cli tonelift-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|'
}

while IFS=';' read -r expected line; do
    [[ -z $line ]] && continue
    eval "words=($line)"
    got=$(offers "${words[@]}")
    [[ $got == "$expected" ]] || fail "[$line]: expected '$expected', got '$got'"
done <<'CASES'
help|info|looks|render;tonelift-cli ''
render;tonelift-cli r
--help|--version;tonelift-cli --
--16-bit|--format|--help|--long-edge|--look|--lossless|--out-dir|--quality|--scale|--settings|--verbose;tonelift-cli render photo.jpg --
BEACH.JPG|photo.jpg|raw.NEF|shoot|with space.png;tonelift-cli render ''
BEACH.JPG;tonelift-cli render photo.jpg B
look.json|settings.JSON|shoot;tonelift-cli render photo.jpg out.jpg --settings ''
avif|bmp|gif|heic|heif|jpeg|jpg|png|tif|tiff|webp;tonelift-cli render shoot/a.jpg --out-dir shoot --format ''
;tonelift-cli render photo.jpg out.webp --long-edge ''
png;tonelift-cli render --format = p
--format=png;tonelift-cli render --format=p
shoot;tonelift-cli render photo.jpg --out-dir ''
;tonelift-cli render photo.jpg out.jpg --quality ''
photo.jpg;tonelift-cli info p
;tonelift-cli info photo.jpg ''
info|looks|render;tonelift-cli help ''
Black and White|Natural|Sun/Shade|Vivid;tonelift-cli render photo.jpg out.jpg --look ''
Black and White;tonelift-cli render photo.jpg out.jpg --look b
--names;tonelift-cli looks --n
CASES

if ((failures > 0)); then
    exit 1
fi
echo "tonelift-cli completes as expected"
