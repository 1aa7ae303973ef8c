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

# ---------------------------------------------------------------- no stray logs
stray=$(cd "$src" && ls -- *.log 2> /dev/null)
[ -z "$stray" ] || fail "log files at the top of the source tree: $stray"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "README: all passed"
