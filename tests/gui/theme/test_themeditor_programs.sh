#!/usr/bin/env bash
# The real themeditor and vpnclient programs on a virtual desktop wide enough
# for both windows, driven with the mouse and keyboard through xdotool, without
# a network (the caller runs this in scripts/isolated):
#   1. themeditor opens its editor beside the main window; a colour chosen in
#      the colour dialog restyles the main window at once (pixels compared);
#      a picked logo is saved with the theme as resources/logo.png;
#   2. a fresh themeditor run loads that file and looks the same;
#   3. vpnclient shows no editor, and its connect button reaches the
#      connection controller (with a vpn-service running; skipped where the
#      daemon cannot start).
# Screenshots of the editor with two sections go to the artifacts folder.
#
# Places inside the editor are those of qml/ThemeWindow.qml: sections in 37 px
# rows from y 231, property rows in 37 px rows from y 48 of the right half,
# editors at the right edge, Load and Save at the bottom right.
set -u
appdir="$1"
artifacts="$2"
export DESKTOP_SCREEN=1600x900x24
. "$(dirname "$0")/../../lib/desktop.sh"
trap desktop_stop EXIT
desktop_start || exit 1
tray_start || { fail "trayer did not start"; summary; exit 1; }
mkdir -p "$artifacts"
work="$DESKTOP_TMP/work"
mkdir -p "$work/pictures" "$HOME/Documents" "$HOME/Pictures"

