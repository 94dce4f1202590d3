#!/bin/sh
# The uninstaller as a new user meets it: the test copy of the program installed with our
# removal script in a fake root, driven under X with real keys and clicks (xdotool), the
# password prompt played by the fake elevator, a copy of sleep standing in for a running viewer.
#   end_to_end.sh TEST_COPY SCRIPT FAKE_ELEVATOR FAKE_BIN SUITE_PREFIX STOWFS_PATH SHOT_DIR DESKTOP_ENTRY
# Runs on the display in DISPLAY; every process it starts is ended by its pid.
set -eu
test_copy=$1
installed_script=$2
fake_elevator=$3
fake_bin=$4
suite_prefix=$5
stowfs_path=$6
shots=$7
desktop_entry_path=$8
umask 022
mkdir -p "$shots"
work=$(cd -P "$(mktemp -d)" && pwd -P)
pids=""
failures=0

cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

not() {
    ! "$@"
}

check() {
    what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# A fresh temporary tree for one run: the fake root with the storage module, Tellis and the
# viewer (Corvane is not installed), the uninstaller's bundle with the script's root line moved
# to the fake root, things of others beside them, and a canary outside the root that links
# inside the viewer's folder point at.
make_tree() {
    tree=$work/$1
    root=$tree/root
    prefix=$root$suite_prefix
    stowfs=$root$stowfs_path
    bundle="$prefix/VEXO Uninstaller"
    entry=$root$desktop_entry_path
    log=$work/$1-log
    mkdir -p "$tree/canary" "$log" "$stowfs/Contents" "$prefix/VEXO Tellis/bin" \
        "$prefix/VEXO Vistel/bin" "$prefix/VEXO Vistel/Resources" "$bundle/bin" "$bundle/Resources" \
        "$root/opt/other-vendor" "$root/usr/share/doc/vexo-notes"
    mkdir -p "${entry%/*}"
    echo "[Desktop Entry]" >"$entry"
    echo "[Desktop Entry]" >"${entry%/*}/other-vendor.desktop"
    echo "do not remove" >"$tree/canary/secret.txt"
    echo "storage module" >"$stowfs/Contents/module.txt"
    echo "tellis" >"$prefix/VEXO Tellis/bin/VEXO-Tellis"
    cp /bin/sleep "$prefix/VEXO Vistel/bin/VEXO-Vistel"
    ln -s "$tree/canary" "$prefix/VEXO Vistel/Resources/canary-folder"
    ln -s "$tree/canary/secret.txt" "$prefix/VEXO Vistel/Resources/canary-file"
    echo "other vendor" >"$root/opt/other-vendor/file.txt"
    echo "notes" >"$root/usr/share/doc/vexo-notes/readme.txt"
    cp "$test_copy" "$bundle/bin/VEXO-Uninstaller"
    script="$bundle/Resources/uninstall_vexo.sh"
    # The root line must be there exactly once before it is moved.
    [ "$(grep -c "^root=''\$" "$installed_script")" = 1 ] || { echo "the script has no single root line" >&2; exit 1; }
    sed "s|^root=''\$|root='$root'|" "$installed_script" >"$script"
    chmod 755 "$script"
    [ "$(grep -c "^root='$root'\$" "$script")" = 1 ] || { echo "root line not moved" >&2; exit 1; }
}

# Paths under the tree with their mode and, for files, a checksum; links with their target.
listing() {
    (cd "$tree" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do
        if [ -L "$p" ]; then
            echo "$p $(stat -c %A "$p") -> $(readlink "$p")"
        elif [ -f "$p" ]; then
            echo "$p $(stat -c %A "$p") $(sha1sum <"$p" | cut -c1-40)"
        else
            echo "$p $(stat -c %A "$p")"
        fi
    done)
}

# The listing without the given folders (paths relative to the tree) and what they hold.
listing_without() {
    list=$1
    shift
    for folder in "$@"; do
        list=$(printf '%s\n' "$list" | grep -v -F -e "./$folder/" -e "./$folder " || true)
    done
    printf '%s\n' "$list"
}

# Starts the program on the tree; FAKE_ELEVATOR_* variables given before the call reach it.
start_uninstaller() {
    env PATH="$fake_bin:$PATH" VEXO_TEST_SUITE_ROOT="$root" VEXO_TEST_ELEVATOR="$fake_elevator" \
        FAKE_ELEVATOR_LOG="$log" FAKE_ELEVATOR_WINDOWS=1 DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb \
        "$bundle/bin/VEXO-Uninstaller" >"$log/program.out" 2>&1 &
    program=$!
    pids="$pids $program"
}

# Starts the dummy viewer and waits (up to 10 s) until it runs from its folder.
start_viewer() {
    "$prefix/VEXO Vistel/bin/VEXO-Vistel" 600 &
    viewer=$!
    pids="$pids $viewer"
    i=0
    while [ "$(readlink "/proc/$viewer/exe" || true)" != "$prefix/VEXO Vistel/bin/VEXO-Vistel" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}

# Whether the program still runs (it is our child: a finished one is reaped by wait).
running() {
    kill -0 "$program" 2>/dev/null && [ "$(ps -o stat= -p "$program" | cut -c1)" != Z ]
}

# Sets status to the program's exit status once it has ended, within $1 seconds; 999 if it
# runs on. Not in a subshell: only this shell can wait for its child.
wait_program() {
    i=0
    while running; do
        i=$((i + 1))
        if [ $i -gt $(($1 * 10)) ]; then
            status=999
            return
        fi
        sleep 0.1
    done
    status=0
    wait "$program" || status=$?
}

# The program's visible windows, one id a line, once there are $1 of them, none of them $2
# (within 20 s): a window that is closing may still be mapped for a moment.
windows() {
    i=0
    while :; do
        found=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null || true)
        if [ "$(printf '%s' "$found" | grep -c .)" = "$1" ] \
            && ! printf '%s\n' "$found" | grep -q -x -F "${2:-none}"; then
            printf '%s\n' "$found"
            return 0
        fi
        i=$((i + 1))
        if [ $i -gt 200 ] || ! running; then
            echo "expected $1 visible windows besides ${2:-none}, have: $found" >&2
            cat "$log/program.out" >&2
            return 1
        fi
        sleep 0.1
    done
}

# The visible window besides $2 once there are $1, $2 among them.
new_window() {
    windows "$1" | grep -v -x -F "$2"
}

press() {
    xdotool windowfocus --sync "$1"
    sleep 0.2
    xdotool key "$2"
}

# A picture of the window as the X server holds it, once it is drawn (the dialog's light
# face inside its dark frame) and two grabs a moment apart agree: a loaded machine can take
# a while over the first frames.
shoot() {
    [ -n "$1" ] || { fail "no window for $2"; return; }
    previous=""
    i=0
    while :; do
        sleep 0.3
        import -window "$1" "$shots/$2.png"
        current=$(convert "$shots/$2.png" rgb:- | sha1sum)
        if [ "$current" = "$previous" ] && rgb "$shots/$2.png" 1x1+30+30 | awk '{ exit !($1 > 200) }'; then
            return
        fi
        previous=$current
        i=$((i + 1))
        if [ $i -gt 50 ]; then
            fail "the picture $2 never settled"
            return
        fi
    done
}

# The pixels of a rectangle (WxH+X+Y) of a picture, row by row, one "r g b" line each.
rgb() {
    convert "$1" -crop "$2" +repage txt:- | awk '
        function h(c) { return index("0123456789ABCDEF", c) - 1 }
        match($0, /#[0-9A-Fa-f]+/) {
            s = toupper(substr($0, RSTART + 1, 6))
            print h(substr(s, 1, 1)) * 16 + h(substr(s, 2, 1)), h(substr(s, 3, 1)) * 16 + h(substr(s, 4, 1)),
                h(substr(s, 5, 1)) * 16 + h(substr(s, 6, 1))
        }'
}

# Vertical centres of the check boxes in a picture of the choice: runs of 12 to 16 pixels of
# the dialog's green (93, 143, 58) in the column just inside the boxes' left edge.
box_centres() {
    rgb "$1" "1x$(identify -format %h "$1")+52+0" | awk '
        $1 == 93 && $2 == 143 && $3 == 58 { if (run == 0) first = NR - 1; run++; next }
        { if (run >= 12 && run <= 16) print first + int(run / 2); run = 0 }'
}

# Whether the band of the row centred at y ($2) holds green text right of the labels.
marked() {
    [ "$(rgb "$1" "260x10+200+$(($2 - 5))" | awk '$2 > $1 + 30 && $2 > $3 + 50' | wc -l)" -gt 5 ]
}

# Whether the result's icon (beside its mark) is green ($2 green) or red ($2 red).
icon_is() {
    rgb "$1" 1x1+240+60 | awk -v want="$2" '{ exit !(want == "green" ? $2 > $1 + 30 : $1 > $2 + 60) }'
}

# Whether the close-apps dialog's accept button (right of the two) carries a drawn label:
# light pixels on its green.
accept_labelled() {
    [ "$(rgb "$1" 160x14+290+218 | awk '$1 > 200 && $2 > 200 && $3 > 200' | wc -l)" -gt 20 ]
}

# Clicks the check box centred at row y of the window.
click_box() {
    xdotool mousemove --window "$1" 58 "$2" click 1
    sleep 0.3
}

echo "== the whole road: a running viewer, Return, Return, the removal, Return"
make_tree full
"$prefix/VEXO Vistel/bin/VEXO-Vistel" 600 &
viewer=$!
pids="$pids $viewer"
before=$(listing)
start_uninstaller
choice=$(windows 1)
shoot "$choice" choice
centres=$(box_centres "$shots/choice.png")
check "three rows" [ "$(printf '%s\n' "$centres" | grep -c .)" = 3 ]
# In name order: the storage module, Tellis, the viewer; only the viewer's is marked.
row3=$(printf '%s\n' "$centres" | sed -n 3p)
row1=$(printf '%s\n' "$centres" | sed -n 1p)
check "the viewer's row is marked as running" marked "$shots/choice.png" "${row3:-0}"
check "the storage module's row is not" not marked "$shots/choice.png" "${row1:-0}"
press "$choice" Return
ask=$(new_window 2 "$choice")
shoot "$ask" close_apps
check "the accept button is labelled" accept_labelled "$shots/close_apps.png"
press "$ask" Return
status=0
wait "$viewer" || status=$?
check "the viewer ended by SIGTERM (status $status)" [ "$status" = 143 ]
result=$(windows 1 "$choice")
shoot "$result" completed
check "success icon" icon_is "$shots/completed.png" green
expected_argv=$(printf '%s\n' --disable-internal-agent "$script" stowfs tellis vistel resources)
check "elevator argv" [ "$(tr '\0' '\n' <"$log/argv")" = "$expected_argv" ]
check "no window of the program was visible during the removal" [ ! -s "$log/windows" ]
for folder in "$stowfs" "$prefix/VEXO Tellis" "$prefix/VEXO Vistel" "$bundle" "$prefix" "${stowfs%/*}" "$entry"; do
    check "gone: ${folder#"$root"}" [ ! -e "$folder" ]
done
# The emptied prefix and the storage module's parent went with the resources.
parent=${stowfs%/*}
check "everything else is as it was" \
    [ "$(listing)" = "$(listing_without "$before" "${prefix#"$tree/"}" "${parent#"$tree/"}" "${entry#"$tree/"}")" ]
check "the canary is whole" [ "$(cat "$tree/canary/secret.txt")" = "do not remove" ]
press "$result" Return
wait_program 15
check "Return on the result ends the program (status $status)" [ "$status" = 0 ]

echo "== a viewer started after the uninstaller: asked to close before any password prompt"
make_tree late
start_uninstaller
choice=$(windows 1)
shoot "$choice" late_choice
row3=$(box_centres "$shots/late_choice.png" | sed -n 3p)
check "the viewer's row is not marked at first" not marked "$shots/late_choice.png" "${row3:-0}"
start_viewer
press "$choice" Return
ask=$(new_window 2 "$choice")
shoot "$ask" late_close_apps
check "no password asked while it runs" [ ! -e "$log/argv" ]
check "the viewer still runs" kill -0 "$viewer"
press "$ask" Return
status=0
wait "$viewer" || status=$?
check "the viewer ended by SIGTERM (status $status)" [ "$status" = 143 ]
result=$(windows 1 "$choice")
shoot "$result" late_completed
check "success icon" icon_is "$shots/late_completed.png" green
expected_argv=$(printf '%s\n' --disable-internal-agent "$script" stowfs tellis vistel resources)
check "elevator argv" [ "$(tr '\0' '\n' <"$log/argv")" = "$expected_argv" ]
check "the viewer's folder is gone" [ ! -e "$prefix/VEXO Vistel" ]
press "$result" Return
wait_program 15
check "Return on the result ends the program (status $status)" [ "$status" = 0 ]

echo "== a viewer started while the password prompt is open: the removal finds it and leaves it"
make_tree prompt
before=$(listing)
FAKE_ELEVATOR_HOLD="$log/answered" start_uninstaller
choice=$(windows 1)
press "$choice" Return
i=0
while [ ! -e "$log/prompt" ] && [ $i -lt 200 ]; do
    sleep 0.1
    i=$((i + 1))
done
check "the password is asked" [ -e "$log/prompt" ]
start_viewer
: >"$log/answered"
ask=$(new_window 2 "$choice")
shoot "$ask" prompt_close_apps
check "the viewer still runs" kill -0 "$viewer"
check "nothing removed" [ "$(listing)" = "$before" ]
press "$ask" Return
status=0
wait "$viewer" || status=$?
check "the viewer, marked running, ended by SIGTERM (status $status)" [ "$status" = 143 ]
result=$(windows 1 "$choice")
shoot "$result" prompt_completed
check "success icon" icon_is "$shots/prompt_completed.png" green
check "the viewer's folder is gone" [ ! -e "$prefix/VEXO Vistel" ]
press "$result" Return
wait_program 15
check "Return on the result ends the program (status $status)" [ "$status" = 0 ]

echo "== a failed removal: the elevator swaps a folder for a link, the script refuses"
make_tree failed
before=$(listing)
FAKE_ELEVATOR_SWAP="$prefix/VEXO Tellis=$tree/canary" start_uninstaller
choice=$(windows 1)
press "$choice" Return
result=$(windows 1 "$choice")
shoot "$result" failed
check "critical icon" icon_is "$shots/failed.png" red
# The swap aside, nothing changed.
after=$(listing | grep -v -F -e "./root$suite_prefix/VEXO Tellis " | sed "s|VEXO Tellis.swapped|VEXO Tellis|")
check "nothing removed" [ "$after" = "$before" ]
press "$result" Return
wait_program 15
check "Return on the result ends it (status $status)" [ "$status" = 0 ]

echo "== the password prompt dismissed: the program ends, nothing removed"
make_tree dismissed
before=$(listing)
FAKE_ELEVATOR_STATUS=126 start_uninstaller
choice=$(windows 1)
press "$choice" Return
wait_program 15
check "ends by itself, no result shown (status $status)" [ "$status" = 0 ]
check "the elevator was asked" [ -s "$log/argv" ]
check "nothing removed" [ "$(listing)" = "$before" ]

echo "== one row unchecked by a click: its folder stays, the suite's resources too"
make_tree partial
before=$(listing)
start_uninstaller
choice=$(windows 1)
shoot "$choice" partial_choice
row2=$(box_centres "$shots/partial_choice.png" | sed -n 2p)
xdotool windowfocus --sync "$choice"
click_box "$choice" "${row2:-0}"
press "$choice" Return
result=$(windows 1 "$choice")
expected_argv=$(printf '%s\n' --disable-internal-agent "$script" stowfs vistel)
check "elevator argv without tellis and resources" [ "$(tr '\0' '\n' <"$log/argv")" = "$expected_argv" ]
check "Tellis stays" [ -d "$prefix/VEXO Tellis" ]
check "everything else is as it was" \
    [ "$(listing)" = "$(listing_without "$before" "${stowfs#"$tree/"}" "${prefix#"$tree/"}/VEXO Vistel" \
        "${entry#"$tree/"}")" ]
press "$result" Return
wait_program 15
check "Return on the result ends it (status $status)" [ "$status" = 0 ]

echo "== every row unchecked: Return does nothing, Escape quits"
make_tree none_checked
before=$(listing)
start_uninstaller
choice=$(windows 1)
shoot "$choice" none_checked_choice
xdotool windowfocus --sync "$choice"
for y in $(box_centres "$shots/none_checked_choice.png"); do
    click_box "$choice" "$y"
done
press "$choice" Return
sleep 1
check "still choosing" [ "$(windows 1)" = "$choice" ]
check "no elevator" [ ! -e "$log/argv" ]
press "$choice" Escape
wait_program 15
check "Escape ends it (status $status)" [ "$status" = 0 ]
check "nothing removed" [ "$(listing)" = "$before" ]

echo "== nothing installed: an empty list, Escape quits"
make_tree empty
rm -rf "$stowfs" "$prefix/VEXO Tellis" "$prefix/VEXO Vistel"
start_uninstaller
choice=$(windows 1)
shoot "$choice" empty
check "no rows" [ -z "$(box_centres "$shots/empty.png")" ]
press "$choice" Escape
wait_program 15
check "Escape ends it (status $status)" [ "$status" = 0 ]

if [ $failures -gt 0 ]; then
    echo "$failures checks failed; pictures in $shots" >&2
    exit 1
fi
echo "all checks passed; pictures in $shots"
