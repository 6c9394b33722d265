// sleighworks: plays the game in a window, or headless for tests and benchmarks.
#include <cstdio>

#include "app/CommandLine.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"

namespace {
// The game's name and where its files are, for the engine.
sw::AppIdentity Identity() {
    sw::AppIdentity app;
    app.productName = "Sleighworks";
    app.dataDirName = "sleighworks";
    app.contentVariable = "SLEIGHWORKS_CONTENT";
    app.contentDirs = {SW_CONTENT_DIR};
    app.generatedDirs = {SW_GENERATED_CONTENT_DIR};
    app.scenarioDirs = {SW_SCENARIO_DIR};
    return app;
}
}  // namespace

int main(int argc, char** argv) {
    sw::Engine::CatchQuitSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    sw::CommandLine cl = sw::ParseCommandLine(args);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "sleighworks: %s\n%s", cl.error.c_str(), sw::Usage());
        return 2;
    }
    if (cl.help) {
        std::fputs(sw::Usage(), stdout);
        return 0;
    }
    cl.options.app = Identity();
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    if (cl.checkContent) {
        std::string dir = cl.options.contentDir.empty() ? sw::Engine::FindContentDir(cl.options.app) : cl.options.contentDir;
        sw::World scratch;
        sw::Content content(dir, scratch);
        std::vector<std::string> problems;
        bool ok = content.CheckAll(problems);
        for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        if (problems.empty())
            std::fprintf(stderr, "%s: no problems\n", ok ? "content ok" : "content has errors");
        else
            std::fprintf(stderr, "%s: %zu problem%s\n", ok ? "content ok" : "content has errors", problems.size(),
                         problems.size() == 1 ? "" : "s");
        return ok ? 0 : 1;
    }
#ifdef __EMSCRIPTEN__
    // The page runs the frames after main has given up its stack: the engine lives on the heap.
    sw::Engine& engine = *new sw::Engine(cl.options);
#else
    sw::Engine engine(cl.options);
#endif
    ConfigureGame(engine);
    return engine.Run();
}
