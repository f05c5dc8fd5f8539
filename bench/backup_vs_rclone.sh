#!/usr/bin/env bash
# One-shot backup of a fresh computer's default backup folder against a freshly started stand-in
# service, then `rclone copy` of the same tree into the same stand-in's object store.
# Usage: bench/backup_vs_rclone.sh [BUILD_DIR] [FILES] [TOTAL_MIB]   (defaults build 10000 1024)
# File sizes spread from 1 KiB to 4 MiB (most small, a few large), random content, ~100 folders.
set -euo pipefail

build=${1:-build}
files=${2:-10000}
total_mib=${3:-1024}
for tool in rclone sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup)" >&2; exit 1; }
done
total=$((total_mib << 20))
min_size=1024
max_size=$((4 << 20))
if ((files < 1 || total < files * min_size || total > files * max_size)); then
  echo "$total_mib MiB cannot be spread over $files files of 1 KiB to 4 MiB" >&2
  exit 1
fi

# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
bench_setup "$build" backup

home="$work/home"
data="$work/data"
folder="$home/Desktop/My VaneHold"
mkdir -p "$folder" "$work/run"

# Sizes min * (max/min)^(q^p) over evenly spaced quantiles q; p is bisected so the sum meets the
# total, and the last file takes the rounding remainder.
sizes() {
  awk -v n="$files" -v total="$total" -v lo="$min_size" -v hi="$max_size" '
    function size(i, p) { return int(lo * exp(log(hi / lo) * ((i + 0.5) / n) ^ p)) }
    function sum(p,   i, s) { s = 0; for (i = 0; i < n; i++) s += size(i, p); return s }
    BEGIN {
      a = 0.001; b = 1000
      for (k = 0; k < 60; k++) { m = sqrt(a * b); if (sum(m) > total) a = m; else b = m }
      rest = total
      for (i = 0; i < n - 1; i++) { s = size(i, b); print s; rest -= s }
      print (rest < lo ? lo : (rest > hi ? hi : rest))
    }'
}

echo "creating $files files, $total_mib MiB in all, in $folder..."
i=0
bytes=0
while read -r size; do
  sub="$folder/folder-$((i % 100))"
  [[ -d "$sub" ]] || mkdir "$sub"
  head -c "$size" /dev/urandom >"$sub/file-$i.bin"
  i=$((i + 1))
  bytes=$((bytes + size))
done < <(sizes)
echo "created $i files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MiB of content"

start_service_and_register
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }

echo "backing up (every file is encrypted and reported to the service)..."
measure "${client[@]}" run --headless --until-idle
ours=$elapsed
ours_rss=$peak_rss
echo "vanehold backup: ${ours} s, $(per_second "$i" "$ours") files/s," \
  "$(per_second "$bytes" "$(awk -v s="$ours" 'BEGIN { print s * 1e6 }')") MB/s," \
  "peak RSS ${ours_rss} (includes the 3 s idle wait before exit)"

mapfile -t keys < <(sqlite3 -readonly -noheader -list "$work/service/service.db" \
  "SELECT public_key FROM accounts ORDER BY account_id LIMIT 1;
   SELECT private_key FROM accounts ORDER BY account_id LIMIT 1;")
[[ ${#keys[@]} -eq 2 ]] || { echo "no account in $work/service/service.db" >&2; exit 1; }
config="$work/rclone.conf"
(
  umask 077
  printf '[vh]\ntype = s3\nprovider = Other\nendpoint = %s\naccess_key_id = %s\n' "$s3" "${keys[0]}"
  printf 'secret_access_key = %s\nv2_auth = true\nforce_path_style = true\n' "${keys[1]}"
) >"$config"
bucket="${keys[0],,}-bench"
# rclone's S3 SDK refuses to start with AWS_CA_BUNDLE set; it gets the certificate by --ca-cert.
rclone=(env -u AWS_CA_BUNDLE rclone --config "$config" --ca-cert "$cert" -q)
"${rclone[@]}" mkdir "vh:$bucket"

echo "copying the same tree with rclone copy (plain upload, no encryption)..."
measure "${rclone[@]}" copy "$folder" "vh:$bucket"
theirs=$elapsed
echo "rclone copy: ${theirs} s, $(per_second "$i" "$theirs") files/s," \
  "$(per_second "$bytes" "$(awk -v s="$theirs" 'BEGIN { print s * 1e6 }')") MB/s," \
  "peak RSS ${peak_rss}"
echo "ratio ours/rclone (time): $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
