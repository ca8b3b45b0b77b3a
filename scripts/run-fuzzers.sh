#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in
# build/fuzz and runs each for the given number of seconds (default 30): the
# XML parser and binary reader, starting from the XML test files, and the
# music module reader, starting from a few small modules written here. Exits
# non-zero when a target finds a crash; the input that caused it is left in
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build/fuzz
targets=(xml_text_fuzz xml_binary_fuzz module_lengths_fuzz)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

seeds=tests/core/xml/data/xml
for target in "${targets[@]}"; do mkdir -p "$build/corpus/$target"; done
mkdir -p "$build/artifacts"
cp -n "$seeds"/*.xml "$build/corpus/xml_text_fuzz/"
cp -n "$seeds"/*.bin "$build/corpus/xml_binary_fuzz/"

# ProTracker-layout modules: two patterns and two looped samples in four
# channels; in Startrekker's halves; in Digital Tracker's layout; six
# channels with an order entry past the song whose pattern is not stored;
# eight channels signed "M.K."; an ADPCM sample; and one cut short.
python3 - "$build/corpus/module_lengths_fuzz" <<'EOF'
import struct, sys

def module(signature, channels, orders, song, patterns, samples, volume=48, padding=b""):
    """samples: (stored bytes, declared length in bytes)"""
    data = b"seed".ljust(20, b"\0")
    for i in range(31):
        words = samples[i][1] // 2 if i < len(samples) else 0
        data += b"\0" * 22 + struct.pack(">HBBHH", words, 0, volume if words else 0, 0, words)
    data += bytes([song, 0]) + bytes(orders).ljust(128, b"\0") + signature + padding
    for p in range(patterns):
        pattern = bytearray(64 * channels * 4)
        pattern[0:4] = bytes([0x01, 0xAC, 0x1F, 0x01])  # sample 1, speed 1
        pattern[-4:] = bytes([0x01, 0x40, 0x2C, 0x20])  # sample 2, volume 32
        data += bytes(pattern)
    for stored, _ in samples:
        data += stored
    return data

square = (bytes([40] * 16 + [216] * 16), 32)
adpcm = (b"ADPCM" + bytes(range(16)) + bytes([0x66] * 16), 32)
seeds = {
    "mk.mod": module(b"M.K.", 4, [0, 1], 2, 2, [square, square]),
    "flt8.mod": module(b"FLT8", 4, [0, 2], 2, 4, [square, square]),
    "fa04.mod": module(b"FA04", 4, [0, 1], 2, 2, [square, square], padding=b"\0\x40\0\0"),
    "hidden.mod": module(b"6CHN", 6, [0, 1], 1, 1, [square, square]),
    "eight.mod": module(b"M.K.", 8, [0], 1, 1, [square, square], volume=64),
    "adpcm.mod": module(b"M.K.", 4, [0], 1, 1, [square, adpcm]),
}
seeds["cut.mod"] = seeds["mk.mod"][:1600]
for name, data in seeds.items():
    with open(f"{sys.argv[1]}/{name}", "wb") as out:
        out.write(data)
EOF

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for target in "${targets[@]}"; do
  extra=()
  [ "$target" = xml_text_fuzz ] && extra=(-dict=fuzz/xml.dict)
  [ "$target" = module_lengths_fuzz ] && extra=(-dict=fuzz/module.dict)
  echo "== $target for ${seconds}s"
  if ! "$build/fuzz/$target" "${extra[@]}" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" >"$build/$target.log" 2>&1; then
    echo "$target FAILED; see $build/$target.log and $build/artifacts/"
    tail -n 40 "$build/$target.log"
    status=1
  else
    grep -E "^Done|stat::number_of_executed_units" "$build/$target.log" | head -n 2
  fi
done
exit $status
