#!/usr/bin/env bash
# Writes a handheld description of COUNT copies of one of the benchmark maps
# (bench/maps/KIND.txt: typical, largest or empty) to standard output. Copy n
# is named with n in five digits in front of the map's name, n running from
# FIRST (default 1), so that every copy has an identity and file names of its
# own: the PNG text chunks and the file names both come from the name.
# Usage: bench/make_description.sh KIND COUNT [FIRST] > DESCRIPTION
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ] || [ ! -f "$here/maps/$1.txt" ]; then
    echo "usage: $0 typical|largest|empty COUNT [FIRST]" >&2
    exit 2
fi
awk -v count="$2" -v first="${3:-1}" '
    /^#/ { next }
    { line[++lines] = $0 }
    END {
        for (n = first; n < first + count; ++n)
            for (i = 1; i <= lines; ++i) {
                text = line[i]
                if (text ~ /^map "/) {
                    name = substr(text, 6, length(text) - 6)
                    text = "map \"" substr(sprintf("%05d %s", n, name), 1, 24) "\""
                }
                print text
            }
    }' "$here/maps/$1.txt"
