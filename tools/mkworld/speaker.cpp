#include "tools/mkworld/speaker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/wav.h"
#include "sound/sounddemo.h"
#include "tools/mkworld/world.h"

namespace mkworld {

volatile sig_atomic_t SpeakerProcess = 0;

namespace {

constexpr size_t kSpeechRate = 11025;
constexpr size_t kShortest = kSpeechRate * 6 / 10;
constexpr const char* kSynthesiser = "espeak-ng";
// Between two messages of a batch; the synthesiser says nothing for this
// long inside a message, so the quiet parts split the batch again.
constexpr const char* kGap = "<break time=\"1500ms\"/>";
constexpr double kSplitSeconds = 0.9;
constexpr int kQuiet = 2;   // the synthesiser's quiet is not quite zero
// A message said faster than this to fit its reading time would be gabbled:
// it takes longer instead, and is never cut.
constexpr int kFastestPercent = 130;
constexpr size_t kQuietAfter = kSpeechRate * 6 / 100;   // after the last word

struct VoiceStyle {
    const char* voice;
    int wordsPerMinute;
    int pitch;   // 0..99
};

VoiceStyle StyleOf(Voice v) {
    switch (v) {
    case Voice::Warning: return {"en-us+f3", 170, 60};
    case Voice::Crew: return {"en-us+m3", 175, 40};
    case Voice::Radio: return {"en+m7", 180, 45};
    default: return {"en+m1", 160, 50};
    }
}

std::string FindSynthesiser() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + kSynthesiser;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '$': case '~': case '^': break;   // text markup, not said
        default: out += c; break;
        }
    }
    return out;
}

// Runs the synthesiser over an SSML document; the samples of its output
// (16-bit mono) and its rate, or false.
bool Synthesise(const std::string& program, const VoiceStyle& style, const std::string& ssml,
                std::vector<int16_t>* samples, uint32_t* rate) {
    // Named after this process, so that a run stopped by a signal leaves
    // none behind (CleanUpAfter).
    std::string inName = SpeechFilePrefix(static_cast<long>(getpid())) + "XXXXXX", outName = inName;
    char* in = inName.data();
    char* out = outName.data();
    const int fin = mkstemp(in);
    if (fin < 0) return false;
    const int fout = mkstemp(out);
    if (fout < 0) {
        close(fin);
        unlink(in);
        return false;
    }
    close(fout);
    const bool written = write(fin, ssml.data(), ssml.size()) == static_cast<ssize_t>(ssml.size());
    close(fin);
    bool ok = false;
    if (written) {
        const std::string speed = std::to_string(style.wordsPerMinute), pitch = std::to_string(style.pitch);
        // The worker's clean-up on mkworld's death kills the synthesiser by
        // SpeakerProcess: it is known before that signal can come.
        sigset_t gone, before;
        sigemptyset(&gone);
        sigaddset(&gone, kParentGoneSignal);
        sigprocmask(SIG_BLOCK, &gone, &before);
        const pid_t pid = fork();
        if (pid == 0) {
            sigprocmask(SIG_SETMASK, &before, nullptr);
            // It ends with mkworld, instead of writing on into the temporary folder.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execl(program.c_str(), program.c_str(), "-m", "-v", style.voice, "-s", speed.c_str(), "-p", pitch.c_str(),
                  "-f", in, "-w", out, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) SpeakerProcess = pid;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        // Waited for without reaping it, so that its number stays its own
        // until SpeakerProcess no longer names it.
        siginfo_t info{};
        while (pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        sigprocmask(SIG_BLOCK, &gone, nullptr);
        SpeakerProcess = 0;
        int status = 0;
        const bool reaped = pid > 0 && waitpid(pid, &status, 0) == pid;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::ifstream f(out, std::ios::binary);
            const std::string wav((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            host::audio::WavImage img;
            if (host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, nullptr) &&
                img.format.bits == 16 && img.format.channels == 1) {
                samples->resize(img.length / 2);
                for (size_t i = 0; i < samples->size(); ++i)
                    (*samples)[i] = static_cast<int16_t>(img.data[2 * i] | (img.data[2 * i + 1] << 8));
                *rate = img.format.rate;
                ok = true;
            }
        }
    }
    unlink(in);
    unlink(out);
    return ok;
}

// The messages of a batch: the stretches between the long quiet parts.
std::vector<std::vector<int16_t>> Split(const std::vector<int16_t>& s, uint32_t rate) {
    std::vector<std::vector<int16_t>> pieces;
    const size_t gap = static_cast<size_t>(kSplitSeconds * rate);
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::abs(s[i]) <= kQuiet) ++i;
        if (i == s.size()) break;
        size_t end = i, quiet = 0, j = i;
        for (; j < s.size() && quiet < gap; ++j) {
            if (std::abs(s[j]) <= kQuiet) {
                ++quiet;
            } else {
                quiet = 0;
                end = j + 1;
            }
        }
        pieces.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(end));
        i = j;
    }
    return pieces;
}

