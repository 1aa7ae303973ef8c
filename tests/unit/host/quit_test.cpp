#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/quit.h"
#include "platform/dos.h"

namespace {

// Puts the default disposition back, whatever a test installed.
class QuitSignals : public ::testing::Test {
protected:
    void SetUp() override { host::ClearQuitRequest(); }
    void TearDown() override {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) std::signal(sig, SIG_DFL);
        host::ClearQuitRequest();
    }
};

// A closed terminal's hangup and the quit key (Ctrl+\) too: the run ends
// with the result written back.
TEST_F(QuitSignals, TerminateInterruptHangupAndQuitRaiseTheQuitRequest) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        host::CatchQuitSignals();
        EXPECT_FALSE(host::QuitRequested());
        std::raise(sig);
        EXPECT_TRUE(host::QuitRequested());
        host::ClearQuitRequest();
    }
}

// kn starts the program with the quit signals blocked: one that came before
// the handlers were in place is taken as a quit once they are.
TEST_F(QuitSignals, ASignalBlockedBeforeTheHandlersIsTakenOnceTheyAreIn) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
        std::raise(sig);
        EXPECT_FALSE(host::QuitRequested());
        host::CatchQuitSignals();
        EXPECT_TRUE(host::QuitRequested());
        sigset_t now;
        sigprocmask(SIG_SETMASK, &old, &now);
        EXPECT_FALSE(sigismember(&now, sig));
        host::ClearQuitRequest();
    }
}

TEST_F(QuitSignals, InterruptWithBreakCheckingOffIsAQuitNotAnEnd) {
    std::signal(SIGINT, SIG_DFL);
    InstallCritErrHandler(nullptr);
    std::raise(SIGINT);   // would end the test program if it were not caught
    EXPECT_TRUE(host::QuitRequested());
    RestoreCritErrHandler();
}

TEST_F(QuitSignals, AnInterruptIgnoredFromTheStartStaysIgnored) {
    std::signal(SIGINT, SIG_IGN);
    host::CatchQuitSignals();
    InstallCritErrHandler(nullptr);
    std::raise(SIGINT);
    EXPECT_FALSE(host::QuitRequested());
    RestoreCritErrHandler();
}

// "| head", a pager quit: the write fails and the run flies on, no quit.
TEST_F(QuitSignals, AWriteToAClosedOutputFailsWithoutEndingTheRun) {
    host::CatchQuitSignals();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    std::raise(SIGPIPE);
    EXPECT_FALSE(host::QuitRequested());
}

// nohup: a run that is to outlive its terminal keeps flying.
TEST_F(QuitSignals, AHangupIgnoredFromTheStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    host::CatchQuitSignals();
    std::raise(SIGHUP);
    EXPECT_FALSE(host::QuitRequested());
}

}  // namespace
