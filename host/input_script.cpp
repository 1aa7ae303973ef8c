// Scripted input for headless runs (KN_INPUT=file).
//
// A script is a text file with one event per line. '#' starts a comment;
// blank lines are skipped; words are separated by spaces or tabs and are not
// case-sensitive. Each line is
//
//     <when> <event>
//
// <when> says when the event is delivered:
//     frame N   at the first pump after N frames were presented (frame 0 is
//               the start of the run);
//     +N        N frames after the previous frame-keyed line (after frame 0
//               when there was none);
//     wait      when the program waits for input: at a step of a busy-wait
//               (host::clock::Idle) once a quarter of a second of clock time
//               has passed without a presented frame since the later of the
//               last presented frame and the previous line's delivery. The
//               frame loop's own pacing waits never qualify, a dialog does;
//               two "wait" lines are at least that far apart;
//     idle      at the very next busy-wait step after the previous line;
//     said N    N frames after the program next shows words the player is to
//               act on (a lesson's instruction or reminder: each one shown
//               after the previous line's delivery counts once); the "+N"
//               lines after it, up to the next "frame N" line, count from
//               the delivery of the line above them. A student's reaction
//               time is the one number.
// Lines are delivered strictly in file order: a line waits until every line
// above it was delivered, so frame numbers should not decrease.
//
// <event> is one of
//     key down KEY      a make code; another "key down" of a held key is a
//                       typematic repeat
//     key up KEY        the break code
//     key tap KEY       press and release, delivered together
//     bytes B B ...     raw keyboard bytes in hex (E0, 1d, 0x9D)
//     mouse move X Y    pointer to screen pixel (X, Y)
//     mouse down BUTTON / mouse up BUTTON    BUTTON = left, right or middle
//     joy axis N VALUE  game-port axis N (0 stick x, 1 stick y, 2 rudder,
//                       3 throttle) at VALUE -32768..32767, or "off" (absent)
//     joy button N down / joy button N up    N = 0..3
//     quit              the host's quit request, as the window's close
//                       button gives it in the windowed backend
//
// KEY is a key name (Esc, A, 1, F1, Enter, Space, LShift, RCtrl, Up, PgDn,
// KpEnter, Pause, ...: the names of host::input::KeyName) or a set-1 make
// code as a number: 30 or 0x1E, with the E0 prefix as 0xE048.
//
// Example: wait for the title, answer a dialog, fly a little and quit.
//     frame 5    key tap Enter
//     +40        key down Up          # nose down for two seconds
//     +40        key up Up
//     wait       key tap Esc         # the quit dialog is up by then
//     wait       key tap Y
//
// When the program waits for input that can never come (the script has run
// out, or its next line is keyed to a frame and no frame is shown while the
// program waits), the headless clock ends the run with a message; frames a
// paused replay shows while it waits bring a frame-keyed line nearer, so the
// wait is not stuck while they come. A "wait"
// line that does not come true while the program runs on without waiting
// ends the run too, with a message naming it: after a minute of clock time
// with nothing delivered when a later frame-keyed line is already overdue,
// else after ten minutes. A script that has run out (an empty one from the start)
// while the program runs on ends the run ten minutes of clock time after its
// last line, as nothing can steer or end it any more, and so does a headless
// run without a script ten minutes after its start. All three exit with
// status 10 (host::kExitScriptStuck), a headless one only once five seconds
// of real time have passed since what was watched began (its clock passes the
// minutes in moments): a quit signal in that time ends it as a quit, with its
// result, whatever box is up (host::EndStuckRun). None of this watches a run in a window
// without a script: a person at the keys takes as long as he likes.
// KN_SCRIPT_LIMIT=seconds, for tests, puts another figure for the ten minutes.
// A script that cannot be read or parsed exits with status 9, and so does one
// larger than kMaxScriptBytes (4 MB: far more than a flight of hours needs,
// and a bound on what a script may take of memory; /dev/zero is refused, not
// read until the memory runs out). A UTF-8 byte-order mark at the start of
// the file, as some editors write it, is skipped.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "host/inputwait.h"
#include "host/quit.h"
#include "host/input.h"
#include "host/quit.h"

