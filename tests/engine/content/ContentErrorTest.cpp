// Content problems: each names the file, the JSON path, what was expected and what was
// found; loading goes on so that every problem is reported; paths stay in the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/content/Content.h"
#include "engine/content/ContentPath.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/engine/content/TestTypes.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// A content folder written by the test, inside a scratch directory of its own.
class TempContent {
public:
    // The process id and a counter go into the name, so two instances in one process, or test
    // processes running side by side, do not share a folder. The content folder sits one level
    // below the scratch folder, which leaves room beside it for files that are outside the content
    // but still cleaned up.
    TempContent() {
        static int counter = 0;
        base_ = fs::temp_directory_path() /
                ("sw_content_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root());
    }
    // Removes the scratch folder as a whole, so files a test placed next to the content folder go
    // too.
    ~TempContent() { fs::remove_all(base_); }
    fs::path root() const { return base_ / "content"; }
    fs::path base() const { return base_; }
    // Takes a path relative to the content folder and creates the folders it needs first, because
    // an output stream does not create them. Writing to a path again replaces the file.
    void Write(const fs::path& rel, const std::string& text) const {
        fs::create_directories((root() / rel).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a load on the next line sees the full text.
        std::ofstream(root() / rel) << text;
    }

private:
    fs::path base_;
};

// One row of the table: the files to write and the complete set of messages that loading the scene
// must give. The test also compares the number of messages, so a row has to list the follow-up
// messages too, not just the first cause.
struct ErrorCase {
    const char* name;
    std::map<std::string, std::string> files;  // scenes/s.json is the scene loaded
    std::vector<std::string> expected;         // whole messages, each must be reported
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// A template with one child, Door. The override case asks for "Door/Nope", so the first step of
// the path exists and the second does not. It is defined above the table because the table copies
// it during static initialisation, which follows the order of definition in a file.
const std::string kT = R"({"name": "T", "components": [{"type": "CtMover"}], "children": [{"name": "Door"}]})";

// An error inside a template or asset usually brings a second message at the place in the scene
// that uses it; the number too large for a double in a template is the exception and gives one.
// Both such numbers, 1e400 and -2e308, lie beyond the largest double, about 1.8e308. In the broken
// JSON row the second line has two spaces, a brace, the quoted name in columns 4 to 9, a colon and
// a space, which puts the unexpected brace in column 12.
const ErrorCase kCases[] = {
    {"wrong field type",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "CtMover", "Speed": "fast"}]}]})"}},
     {R"(scenes/s.json: objects[0].components[0].Speed: expected a number, found the string "fast")"}},
    {"wrong kind in a list of references",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "CtMover", "Slots": [3]}]}]})"}},
     {R"(scenes/s.json: objects[0].components[0].Slots[0]: expected a reference (an object path, {"template": path} or {"asset": path}), found the int 3)"}},
    {"dangling reference in a scene",
     {{"scenes/s.json",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "CtMover", "Target": "A/Nope"}]}]}]})"}},
     {R"(scenes/s.json: objects[0].children[0].components[0].Target: expected an object at path "A/Nope" in this scene, found nothing)"}},
    {"dangling reference in a template",
     {{"templates/t.json", R"({"name": "T", "components": [{"type": "CtMover", "Target": "Missing"}]})"},
      {"scenes/s.json", R"({"objects": [{"template": "templates/t.json"}]})"}},
     {R"(templates/t.json: components[0].Target: expected an object at path "Missing" in this template, found nothing)",
      R"(scenes/s.json: objects[0].template: expected a template that loads, found errors in "templates/t.json")"}},
    {"unknown component type",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Foo"}]}]})"}},
     {R"(scenes/s.json: objects[0].components[0].type: expected a component type, found "Foo")"}},
    {"referenced object lacks the component",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "CtMover", "Slot": "A"}]}]})"}},
     {R"(scenes/s.json: objects[0].components[0].Slot: expected a CtSlot on "A", found none)"}},
    {"override of a child the template lacks",
     {{"templates/t.json", kT},
      {"scenes/s.json", R"({"objects": [{"template": "templates/t.json", "overrides": {"Door/Nope": [{"type": "CtSlot"}]}}]})"}},
     {R"(scenes/s.json: objects[0].overrides["Door/Nope"]: expected an object at path "Door/Nope" in the template "templates/t.json", found nothing)"}},
    {"missing template file",
     {{"scenes/s.json", R"({"objects": [{"template": "templates/none.json"}]})"}},
     {R"(scenes/s.json: objects[0].template: expected a file "templates/none.json", found nothing)"}},
    {"template placed inside itself",
     {{"templates/loop.json", R"({"name": "L", "children": [{"template": "templates/loop.json"}]})"},
      {"scenes/s.json", R"({"objects": [{"template": "templates/loop.json"}]})"}},
     {R"(templates/loop.json: children[0].template: expected a template that does not contain itself, found "templates/loop.json" placed inside itself)",
      R"(scenes/s.json: objects[0].template: expected a template that loads, found errors in "templates/loop.json")"}},
    {"asset file of a component type",
     {{"assets/a.json", R"({"type": "CtSlot"})"},
      {"scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "CtMover", "Catalogue": "assets/a.json"}]}]})"}},
     {R"(assets/a.json: type: expected an asset type, found the component type "CtSlot")",
      R"(scenes/s.json: objects[0].components[0].Catalogue: expected an asset that loads, found errors in "assets/a.json")"}},
    {"misspelt object key, missing name and a non-bool enabled, all in one pass",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "postion": [0, 0, 0]},
                                        {"components": [{"type": "CtSlot", "enabled": 1}]}]})"}},
     {R"(scenes/s.json: objects[0].postion: expected a key of an object (name, tag, active, position, rotation, scale, components, children), found "postion")",
      R"(scenes/s.json: objects[1]: expected a "name", found nothing)",
      R"(scenes/s.json: objects[1].components[0].enabled: expected a bool, found the int 1)"}},
    {"a scale that is neither three numbers nor one",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "scale": "big"}, {"name": "B", "scale": [1, 2]}]})"}},
     {R"(scenes/s.json: objects[0].scale: expected [x, y, z] or one number, found the string "big")",
      R"(scenes/s.json: objects[1].scale: expected [x, y, z], found an array of 2)"}},
    {"broken JSON",
     {{"scenes/s.json", "{\"objects\": [\n  {\"name\": }\n]}"}},
     {R"(scenes/s.json: objects[0].name: expected valid JSON, found a parse error at line 2, column 12: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal)"}},
    {"a number too large for a double, after finished values of every kind",
     {{"scenes/s.json", R"({"objects": [{"name": "A", "components": []}, {"name": "B", "position": [0, 1e400, 0]}]})"}},
     {R"(scenes/s.json: objects[1].position[1]: expected a number a double can hold, found 1e400)"}},
    {"a number too large for a double in a template",
     {{"templates/t.json", R"({"name": "T", "components": [{"type": "CtMover", "Speed": -2e308}]})"},
      {"scenes/s.json", R"({"objects": [{"template": "templates/t.json"}]})"}},
     {R"(templates/t.json: components[0].Speed: expected a number a double can hold, found -2e308)"}},
};

