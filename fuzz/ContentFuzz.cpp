// Any text as one content file (a scene, a template, an asset or the build list): the
// checker and the scene loader report problems and never crash, hang or leak.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/engine/content/TestTypes.h"

namespace fs = std::filesystem;

namespace {

fs::path ScratchRoot() {
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
    return base / ("sw_fuzz_content_" + std::to_string(getpid())) / "content";
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The content tests' folder around the fuzzed file, so references have something to find.
void WriteFixedFiles(const fs::path& root) {
    fs::copy(fs::path(SW_SOURCE_DIR) / "tests/scenarios/content", root, fs::copy_options::recursive);
    Write(root / "templates/door.json", R"({"name": "Door", "components": [{"type": "CtSlot", "Index": 2}]})");
    Write(root / "assets/list.json", R"({"type": "CtCatalogue", "Items": ["a", "b"]})");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path root = [] {
        sw::Log::SetStderrEnabled(false);
        sw::test::RegisterTestTypes();
        const fs::path r = ScratchRoot();
        fs::remove_all(r);
        fs::create_directories(r);
        WriteFixedFiles(r);
        return r;
    }();
    if (size == 0) return 0;
    sw::Log::ClearCapture();
    sw::test::AwakeLog().clear();

    // The first byte picks the role of the text; the build list always names the scene.
    const char* const roles[] = {"scenes/s.json", "templates/t.json", "assets/a.json", "build.json"};
    const std::string role = roles[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const char* r : roles) fs::remove(root / r);
    if (role != "build.json") Write(root / "build.json", R"({"scenes": ["scenes/s.json"]})");
    if (role == "templates/t.json")
        Write(root / "scenes/s.json", R"({"objects": [{"template": "templates/t.json"}]})");
    if (role == "assets/a.json")
        Write(root / "scenes/s.json",
              R"({"objects": [{"name": "A", "components": [{"type": "CtMover", "Catalogue": "assets/a.json"}]}]})");
    Write(root / role, text);

    {
        sw::World world;
        sw::Content content(root, world);
        std::vector<std::string> problems;
        content.CheckAll(problems);
    }
    {
        sw::World world;
        sw::Content content(root, world);
        content.LoadSceneByIndex(0);
        world.Step(1.0f / 60.0f);
    }
    return 0;
}