namespace host::input {

void EnsurePumpHook();   // input.cpp

namespace {

struct Player {
    std::vector<ScriptEvent> events;
    size_t next = 0;
    uint64_t lastPumpTime = 0;
    bool idled = false;        // a wait step happened since the last delivery
    uint32_t frames = 0;       // frames presented at the last look
    uint64_t quietSince = 0;   // last frame or delivery
    uint64_t deliveredAt = 0;  // last delivery, or the start of the script
    uint64_t deliveredReal = 0;   // the same on the real clock
    bool playing = false;
    bool quitSent = false;     // the script's "quit" was delivered
    uint32_t cuesSeen = 0;     // the cue count at the last delivery
    uint32_t cueFrame = 0;     // the frame a new cue showed at, for a "said" line
    bool cueShown = false;
    uint32_t deliveredFrame = 0;
} g_player;

uint32_t (*g_cueCounter)() = nullptr;
uint32_t Cues() { return g_cueCounter ? g_cueCounter() : 0; }

constexpr uint64_t kQuietWait = 250'000'000;
constexpr uint64_t kStuckOverdue = 60'000'000'000;
constexpr uint64_t kStuckLongest = 600'000'000'000;
uint64_t g_longest = kStuckLongest;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A word as the message shows it: control bytes and the byte-order mark,
// which a terminal shows as nothing, are written as \xNN.
std::string Visible(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (word.compare(i, 3, kByteOrderMark) == 0) {
            out += "\\xEF\\xBB\\xBF";
            i += 2;
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A word of the script as an error message quotes it: a runaway line (a
// binary file, a megabyte without a space) is cut, not printed back whole.
std::string Quoted(const std::string& word) {
    constexpr size_t kShown = 40;
    if (word.size() <= kShown) return "\"" + Visible(word) + "\"";
    size_t cut = kShown;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + Visible(word.substr(0, cut)) + "...\" (" + std::to_string(word.size()) + " bytes)";
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whole-word integer in decimal or 0x hex; false on anything else or overflow.
bool ParseInt(const std::string& s, int64_t& value, int base = 0) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || end == s.c_str() || *end != 0) return false;
    value = v;
    return true;
}

bool ParseKey(const std::string& word, uint16_t& key) {
    if (uint16_t k = KeyFromName(word)) {
        key = k;
        return true;
    }
    int64_t v = 0;
    // Digits 0..9 are key names above; numbers are make codes.
    if (!ParseInt(word, v)) return false;
    if (v >= 1 && v <= 0x7F) {
        key = static_cast<uint16_t>(v);
        return true;
    }
    if (v >= 0xE001 && v <= 0xE07F) {
        key = static_cast<uint16_t>(v);
        return true;
    }
    return false;
}

bool ParseButton(const std::string& word, int32_t& mask) {
    std::string w = Lower(word);
    if (w == "left") mask = kMouseLeft;
    else if (w == "right") mask = kMouseRight;
    else if (w == "middle") mask = kMouseMiddle;
    else return false;
    return true;
}

void Deliver(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Kind::KeyDown: QueueKey(e.key, true); break;
        case ScriptEvent::Kind::KeyUp: QueueKey(e.key, false); break;
        case ScriptEvent::Kind::Bytes:
            for (uint8_t b : e.bytes) QueueKeyByte(b);
            break;
        case ScriptEvent::Kind::MouseMove: MouseMoveTo(e.a * 8, e.b * 8); break;
        case ScriptEvent::Kind::MouseDown: {
            uint16_t held = 0;
            MouseRead(nullptr, nullptr, &held);
            MouseSetButtons(static_cast<uint16_t>(held | e.a));
            break;
        }
        case ScriptEvent::Kind::MouseUp: {
            uint16_t held = 0;
            MouseRead(nullptr, nullptr, &held);
            MouseSetButtons(static_cast<uint16_t>(held & ~e.a));
            break;
        }
        case ScriptEvent::Kind::JoyAxis: JoystickSetAxis(e.a, e.b); break;
        case ScriptEvent::Kind::JoyButtonDown: JoystickSetButton(e.a, true); break;
        case ScriptEvent::Kind::JoyButtonUp: JoystickSetButton(e.a, false); break;
        case ScriptEvent::Kind::Quit:
            RequestQuit();
            g_player.quitSent = true;
            break;
    }
}

}  // namespace

bool ParseScript(const std::string& text, const std::string& source, std::vector<ScriptEvent>& out,
                 std::string& error) {
    out.clear();
    std::istringstream in(text.compare(0, 3, kByteOrderMark) == 0 ? text.substr(3) : text);
    std::string raw;
    int line = 0;
    uint32_t lastFrame = 0;
    bool afterSaid = false;
    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(line) + ": " + what;
        out.clear();
        return false;
    };
    while (std::getline(in, raw)) {
        ++line;
        if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;

        ScriptEvent e;
        e.line = line;
        size_t i = 0;
        std::string when = Lower(w[0]);
        int64_t n = 0;
        if (when == "said") {
            if (w.size() < 2 || !ParseInt(w[1], n, 10) || n < 0 || n > UINT32_MAX)
                return fail("\"said\" needs a frame count 0..4294967295");
            e.when = ScriptEvent::When::Said;
            e.frame = static_cast<uint32_t>(n);
            afterSaid = true;
            i = 2;
        } else if (when == "wait" || when == "idle") {
            e.when = when == "wait" ? ScriptEvent::When::Wait : ScriptEvent::When::Idle;
            i = 1;
        } else if (when == "frame") {
            if (w.size() < 2 || !ParseInt(w[1], n, 10) || n < 0 || n > UINT32_MAX)
                return fail("\"frame\" needs a frame number 0..4294967295");
            e.frame = static_cast<uint32_t>(n);
            afterSaid = false;
            i = 2;
        } else if (when.size() > 1 && when[0] == '+') {
            if (!ParseInt(when.substr(1), n, 10) || n < 0 || lastFrame + static_cast<uint64_t>(n) > UINT32_MAX)
                return fail(Quoted(w[0]) + " is not a frame offset such as +12");
            e.frame = lastFrame + static_cast<uint32_t>(n);
            if (afterSaid) {
                e.afterDelivery = true;
                e.frame = static_cast<uint32_t>(n);
            }
            i = 1;
        } else {
            return fail("a line starts with \"frame N\", \"+N\", \"wait\", \"idle\" or \"said N\", not " +
                        Quoted(w[0]));
        }
        if (e.when == ScriptEvent::When::Frame) lastFrame = e.frame;
        if (i >= w.size()) return fail("no event after " + Quoted(w[0]));

        std::string what = Lower(w[i]);
        std::vector<std::string> args(w.begin() + static_cast<long>(i) + 1, w.end());
        if (what == "key") {
            if (args.size() != 2) return fail("use \"key down|up|tap KEY\"");
            std::string action = Lower(args[0]);
            uint16_t key = 0;
            if (!ParseKey(args[1], key)) return fail("unknown key " + Quoted(args[1]));
            e.key = key;
            if (action == "down") {
                e.kind = ScriptEvent::Kind::KeyDown;
            } else if (action == "up") {
                e.kind = ScriptEvent::Kind::KeyUp;
            } else if (action == "tap") {
                e.kind = ScriptEvent::Kind::KeyDown;
                out.push_back(e);
                e.kind = ScriptEvent::Kind::KeyUp;
                // The release travels with the press.
                e.when = ScriptEvent::When::Frame;
                e.frame = 0;
                e.afterDelivery = false;
            } else {
                return fail(Quoted(args[0]) + " is not down, up or tap");
            }
        } else if (what == "bytes") {
            if (args.empty()) return fail("\"bytes\" needs at least one byte");
            e.kind = ScriptEvent::Kind::Bytes;
            for (const std::string& b : args) {
                if (!ParseInt(b, n, 16) || n < 0 || n > 255) return fail(Quoted(b) + " is not a byte in hex");
                e.bytes.push_back(static_cast<uint8_t>(n));
            }
        } else if (what == "mouse") {
            if (args.empty()) return fail("use \"mouse move X Y\" or \"mouse down|up BUTTON\"");
            std::string action = Lower(args[0]);
            if (action == "move") {
                int64_t x = 0, y = 0;
                if (args.size() != 3 || !ParseInt(args[1], x, 10) || !ParseInt(args[2], y, 10) || x < 0 ||
                    y < 0 || x > 4095 || y > 4095)
                    return fail("use \"mouse move X Y\" with pixel positions 0..4095");
                e.kind = ScriptEvent::Kind::MouseMove;
                e.a = static_cast<int32_t>(x);
                e.b = static_cast<int32_t>(y);
            } else if (action == "down" || action == "up") {
                if (args.size() != 2 || !ParseButton(args[1], e.a))
                    return fail("use \"mouse " + action + " left|right|middle\"");
                e.kind = action == "down" ? ScriptEvent::Kind::MouseDown : ScriptEvent::Kind::MouseUp;
            } else {
                return fail(Quoted(args[0]) + " is not move, down or up");
            }
        } else if (what == "joy") {
            int64_t index = 0;
            std::string action = args.empty() ? "" : Lower(args[0]);
            if (action == "axis") {
                if (args.size() != 3 || !ParseInt(args[1], index, 10) || index < 0 || index > 3)
                    return fail("use \"joy axis 0..3 VALUE\"");
                e.kind = ScriptEvent::Kind::JoyAxis;
                e.a = static_cast<int32_t>(index);
                if (Lower(args[2]) == "off") {
                    e.b = kAxisAbsent;
                } else {
                    if (!ParseInt(args[2], n, 10) || n < -32768 || n > 32767)
                        return fail("an axis value is -32768..32767 or off, not " + Quoted(args[2]));
                    e.b = static_cast<int32_t>(n);
                }
            } else if (action == "button") {
                std::string dir = args.size() == 3 ? Lower(args[2]) : "";
                if (args.size() != 3 || !ParseInt(args[1], index, 10) || index < 0 || index > 3 ||
                    (dir != "down" && dir != "up"))
                    return fail("use \"joy button 0..3 down|up\"");
                e.kind = dir == "down" ? ScriptEvent::Kind::JoyButtonDown : ScriptEvent::Kind::JoyButtonUp;
                e.a = static_cast<int32_t>(index);
            } else {
                return fail("use \"joy axis N VALUE\" or \"joy button N down|up\"");
            }
        } else if (what == "quit") {
            if (!args.empty()) return fail("\"quit\" takes nothing after it");
            e.kind = ScriptEvent::Kind::Quit;
        } else {
            return fail("unknown event " + Quoted(w[i]) + " (key, bytes, mouse, joy or quit)");
        }
        out.push_back(std::move(e));
    }
    error.clear();
    return true;
}

bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
    out.clear();   // a refused script plays nothing
    if (path.empty()) {
        error = "KN_INPUT is set but names no file";
        return false;
    }
    // A folder opens like a file and reads as nothing: it would pass for an
    // empty script.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": is a folder, not a script";
        return false;
    }
    // A pipe would hold the open until somebody writes it, a device
    // (/dev/zero) never ends.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": is not a plain file (a pipe or a device), not a script";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot be read";
        return false;
    }
    // Read up to one byte past the bound: a larger file (or an endless one,
    // a device) is refused without being read whole.
    std::string text;
    char chunk[65536];
    while (text.size() <= kMaxScriptBytes && f.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<size_t>(f.gcount()));
    if (f.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    if (text.size() > kMaxScriptBytes) {
        error = path + ": larger than " + std::to_string(kMaxScriptBytes) + " bytes, the most a script may be";
        return false;
    }
    return ParseScript(text, path, out, error);
}