class ContentErrors : public ::testing::TestWithParam<ErrorCase> {
protected:
    // Runs before each row, so registering the types has to bear being repeated. The awake log is
    // shared by the whole process; entries left by an earlier test would break the check that
    // nothing was activated.
    void SetUp() override {
        RegisterTestTypes();
        AwakeLog().clear();
    }
};

// Writes the files of the row, loads the scene and compares the messages in both directions: each
// expected one must be there, and there may be no others.
TEST_P(ContentErrors, SceneLoadFailsWithFileAndJsonPathInEveryMessage) {
    const ErrorCase& c = GetParam();
    // Declared before the world and the content, so it is destroyed after them and the folder
    // exists for as long as they do.
    TempContent dir;
    for (auto& [rel, text] : c.files) dir.Write(rel, text);
    World world;
    Content content(dir.root(), world);
    // Opened before the load, so that the messages logged during it are captured.
    ScopedLogCapture log;
    EXPECT_FALSE(content.LoadScene("scenes/s.json"));
    for (const std::string& m : c.expected) {
        // Compares whole strings, so file, JSON path and wording must all match. The position in
        // the list does not matter here; the order of messages is pinned down by the CheckAll
        // tests instead.
        EXPECT_NE(std::find(content.Errors().begin(), content.Errors().end(), m), content.Errors().end())
            << "missing: " << m << "\ngot: " << ::testing::PrintToString(content.Errors());
        // Loading a scene must log each message as well as store it, unlike CheckAll, which only
        // hands its problems back.
        EXPECT_TRUE(log.Contains(m));
    }
    // Since the expected messages of a row differ from one another and each was looked for above,
    // an equal count leaves no room for an extra or repeated message.
    EXPECT_EQ(content.Errors().size(), c.expected.size()) << ::testing::PrintToString(content.Errors());
    EXPECT_TRUE(AwakeLog().empty()) << "a scene with errors is never activated";
}

