#!/usr/bin/env bash
# Lighter PDFs (pdf_bench shrink) against Ghostscript's re-distillation at the /ebook settings on
# the same files, one file at a time: median wall time (hyperfine), peak memory (/usr/bin/time -v),
# output size, and the ratios vrix / gs (below 1 means vrix is faster or smaller).
#
#   bench/compare-pdf-peers.sh LIMIT_KB PDF...
#
# RUNS (default 3) comes from the environment; PDF_BENCH names the pdf_bench program. Ghostscript
# has no size limit: its output is whatever /ebook makes, the usual "smaller PDF" of the tools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${PDF_BENCH:-$here/../build/bench/pdf_bench}
runs=${RUNS:-3}
limit=${1:?usage: compare-pdf-peers.sh LIMIT_KB PDF...}
shift
(($#)) || { echo "usage: compare-pdf-peers.sh LIMIT_KB PDF..." >&2; exit 2; }

[[ -x $bench ]] || { echo "build pdf_bench first ($bench)" >&2; exit 1; }
for tool in hyperfine gs /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vrix-pdf-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT

median() { # hyperfine JSON -> median seconds
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}
peak() { # command... -> peak resident memory in MB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ {printf "%.0f", $6 / 1024}'
}

printf '%-24s %9s %9s %8s %8s %10s %10s %8s %8s\n' file vrix_s gs_s vrix_MB gs_MB vrix_out gs_out time_x mem_x
for pdf in "$@"; do
    name=$(basename "$pdf")
    vrix=("$bench" shrink "$pdf" "$limit" colour "$work/vrix.pdf")
    gs=(gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook
        -sOutputFile="$work/gs.pdf" "$pdf")
    hyperfine -N --runs "$runs" --warmup 1 --export-json "$work/vrix.json" "${vrix[*]}" >/dev/null
    hyperfine -N --runs "$runs" --warmup 1 --export-json "$work/gs.json" "${gs[*]}" >/dev/null
    vt=$(median "$work/vrix.json")
    gt=$(median "$work/gs.json")
    vm=$(peak "${vrix[@]}")
    gm=$(peak "${gs[@]}")
    printf '%-24s %9.3f %9.3f %8s %8s %10s %10s %8.2f %8.2f\n' "$name" "$vt" "$gt" "$vm" "$gm" \
        "$(stat -c %s "$work/vrix.pdf")" "$(stat -c %s "$work/gs.pdf")" \
        "$(awk "BEGIN {print $vt / $gt}")" "$(awk "BEGIN {print $vm / $gm}")"
done
