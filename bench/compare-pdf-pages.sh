#!/usr/bin/env bash
# PDF pages to PNG against `mutool draw`, in one hyperfine run per document: ours (vrix-bench, the
# document as a batch of one, as the application converts it), mutool alone, and mutool over 8
# page ranges at once (the fastest usual way on a multi-core machine); then the peak memory of
# each (/usr/bin/time -v; for mutool x8 the largest of its processes). Last, a batch of every PDF
# of the corpus at --jobs 4 (or JOBS).
#
#   bench/compare-pdf-pages.sh [PDF...]      default: the corpus' tracemonkey.pdf, freeculture.pdf
#
# DPI (default 150), RUNS (default 5), JOBS and BATCH=no (no batch) come from the environment;
# VRIX_BENCH names our program (default build/bench/vrix-bench), BEFORE an older build of it to
# measure in the same runs, CORPUS the corpus folder (default: shared/corpus beside the checkout).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${VRIX_BENCH:-$here/../build/bench/vrix-bench}
before=${BEFORE:-}
corpus=${CORPUS:-$here/../../shared/corpus}
dpi=${DPI:-150}
runs=${RUNS:-5}
jobs=${JOBS:-4}
(($#)) || set -- "$corpus/pdf/tracemonkey.pdf" "$corpus/pdf/freeculture.pdf"

[[ -x $bench ]] || { echo "build vrix-bench first ($bench)" >&2; exit 1; }
for tool in hyperfine mutool /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vrix-pdf-pages.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vrix" "$work/before" "$work/mutool"

settings() { # output folder -> settings file: PNG at the resolution, written into that folder
    cat >"$work/settings-$(basename "$1").json" <<EOF
{"format": "png", "image": {"pdfDPI": $dpi},
 "output": {"destination": "custom", "customFolderPath": "$1", "subfolderName": "x",
            "suffix": "", "conflict": "overwrite", "mergedName": "x"}}
EOF
    echo "$work/settings-$(basename "$1").json"
}
ours=("$bench" --settings "$(settings "$work/vrix")")
[[ -n $before ]] && old=("$before" --settings "$(settings "$work/before")")

pages() { mutool info "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

# mutool over 8 page ranges at once, as one shell command.
eight() {
    local pdf=$1 count from to command=""
    count=$(pages "$pdf")
    for ((k = 0; k < 8; k++)); do
        from=$((k * count / 8 + 1))
        to=$(((k + 1) * count / 8))
        ((from <= to)) || continue
        command+="mutool draw -q -r $dpi -o $work/mutool/p%d.png '$pdf' $from-$to & "
    done
    echo "${command}wait"
}

peak() { # command... -> peak resident memory in MB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ {printf "%.0f", $6 / 1024}'
}

median() { # hyperfine JSON, command index -> median seconds
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

rows=()
for pdf in "$@"; do
    name=$(basename "$pdf" .pdf)
    commands=(-n vrix "${ours[*]} '$pdf'")
    [[ -n $before ]] && commands+=(-n before "${old[*]} '$pdf'")
    commands+=(-n mutool "mutool draw -q -r $dpi -o $work/mutool/p%d.png '$pdf'")
    commands+=(-n "mutool x8" "$(eight "$pdf")")
    hyperfine --runs "$runs" --warmup 1 --export-json "$work/$name.json" "${commands[@]}"
    vt=$(median "$work/$name.json" 0)
    bt=-
    i=1 # the first mutool run
    if [[ -n $before ]]; then
        bt=$(printf '%.3f' "$(median "$work/$name.json" 1)")
        i=2
    fi
    mt=$(median "$work/$name.json" $i)
    m8=$(median "$work/$name.json" $((i + 1)))
    vm=$(peak "${ours[@]}" "$pdf")
    bm=-
    [[ -n $before ]] && bm=$(peak "${old[@]}" "$pdf")
    mm=$(peak mutool draw -q -r "$dpi" -o "$work/mutool/p%d.png" "$pdf")
    m8m=$(peak bash -c "$(eight "$pdf")")
    rows+=("$(printf '%-14s %6s %8s %8.3f %8.3f %8.3f %8.2f %7s %7s %7s %7s' "$name" "$(pages "$pdf")" \
        "$bt" "$vt" "$mt" "$m8" "$(awk "BEGIN {print $vt / $m8}")" "$bm" "$vm" "$mm" "$m8m")")
done

echo
printf '%-14s %6s %8s %8s %8s %8s %8s %7s %7s %7s %7s\n' file pages before_s vrix_s mutool_s \
    mutool8_s vrix/m8 bef_MB vrix_MB mu_MB mu8_MB
printf '%s\n' "${rows[@]}"

# The whole corpus as one batch.
[[ ${BATCH:-yes} == no ]] && exit 0
echo
commands=(-n "vrix batch" "${ours[*]} --jobs $jobs '$corpus/pdf'")
[[ -n $before ]] && commands+=(-n "before batch" "${old[*]} --jobs $jobs '$corpus/pdf'")
hyperfine --runs "$runs" --warmup 1 "${commands[@]}"
echo "batch peak MB: vrix $(peak "${ours[@]}" --jobs "$jobs" "$corpus/pdf")" \
    "${before:+before $(peak "${old[@]}" --jobs "$jobs" "$corpus/pdf")}"
