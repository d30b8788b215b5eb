#!/usr/bin/env bash
# The big read answers through the command runner, beside Python's C JSON
# encoder re-encoding the same answer.
#   bench/answers.sh [RUNS]
# Generates the office (2,000 clients, 5,000 cases, 2,000 powers of attorney,
# 30,000 hearings and 20,000 tasks: qx-bench-hearings --gen-office) in a
# temporary folder, unlocks it in one build/bin/qx-commands and times each
# command from its line written to its answer's line read whole, beside
# json.dumps(value, ensure_ascii=False) of the decoded answer (the bare work of
# writing the same text), run by run with every command in turn, and prints
# the medians, the median of the runs' ratios and their spread.
# QX_COMMANDS=PATH times another build of the runner on the same office.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
work="$(mktemp -d /tmp/qx-bench-answers-XXXXXX)"
trap 'rm -rf "$work"' EXIT
build/bin/qx-bench-hearings --gen-office "$work" >/dev/null
python3 - "${QX_COMMANDS:-build/bin/qx-commands}" "$work/com.tavrilo.vandi" "$runs" <<'PY'
import datetime, json, statistics, subprocess, sys, time

runner, app_dir, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
today = datetime.date.today().isoformat()
p = subprocess.Popen([runner, "--app-dir", app_dir], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

def call(cmd, args):
    p.stdin.write((json.dumps({"cmd": cmd, "args": args}) + "\n").encode())
    p.stdin.flush()
    return p.stdout.readline()

if b'"ok"' not in call("app_unlock", {"password": "benchmark password"}):
    sys.exit("unlock failed")
commands = [
    ("hearing_list {}", "hearing_list", {"input": {}}),
    ("dashboard_get_summary", "dashboard_get_summary", {"today": today}),
    ("task_list ALL", "task_list", {"input": {"view": "ALL", "referenceDate": today}}),
    ("task_list OVERDUE", "task_list", {"input": {"view": "OVERDUE", "referenceDate": today}}),
    ("case_list with archived", "case_list", {"input": {"includeArchived": True}}),
    ("power_of_attorney_list", "power_of_attorney_list", {"input": {}}),
    ("client_list", "client_list", {"input": {}}),
]
print(f"office: 2000 clients, 5000 cases, 2000 powers of attorney, 30000 hearings, 20000 tasks; medians of {runs} runs")
print(f"  {'command':<28} {'MB':>7} {'ours ms':>10} {'json.dumps ms':>14} {'ratio':>7} {'per run':>13}")
for _, cmd, args in commands:
    call(cmd, args)  # warm: the statements prepared, the pages in the cache
# Run by run, every command in turn and each one's two sides one after the
# other (ours, then json.dumps of its answer), so that a change in the
# machine's load meets both sides of a command and every command alike; the
# ratio is also taken run by run, and its median and spread printed.
ours = {label: [] for label, _, _ in commands}
bare = {label: [] for label, _, _ in commands}
sizes = {}
for _ in range(runs):
    for label, cmd, args in commands:
        start = time.perf_counter()
        line = call(cmd, args)
        ours[label].append(time.perf_counter() - start)
        envelope = json.loads(line)
        if "ok" not in envelope:
            sys.exit(f"{cmd}: {line[:200]!r}")
        value = envelope["ok"]
        start = time.perf_counter()
        text = json.dumps(value, ensure_ascii=False)
        bare[label].append(time.perf_counter() - start)
        sizes[label] = len(line)
        del envelope, value, text, line
for label, _, _ in commands:
    o, b = statistics.median(ours[label]) * 1000, statistics.median(bare[label]) * 1000
    ratios = sorted(x / y for x, y in zip(ours[label], bare[label]))
    spread = f"{ratios[0]:.2f}-{ratios[-1]:.2f}"
    print(f"  {label:<28} {sizes[label] / 1e6:7.2f} {o:10.1f} {b:14.1f} {statistics.median(ratios):7.2f} {spread:>13}")
p.stdin.close()
p.wait()
PY
