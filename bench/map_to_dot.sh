#!/usr/bin/env bash
# Writes the first map of a handheld description as a Graphviz graph for
# neato -n2: every node at its fixed position (handheld units x 1.3, as the
# desktop places it, y turned upwards), a rounded box with the node's text,
# and every link as an edge with its label, in a sans-serif face at sizes
# near the conduit's fonts. At 72 dpi a point is a pixel, so the picture
# comes out about as large as the conduit's.
# Usage: bench/map_to_dot.sh DESCRIPTION > GRAPH.dot
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 DESCRIPTION" >&2
    exit 2
fi
awk '
    function quoted(text) { if (match(text, /"([^"\\]|\\.)*"/)) return substr(text, RSTART + 1, RLENGTH - 2); return "" }
    /^map / { maps++ }
    maps != 1 { next }
    /^node / { nodes[++nodeCount] = sprintf("  %s [pos=\"%d,%d\", label=\"%s\"];", $2, int($3 * 1.3), -int($4 * 1.3), quoted($0)) }
    /^link / { links[++linkCount] = sprintf("  %s -> %s [label=\"%s\"];", $2, $3, quoted($0)) }
    END {
        print "digraph map {"
        print "  graph [dpi=72, bgcolor=white];"
        print "  node [shape=box, style=rounded, fontname=\"Liberation Sans\", fontsize=13, height=0.28, margin=\"0.1,0\"];"
        print "  edge [fontname=\"Liberation Sans\", fontsize=11, arrowsize=0.6];"
        for (i = 1; i <= nodeCount; ++i) print nodes[i]
        for (i = 1; i <= linkCount; ++i) print links[i]
        print "}"
    }' "$1"
