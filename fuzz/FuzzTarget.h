// A reader of outside bytes under fuzzing. A target file holds one
//
//     HEMORA_FUZZ_TARGET(name) { ... hand data/size to the program's own parser ... }
//
// Built with HEMORA_FUZZ the body becomes the program's LLVMFuzzerTestOneInput; built into the
// replay test (HEMORA_FUZZ_REPLAY) it is registered under its name and run on every file of
// tests/fuzz-corpus/<name>/, so the normal build keeps every input the fuzzers found.
//
// A body catches only the errors its parser documents for malformed input (HemoraError); any other
// exception, a sanitizer report or an error window the target did not allow is a finding.
#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hemora::fuzz {

using Body = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;
    Body body;
};

// Once per process: an offscreen application, a workstation folder of its own, scripted dialogs,
// error windows routed to the handler below.
void setUp();
// Runs one input through a body: the per-input state is reset before and checked after.
void runOne(Body body, const std::uint8_t* data, std::size_t size);
// A parser whose malformed input is reported through the error window by design (the program's
// procedure steps): this input may show such windows.
void allowErrorWindows();
// Only the error windows whose protocol the check accepts (a parser's documented report of one
// malformed value); any other is unexpected as without allowing.
void allowErrorWindows(std::function<bool(const QString& protocol)> expected);
// The error windows this input has shown so far.
int errorWindowsSeen();
// Whether an error window's protocol reports this error number in this step of this procedure.
bool reports(const QString& protocol, const char* procedure, int step, int number);
// Where an error window that was not allowed goes: default prints its protocol and aborts, so
// the fuzzer keeps the input; the replay test turns it into a test failure.
void setUnexpectedErrorHandler(std::function<void(const QString& protocol)> handler);
// The workstation folder of this process (HEMORA_HOME).
QString homeFolder();

QByteArray bytes(const std::uint8_t* data, std::size_t size);

bool registerTarget(const char* name, Body body);
const std::vector<Target>& targets();

}  // namespace hemora::fuzz

#if defined(HEMORA_FUZZ_REPLAY)
#define HEMORA_FUZZ_TARGET(name)                                                                              \
    static void hemoraFuzzBody_##name(const std::uint8_t* data, std::size_t size);                           \
    [[maybe_unused]] static const bool hemoraFuzzRegistered_##name =                                          \
        ::hemora::fuzz::registerTarget(#name, &hemoraFuzzBody_##name);                                        \
    static void hemoraFuzzBody_##name(const std::uint8_t* data, std::size_t size)
#else
#define HEMORA_FUZZ_TARGET(name)                                                                              \
    static void hemoraFuzzBody_##name(const std::uint8_t* data, std::size_t size);                           \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                         \
    {                                                                                                         \
        ::hemora::fuzz::setUp();                                                                              \
        ::hemora::fuzz::runOne(&hemoraFuzzBody_##name, data, size);                                           \
        return 0;                                                                                             \
    }                                                                                                         \
    static void hemoraFuzzBody_##name(const std::uint8_t* data, std::size_t size)
#endif
