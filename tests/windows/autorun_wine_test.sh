#!/usr/bin/env bash
# The Windows edition's start program end to end: the real verbaluce-autorun.exe under Wine on a
# virtual X screen of its own, driven with xdotool on demo discs that the Linux build's
# verbaluce-cd makes; its launches are recorded by verbaluce-record-shell.exe through VERBALUCE_SHELL as
# "WORKDIR<TAB>VERB<TAB>FILE" lines. Pictures of the windows go to SCREENSHOTS.
#   autorun_wine_test.sh PROGRAM.exe RECORDER.exe PREFIX HOST_BUILD_DIR WORK_DIR SCREENSHOTS
# Self-contained (wine_session.sh): its own Xvfb on a free display, its own Wine prefix (made on
# the first run, which takes a while). Exit status 0 when every check held, 1 when one failed, 77
# (a failure too) when Wine, Xvfb, xdotool or the Linux build's tools are not at hand.
set -uo pipefail

program=$1 recorder=$2 prefix=$3 host_build=$4 work=$5 screenshots=$6
source "$(dirname "$0")/wine_session.sh"
[ -f "$program" ] && [ -f "$recorder" ] || skip "the program or the recorder is not built"

launches=$work/launches.log
program_log=$work/autorun.log
program_pid=

session_cleanup() { [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null; }
session_failure() {
  "$screenshot_tool" "$screenshots/wine-failure.png" 2> /dev/null && echo "(the screen: $screenshots/wine-failure.png)"
  echo "--- launches"; cat "$launches" 2> /dev/null
  echo "--- program output"; cat "$program_log" 2> /dev/null
  echo "--- windows"
  for id in $(xdotool search --onlyvisible --name '.' 2> /dev/null); do
    echo "$id [$(xdotool getwindowname "$id" 2> /dev/null)]"
  done
}

wine_session_start "$prefix" "$host_build" "$work"
mkdir -p "$screenshots"
rm -f "$screenshots/wine-failure.png"  # a failed earlier run's screen

# ---- the discs

disc=$work/disc
tampered=$work/tampered
rm -rf "$tampered"
make_demo_disc "$disc" --with-program "$program"
cp -r "$disc" "$tampered"
printf 'x' >> "$tampered/02_Contents/Content.pdf"  # an important file of the registry
printf '%%PDF-1.4 an order form with another address\n' > "$tampered/02_Contents/OrderForm.IT.pdf"
no_archive=$work/no-archive
no_signature=$work/no-signature
rm -rf "$no_archive" "$no_signature"
cp -r "$disc" "$no_archive"
rm "$no_archive/05_Vellaro/data.zip"
cp -r "$disc" "$no_signature"
rm "$no_signature/registry.sig"

# ---- driving the program

# Seconds since the program was started, for the log.
elapsed() { awk -v now="$(date +%s.%N)" -v then="$started_at" 'BEGIN { printf "%.1f", now - then }'; }

start_program() {
  started_at=$(date +%s.%N)
  rm -f "$launches"
  (cd "$1" && exec env VERBALUCE_SHELL="$(win_path "$recorder")" VERBALUCE_SHELL_LOG="$(win_path "$launches")" \
      "$wine" ./verbaluce-autorun.exe) > "$program_log" 2>&1 &
  program_pid=$!
}

# The program has ended within SECONDS; its exit status is in program_status.
program_ended() {
  wait_until "$1" bash -c "! kill -0 $program_pid 2> /dev/null" || return 1
  wait "$program_pid"
  program_status=$?
  program_pid=
}

visible_window() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1; }
window_shown() { [ -n "$(visible_window "$1")" ]; }
window_gone() { [ -z "$(visible_window "$1")" ]; }
visible_count() { xdotool search --onlyvisible --name '' 2> /dev/null | wc -l; }
# True once more than N windows are visible (asked anew at each poll of wait_until).
more_visible_than() { [ "$(visible_count)" -gt "$1" ]; }

# Sets X, Y, WIDTH and HEIGHT of a window (its frame included).
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }

# click_client WINDOW CLIENT_WIDTH CLIENT_HEIGHT X Y [REPEAT]: a click at a point of the client
# area; the frame is as wide on the left, right and bottom, the title bar lies above.
click_client() {
  geometry "$1"
  local border=$(((WIDTH - $2) / 2))
  local top=$((HEIGHT - $3 - border))
  xdotool mousemove --window "$1" $(($4 + border)) $(($5 + top))
  xdotool click --repeat "${6:-1}" --delay 120 1
}