// To the speech rate, low-passed first so nothing folds back.
std::vector<double> Resample(const std::vector<int16_t>& s, uint32_t rate) {
    std::vector<double> x(s.begin(), s.end());
    for (int pass = 0; pass < 2; ++pass) DemoFilter(&x, rate, DemoPass::Low, std::min(4800.0, rate * 0.4));
    std::vector<double> out(static_cast<size_t>(static_cast<uint64_t>(x.size()) * kSpeechRate / rate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double at = static_cast<double>(i) * rate / kSpeechRate;
        const size_t a = static_cast<size_t>(at);
        const size_t b = std::min(a + 1, x.size() - 1);
        out[i] = x[a] + (x[b] - x[a]) * (at - static_cast<double>(a));
    }
    return out;
}

// Every voice speaks up to the same peak, loud enough to stand clear of the
// engine in flight; the synthesiser's own level varies with voice and words.
void SpeakUp(std::vector<double>* x) {
    constexpr double kPeak = 29000;
    double top = 0;
    for (double v : *x) top = std::max(top, std::fabs(v));
    if (top > 0)
        for (double& v : *x) v *= kPeak / top;
}

// A radio: only the middle of the voice comes through, a little driven.
void RadioBand(std::vector<double>* x) {
    DemoFilter(x, kSpeechRate, DemoPass::High, 350);
    DemoFilter(x, kSpeechRate, DemoPass::Low, 2800);
    for (double& v : *x) v = 16000.0 * std::tanh(v / 12000.0);
}

std::string Pcm(const std::vector<double>& x, size_t frames) {
    std::string out(frames * 2, '\0');
    const size_t n = std::min(frames, x.size());
    for (size_t i = 0; i < n; ++i) {
        const double v = x[i];
        const auto q = static_cast<int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
        out[2 * i] = static_cast<char>(static_cast<uint16_t>(q) & 0xFF);
        out[2 * i + 1] = static_cast<char>(static_cast<uint16_t>(q) >> 8);
    }
    return out;
}

// The stand-in call of a message, in its full length.
std::string StandIn(const SpokenLine& line) {
    std::string sound = DemoSpeechTone(line.file.c_str());
    const size_t bytes = 2 * SpeechFrames(line.readingChars);
    if (sound.size() < bytes) sound.append(bytes - sound.size(), '\0');
    return sound.substr(0, bytes);
}

std::string Document(const std::vector<const SpokenLine*>& lines, const std::vector<int>& ratePercent) {
    std::string doc = "<speak>";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string said = Escaped(lines[i]->text);
        if (lines[i]->spell) said = "<say-as interpret-as=\"characters\">" + said + "</say-as>";
        if (ratePercent[i] != 100) said = "<prosody rate=\"" + std::to_string(ratePercent[i]) + "%\">" + said + "</prosody>";
        doc += "<s>" + said + "</s>" + kGap;
    }
    return doc + "</speak>";
}

}  // namespace

size_t SpeechFrames(size_t readingChars) { return std::max(kShortest, readingChars * kSpeechRate / 12); }

std::vector<std::string> Speak(Voice voice, const std::vector<SpokenLine>& lines) {
    static bool told = false;
    std::vector<std::string> out(lines.size());
    const std::string program = FindSynthesiser();
    if (program.empty()) {
        if (!told) std::printf("mkworld: %s is not installed: the spoken messages are stand-in calls\n", kSynthesiser);
        told = true;
        for (size_t i = 0; i < lines.size(); ++i) out[i] = StandIn(lines[i]);
        return out;
    }
    const VoiceStyle style = StyleOf(voice);
    // Rendered in batches; what runs over its time is said again faster.
    // A message with no words in it (a key's place only) is quiet.
    std::vector<size_t> todo;
    std::vector<int> rate(lines.size(), 100);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string said = Escaped(lines[i].text);
        if (std::any_of(said.begin(), said.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            todo.push_back(i);
        else
            out[i] = std::string(2 * SpeechFrames(lines[i].readingChars), '\0');
    }
    for (int round = 0; round < 3 && !todo.empty(); ++round) {
        std::vector<const SpokenLine*> batch;
        std::vector<int> rates;
        for (size_t i : todo) {
            batch.push_back(&lines[i]);
            rates.push_back(rate[i]);
        }
        std::vector<int16_t> samples;
        uint32_t hz = 0;
        std::vector<std::vector<int16_t>> pieces;
        if (Synthesise(program, style, Document(batch, rates), &samples, &hz) && hz >= 8000)
            pieces = Split(samples, hz);
        if (pieces.size() != batch.size()) {
            // Not the messages asked for: stand-in calls keep the files right.
            std::printf("mkworld: %s gave %zu messages for %zu: stand-in calls for them\n", kSynthesiser,
                        pieces.size(), batch.size());
            for (size_t i : todo) out[i] = StandIn(lines[i]);
            return out;
        }
        std::vector<size_t> again;
        for (size_t k = 0; k < todo.size(); ++k) {
            const size_t i = todo[k];
            std::vector<double> x = Resample(pieces[k], hz);
            if (voice == Voice::Radio) RadioBand(&x);
            SpeakUp(&x);
            const size_t frames = SpeechFrames(lines[i].readingChars);
            const size_t needed = x.size() + kQuietAfter;
            if (needed > frames && round < 2 && rate[i] < kFastestPercent) {
                rate[i] = std::min(kFastestPercent, static_cast<int>(rate[i] * static_cast<double>(needed) / frames) + 8);
                again.push_back(i);
                continue;
            }
            out[i] = Pcm(x, std::max(frames, needed));
        }
        todo = again;
    }
    return out;
}

}  // namespace mkworld