// Turns the row's description into a test name, in which GoogleTest does not accept spaces or
// punctuation: "broken JSON" becomes "broken_JSON". The names must also be unique, so two
// descriptions may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, ContentErrors, ::testing::ValuesIn(kCases), [](const auto& testInfo) {
    std::string n;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char ch : std::string(testInfo.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// Covers the whole folder in one pass: the build list, the scenes it names, what those scenes use,
// and then the files nothing refers to.
TEST(ContentCheck, ReportsEveryProblemOfEveryFileOnce) {
    RegisterTestTypes();
    TempContent dir;
    // One scene that exists, one that is missing and one path that leaves the folder, so the list
    // gives two different problems while the good entry is still checked.
    dir.Write("build.json", R"({"scenes": ["scenes/a.json", "scenes/missing.json", "../x.json"]})");
    // The file has a single expected message, the one about the number, although Weight is not
    // among the fields the type describes.
    dir.Write("assets/huge.json", R"({"type": "CtCatalogue", "Items": ["a"], "Weight": 1e400})");
    // The first component has an unknown type, yet the second is still checked. Its two references
    // fail in different ways: Target names an object that is not there, and Spawn names a template
    // that exists but has an error of its own.
    dir.Write("scenes/a.json", R"({"objects": [{"name": "A", "components": [{"type": "Foo"},
                                  {"type": "CtMover", "Target": "Nope", "Spawn": {"template": "templates/used.json"}}]}]})");
    // Reached through the scene and also part of the folder, so this is the file that could be
    // reported twice; the expected list has its problem once.
    dir.Write("templates/used.json", R"({"name": "U", "components": [{"type": "CtSlot", "Index": 1.5}]})");
    dir.Write("templates/orphan.json", R"({"name": "O", "components": [{"type": "CtMover", "Speed": true}]})");
    dir.Write("assets/bad.json", R"({"type": "Nope"})");
    // A valid file among the bad ones; it must add nothing to the list.
    dir.Write("assets/good.json", R"({"type": "CtCatalogue", "Items": ["a"]})");
    // Not named in the build list, but still checked.
    dir.Write("scenes/b.json", R"({"objects": [{"name": "B", "postion": [0, 0, 0]}]})");
    World world;
    Content content(dir.root(), world);
    ScopedLogCapture log;
    // Starts with an entry to show that CheckAll appends to the caller's list and does not clear
    // it.
    std::vector<std::string> problems{"kept"};
    EXPECT_FALSE(content.CheckAll(problems));
    // The order is part of the contract. Problems of the build list come first, then its scenes in
    // listed order, then the remaining files by path. A template's own problem precedes the
    // message at the place that uses it. The missing Target comes after Spawn although it is
    // written first in the JSON.
    const std::vector<std::string> expected = {
        "kept",
        R"(build.json: scenes[2]: expected a path inside the content folder, found ".." in "../x.json")",
        R"(scenes/a.json: objects[0].components[0].type: expected a component type, found "Foo")",
        R"(templates/used.json: components[0].Index: expected an int, found the number 1.5)",
        R"(scenes/a.json: objects[0].components[1].Spawn: expected a template that loads, found errors in "templates/used.json")",
        R"(scenes/a.json: objects[0].components[1].Target: expected an object at path "Nope" in this scene, found nothing)",
        "scenes/missing.json: expected a file, found nothing",
        R"(assets/bad.json: type: expected an asset type, found "Nope")",
        R"(assets/huge.json: Weight: expected a number a double can hold, found 1e400)",
        R"(scenes/b.json: objects[0].postion: expected a key of an object (name, tag, active, position, rotation, scale, components, children), found "postion")",
        R"(templates/orphan.json: components[0].Speed: expected a number, found true)",
    };
    EXPECT_EQ(problems, expected);
    // The content object counts only its own ten problems; the eleventh entry in the list is the
    // one the caller put there.
    EXPECT_EQ(content.Errors().size(), expected.size() - 1);
    EXPECT_FALSE(log.Contains("postion")) << "the checker hands its problems back instead of logging them";
}

