#pragma once
// Readable texts for processor faults, so a fault that nothing handles is
// reported as run-time error 10000 "MyExceptionFilter" with a text a user (and
// support) can recognise.
#include <cstdint>
#include <string>

namespace kvx {

inline constexpr int kExceptionErrorNumber = 10000;
inline constexpr const char* kExceptionErrorSource = "MyExceptionFilter";

// Exception code -> text; unknown codes give "Unknown (&HXXXXXXXX)".
std::string GetExceptionText(uint32_t code);

// One record of a chain of nested faults; the innermost one is reported.
struct ExceptionRecord {
    uint32_t code = 0;
    const ExceptionRecord* nested = nullptr;
};
uint32_t InnermostExceptionCode(const ExceptionRecord& record);

// The exception code that corresponds to a POSIX fault signal and its si_code
// (SIGSEGV, SIGFPE, SIGILL, SIGBUS); 0 for any other signal.
uint32_t ExceptionCodeForSignal(int signal, int signalCode);

// Writes the report of a fault to standard error and to the message file
// (opened on demand, appended to). Safe inside a signal handler: no allocation.
// messageFile may be null.
void WriteFaultReport(uint32_t code, const char* messageFile);

// Installs handlers for SIGSEGV, SIGFPE, SIGILL and SIGBUS that report the
// fault (WriteFaultReport, message file programFolder/"KorvexError.txt") and end
// the program with the same signal. A processor fault is never continued.
void InstallFaultHandlers(const std::string& programFolder);
void RemoveFaultHandlers();

}  // namespace kvx
