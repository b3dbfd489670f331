#!/bin/sh
# The demo manual's game "Tetra": it records that it was started, shows a short note when a
# display and a note tool are at hand, and ends.
here=$(cd "$(dirname "$0")" && pwd)
marker=${TETRA_MARKER:-$here/tetra.ran}
note() {
    printf '%s started in %s with' "$(date '+%Y-%m-%d %H:%M:%S')" "$(pwd)"
    [ $# -eq 0 ] && printf ' no arguments'
    for arg in "$@"; do printf ' [%s]' "$arg"; done
    printf '\n'
}
# The game's folder may lie on a read-only disc: then the note goes to the runtime folder.
if ! note "$@" >>"$marker" 2>/dev/null; then
    note "$@" >>"${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/tetra.ran" 2>/dev/null
fi
if [ -n "$DISPLAY" ]; then
    text='Игра «Тетра» запущена из руководства.'
    if command -v zenity >/dev/null 2>&1; then
        zenity --info --title='Тетра' --text="$text" --timeout=3 >/dev/null 2>&1 &
    elif command -v xmessage >/dev/null 2>&1; then
        xmessage -center -timeout 3 "$text" >/dev/null 2>&1 &
    fi
fi
exit 0
