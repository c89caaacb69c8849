#!/usr/bin/env bash
# Takes the README's screenshots of the main window under Xvfb, at 100 % and at 200 %
# (QT_SCALE_FACTOR=2): the example cabinet set, in a folder with a non-ASCII name, read as a
# chained set, and three files selected. Writes docs/screenshots/main-window-{100,200}.png.
#
#   packaging/screenshots.sh [path/to/brimlet]     (default: build/bin/brimlet)
#
# The brimlet given is started with an empty PATH, so it must find brimlet-extract beside
# itself: run it on an installed /usr/bin/brimlet to check an installation as well.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
brimlet_install xvfb xauth xdotool imagemagick
exe=$(realpath "${1:-build/bin/brimlet}")
out=$PWD/docs/screenshots
examples=$PWD/examples
mkdir -p "$out"

if [ "${BRIMLET_SHOT_INNER:-}" != 1 ]; then
    for scale in 1 2; do
        if [ "$scale" = 1 ]; then screen=1024x768x24; else screen=2048x1536x24; fi
        BRIMLET_SHOT_INNER=1 BRIMLET_SHOT_SCALE=$scale \
            xvfb-run -a -s "-screen 0 $screen" "$0" "$exe"
    done
    exit 0
fi

# Inside Xvfb: a fresh home with the example set and settings that point at it.
scale=$BRIMLET_SHOT_SCALE
HOME=$(mktemp -d /tmp/hXXXX) # short, so that the drive choosers show it whole
export HOME
unset XDG_CONFIG_HOME BRIMLET_EXTRACT BRIMLET_DRIVES
trap 'rm -rf "$HOME"' EXIT
mkdir -p "$HOME/cabs/Grüße-Set" "$HOME/lists" "$HOME/out" "$HOME/.config/brimlet"
cp "$examples"/*.CAB "$HOME/cabs/Grüße-Set/"
printf '[Paths]\r\nCABFiles=C:\\cabs\\Grüße-Set\r\nCABListFiles=C:\\lists\r\nExtractTo=C:\\out\r\n[Settings]\r\nFileType=0\r\nSelectMode=2\r\n' \
    >"$HOME/.config/brimlet/BRIMLET.INI"

QT_SCALE_FACTOR=$scale PATH=/nonexistent "$exe" &
pid=$!
win=$(xdotool search --sync --classname brimlet | head -n 1)
sleep 1
# No window manager: give the window the keyboard, keep the pointer off its controls.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool windowfocus --sync "$win"
xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT - 2))
# The first cabinet, with its chain, read; then three files selected.
for k in alt+a Home alt+b alt+r; do
    xdotool key "$k"
    sleep 0.3
done
for _ in $(seq 100); do
    [ -e "$HOME/lists/SAMPLE-1.caf" ] && break
    sleep 0.1
done
[ -e "$HOME/lists/SAMPLE-1.caf" ] || { echo "no list file: brimlet-extract not found?" >&2; exit 1; }
sleep 1
for k in alt+f Home shift+Down shift+Down; do
    xdotool key "$k"
    sleep 0.3
done
sleep 1
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
    -strip -colors 256 -define png:compression-level=9 "PNG8:$out/main-window-$((scale * 100)).png"
if [ -n "${BRIMLET_SHOT_ABOUT:-}" ]; then # the About window too, for a look
    xdotool key alt+u
    sleep 1
    import -window root "$BRIMLET_SHOT_ABOUT-$scale.png"
fi
kill "$pid"
wait "$pid" || true