# Absolute geometry of a window: sets GX GY GW GH.
geometry() {
    local info
    info="$(xwininfo -id "$1")" || return 1
    GX=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    GY=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    GW=$(awk '/Width:/ {print $2}' <<<"$info")
    GH=$(awk '/Height:/ {print $2}' <<<"$info")
}
# The visible window with that exact title and width, waiting up to 10 s.
window() { # window <title> <width>
    local i w
    for i in $(seq 1 100); do
        for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
            geometry "$w" && [ "$GW" = "$2" ] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
visible_windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
click() { xdotool mousemove --sync "$1" "$2" click 1; }
# The colour of one pixel of the screen, as #RRGGBB.
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
wait_pixel() { # wait_pixel <x> <y> <colour>: up to 5 s
    local i
    for i in $(seq 1 50); do [ "$(pixel "$1" "$2")" = "$3" ] && return 0; sleep 0.1; done
    echo "pixel ($1, $2) is $(pixel "$1" "$2"), not $3" >&2
    return 1
}
crop() { import -window root -crop "$3x$4+$1+$2" "$5" >/dev/null 2>&1; }
same_picture() { # same_picture <a> <b>: no pixel differs
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1)
    [ "$differing" = "0" ] || { echo "$differing pixels differ between $1 and $2" >&2; return 1; }
}
# The visible dialog with that title, given the keyboard: without a window
# manager nobody else does.
focus_dialog() {
    local dialog
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || return 1
    xdotool windowfocus --sync "$dialog"
    sleep 0.3
}
# Types a path into the open file dialog and confirms it.
choose_file() {
    focus_dialog "Please choose a file" || return 1
    xdotool type --delay 5 "$1"
    xdotool key Return
    for i in $(seq 1 50); do [ "$(visible_windows "Please choose a file")" = 0 ] && return 0; sleep 0.1; done
    return 1
}
section() { click $((EX + 112)) $((EY + 249 + 37 * $1)); sleep 0.3; }
property_editor() { # property_editor <row> <x from the right half's right edge>
    click $((EX + 988 - $2)) $((EY + 66 + 37 * $1))
}
start_themeditor() {
    "$appdir/themeditor" >"$DESKTOP_TMP/themeditor.out" 2>&1 &
    EDITOR_PID=$!
    DESKTOP_PIDS+=($EDITOR_PID)
    MAIN=$(window Themeditor 400) && EDITOR=$(window Themeditor 1000) || return 1
    geometry "$MAIN"; MX=$GX; MY=$GY
    geometry "$EDITOR"; EX=$GX; EY=$GY
    xdotool mousemove 1590 890
    sleep 1
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

# 1. The editor beside the main window; edits restyle it at once.
start_themeditor || { fail "themeditor shows its two windows"; summary; exit 1; }
pass "themeditor shows its two windows"
check "the editor is beside the main window" test "$EX" -eq $((MX + 400 + 10)) -a "$EY" -eq "$MY"
check "both windows are on the screen" test "$MX" -ge 0 -a $((EX + 1000)) -le 1600

section 4
import -window "$EDITOR" "$artifacts/themeditor-section-label.png"
section 10
import -window "$EDITOR" "$artifacts/themeditor-section-vpnconnectionbutton.png"
import -window root -crop "1410x650+$MX+$MY" "$artifacts/themeditor-beside-main.png"

section 2
body=$(pixel $((MX + 8)) $((MY + 560)))
header=$(pixel $((MX + 8)) $((MY + 25)))
check "the main window starts with the light background" test "$body" = "#F6F7F9"
property_editor 0 40
if focus_dialog "Please choose a color"; then
    xdotool key alt+h ctrl+a
    xdotool type "#c03030"
    xdotool key Return
fi
check "the chosen colour restyles the main window at once" wait_pixel $((MX + 8)) $((MY + 560)) "#C03030"
check "the rest of the main window keeps its colours" test "$(pixel $((MX + 8)) $((MY + 25)))" = "$header"

convert -size 400x50 xc:'#2050d0' -fill white -draw "rectangle 150,10 250,40" "$work/pictures/brand.png"
section 3
property_editor 1 82
choose_file "$work/pictures/brand.png"
check "the picked logo shows in the main window at once" wait_pixel $((MX + 20)) $((MY + 25)) "#2050D0"

click $((EX + 933)) $((EY + 622))
choose_file "$work/theme/mytheme.ini"
check "Save writes the theme" test -f "$work/theme/mytheme.ini"
check "the theme names its logo resources/logo.png" grep -qx "generalLogoFileName=resources/logo.png" "$work/theme/mytheme.ini"
check "the logo is copied beside the theme" cmp -s "$work/pictures/brand.png" "$work/theme/resources/logo.png"
crop "$MX" "$MY" 400 50 "$DESKTOP_TMP/header-1.png"
crop $((MX + 100)) $((MY + 115)) 200 400 "$DESKTOP_TMP/button-1.png"
import -window "$MAIN" "$artifacts/themeditor-main-edited.png"
stop "$EDITOR_PID"

# 2. A fresh run: Load reproduces the saved theme.
start_themeditor || { fail "themeditor starts again"; summary; exit 1; }
check "a fresh run starts with the light background" test "$(pixel $((MX + 8)) $((MY + 560)))" = "#F6F7F9"
click $((EX + 813)) $((EY + 622))
choose_file "$work/theme/mytheme.ini"
check "the loaded theme restyles the main window" wait_pixel $((MX + 8)) $((MY + 560)) "#C03030"
check "the loaded theme shows its logo" wait_pixel $((MX + 20)) $((MY + 25)) "#2050D0"
crop "$MX" "$MY" 400 50 "$DESKTOP_TMP/header-2.png"
crop $((MX + 100)) $((MY + 115)) 200 400 "$DESKTOP_TMP/button-2.png"
check "the header looks as it did when saved" same_picture "$DESKTOP_TMP/header-1.png" "$DESKTOP_TMP/header-2.png"
check "the connection button looks as it did when saved" same_picture "$DESKTOP_TMP/button-1.png" "$DESKTOP_TMP/button-2.png"
section 3
import -window root -crop "1410x650+$MX+$MY" "$artifacts/themeditor-loaded.png"
stop "$EDITOR_PID"

# 3. The client as built normally: no editor; its button reaches the controller,
#    which (with OpenVPN over UDP chosen and no credentials stored) logs that
#    credentials are missing.
config="$XDG_CONFIG_HOME/VPN/VPNClient.conf"
mkdir -p "$(dirname "$config")"
grep -q '^\[Settings\]' "$config" 2>/dev/null || printf '\n[Settings]\nnetworkProtocol=0\n' >>"$config"
"$appdir/vpn-service" --port 6457 --log "$DESKTOP_TMP/vpn-service.log" --state-dir "$DESKTOP_TMP/state" \
    >"$DESKTOP_TMP/vpn-service.out" 2>&1 &
service=$!
DESKTOP_PIDS+=($service)
"$appdir/vpnclient" >"$DESKTOP_TMP/vpnclient.out" 2>&1 &
client=$!
DESKTOP_PIDS+=($client)
if CLIENT=$(window "Veltrano VPN" 400); then
    pass "vpnclient shows its main window"
    sleep 1
    check "vpnclient shows no theme editor" test "$(visible_windows Themeditor)" = 0 -a "$(visible_windows "Veltrano VPN")" = 1
    log="$(ls "$XDG_DATA_HOME/Veltrano VPN/logs/"*-app.log | tail -n 1)"
    if kill -0 "$service" 2>/dev/null && grep -q "vpn-service is running: true" "$log"; then
        geometry "$CLIENT"
        click $((GX + 200)) $((GY + 315))
        check "the connect button reaches the connection controller" \
            wait_for_text "$log" "VpnCore: Username or password is empty!" 10
    else
        echo "SKIP: the vpn-service cannot run here; the connect button is not tried"
    fi
else
    fail "vpnclient shows its main window"
fi
stop "$client"
stop "$service"
summary
