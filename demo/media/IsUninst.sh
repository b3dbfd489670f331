#!/bin/sh
# Stand-in for the games' uninstaller "IsUninst.exe": takes one argument, -f followed by the
# Windows path of the game's Uninst.isu, unregisters the demo game and leaves its files for the
# viewer to delete. Whoever installs this script puts manual-tool's path in place of @MANUAL_TOOL@.
here=$(cd "$(dirname "$0")" && pwd)
log="$here/IsUninst.log"
script=${1#-f}
'@MANUAL_TOOL@' registry delete-value HKLM 'SOFTWARE\Kelmora\Tetra' instdir
status=$?
printf '%s asked to uninstall "%s" (%d arguments): manual-tool exit %d\n' \
    "$(date '+%Y-%m-%d %H:%M:%S')" "$script" "$#" "$status" >>"$log" 2>/dev/null
exit "$status"
