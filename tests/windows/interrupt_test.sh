#!/usr/bin/env bash
# Interrupts the Windows executable under Wine: Wine delivers a SIGINT sent to
# its process to the console handler as a Ctrl-C event. Each interrupted run
# must end with diagnostic 200 and status 200, and leave every track file a
# prefix, ending at a line end, of the file an uninterrupted run writes.
#   interrupt_test.sh ROAD2TRK_EXE WINE
set -euo pipefail
exe=$1
wine=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/../../tools/make_road_tree.py" --out "$work/tree" --folders 1 \
  --subfolders 4 --arcs 1200 --vertices 12000 --names 20 --unnamed 0.2 \
  --seed 11 >/dev/null
echo 1 >"$work/answer"

# The reference: one uninterrupted run.
cp -R "$work/tree" "$work/full"
start=$(date +%s%N)
(cd "$work/full" && "$wine" "$exe" <"$work/answer" >/dev/null 2>"$work/err")
took_ms=$((($(date +%s%N) - start) / 1000000))
[[ ! -s "$work/err" ]] || { echo "reference run wrote: $(cat "$work/err")"; exit 1; }

failures=0
interrupted=0
fail() { echo "run $1: $2"; failures=$((failures + 1)); }
expected=$'road2trk: error (200): program aborting due to control-C event\r'

mkfifo "$work/console"
exec 3<>"$work/console"  # held open: a console nobody types into

for run in 1 2 3 4 5 6; do
  dir="$work/run$run"
  cp -R "$work/tree" "$dir"
  input="$work/answer"
  # Within the first half of a run, which takes about as long as the
  # reference run (less, once Wine is warm).
  delay_ms=$((100 + RANDOM % (took_ms > 400 ? took_ms / 2 : 200)))
  if ((run == 6)); then
    input="$work/console"
    delay_ms=1500
  fi
  # exec: the background job is the Wine process itself, signalled by its pid.
  (cd "$dir" && exec "$wine" "$exe" <"$input" >/dev/null 2>"$dir.err") &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -INT "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  if [[ "$status" == 0 ]]; then
    ((run != 6)) || fail $run "the prompt was not interrupted"
    for f in "$work/full"/*.trk; do
      cmp -s "$f" "$dir/$(basename "$f")" || fail $run "finished run differs in $(basename "$f")"
    done
    continue
  fi
  interrupted=$((interrupted + 1))
  [[ "$status" == 200 ]] || fail $run "status $status"
  [[ "$(head -n 1 "$dir.err")" == "$expected" ]] || fail $run "stderr: $(head -c 200 "$dir.err")"
  for f in "$dir"/*.trk; do
    [[ -e "$f" ]] || continue
    name=$(basename "$f")
    size=$(stat -c %s "$f")
    cmp -s -n "$size" "$f" "$work/full/$name" || fail $run "$name is no prefix"
    [[ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" == '\r\n' ]] || fail $run "$name ends inside a line"
  done
  if ((run == 6)); then
    ! ls "$dir"/*.trk >/dev/null 2>&1 || fail $run "track files written before the answer"
  fi
done
echo "$interrupted of 6 runs interrupted; reference run ${took_ms} ms"
((interrupted >= 4)) || { echo "too few runs were interrupted"; failures=$((failures + 1)); }
((failures == 0))
