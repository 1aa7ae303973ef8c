#!/bin/bash
# Sanitizer build: not run (the README's commands are the normal build's; the runs they make are
# flown under the sanitizers by the mission and tutor scripts).
# The README as a newcomer follows it:
#   - every page and picture the README links, and every page and heading
#     the docs pages link among themselves, exists;
#   - every command block of the README's first part (up to "Your first
#     flight"), the two commands aside, runs as written from the top of a
#     tree whose build/bin holds this build's programs: each ends with status
#     0, or 3 or 4 for a flight that ended (the mission ended, the player quit),
#     and the pictures' command writes both pictures, small;
#   - the recorder page's recording block runs as written, its recording run
#     is stopped as the page says and steps its view as the page says, and
#     the page's playback block plays it back to where it stopped;
#   - no log file lies at the top of the source tree (a test that leaves its
#     log on writes it into the folder the tests were started from).
# Usage: readme_check.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" readme
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }

# ---------------------------------------------------------------- links
python3 - "$src" << 'P' || fail "links"
import os, re, sys
src = sys.argv[1]

def slug(title):
    s = re.sub(r"[`*_]", "", title.strip().lower())
    s = re.sub(r"[^\w\- ]", "", s)
    return s.replace(" ", "-")

def anchors(path):
    return {slug(l.lstrip("#")) for l in open(path, encoding="utf-8") if l.startswith("#")}

bad = []
pages = ["README.md"] + ["docs/" + f for f in sorted(os.listdir(os.path.join(src, "docs"))) if f.endswith(".md")]
readme_docs = 0
for page in pages:
    text = open(os.path.join(src, page), encoding="utf-8").read()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        full = os.path.normpath(os.path.join(src, os.path.dirname(page), path)) if path else os.path.join(src, page)
        if page == "README.md" and path.startswith("docs/"):
            readme_docs += 1
        if not os.path.isfile(full):
            bad.append("%s links %s, which does not exist" % (page, target))
        elif anchor and full.endswith(".md") and anchor not in anchors(full):
            bad.append("%s links %s: no such heading" % (page, target))
if readme_docs < 8:
    bad.append("the README links only %d docs pages and pictures" % readme_docs)
for b in bad:
    print("FAIL:", b)
sys.exit(1 if bad else 0)
P

# ---------------------------------------------------------------- the first part's commands
# The tree the commands run in: build/bin with copies of the programs (kn
# finds flight and the demo tree from its own place), build/demo the demo tree.
top="$work/top"
mkdir -p "$top/build/bin" "$top/docs/images"
for p in kn flight tutor mkworld; do cp "$bin/$p" "$top/build/bin/" || fail "no $p in $bin"; done
mv "$work/demo" "$top/build/demo"
python3 - "$src/README.md" "$work/block" << 'P'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
end = next(i for i, l in enumerate(lines) if l.startswith("## Your first flight"))
blocks, cur = [], []
for l in lines[:end] + [""]:
    if l.startswith("    "):
        cur.append(l[4:])
    elif cur:
        blocks.append(cur)
        cur = []
n = 0
for b in blocks:
    if b[0].startswith(("bash scripts/demo.sh", "bash scripts/test.sh")):
        continue
    n += 1
    open("%s%d.sh" % (sys.argv[2], n), "w").write("\n".join(b) + "\n")
P
blocks=$(ls "$work"/block*.sh 2> /dev/null | wc -l)
[ "$blocks" -ge 2 ] || fail "the README's first part has $blocks command blocks besides the two commands"
have_netpbm=1
command -v bmptopnm > /dev/null && command -v pnmtopng > /dev/null || have_netpbm=0
for b in "$work"/block*.sh; do
    if [ $have_netpbm = 0 ] && grep -q pnmtopng "$b"; then
        echo "note: no netpbm, $(basename "$b") (the pictures) not run"
        continue
    fi
    # A headless run's pictures go to a fresh tree in /tmp: keep it this run's.
    sed -i "s#/tmp/kn-pics#$work/kn-pics#g" "$b"
    # Each command of the block, as a shell typed into runs it: one that
    # fails (other than a flight's 3 or 4) is named.
    sed -i '1i trap '"'"'rc=$?; case $rc in 3|4) ;; *) echo "FAILED($rc): $BASH_COMMAND" ;; esac'"'"' ERR' "$b"
    (cd "$top" && unset KN_HOST && timeout 300 bash "$b") > "$b.out" 2>&1
    rc=$?
    [ "$rc" = 124 ] && fail "$(basename "$b") did not end within 300 s"
    grep -q '^FAILED(' "$b.out" && fail "$(basename "$b"): $(grep '^FAILED(' "$b.out" | head -3) ... $(tail -3 "$b.out")"
    if grep -q pnmtopng "$b"; then
        for p in cockpit outside; do
            size=$(stat -c %s "$top/docs/images/$p.png" 2> /dev/null || echo 0)
            [ "$size" -gt 1000 ] && [ "$size" -lt 80000 ] || fail "the pictures' command made $p.png of $size bytes"
        done
    fi
