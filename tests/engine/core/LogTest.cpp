#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace sw {
namespace {

// Debug lines are kept only while a capture asks for them; other levels always are.
TEST(Log, KeepsDebugLinesOnlyWhileACaptureIsOpen) {
    Log::SetStderrEnabled(false);
    Log::ClearCapture();
    Log::Debug("cross: unseen");
    Log::Info("kept info");
    EXPECT_FALSE(Log::Contains("cross: unseen"));
    EXPECT_TRUE(Log::Contains("kept info"));
    {
        ScopedLogCapture capture;
        Log::Debug("cross: seen");
        EXPECT_TRUE(capture.Contains("cross: seen"));
        {
            ScopedLogCapture inner;
        }
        Log::Debug("cross: still seen");
        EXPECT_TRUE(capture.Contains("cross: still seen")) << "an inner capture ending keeps the outer one's debug lines";
    }
    Log::Debug("cross: unseen again");
    EXPECT_FALSE(Log::Contains("cross: unseen again"));
    Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace sw