// Compares the two ways of reporting a repeated problem: the checker folds the repeats into one
// entry with a count, while a load for play counts each one but logs it once.
TEST(ContentCheck, OneBrokenTemplatePlacedManyTimesIsOneProblemAndIsLoggedOnceWhenAGameLoadsIt) {
    RegisterTestTypes();
    TempContent dir;
    dir.Write("build.json", R"({"scenes": ["scenes/a.json"]})");
    dir.Write("templates/bad.json", R"({"name": "U", "components": [{"type": "CtSlot", "Index": 1.5}]})");
    // Three placements of the same broken template, one of them with a name of its own, and an
    // unrelated error last to show that folding does not swallow what follows.
    dir.Write("scenes/a.json", R"({"objects": [{"template": "templates/bad.json"}, {"template": "templates/bad.json"},
                                              {"template": "templates/bad.json", "name": "Third"},
                                              {"name": "Fine", "components": [{"type": "Foo"}]}]})");
    std::vector<std::string> problems;
    {
        // The inner block ends this world and content before the load below, so that load starts
        // with fresh ones and cannot profit from what the check has already read.
        World world;
        Content content(dir.root(), world);
        EXPECT_FALSE(content.CheckAll(problems));
    }
    // Three placements make one entry at the first place, objects[0], plus "2 more places". The
    // broken field inside the template is a separate entry and comes first.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  R"(templates/bad.json: components[0].Index: expected an int, found the number 1.5)",
                  R"(scenes/a.json: objects[0].template: expected a template that loads, found errors in "templates/bad.json" (the same at 2 more places in this file))",
                  R"(scenes/a.json: objects[3].components[0].type: expected a component type, found "Foo")"}));
    // Loading the scene for play logs each problem once, and the load still fails.
    World world;
    Content content(dir.root(), world);
    ScopedLogCapture log;
    // Index 0 is the first entry of the scene list in build.json, here scenes/a.json.
    EXPECT_FALSE(content.LoadSceneByIndex(0));
    int loadsLogged = 0;
    // Each matching line adds one, so the sum is the number of log lines about the placements.
    for (const LogLine& line : log.Lines()) loadsLogged += line.text.find("expected a template that loads") != std::string::npos;
    EXPECT_EQ(loadsLogged, 1);
    // One for the field in the template, three for its placements and one for the unknown
    // component type.
    EXPECT_EQ(content.Errors().size(), 5u) << "every report is still counted";
}

