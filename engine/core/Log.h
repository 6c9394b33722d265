#pragma once
// The engine's log: levelled lines to a stderr sink, plus an in-memory capture for tests
// and for the run report.
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    static void SetStderrEnabled(bool enabled);

    // Every line written since the last ClearCapture (bounded, oldest dropped first).
    // Debug lines are kept only while a ScopedLogCapture is alive: nothing else reads them
    // (stderr shows them when its level is Debug), and a game logging one every few
    // frames would otherwise fill memory with them.
    static const std::vector<LogLine>& Captured();
    static void ClearCapture();
    // Every Error line of the run, kept for the report (bounded).
    static const std::vector<std::string>& Errors();
    static bool Contains(std::string_view fragment, LogLevel atLeast = LogLevel::Debug);
    // Counts the scopes that want Debug lines kept (ScopedLogCapture).
    static void CaptureDebug(bool on);
};

// The message of a caught error, for log lines ("unknown error" when it is no exception).
std::string ErrorText(std::exception_ptr error);

// Captures log lines for the lifetime of the scope (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture() {
        Log::ClearCapture();
        Log::CaptureDebug(true);
    }
    ~ScopedLogCapture() {
        Log::CaptureDebug(false);
        Log::ClearCapture();
    }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    const std::vector<LogLine>& Lines() const { return Log::Captured(); }
    bool Contains(std::string_view fragment) const { return Log::Contains(fragment); }
    size_t Count(std::string_view fragment) const;
};

}  // namespace sw