done
grep -q 'CAMP002' "$work"/block*.sh.out || fail "kn --help did not list the missions"

# ---------------------------------------------------------------- the recorder page's recording run
# The recorder page's recording block run as written in the same tree, headless: its kn run quits
# at once, its recording run starts the engines and is stopped as the page says (Esc, Y at "STOP
# THE RECORDING?", MISSION, END MISSION, Y). The page says the view steps to the next unit every
# frame (view 13 in the trace): the trace's camera follows another unit, far from the last, on
# most frames. The flight ends with status 3, and the page's playback block plays the recording
# to where it stopped and asks whether to fly on (N ends it).
rec="$src/docs/recorder.md"
for words in 'STOP THE RECORDING?' 'MISSION, END MISSION' 'every frame the view steps on' 'view 13 in the state trace'; do
    tr '\n' ' ' < "$rec" | tr -s ' ' | grep -qF "$words" || fail "recorder.md does not say '$words'"
done
python3 - "$rec" "$work/rec" << 'P'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
blocks, cur, section = {}, [], ""
for l in lines + [""]:
    if l.startswith("## "):
        section = l[3:]
    if l.startswith("    "):
        cur.append(l[4:])
    elif cur:
        blocks.setdefault(section, cur)
        cur = []
for name, section in (("record", "Recording"), ("play", "Playing back")):
    open("%s.%s.sh" % (sys.argv[2], name), "w").write("\n".join(blocks.get(section, ["false"])) + "\n")
P
printf 'frame 1 quit\n' > "$work/rec.quit.kin"
printf '%s\n' 'frame 5 key tap E' 'frame 200 key tap Esc' 'wait key tap Y' \
    'wait mouse move 320 107' 'wait mouse down left' 'wait mouse up left' \
    'wait mouse move 250 124' 'wait mouse down left' 'wait mouse up left' 'wait key tap Y' > "$work/rec.kin"
printf 'wait key tap N\nwait key tap N\nwait key tap N\n' > "$work/rec.play.kin"
# The block's commands as written, each run given its script (and the flights their traces).
sed -i -e "s#build/bin/kn #KN_INPUT=$work/rec.quit.kin &#" \
    -e "s#\.\./\.\./bin/flight NULL memtest#KN_INPUT=$work/rec.kin KN_TRACE=$work/rec.trace &#" "$work/rec.record.sh"
sed -i -e "s#\.\./\.\./bin/flight NULL lastmisn.rcd#KN_INPUT=$work/rec.play.kin KN_TRACE=$work/rec.play.trace &#" \
    "$work/rec.play.sh"
grep -q 'rec.kin' "$work/rec.record.sh" || fail "recorder.md's recording block does not run flight NULL memtest"
grep -q 'rec.play.kin' "$work/rec.play.sh" || fail "recorder.md's playback block does not run flight NULL lastmisn.rcd"
(cd "$top" && timeout 120 bash "$work/rec.record.sh") > "$work/rec.out" 2>&1
rc=$?
[ "$rc" = 3 ] || fail "the recording run stopped as recorder.md says ended with $rc, not 3: $(tail -3 "$work/rec.out")"
[ -s "$top/build/demo/data/record/lastmisn.rcd" ] || fail "the recording run left no lastmisn.rcd"
stepped=$(awk '$15 != 13 { other++ }
               NR > 1 && ($16 - x) ^ 2 + ($17 - y) ^ 2 > (100 * 128) ^ 2 { moved++ }
               { x = $16; y = $17 } END { printf "%d %d %d", NR, other, moved }' "$work/rec.trace" 2> /dev/null)
read -r frames other moved <<< "${stepped:-0 0 0}"
[ "$frames" -ge 100 ] && [ "$other" = 0 ] && [ "$moved" -ge $((frames * 3 / 4)) ] ||
    fail "the recording run's view: $frames frames, $other not in view 13, $moved stepped to a unit 100 m on"
(cd "$top" && timeout 120 bash "$work/rec.play.sh") > "$work/rec.play.out" 2>&1
rc=$?
[ "$rc" = 3 ] || fail "recorder.md's playback ended with $rc, not 3: $(tail -3 "$work/rec.play.out")"
# Field 34 counts the pictures shown, the stop's box and screen among them in the recording.
cmp -s <(cut -d' ' -f1-33,35- "$work/rec.trace") <(cut -d' ' -f1-33,35- "$work/rec.play.trace") ||
    fail "the playback did not trace the recording run line for line up to its stop"

# ---------------------------------------------------------------- no stray logs
stray=$(cd "$src" && ls -- *.log 2> /dev/null)
[ -z "$stray" ] || fail "log files at the top of the source tree: $stray"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "README: all passed"
