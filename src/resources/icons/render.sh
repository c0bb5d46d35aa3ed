#!/bin/sh
# Renders each icon's SVG source into the PNG beside it, at the size the SVG
# gives; the program loads the PNGs, so it needs no SVG support at run time.
set -eu
cd "$(dirname "$0")"
for svg in *.svg; do
    png="${svg%.svg}.png"
    rsvg-convert "$svg" -o "$png.tmp"
    mv "$png.tmp" "$png"
done
