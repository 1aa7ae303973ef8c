// A child that a test forks (a death test's, or the test's own) ends without
// first tearing down the test framework's record of every test in the
// program, which it inherited. Under the sanitizers that teardown took most
// of each child's time (each of its thousands of frees copies a page of the
// parent's memory) and it checks nothing of the code under test. All else
// still runs at the child's exit, in the usual order: this handler is
// registered before any static object of the program is made, just after the
// framework's record, and a program's exit runs its handlers in the reverse
// order. The sanitizers' leak check, which would come last, is made here.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

// The leak checker, where the program carries it (in the fuzz configuration
// the tests' own code is built without the sanitizers, which the code under
// test brings).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

bool g_forked = false;

void EndChild(int status, void*) {
    if (!g_forked) return;  // the test program itself ends as usual
    std::fflush(nullptr);
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    _exit(status);
}

struct ChildExit {
    ChildExit() {
        testing::UnitTest::GetInstance();
        on_exit(EndChild, nullptr);
        pthread_atfork(nullptr, nullptr, [] { g_forked = true; });
    }
};

// Made before every other static object (101 is the first priority a program may use).
__attribute__((init_priority(101))) const ChildExit g_childExit;

}  // namespace
