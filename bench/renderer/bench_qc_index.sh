#!/usr/bin/env bash
# Times the catalogue's QC index at catalogue size: a synthetic catalogue of JOBS jobs (default
# 10000; one real render's sidecar copied to every output, with varied verdicts, loudness and
# failures), merged with --report-html, then the index loaded RUNS times (default 3) by headless
# Chromium at 1280 pixels. Reports the merge's wall time (the index and every job page), the
# index's size, and the page's load time as the browser measures it (navigation to the load
# event) and the time one sort by loudness takes.
#
#   bench/renderer/bench_qc_index.sh [BUILD_DIR] [JOBS] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
jobs=${2:-10000}
runs=${3:-3}
renderer="$build/renderer/halvane-upmix"
[ -x "$renderer" ] || { echo "bench: $renderer not built (tools/build.sh build -DCMAKE_BUILD_TYPE=Release -- halvane-upmix)" >&2; exit 1; }

work=$(mktemp -d /tmp/halvane-bench-XXXXXX)
[ -n "${HALVANE_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

# One real job, whose summary record and sidecar the synthetic catalogue copies.
sox -n -r 48000 -b 24 "$work/master.wav" synth 20 pinknoise vol 0.3 remix 1 1
printf 'input,output\nmaster.wav,seed-714.wav\n' > "$work/seed.csv"
"$renderer" --quiet --loudness --manifest "$work/seed.csv" --summary-dir "$work/seed" > /dev/null

python3 - "$work" "$jobs" <<'PY'
import json, os, random, sys
work, jobs = sys.argv[1], int(sys.argv[2])
random.seed(1)
record = json.loads(open(os.path.join(work, "seed", "summary-0-of-1.jsonl")).readline())
sidecar = json.load(open(os.path.join(work, "seed-714.wav.json")))
os.makedirs(os.path.join(work, "upmix"))
os.makedirs(os.path.join(work, "summaries"))
with open(os.path.join(work, "summaries", "summary-0-of-1.jsonl"), "w") as summary:
    for n in range(jobs):
        output = os.path.join(work, "upmix", "job-%05d-714.wav" % n)
        r = dict(record, line=n + 2, output=output, input=os.path.join(work, "masters", "job-%05d.wav" % n))
        kind = random.random()
        if kind < 0.01:
            r.update(status="failed", verdict="", qcPass=False, error=r["input"] + ": no such file")
        else:
            report = sidecar["report"]
            report["loudness"]["bed"]["integratedLufs"] = round(random.uniform(-30, -8), 2)
            report["loudness"]["bed"]["truePeakDbtp"] = round(random.uniform(-12, 0.5), 2)
            warn = kind < 0.2
            r.update(verdict="APPLE QC WARN" if warn else "APPLE QC PASS", qcPass=not warn,
                     warnings=["the fold-down failed QC in 3 of 20 seconds"] if warn else [])
            report["summary"]["verdict"] = r["verdict"]
            with open(output + ".json", "w") as f:
                json.dump(dict(sidecar, report=report), f)
        summary.write(json.dumps(r) + "\n")
PY

start=$(date +%s.%N)
"$renderer" --merge-reports "$work/summaries" --report-html "$work/index.html" > /dev/null || true
merge=$(echo "$(date +%s.%N) - $start" | bc)
echo "jobs $jobs: merge with pages $(printf %.1f "$merge") s, index $(($(stat -c %s "$work/index.html") / 1024)) KiB," \
  "job pages $(du -sk "$work/index-jobs" | cut -f1) KiB"

python3 - "$root" "$work/index.html" "$runs" <<'PY'
import sys, statistics
sys.path.insert(0, sys.argv[1] + "/tests/renderer/qc_pages")
import browser
page, runs = sys.argv[2], int(sys.argv[3])
loads = [browser.probe(page)[0]["loadMs"] for _ in range(runs)]
sorts = [browser.probe(page, click_column=3)[0]["sortMs"] for _ in range(runs)]
print("index load in Chromium (navigation to load event), median of %d: %d ms (best %d ms)" % (runs, statistics.median(loads), min(loads)))
print("one sort by loudness (click to sorted rows in the DOM), median of %d: %d ms" % (runs, statistics.median(sorts)))
PY