# press_key WINDOW KEY: with no window manager the keys go to the window under the pointer.
press_key() {
  geometry "$1"
  xdotool mousemove --window "$1" $((WIDTH / 2)) $((HEIGHT / 2))
  xdotool key "$2"
}

screenshot() {
  if [ -n "${2:-}" ]; then
    geometry "$2"
    "$screenshot_tool" "$screenshots/$1" "$X" "$Y" "$WIDTH" "$HEIGHT" 2> /dev/null
  else
    "$screenshot_tool" "$screenshots/$1" 2> /dev/null
  fi || fail "no screenshot $1"
}

launched() { [ -f "$launches" ] && grep -Fxq -- "$1" "$launches"; }
# The start program waits for the recorder it started; the next step begins when the recorder has
# ended (a Wine process shows its Windows command line).
recorder_running() { grep -lsFz -- "$(win_path "$recorder")" /proc/[0-9]*/cmdline > /dev/null; }
recorder_ended() { wait_until 20 eval '! recorder_running' || fail "the recorder does not end"; }
expect_launch() {
  wait_until 20 launched "$1" || fail "$2: no launch \"$1\""
  recorder_ended
}
# reactivate WINDOW CLIENT_WIDTH CLIENT_HEIGHT X Y: a click on an empty spot of a window that a
# launch may have left inactive. Without a window manager Wine may deliver the activation after
# the button press of a click that also activates the window, which then loses that click.
reactivate() {
  click_client "$@"
  sleep 0.3
}

readonly start_title='^Verbaluce$'
readonly status_title='^Verifying CD\.\.\.\.$'
readonly result_title='^Esito di ricerca$'
readonly wrong_cd_title='^CD sbagliato$'
readonly notice_title='^Si .* manifestato un errore !$'

# The start window's controls by their centres (client area 579 x 433, no frame).
click_start() { click_client "$start" 579 433 "$1" "$2" "${3:-1}"; }
reactivate_start() { reactivate "$start" 579 433 470 200; }  # between the document buttons
# Replaces the text of the field under the point and presses Enter in it.
enter_text() {
  click_start "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 40 "$3"
  xdotool key Return
}

# ---- a genuine disc

start_program "$disc"
# The status window shows the verification at the lower left, 16 pixels from the edges: it is
# shown before the start window and goes once the disc has passed the verification, which may
# take less than a second.
wait_until 120 window_shown "$status_title" || fail "no status window"
status=$(visible_window "$status_title")
screenshot wine-start-with-status.png
geometry "$status"
[ "$WIDTH x $HEIGHT @ $X,$Y" = "316 x 65 @ 16,$((screen_height - 65 - 16))" ] ||
  fail "the status window is $WIDTH x $HEIGHT at $X,$Y"
wait_until 120 window_shown "$start_title" || fail "no start window"
echo "the start window is shown $(elapsed) s after the start"
start=$(visible_window "$start_title")
geometry "$start"
[ "$WIDTH x $HEIGHT" = "579 x 433" ] || fail "the start window is $WIDTH x $HEIGHT"
[ "$X,$Y" = "$(((screen_width - 579) / 2)),$(((screen_height - 433) / 2))" ] || fail "the start window is not centred: $X,$Y"
wait_until 120 window_gone "$status_title" || fail "the status window stays"
echo "the verification has passed $(elapsed) s after the start"
# The wrong-CD window never shows: a failure would show it within the timer's 50 ms.
sleep 0.5
window_gone "$wrong_cd_title" || fail "the genuine disc failed its verification"
screenshot wine-start-window.png "$start"

# The document buttons open their documents in their folders on the disc. Without setup.exe the
# reader installer's button takes the place of the hidden installer button.
acrobat_y=100
[ -e "$disc/setup.exe" ] && acrobat_y=76
while IFS='|' read -r x y folder file; do
  click_start "$x" "$y"
  expect_launch "$(win_path "$disc")\\$folder	open	$file" "the control at $x,$y"
  reactivate_start
done << EOF
472|$acrobat_y|01_Readme|AdbeRdr812_it_IT.exe
472|140|02_Contents|Content.pdf
472|164|02_Contents|OrderForm.IT.pdf
472|244|05_Vellaro|All Proclamations.pdf
472|268|07_HTML|themes_overview.html
72|407|09_data|index.html
EOF

