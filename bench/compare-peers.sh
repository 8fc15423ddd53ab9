#!/usr/bin/env bash
# Runs the same photo work with vrix-bench and with vipsthumbnail/vips, GraphicsMagick and
# ImageMagick at the same concurrency, and prints each peer's median time and the ratio
# vrix / peer (below 1 means vrix is faster).
#
#   bench/compare-peers.sh [PHOTO_FOLDER] [SCENARIO...]
#
# Scenarios: jpeg (1600 px, q82, no metadata; default), png (full size), gif (full size),
# heic (full size, q85). JOBS (default 8) and RUNS (default 3) come from the environment.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bench=${VRIX_BENCH:-$here/../build/bench/vrix-bench}
photos=${1:-$here/../../shared/corpus/photos}
shift || true
scenarios=("$@")
((${#scenarios[@]})) || scenarios=(jpeg)
jobs=${JOBS:-8}
runs=${RUNS:-3}

[[ -x $bench ]] || { echo "build vrix-bench first ($bench)" >&2; exit 1; }
for tool in hyperfine vipsthumbnail vips gm /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vrix-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT
out=$work/out
list=$work/photos.txt
find "$photos" -maxdepth 1 -type f ! -name '.*' | sort >"$list"
echo "$(wc -l <"$list") photos from $photos, $jobs at a time, $runs runs each"

settings() { # format image-json
    cat >"$work/settings.json" <<JSON
{"format":"$1","image":$2,
 "output":{"destination":"custom","customFolderPath":"$out","subfolderName":"Zaduravoti",
           "suffix":"","conflict":"rename","mergedName":"Documento unito"}}
JSON
}

# Each peer command reads one source path as $1 and writes into $out.
peer() { # xargs over the list with the given shell snippet
    printf 'xargs -a %q -d "\\n" -P %d -I{} sh -c %q _ {}' "$list" "$jobs" "$1"
}

for scenario in "${scenarios[@]}"; do
    case $scenario in
    jpeg)
        settings jpeg '{"quality":0.82,"resizeMode":"longestSide","maxSide":1600,"metadata":"removeAll"}'
        ext=jpg
        commands=(
            "vipsthumbnail" "$(peer "vipsthumbnail \"\$1\" -s 1600 -o '$out/%s.jpg[Q=82,strip]'")"
            "GraphicsMagick" "$(peer "gm convert \"\$1\" -resize 1600x1600 -quality 82 -strip '$out/'\"\$(basename \"\$1\")\".jpg")"
            "ImageMagick" "$(peer "/usr/bin/convert \"\$1\" -resize 1600x1600 -quality 82 -strip '$out/'\"\$(basename \"\$1\")\".jpg")"
        ) ;;
    png)
        settings png '{"metadata":"removeAll"}'
        ext=png
        commands=(
            "vips" "$(peer "vips copy \"\$1\" '$out/'\"\$(basename \"\$1\")\".png[strip]")"
            "GraphicsMagick" "$(peer "gm convert \"\$1\" -strip '$out/'\"\$(basename \"\$1\")\".png")"
            "ImageMagick" "$(peer "/usr/bin/convert \"\$1\" -strip '$out/'\"\$(basename \"\$1\")\".png")"
        ) ;;
    gif)
        settings gif '{"metadata":"removeAll"}'
        ext=gif
        commands=(
            "vips" "$(peer "vips copy \"\$1\" '$out/'\"\$(basename \"\$1\")\".gif")"
            "GraphicsMagick" "$(peer "gm convert \"\$1\" '$out/'\"\$(basename \"\$1\")\".gif")"
            "ImageMagick" "$(peer "/usr/bin/convert \"\$1\" '$out/'\"\$(basename \"\$1\")\".gif")"
        ) ;;
    heic)
        settings heic '{"quality":0.85,"metadata":"removeAll"}'
        ext=heic
        commands=(
            "vips" "$(peer "vips copy \"\$1\" '$out/'\"\$(basename \"\$1\")\".heic[Q=85,strip]")"
        ) ;;
    *)
        echo "unknown scenario $scenario" >&2; exit 1 ;;
    esac

    echo "== $scenario"
    args=(--runs "$runs" --warmup 1 --style none --export-json "$work/$scenario.json"
          --prepare "rm -rf '$out' && mkdir -p '$out'")
    args+=(-n vrix "$bench --settings $work/settings.json --jobs $jobs $(xargs -a "$list" -d '\n' printf '%q ')")
    for ((i = 0; i < ${#commands[@]}; i += 2)); do
        args+=(-n "${commands[i]}" "${commands[i + 1]}")
    done
    hyperfine "${args[@]}" >/dev/null
    python3 - "$work/$scenario.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
vrix = results[0]["median"]
for r in results:
    ratio = "" if r is results[0] else f"  vrix/{r['command']} = {vrix / r['median']:.2f}"
    print(f"  {r['command']:<15} median {r['median']:6.2f} s{ratio}")
PY
    # Output sizes of the last run (vrix's outputs are gone after the peers ran: run it alone).
    rm -rf "$out" && mkdir -p "$out"
    xargs -a "$list" -d '\n' "$bench" --settings "$work/settings.json" --jobs "$jobs" | tail -1 | sed 's/^/  vrix: /'
    echo "  vrix output bytes: $(du -cb "$out"/*."$ext" | tail -1 | cut -f1)"
done