// A key must be unique within one file, after templates and their overrides have been applied. The
// template file holds key k as well, but that does not count against the scene.
TEST(ContentCheck, AKeyClaimedTwiceInAFileNamesBothPlaces) {
    RegisterTestTypes();
    TempContent dir;
    dir.Write("build.json", R"({"scenes": ["scenes/s.json"]})");
    // One entry in PerStage is enough while no content raises the stage, so the table check stays
    // silent and only the keys are reported.
    dir.Write("templates/saver.json", R"({"name": "S", "components": [{"type": "CtSaver", "Key": "k", "PerStage": [0]}]})");
    // A and C both take k from the template, while B replaces it with b, which E then uses again
    // deep inside D. That makes two clashes, one between placements and one between an override
    // and a plain child object.
    dir.Write("scenes/s.json", R"({"objects": [
          {"template": "templates/saver.json", "name": "A"},
          {"template": "templates/saver.json", "name": "B", "components": [{"type": "CtSaver", "Key": "b"}]},
          {"template": "templates/saver.json", "name": "C"},
          {"name": "D", "children": [{"name": "E", "components": [{"type": "CtSaver", "Key": "b", "PerStage": [0]}]}]}]})");
    World world;
    Content content(dir.root(), world);
    std::vector<std::string> problems;
    EXPECT_FALSE(content.CheckAll(problems));
    // The message belongs to the later claim and names the earlier one in brackets: C at
    // objects[2] points back to A at objects[0], and E points back to B.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  R"(scenes/s.json: objects[2]: C (CtSaver): expected each saver key once in the file, found k also on A (CtSaver) (objects[0]))",
                  R"(scenes/s.json: objects[3].children[0]: D/E (CtSaver): expected each saver key once in the file, found b also on B (CtSaver) (objects[1]))"}));
}

// Runs the same scene twice, first with one reachable stage and then with three, to show that the
// required table length follows from what the content can set.
TEST(ContentCheck, PerLevelTablesMustReachEveryLevelContentCanSet) {
    RegisterTestTypes();  // one stage is reached whatever content says
    TempContent dir;
    dir.Write("build.json", R"({"scenes": ["scenes/a.json"]})");
    dir.Write("templates/saver.json", R"({"name": "S", "components": [{"type": "CtSaver", "Key": "t", "PerStage": [1, 2, 3]}]})");
    // The tables have no entries, three entries from the template, and two from an override. Each
    // component ends up with a key of its own, so no key clash mixes into the result.
    dir.Write("scenes/a.json", R"({"objects": [{"name": "Empty", "components": [{"type": "CtSaver", "Key": "a"}]},
                                              {"template": "templates/saver.json"},
                                              {"template": "templates/saver.json", "name": "Short",
                                               "components": [{"type": "CtSaver", "Key": "s", "PerStage": [1, 2]}]}]})");
    std::vector<std::string> problems;
    {
        World world;
        Content content(dir.root(), world);
        EXPECT_FALSE(content.CheckAll(problems));
        // With only stage 0 reachable, one entry is enough: the tables of two and three pass, and
        // only the empty one is reported.
        EXPECT_EQ(problems, std::vector<std::string>{
                                R"(scenes/a.json: objects[0].components[0].PerStage: expected an entry for the 1 stage level that can be reached, found 0)"});
    }
    // An asset that sets stage 2 makes three stages reachable: only the full table passes.
    dir.Write("assets/up.json", R"({"type": "CtStageUp", "Stage": 2})");
    // CheckAll appends, so without this the problem from the first pass would still be in the
    // list.
    problems.clear();
    World world;
    Content content(dir.root(), world);
    EXPECT_FALSE(content.CheckAll(problems));
    // Stage 2 means levels 0, 1 and 2, so three entries are needed. The empty table and the one
    // with two fail, the template's three pass. No scene refers to the new asset; being in the
    // folder is enough for it to count.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  R"(scenes/a.json: objects[0].components[0].PerStage: expected an entry for each of the 3 stage levels that can be reached, found 0)",
                  R"(scenes/a.json: objects[2].components[0].PerStage: expected an entry for each of the 3 stage levels that can be reached, found 2)"}));
}

