#!/usr/bin/env bash
# Small files that once cost minutes or gigabytes, run through the built
# programs with their time and peak memory checked against a bound each.
#
#   scripts/bombs.sh [BUILD_FOLDER]      default: build
#
# Prints one line per case (seconds, peak MB, exit status, verdict) and exits
# 1 when a case is over its bound or ends otherwise than expected. Needs
# python3 and heif-enc to make the files, and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
cli=$root/$build/bin/tonelift-cli
engine=$root/$build/bin/tonelift-engine
for program in "$cli" "$engine" /usr/bin/time; do
    [ -x "$program" ] || { echo "bombs.sh: $program is missing (build tonelift-cli and tonelift-engine)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds=$root/fuzz/seeds/pictures

python3 - "$work" "$seeds" <<'EOF'
import struct, sys, zlib
work, seeds = sys.argv[1], sys.argv[2]

def png(width, height, path):
    rows = b''.join(b'\0' + bytes((x * 7 + y * 3) % 256 for x in range(width * 3)) for y in range(height))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows))
                           + chunk(b'IEND', b''))

# Thin pictures and a square one of the same pixel count.
png(2, 200000, f'{work}/tall.png')
png(200000, 2, f'{work}/wide.png')
png(632, 632, f'{work}/square.png')

# A JPEG's first 2.7 KB with its frame header saying 20000 x 15000.
jpeg = bytearray(open(f'{seeds}/building.jpg', 'rb').read())
frame = jpeg.index(b'\xff\xc0')
jpeg[frame + 5:frame + 9] = struct.pack('>HH', 15000, 20000)
open(f'{work}/bomb.jpg', 'wb').write(bytes(jpeg[:2700]))

# A whole photo whose data ends in its first 2 %.
photo = open(f'{seeds}/../../../testdata/home.jpg', 'rb').read()
open(f'{work}/cut-early.jpg', 'wb').write(photo[:len(photo) // 50])

# A 64 x 48 BMP whose height field says 65535 and 100000: very thin pictures.
bmp = bytearray(open(f'{seeds}/building.bmp', 'rb').read())
for height in (65535, 100000):
    bmp[22:26] = struct.pack('<i', height)
    open(f'{work}/thin-{height}.bmp', 'wb').write(bytes(bmp))
EOF

# A HEIC whose box size and brand are damaged ("`eic").
heif-enc -q 50 "$seeds/coffee.png" -o "$work/whole.heic" >/dev/null
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
heic = bytearray(open(f'{work}/whole.heic', 'rb').read())
heic[0] = 0x04
heic[8] = 0x60
open(f'{work}/broken.heic', 'wb').write(bytes(heic))
EOF

failed=0
# check NAME SECONDS MEGABYTES EXPECTED_EXIT COMMAND...
check() {
    local name=$1 seconds=$2 megabytes=$3 expected=$4
    shift 4
    local status=0
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
    local took kb
    # The figures are the last line: GNU time puts a non-zero exit status before them.
    read -r took kb < <(tail -n 1 "$work/time")
    local mb=$((kb / 1024))
    local verdict=ok
    if [ "$status" -ne "$expected" ]; then verdict="exit $status, expected $expected"; fi
    if awk -v t="$took" -v s="$seconds" 'BEGIN { exit !(t > s) }'; then verdict="over $seconds s"; fi
    if [ "$mb" -gt "$megabytes" ]; then verdict="over $megabytes MB"; fi
    [ "$verdict" = ok ] || failed=1
    printf '%-34s %7.2f s %6d MB  exit %d  %s\n' "$name" "$took" "$mb" "$status" "$verdict"
    [ "$verdict" = ok ] || sed 's/^/    /' "$work/err" | head -3
}

check "info, header bomb 20000x15000" 3 400 1 "$cli" info "$work/bomb.jpg"
check "render, header bomb 20000x15000" 3 400 1 "$cli" render "$work/bomb.jpg" "$work/o.jpg"
check "engine enhance, header bomb" 3 400 1 "$engine" enhance "$work/bomb.jpg" "$work/o.png"
check "render, JPEG cut in its first 2%" 5 600 1 "$cli" render "$work/cut-early.jpg" "$work/o.jpg"
check "info, broken HEIC" 3 400 1 "$cli" info "$work/broken.heic"
check "render, broken HEIC" 3 400 1 "$cli" render "$work/broken.heic" "$work/o.jpg"
check "engine enhance, square 632x632" 5 400 0 "$engine" enhance "$work/square.png" "$work/o.png"
check "engine enhance, thin 2x200000" 5 600 0 "$engine" enhance "$work/tall.png" "$work/o.png"
check "engine enhance, thin 200000x2" 5 600 0 "$engine" enhance "$work/wide.png" "$work/o.png"
for height in 65535 100000; do
    check "engine enhance, BMP height $height" 60 600 1 "$engine" enhance "$work/thin-$height.bmp" "$work/o.png"
done
exit $failed