# A number and Enter open its page; the print button prints it from the archive into the
# temporary folder, whence closing the window removes it.
number=$(unzip -Z1 "$disc/05_Vellaro/data.zip" | head -1 | sed 's/\.[^.]*$//')
[ -f "$disc/07_HTML/${number:0:1}/$number.html" ] || fail "no page for the archive's first number $number"
enter_text 177 381 "$number"
expect_launch "$(win_path "$disc")\\07_HTML\\${number:0:1}	open	$number.html" "Enter in the number field"
reactivate_start
click_start 302 380
wait_until 20 grep -q "	print	.*\\\\qz$number\\.pdf\$" "$launches" || fail "the print button printed nothing"
recorder_ended
reactivate_start
printed=$(sed -n "s/^.*	print	\\(.*\\\\qz$number\\.pdf\\)\$/\\1/p" "$launches" | head -1)
printed_file=$WINEPREFIX/drive_c/$(printf '%s' "${printed#C:\\}" | tr '\\' '/')
[ -f "$printed_file" ] || fail "the printed copy $printed is not in the temporary folder"

# A number without page shows the message dialog; Enter on its button closes it.
enter_text 177 381 9999
wait_until 20 window_shown "$notice_title" || fail "no message for a missing number"
notice=$(visible_window "$notice_title")
screenshot wine-message-dialog.png "$notice"
press_key "$notice" Return
wait_until 10 window_gone "$notice_title" || fail "the message dialog stays"
launched "$(win_path "$disc")\\07_HTML\\9	open	9999.html" && fail "a missing page was opened"
# Escape closes it too.
enter_text 177 381 9999
wait_until 20 window_shown "$notice_title" || fail "no message for a missing number (again)"
press_key "$(visible_window "$notice_title")" Escape
wait_until 10 window_gone "$notice_title" || fail "Escape does not close the message dialog"

# A word of a title finds proclamations and shows the result window; a double-click on its first
# line opens that proclamation's page; its close button closes it.
word=
for candidate in $("$cd_tool" dump "$disc/09_data/qzt.od" | grep -o '"wide":"[^"]*"' | sed 's/"wide":"//; s/"$//' |
                   tr ' ' '\n' | grep -E '^[a-z]{6,}$' | sort -u | head -40); do
  if "$cd_tool" search "$disc" "$candidate" > "$work/search.txt" 2>&1 && grep -qE '^[0-9]{4}[ab]? ' "$work/search.txt"; then
    word=$candidate
    break
  fi
done
[ -n "$word" ] || fail "no title word to search for"
first_hit=$(grep -oE '^[0-9]{4}[ab]?' "$work/search.txt" | head -1)
enter_text 211 357 "$word"
wait_until 30 window_shown "$result_title" || fail "no result window for $word"
result=$(visible_window "$result_title")
sleep 0.3
screenshot wine-result-window.png "$result"
first_page="$(win_path "$disc")\\07_HTML\\${first_hit:0:1}	open	$first_hit.html"
click_client "$result" 339 453 60 135 2
expect_launch "$first_page" "a double-click on the first hit"
# Enter on the selected hit opens it as the double-click did; Escape closes the window.
reactivate "$result" 339 453 250 20  # beside the title
opened_twice() { [ "$(grep -Fxc -- "$first_page" "$launches" 2> /dev/null)" -ge 2 ]; }
click_client "$result" 339 453 60 135  # the first hit, selected and focused
press_key "$result" Return
wait_until 20 opened_twice || fail "Enter on the selected hit does not open it"
recorder_ended
reactivate "$result" 339 453 250 20
press_key "$result" Escape
wait_until 10 window_gone "$result_title" || fail "Escape does not close the result window"
# Its close button closes it.
reactivate_start
enter_text 211 357 "$word"
wait_until 30 window_shown "$result_title" || fail "no result window for $word (again)"
result=$(visible_window "$result_title")
click_client "$result" 339 453 281 428
wait_until 10 window_gone "$result_title" || fail "the result window stays"

# The first entry of the first booklet submenu opens the first booklet. Each key waits for the
# menu it goes to: the popup, then the submenu, each a window of its own.
shown=$(visible_count)
click_start 472 292
wait_until 10 more_visible_than "$shown" || fail "no booklet menu"
xdotool key Down
xdotool key Right
wait_until 10 more_visible_than $((shown + 1)) || fail "no booklet submenu"
sleep 0.3
screenshot wine-booklet-menu.png
xdotool key Return
expect_launch "$(win_path "$disc")\\05_Vellaro\\Theme Booklets	open	2 DIO PARLA ANCORA OGGI.pdf" "the first booklet"
reactivate_start

