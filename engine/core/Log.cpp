/*
 * Prints a line to stderr if its level passes, then keeps a bounded copy in one process-wide state
 * that the reading calls share. Captured lines and errors are separate stores, so clearing the
 * capture leaves the errors for the report.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace sw {
namespace {
struct LogState {
    LogLevel stderrLevel = LogLevel::Info;
    bool stderrEnabled = true;
    int debugCaptures = 0;
    std::vector<LogLine> captured;
    std::vector<std::string> errors;
};
LogState& State() {
    static LogState s;
    return s;
}
constexpr size_t kMaxCaptured = 10000;
constexpr size_t kMaxErrors = 1000;
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (s.stderrEnabled && level >= s.stderrLevel)
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    // Tested after the stderr output, so a Debug line can still be printed when no scope wants it
    // kept.
    if (level == LogLevel::Debug && s.debugCaptures == 0) return;
    // Dropping half at once spares a shift on every write: at 10000 lines the oldest 5000 go, and
    // the new one makes 5001. Errors do the opposite and keep the first 1000.
    if (s.captured.size() >= kMaxCaptured) s.captured.erase(s.captured.begin(), s.captured.begin() + kMaxCaptured / 2);
    s.captured.push_back({level, std::string(text)});
    if (level == LogLevel::Error && s.errors.size() < kMaxErrors) s.errors.emplace_back(text);
}

void Log::SetStderrEnabled(bool enabled) { State().stderrEnabled = enabled; }
const std::vector<LogLine>& Log::Captured() { return State().captured; }
void Log::ClearCapture() { State().captured.clear(); }
// A count, not a flag, so the end of a nested scope leaves the outer one still capturing.
void Log::CaptureDebug(bool on) { State().debugCaptures += on ? 1 : -1; }
const std::vector<std::string>& Log::Errors() { return State().errors; }

bool Log::Contains(std::string_view fragment, LogLevel atLeast) {
    for (const LogLine& l : State().captured)
        if (l.level >= atLeast && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
size_t ScopedLogCapture::Count(std::string_view fragment) const {
    size_t n = 0;
    for (const LogLine& l : Log::Captured())
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace sw
