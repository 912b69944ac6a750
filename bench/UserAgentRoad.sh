#!/usr/bin/env bash
# The user agent on the session road, against Ghostscript alone: a large
# PostScript job printed in a user's session goes through the spooler's host,
# the monitor, the hand-over to the agent, its Ghostscript conversion and the
# put of the PDF to the workstation client; the baseline is the same
# conversion by Ghostscript's pdfwrite straight from the file plus a copy of
# the PDF, in the same run. The road and the baseline take turns on each job
# size, several rounds (QV_ROUNDS, 3 unless set), the one that goes first
# changing from round to round, so that a machine loaded by other work weighs
# on both alike; the figures are the medians of the rounds. Prints the ratio
# for 10 and 100 MB jobs, the agent's resident memory after them (its peak
# must not grow with the job), and the rate of 20 one-page jobs against the
# ceiling of one job per 250 ms routing tick. QV_ROAD_ROOT names another
# checkout whose release tree is built already: its programs and its
# converter batch run instead of this one's (an earlier tree's figures beside
# this one's); the road's files stay in this checkout's build folder.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/build/bench-agent
root=${QV_ROAD_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
source "$root/scripts/session-road.sh"
rounds=${QV_ROUNDS:-3}
[ -n "${QV_ROAD_ROOT:-}" ] || road_build >/dev/null
road_start "$out" >/dev/null
jobs="$road_out/jobs"
mkdir -p "$jobs"

# A job as the PostScript driver writes it: DSC comments, then pages of a
# photo, one megabyte of samples a page (noise, which compresses as little as
# a photo's detail), written as hex.
make_job() {
    local file=$1 megabytes=$2
    /usr/bin/python3 - "$file" "$megabytes" <<'PY'
import os, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
pages = max(1, megabytes // 2)
width, height = 600, 582            # RGB samples: about 1 MB a page, 2 MB as hex
with open(path, "w") as out:
    out.write("%!PS-Adobe-3.0\n%%Creator: Benchmark driver\n%%Pages: " + str(pages) + "\n%%EndComments\n")
    if megabytes == 0:              # a letter: one page of text
        out.write("%%Page: 1 1\n/Times-Roman findfont 12 scalefont setfont\n")
        for line in range(40):
            out.write("72 %d moveto (Line %d of a one-page letter from the user's session.) show\n"
                      % (720 - line * 15, line + 1))
        out.write("showpage\n%%EOF\n")
        sys.exit(0)
    for page in range(1, pages + 1):
        out.write("%%%%Page: %d %d\ngsave 36 100 translate 540 524 scale\n" % (page, page))
        out.write("%d %d 8 [%d 0 0 -%d 0 %d] currentfile /ASCIIHexDecode filter false 3 colorimage\n"
                  % (width, height, width, height, height))
        for y in range(height):
            out.write(os.urandom(width * 3).hex() + "\n")
        out.write(">\ngrestore showpage\n")
    out.write("%%EOF\n")
PY
}

now() { date +%s.%N; }
# Arithmetic on decimal numbers: calc "<awk expression>".
calc() { awk "BEGIN { print $1 }"; }
rss_kb() { sed -nE "s/^$1:[[:space:]]+([0-9]+) kB/\1/p" "/proc/$road_agent/status"; }

# Ghostscript alone on the same file, as the agent's converter batch runs it,
# and a copy of the PDF for its transfer.
baseline() {
    local job=$1 pdf="$jobs/baseline.pdf"
    local start
    start=$(now)
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 "-sOutputFile=$pdf" -f "$job"
    cp "$pdf" "$jobs/baseline-copy.pdf"
    calc "$(now) - $start"
}

# The agent's own span of the last job: from the job's last byte stored to
# its print request sent, as its log gives them; then the part of it from
# the start of the transfer to the workstation.
agent_span() {
    /usr/bin/python3 - "$road_agent_log" <<'PY'
import datetime, sys
ready = sending = sent = None
for line in open(sys.argv[1], errors="replace"):
    stamp = line[:23]
    if "Now ready for printing" in line:
        ready = stamp
    elif "Sending datas to the station" in line:
        sending = stamp
    elif "Data has been sent to the station" in line:
        sent = stamp
parse = lambda text: datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S,%f")
print("%.3f %.3f" % ((parse(sent) - parse(ready)).total_seconds(), (parse(sent) - parse(sending)).total_seconds()))
PY
}

# Sets road to the seconds from the print to the print request on the
# workstation; not in a subshell, so that the count of requests goes on.
printed=0
road_job() {
    local job=$1 start
    start=$(now)
    road_as_user "$road_tree/tools/QuorvaneCopy/QuorvaneCopy" "$(road_winpath "$job")" "$road_printer" >/dev/null
    printed=$((printed + 1))
    road_await_prints "$printed" 900
    road=$(calc "$(now) - $start")
}

# The middle value of the numbers given, the mean of the two middle ones
# for an even count.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

peak_before=$(rss_kb VmHWM)
for megabytes in 10 100; do
    job="$jobs/job-$megabytes.ps"
    make_job "$job" "$megabytes"
    size=$(stat -c %s "$job")
    alones=() roads=() spans=() transfers=() road_ratios=() span_ratios=()
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then
            alone=$(baseline "$job")
            road_job "$job"
        else
            road_job "$job"
            alone=$(baseline "$job")
        fi
        read -r span transfer <<<"$(agent_span)"
        printf '    %3d MB round %d: Ghostscript and a copy %.2f s, the road %.2f s, the agent %.2f s (ratio %.3f), of it the transfer %.2f s\n' \
            "$megabytes" "$round" "$alone" "$road" "$span" "$(calc "$span / $alone")" "$transfer"
        alones+=("$alone") roads+=("$road") spans+=("$span") transfers+=("$transfer")
        road_ratios+=("$(calc "$road / $alone")") span_ratios+=("$(calc "$span / $alone")")
    done
    printf '%3d MB job (%d bytes), medians of %d rounds: Ghostscript and a copy %.2f s; the whole road %.2f s (ratio %.3f), of it the agent from the stored job to the print request %.2f s (ratio %.3f, goal at most 1.15), of that the transfer of the PDF to the workstation %.2f s; agent RSS %s kB, peak %s kB (before the jobs %s kB)\n' \
        "$megabytes" "$size" "$rounds" "$(median "${alones[@]}")" "$(median "${roads[@]}")" \
        "$(median "${road_ratios[@]}")" "$(median "${spans[@]}")" "$(median "${span_ratios[@]}")" \
        "$(median "${transfers[@]}")" \
        "$(rss_kb VmRSS)" "$(rss_kb VmHWM)" "$peak_before"
    rm -f "$job"
done

# Small jobs: 20 one-page jobs queued at once; the agent routes one per tick.
small="$jobs/small.ps"
make_job "$small" 0
count=20
rates=()
for round in $(seq "$rounds"); do
    start=$(now)
    for _ in $(seq "$count"); do
        road_as_user "$road_tree/tools/QuorvaneCopy/QuorvaneCopy" "$(road_winpath "$small")" "$road_printer" >/dev/null
    done
    printed=$((printed + count))
    road_await_prints "$printed" 600
    rates+=("$(calc "$count * 60 / ($(now) - $start)")")
done
rate=$(median "${rates[@]}")
printf '%d one-page jobs, median of %d rounds: %.0f jobs/min against the ceiling of the 250 ms tick, 240 jobs/min (ratio %.3f)\n' \
    "$count" "$rounds" "$rate" "$(calc "$rate / 240")"
road_quit
road_stop