// A path comes back in one normal form, or not at all together with a reason. Single dots and
// doubled slashes are dropped; nothing else about an accepted path changes here.
TEST(ContentPaths, NormalisesPathsInsideTheFolderAndRefusesTheRest) {
    const std::pair<const char*, const char*> ok[] = {
        {"scenes/a.json", "scenes/a.json"}, {"./scenes/./a.json", "scenes/a.json"}, {"scenes//a.json", "scenes/a.json"}};
    for (auto [in, out] : ok) {
        std::string problem;
        // If a good path is refused, the reason takes the place of the result and shows up in the
        // failure text.
        EXPECT_EQ(NormalizeContentPath(in, problem).value_or("refused: " + problem), out) << in;
    }
    // The rule looks at the parts of the path, not at where it ends up: "a/../b.json" would stay
    // inside the folder and is refused all the same. A backslash separates parts just like a
    // slash, and a path ending in a slash names no file.
    const std::pair<const char*, const char*> refused[] = {
        {"", "expected a path under the content folder, found an empty string"},
        {"/etc/passwd", R"(expected a path relative to the content folder, found the absolute path "/etc/passwd")"},
        {"../x.json", R"(expected a path inside the content folder, found ".." in "../x.json")"},
        {"a/../../x.json", R"(expected a path inside the content folder, found ".." in "a/../../x.json")"},
        {"a/../b.json", R"(expected a path inside the content folder, found ".." in "a/../b.json")"},
        {"..\\x.json", R"(expected a path inside the content folder, found ".." in "..\x.json")"},
        {"scenes/", R"(expected a path of a file under the content folder, found "scenes/")"},
    };
    for (auto [in, message] : refused) {
        std::string problem;
        EXPECT_FALSE(NormalizeContentPath(in, problem).has_value()) << in;
        // The reason carries no file name or JSON path of its own; those appear in front of it in
        // the messages of a load.
        EXPECT_EQ(problem, message) << in;
    }
}

// Tries the ways into the loader one after another, by scene path, scene name, asset path,
// template path and a reference inside a scene, to show that the path rule holds for each of them.
TEST(ContentPaths, FilesOutsideTheFolderAreNeverRead) {
    RegisterTestTypes();
    TempContent dir;
    // Valid content that sits next to the folder: loading it would succeed if allowed.
    std::ofstream(dir.base() / "outside.json") << R"({"objects": []})";
    // Used twice below, once through its absolute path and once through a relative reference.
    std::ofstream(dir.base() / "asset.json") << R"({"type": "CtCatalogue"})";
    dir.Write("scenes/s.json",
              R"({"objects": [{"name": "A", "components": [{"type": "CtMover", "Catalogue": "../asset.json"}]}]})");
    World world;
    Content content(dir.root(), world);
    ScopedLogCapture log;
    EXPECT_FALSE(content.LoadScene("../outside.json"));
    EXPECT_FALSE(content.LoadSceneByName("../outside"));
    // The file exists and is valid, so a null result can only come from the path being absolute.
    EXPECT_EQ(content.LoadAsset((dir.base() / "asset.json").string()), nullptr);
    // Starts with a folder inside the content and climbs out afterwards, so looking at the
    // beginning of the path would not be enough.
    EXPECT_EQ(content.Template("scenes/../../outside.json"), nullptr);
    EXPECT_TRUE(log.Contains(R"(../outside.json: expected a path inside the content folder, found ".." in "../outside.json")"));
    EXPECT_TRUE(log.Contains("expected a path relative to the content folder, found the absolute path"));
    EXPECT_FALSE(content.LoadScene("scenes/s.json"));
    // The list holds the problem of this load alone; the four refusals before it are not in it.
    EXPECT_EQ(content.Errors(),
              std::vector<std::string>{
                  R"(scenes/s.json: objects[0].components[0].Catalogue: expected a path inside the content folder, found ".." in "../asset.json")"});
    // One root also shows that the refused loads above left no objects in the world.
    EXPECT_EQ(world.RootObjects().size(), 1u) << "the failed scene is built but was never activated";
    // A reference that fails does not remove its component: the object was built with it.
    EXPECT_TRUE(world.RootObjects()[0]->GetComponent<CtMover>() != nullptr);
    EXPECT_FALSE(world.RootObjects()[0]->activeInHierarchy());
}

}  // namespace
}  // namespace sw::test
