/*
 * Turns a fatal processor signal into a one-line report on standard error and in a message file,
 * then lets the process die of that same signal. InstallFaultHandlers prepares what OnFault reads
 * later: the file name, the alternate stack and the low end of the calling thread's stack. OnFault
 * maps the signal to a code and the code to a text, and writes it with fixed buffers and plain
 * system calls, since the heap may be unusable after a fault.
 */
#include "shell/exceptions.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <utility>

namespace kvx {

namespace {
constexpr std::array<std::pair<uint32_t, const char*>, 23> kTexts = {{
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single Step"},
    {0xC0000005u, "Access Violation"},
    {0xC0000006u, "In Page Error"},
    {0xC0000008u, "Invalid Handle"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Non Continuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide By Zero"},
    {0xC000008Fu, "Floating Point Inexact Result"},
    {0xC0000090u, "Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide By Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC000013Au, "Control-C Exit"},
}};

// The result points at a string literal, so it can be used in a signal handler; nullptr tells the
// caller to build the unknown text itself.
const char* KnownText(uint32_t code) {
    for (const auto& [c, text] : kTexts)
        if (c == code) return text;
    return nullptr;
}

// "Unknown (&HXXXXXXXX)" into buf without allocating.
void UnknownText(uint32_t code, char (&buf)[32]) {
    static const char digits[] = "0123456789ABCDEF";
    std::memcpy(buf, "Unknown (&H", 11);
    // Takes the highest four bits first and keeps leading zeros: for 0xC0000194, i = 0 shifts by
    // 28 and gives C, i = 7 shifts by 0 and gives 4. The digits fill buf[11] to buf[18].
    for (int i = 0; i < 8; ++i) buf[11 + i] = digits[(code >> (28 - 4 * i)) & 0xF];
    buf[19] = ')';
    buf[20] = '\0';
}

char g_messageFile[4096];
// The installing thread's stack: a fault just below its end is the stack
// running out, not a stray pointer.
uintptr_t g_stackLow = 0;
const int kFaultSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS};
// Room to report a stack overflow, whose handler cannot run on the full stack.
alignas(16) char g_altStack[64 * 1024];

void OnFault(int sig, siginfo_t* info, void*) {
    uint32_t code = ExceptionCodeForSignal(sig, info ? info->si_code : 0);
    if (sig == SIGSEGV && info && g_stackLow != 0) {
        const auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
        // Accepts addresses from 1 MiB below the stack's low end to 64 KiB above it. With
        // g_stackLow 0x800000 that is 0x700000 up to, but not including, 0x810000. Adding on the
        // left avoids an unsigned wrap when g_stackLow is small.
        if (addr + (1u << 20) >= g_stackLow && addr < g_stackLow + (64u << 10)) code = 0xC00000FDu;
    }
    WriteFaultReport(code, g_messageFile[0] ? g_messageFile : nullptr);
    // End with the same signal so the system sees what happened.
    std::signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so without the unblocking raise would only
    // leave it pending and the process would end through _exit instead.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    _exit(128 + sig);
}
}  // namespace

std::string GetExceptionText(uint32_t code) {
    if (const char* text = KnownText(code)) return text;
    char buf[32];
    UnknownText(code, buf);
    return buf;
}

// Follows the links to the last record; a record with no nested one gives its own code. The chain
// must end in null, as a cycle would never finish.
uint32_t InnermostExceptionCode(const ExceptionRecord& record) {
    const ExceptionRecord* r = &record;
    while (r->nested) r = r->nested;
    return r->code;
}

uint32_t ExceptionCodeForSignal(int signal, int signalCode) {
    switch (signal) {
        case SIGSEGV: return 0xC0000005u;
        case SIGILL: return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
        case SIGBUS: return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
        case SIGFPE:
            switch (signalCode) {
                case FPE_INTDIV: return 0xC0000094u;
                case FPE_INTOVF: return 0xC0000095u;
                case FPE_FLTDIV: return 0xC000008Eu;
                case FPE_FLTOVF: return 0xC0000091u;
                case FPE_FLTUND: return 0xC0000093u;
                case FPE_FLTRES: return 0xC000008Fu;
                case FPE_FLTSUB: return 0xC000008Cu;
                default: return 0xC0000090u;
            }
        default: return 0;
    }
}

void WriteFaultReport(uint32_t code, const char* messageFile) {
    char unknown[32];
    const char* text = KnownText(code);
    if (!text) {
        UnknownText(code, unknown);
        text = unknown;
    }
    const char* parts[] = {"Korvex: run-time error 10000 (MyExceptionFilter): ", text,
                           ". The program ends.\n"};
    // write may take only part of the text, so the loop goes on from where it stopped. An error
    // drops the rest for this descriptor only; the other destination still gets its turn.
    auto writeAll = [&](int fd) {
        for (const char* p : parts) {
            size_t len = std::strlen(p);
            while (len > 0) {
                const ssize_t n = ::write(fd, p, len);
                if (n <= 0) return;
                p += n;
                len -= static_cast<size_t>(n);
            }
        }
    };
    writeAll(STDERR_FILENO);
    if (messageFile) {
        const int fd = ::open(messageFile, O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd >= 0) {
            writeAll(fd);
            ::close(fd);
        }
    }
}

void InstallFaultHandlers(const std::string& programFolder) {
    // Built now because the handler must not allocate.
    std::snprintf(g_messageFile, sizeof g_messageFile, "%s/KorvexError.txt", programFolder.c_str());
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    sigaltstack(&alt, nullptr);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        // low is the stack's lowest address, the end it grows towards. If either query fails,
        // g_stackLow keeps its value, and at 0 OnFault skips the overflow test.
        if (pthread_attr_getstack(&attr, &low, &size) == 0) {
            g_stackLow = reinterpret_cast<uintptr_t>(low);
        }
        pthread_attr_destroy(&attr);
    }
    struct sigaction sa{};
    sa.sa_sigaction = OnFault;
    // SA_RESETHAND restores the default action on entry, so a repeat of the same fault inside the
    // handler cannot call it again.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFaultSignals) sigaction(sig, &sa, nullptr);
}

void RemoveFaultHandlers() {
    for (int sig : kFaultSignals) std::signal(sig, SIG_DFL);
    g_messageFile[0] = '\0';
}

}  // namespace kvx
