#!/usr/bin/env bash
# Compares MD5File and EncryptStream with the openssl command line on the same 256 MiB file.
# Usage: bench/crypto_vs_openssl.sh BUILD_FOLDER
set -euo pipefail

build=${1:?usage: $0 BUILD_FOLDER}
bench="$build/bench/crypto_bench"
[[ -x "$bench" ]] || { echo "missing $bench (build the crypto_bench target)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/content"
head -c $((256 << 20)) /dev/urandom >"$file"
size=$(stat -c %s "$file")
key=$(openssl rand -hex 32)

# Best wall time of three runs, in seconds.
best_of_3() {
  local best="" start end
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

mb_per_s() { awk -v bytes="$1" -v secs="$2" 'BEGIN { printf "%.0f", bytes / secs / 1e6 }'; }

openssl_md5=$(mb_per_s "$size" "$(best_of_3 openssl dgst -md5 "$file")")
openssl_aes=$(mb_per_s "$size" "$(best_of_3 openssl enc -aes-256-ecb -nopad -K "$key" -in "$file" -out /dev/null)")

csv="$work/bench.csv"
log="$work/bench.log"
if [[ -x /usr/bin/time ]]; then
  VH_BENCH_FILE="$file" /usr/bin/time -v -o "$work/time.log" "$bench" --benchmark_format=csv >"$csv" 2>"$log"
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log")
else
  VH_BENCH_FILE="$file" "$bench" --benchmark_format=csv >"$csv" 2>"$log"
  peak_kb=$(awk '/VmHWM:/ { print $3 }' "$log")
fi

# bytes_per_second is the sixth CSV column; names read "BM_X/real_time".
ours() { awk -F, -v name="\"$1/real_time\"" '$1 == name { printf "%.0f", $6 / 1e6 }' "$csv"; }
ours_md5=$(ours BM_MD5File)
ours_aes=$(ours BM_EncryptStream)
ours_aes_file=$(ours BM_EncryptStreamToFile)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'file: %d bytes\n' "$size"
printf '%-28s %8s MB/s   openssl %8s MB/s   ratio %s\n' \
  "MD5File" "$ours_md5" "$openssl_md5" "$(ratio "$ours_md5" "$openssl_md5")" \
  "EncryptStream (/dev/null)" "$ours_aes" "$openssl_aes" "$(ratio "$ours_aes" "$openssl_aes")"
printf '%-28s %8s MB/s   (object written to a file)\n' "EncryptStream (file)" "$ours_aes_file"
printf 'peak resident memory of crypto_bench: %s KiB\n' "$peak_kb"
