# Sourced by the comparison scripts that start windows: makes the work folder
# $WORK, starts a virtual X server on a free display with the screen size
# given ("WIDTHxHEIGHT", default 1920x1080) and exports DISPLAY. The server
# and the folder go when the script exits.
#   . bench/virtual_display.sh [SIZE]
WORK=$(mktemp -d)
XPID=
cleanup() {
    [ -n "$XPID" ] && kill "$XPID" 2> /dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISP=$n; break; }
done
Xvfb ":$DISP" -screen 0 "${1:-1920x1080}x24" -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XPID=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISP" ] && break; sleep 0.1; done
export DISPLAY=":$DISP"
