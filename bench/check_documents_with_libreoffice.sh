#!/usr/bin/env bash
# Real-client check (not a test): converts the corpus documents with our engine to DOCX, RTF and
# HTML, then has LibreOffice (installed by hand for this check only) turn each output into text.
# An output LibreOffice cannot open, or whose text differs from ours (ignoring white space),
# is reported. LibreOffice keeps runs of spaces from RTF as U+2006 pairs: those are ignored. Usage: bench/check_documents_with_libreoffice.sh [build dir] [corpus folder]
set -uo pipefail
build=${1:-build}
corpus=${2:-$(cd "$(dirname "$0")/../.." && pwd)/shared/corpus/docs}
tool="$build/bench/documents_bench"
command -v soffice >/dev/null || { echo "soffice not installed"; exit 2; }
[[ -x "$tool" ]] || { echo "build $tool first"; exit 2; }
work=$(mktemp -d /tmp/vrix-lo-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
for source in "$corpus"/*; do
    name=$(basename "$source")
    "$tool" --export "$source" "$work/$name" 2>/dev/null || { echo "skip  $name (we cannot read it)"; continue; }
    for format in docx rtf html; do
        out="$work/$name.$format"
        profile="$work/profile"
        rm -rf "$work/txt" && mkdir -p "$work/txt"
        timeout 120 soffice -env:UserInstallation=file://$profile --headless \
            --convert-to "txt:Text (encoded):UTF8" --outdir "$work/txt" "$out" >/dev/null 2>&1
        got="$work/txt/$(basename "${out%.*}").txt"
        if [[ ! -s "$got" && -s "$work/$name.txt" ]]; then
            echo "FAIL  $name.$format: LibreOffice produced no text"; failures=$((failures + 1)); continue
        fi
        if diff -q <(tr -d ' \t\r\n\xc2\xa0' < "$work/$name.txt" | sed 's/\xe2\x80\xa8//g') \
                   <(tr -d ' \t\r\n\xc2\xa0' < "$got" | sed 's/\xef\xbb\xbf//g; s/\xe2\x80\xa8//g; s/\xe2\x80\x86//g') >/dev/null; then
            echo "ok    $name.$format"
        else
            echo "DIFF  $name.$format"; failures=$((failures + 1))
        fi
    done
done
echo "$failures problem(s)"
exit $((failures > 0))