void PlayScript(std::vector<ScriptEvent> events) {
    g_player = Player{};
    g_player.events = std::move(events);
    g_player.playing = true;
    g_player.lastPumpTime = clock::NowNanos();
    g_player.quietSince = g_player.lastPumpTime;
    g_player.deliveredAt = g_player.lastPumpTime;
    g_player.deliveredReal = profile::RealNanos();
    g_player.frames = FramesPresented();
    g_player.deliveredFrame = g_player.frames;
    g_player.cuesSeen = Cues();
    EnsurePumpHook();
}

size_t ScriptEventsLeft() { return g_player.events.size() - g_player.next; }

namespace {

const char* WhenWord(const ScriptEvent& e) {
    switch (e.when) {
        case ScriptEvent::When::Wait: return "wait";
        case ScriptEvent::When::Idle: return "idle";
        case ScriptEvent::When::Said: return "said";
        case ScriptEvent::When::Frame: break;
    }
    return "frame";
}

// The first frame-keyed line after the next one whose frame has been shown.
const ScriptEvent* OverdueLater() {
    for (size_t i = g_player.next + 1; i < g_player.events.size(); ++i) {
        const ScriptEvent& e = g_player.events[i];
        if (e.when == ScriptEvent::When::Frame && !e.afterDelivery && e.frame != 0 && e.frame <= FramesPresented())
            return &e;
    }
    return nullptr;
}

// Ends the run when the next line is a "wait" that the program, running on
// without ever waiting for input, gives no chance to come true.
void CheckStuck(uint64_t now) {
    if (g_player.next >= g_player.events.size()) return;
    const ScriptEvent& e = g_player.events[g_player.next];
    if (e.when != ScriptEvent::When::Wait && e.when != ScriptEvent::When::Said) return;
    const uint64_t quiet = now - g_player.deliveredAt;
    const ScriptEvent* overdue = OverdueLater();
    if (quiet < (overdue ? std::min(kStuckOverdue, g_longest) : g_longest)) return;
    const std::string since = g_player.next > 0
                                  ? "line " + std::to_string(g_player.events[g_player.next - 1].line) + " was delivered"
                                  : "the script started";
    std::string message = "scripted input: line " + std::to_string(e.line) + " (\"" + WhenWord(e) +
                          "\") has not come true in " +
                          std::to_string(quiet / 1'000'000'000) +
                          " s of clock time: the program has not " +
                          (e.when == ScriptEvent::When::Said ? "shown new words to act on" : "waited for input") +
                          " since " + since;
    if (overdue)
        message += ", and line " + std::to_string(overdue->line) + " (frame " + std::to_string(overdue->frame) +
                   ") waits behind it";
    EndStuckRun(message.c_str(), g_player.deliveredReal);
}

// Ends the run when the script has nothing left and the program, which
// nothing can steer any more, has not ended by itself (a mission that is not
// won, lost or quit flies on for ever).
void CheckRanOut(uint64_t now) {
    if (g_player.next < g_player.events.size()) return;
    const uint64_t since = now - g_player.deliveredAt;
    if (since < g_longest) return;
    std::string message = "scripted input: ";
    if (g_player.events.empty())
        message += "the script holds no events";
    else if (g_player.quitSent)
        message += "the script's \"quit\" on line " + std::to_string(g_player.events.back().line) + " was delivered";
    else
        message += "the script ran out after line " + std::to_string(g_player.events.back().line) +
                   " without \"quit\"";
    message += ", and the program has run on for " + std::to_string(since / 1'000'000'000) +
               " s of clock time without ending";
    if (!g_player.quitSent) message += " (end a script with \"quit\")";
    EndStuckRun(message.c_str(), g_player.deliveredReal);
}

}  // namespace

std::string ScriptStallNote() {
    if (!g_player.playing) return "no scripted input";
    if (g_player.next >= g_player.events.size()) return "no scripted input left";
    const ScriptEvent& e = g_player.events[g_player.next];
    if (e.when == ScriptEvent::When::Frame && !e.afterDelivery)
        return "the script's next line, line " + std::to_string(e.line) + ", is keyed to frame " +
               std::to_string(e.frame) + ", and no frame is shown while the program waits (frame " +
               std::to_string(FramesPresented()) + " was the last)";
    return "the script's next line, line " + std::to_string(e.line) + " (\"" + WhenWord(e) + "\"), was not delivered";
}

void ScriptReset() {
    g_player = Player{};
    g_longest = kStuckLongest;
}

void SetScriptLimitNanos(uint64_t limit) { g_longest = limit; }

bool ScriptAwaitsFrames() {
    if (!g_player.playing || g_player.next >= g_player.events.size()) return false;
    const ScriptEvent& e = g_player.events[g_player.next];
    return e.when == ScriptEvent::When::Frame || (e.when == ScriptEvent::When::Said && g_player.cueShown);
}

void SetScriptCueCounter(uint32_t (*counter)()) { g_cueCounter = counter; }

// Runs inside every pump. Virtual time only moves in Idle(), so a pump that
// sees the clock moved belongs to a wait.
void ScriptPumpHook() {
    uint64_t now = clock::NowNanos();
    if (now != g_player.lastPumpTime) g_player.idled = true;
    g_player.lastPumpTime = now;
    if (FramesPresented() != g_player.frames) {
        g_player.frames = FramesPresented();
        if (!clock::InInputWait()) g_player.quietSince = now;
    }
    bool delivered = false;
    while (g_player.next < g_player.events.size()) {
        const ScriptEvent& e = g_player.events[g_player.next];
        bool due = false;
        switch (e.when) {
            case ScriptEvent::When::Frame:
                due = FramesPresented() >= (e.afterDelivery ? g_player.deliveredFrame : 0) + e.frame;
                break;
            case ScriptEvent::When::Idle: due = g_player.idled; break;
            case ScriptEvent::When::Wait: due = g_player.idled && now - g_player.quietSince >= kQuietWait; break;
            case ScriptEvent::When::Said:
                if (!g_player.cueShown && Cues() != g_player.cuesSeen) {
                    g_player.cueShown = true;
                    g_player.cueFrame = FramesPresented();
                }
                due = g_player.cueShown && FramesPresented() >= g_player.cueFrame + e.frame;
                break;
        }
        if (!due) break;
        g_player.deliveredFrame = FramesPresented();
        g_player.cuesSeen = Cues();
        g_player.cueShown = false;
        if (e.when == ScriptEvent::When::Wait || e.when == ScriptEvent::When::Idle) {
            g_player.idled = false;
            g_player.quietSince = now;
        } else if (clock::InInputWait()) {
            // Frames shown there are no sign of progress: a "wait" after a
            // line that ends a long pause counts from the line, not from the
            // last frame before the pause.
            g_player.quietSince = now;
        }
        Deliver(e);
        ++g_player.next;
        delivered = true;
    }
    if (delivered) {
        g_player.deliveredAt = now;
        g_player.deliveredReal = profile::RealNanos();
        clock::NoteActivity();
    }
    // A script feeds the run, or it runs headless, where nothing else can
    // steer or end it; in a window a person does, however long he takes.
    if (!g_player.playing && InWindow()) return;
    CheckStuck(now);
    CheckRanOut(now);
}

}  // namespace host::input