# Close ends the program, and closing the window removes the printed copies.
click_start 472 388
program_ended 20 || fail "Close does not end the program"
[ "$program_status" = 0 ] || fail "the program ended with status $program_status"
[ ! -e "$printed_file" ] || fail "the printed copy stays after the window closed"

# ---- pages checked before they are opened

# A disc of several thousand files, a page planted on it after signing and, later, one changed.
# The start's sample of 50 files seldom reads a given page; the check before a page is opened
# always does: the page is not opened and the wrong-CD window shows, the program going on.
large=$work/large
rm -rf "$large"
"$cd_tool" demo "$large" --with-program "$program" --proclamations 3000 > "$work/demo-large.log" 2>&1 ||
  fail "no large demo disc: $(cat "$work/demo-large.log")"
[ "$(find "$large" -type f | wc -l)" -gt 3000 ] || fail "the large demo disc has too few files"
matching=$(ls "$large/07_HTML/1" | sed -n 's/\.html$//p' | head -1)
changed=$(ls "$large/07_HTML/2" | sed -n 's/\.html$//p' | head -1)
[ -n "$matching" ] && [ -n "$changed" ] || fail "no pages in the large demo disc's folders 1 and 2"
mkdir -p "$large/07_HTML/9"
printf '<html><body>a page planted after signing</body></html>\n' > "$large/07_HTML/9/9999.html"
page_launch() { printf '%s\\07_HTML\\%s\topen\t%s.html' "$(win_path "$large")" "${1:0:1}" "$1"; }
program_alive() { kill -0 "$program_pid" 2> /dev/null; }
wrong_cd_or_ended() { window_shown "$wrong_cd_title" || ! program_alive; }

start_program "$large"
wait_until 120 window_shown "$start_title" || fail "no start window on the large disc"
start=$(visible_window "$start_title")
wait_until 120 window_gone "$status_title" || fail "the status window stays on the large disc"
enter_text 177 381 "$matching"
expect_launch "$(page_launch "$matching")" "a matching page of the large disc"
reactivate_start
window_gone "$wrong_cd_title" || fail "the large disc failed before the planted page was asked for"
enter_text 177 381 9999
wait_until 60 window_shown "$wrong_cd_title" || fail "no wrong-CD window for an unlisted page"
program_alive || fail "the program ended at an unlisted page"
launched "$(page_launch 9999)" && fail "an unlisted page was opened"
screenshot wine-unlisted-page-wrong-cd-window.png "$(visible_window "$wrong_cd_title")"
click_client "$(visible_window "$wrong_cd_title")" 775 446 684 414
program_ended 20 || fail "the wrong-CD window's close button does not end the program (unlisted page)"
launched "$(page_launch 9999)" && fail "an unlisted page was opened"

# When a start's sample draws the changed page (a run in about sixty), the failed verification
# makes the command end the program instead: that run shows nothing of the check and is made again.
printf '<p>changed</p>\n' >> "$large/07_HTML/${changed:0:1}/$changed.html"
for run in 1 2 3; do
  shown=
  for attempt in 1 2 3 4 5; do
    start_program "$large"
    wait_until 120 window_shown "$start_title" || fail "no start window on the changed disc"
    start=$(visible_window "$start_title")
    wait_until 120 window_gone "$status_title" || fail "the status window stays on the changed disc"
    enter_text 177 381 "$changed"
    wait_until 60 wrong_cd_or_ended || fail "run $run: no wrong-CD window for a changed page"
    launched "$(page_launch "$changed")" && fail "run $run: a changed page was opened"
    if window_shown "$wrong_cd_title"; then
      shown=1
      break
    fi
    program_ended 20
  done
  [ -n "$shown" ] || fail "run $run: every start's sample drew the changed page"
  click_client "$(visible_window "$wrong_cd_title")" 775 446 684 414
  program_ended 20 || fail "the wrong-CD window's close button does not end the program (changed page)"
  launched "$(page_launch "$changed")" && fail "run $run: a changed page was opened"
done

# ---- a tampered disc

# The wrong-CD window shows, centred on the desktop. Its documents are checked against the
# registry too: the changed order form is not opened, a notice says so; the reader's installer,
# which matches, starts. Its close box (Alt+F4) only hides it; a document command of the start
# window then ends the program and opens nothing.
start_program "$tampered"
wait_until 120 window_shown "$wrong_cd_title" || fail "no wrong-CD window on a tampered disc"
wrong_cd=$(visible_window "$wrong_cd_title")
geometry "$wrong_cd"
[ $((X * 2 + WIDTH - screen_width)) -ge -2 ] && [ $((X * 2 + WIDTH - screen_width)) -le 2 ] &&
  [ $((Y * 2 + HEIGHT - screen_height)) -ge -2 ] && [ $((Y * 2 + HEIGHT - screen_height)) -le 2 ] ||
  fail "the wrong-CD window is not centred: $WIDTH x $HEIGHT at $X,$Y"
sleep 0.3
screenshot wine-wrong-cd-window.png "$wrong_cd"
click_client "$wrong_cd" 775 446 524 414
wait_until 20 window_shown "$notice_title" || fail "no notice for the changed order form"
notice=$(visible_window "$notice_title")
screenshot wine-changed-order-form-notice.png "$notice"
press_key "$notice" Return
wait_until 10 window_gone "$notice_title" || fail "the notice stays"
launched "$(win_path "$tampered")\\02_Contents	open	OrderForm.IT.pdf" && fail "the changed order form was opened"
reactivate "$wrong_cd" 775 446 400 30  # the heading
click_client "$wrong_cd" 775 446 140 414
expect_launch "$(win_path "$tampered")\\01_Readme	open	AdbeRdr812_it_IT.exe" "the wrong-CD window's reader installer"
reactivate "$wrong_cd" 775 446 400 30
press_key "$wrong_cd" alt+F4
wait_until 10 window_gone "$wrong_cd_title" || fail "the close box does not hide the wrong-CD window"
start=$(visible_window "$start_title")
[ -n "$start" ] || fail "the start window went with the wrong-CD window"
click_start 472 140
program_ended 20 || fail "a document command after the failed verification does not end the program"
launched "$(win_path "$tampered")\\02_Contents	open	Content.pdf" && fail "a document of a tampered disc was opened"

# The wrong-CD window's own close button ends the program.
start_program "$tampered"
wait_until 120 window_shown "$wrong_cd_title" || fail "no wrong-CD window on the second start"
click_client "$(visible_window "$wrong_cd_title")" 775 446 684 414
program_ended 20 || fail "the wrong-CD window's close button does not end the program"

# ---- failures at the start

# Without the proclamation archive the start window's creation fails: the application's error box
# says so, then the window opens all the same. The verification runs whatever happened to the
# archive, finds the registered archive missing and shows the wrong-CD window, whose close button
# ends the program.
start_program "$no_archive"
wait_until 120 window_shown '^Verbaluce Autorun Application$' || fail "no error box for a missing archive"
error_box=$(visible_window '^Verbaluce Autorun Application$')
screenshot wine-application-error.png "$error_box"
press_key "$error_box" Return
wait_until 20 window_shown "$start_title" || fail "no start window after the error box"
wait_until 120 window_shown "$wrong_cd_title" || fail "no wrong-CD window without the archive"
click_client "$(visible_window "$wrong_cd_title")" 775 446 684 414
program_ended 20 || fail "the wrong-CD window's close button does not end the program without an archive"

# Without "registry.sig" termination is requested while the start window is made: the program
# ends as soon as its message loop runs, without a message.
start_program "$no_signature"
program_ended 120 || fail "the program does not end without registry.sig"
[ "$program_status" = 0 ] || fail "the program without registry.sig ended with status $program_status"

# At 144 DPI the windows are scaled: the start window's 579 x 433 design pixels are 869 x 650.
set_dpi 144
start_program "$disc"
wait_until 120 window_shown "$start_title" || fail "no start window at 144 DPI"
start=$(visible_window "$start_title")
geometry "$start"
set_dpi 96
[ "$WIDTH x $HEIGHT" = "869 x 650" ] || fail "the start window at 144 DPI is $WIDTH x $HEIGHT"
[ "$X,$Y" = "$(((screen_width - 869) / 2)),$(((screen_height - 650) / 2))" ] || fail "not centred at 144 DPI: $X,$Y"
screenshot wine-start-window-144dpi.png "$start"
xdotool mousemove --window "$start" $((472 * 3 / 2)) $((388 * 3 / 2)) click 1
program_ended 20 || fail "Close does not end the program at 144 DPI"

echo "PASS: the start program under Wine; pictures in $screenshots"
