/*
 * Turns JSON templates and scenes into live game objects and checks the settings, references and
 * errors that come out. Small components bind their fields by name; a fixture registers them and
 * empties the shared content store around each test. Templates pass through AddTemplate or a
 * folder Load, which report errors with a file and a JSON path, and then through Instantiate or a
 * scene load, which builds the objects. A template has to be known before another one names it,
 * and references into the scene are resolved only when an instance is placed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

// A plain struct, not a component: having a Bind of its own is enough to be bound as a nested
// setting, and a wrong key inside it is reported with the nested path.
struct Settings {
    float gain = 1.f;
    std::vector<int> steps;
    void Bind(SettingsBinder& b) { b("gain", gain)("steps", steps); }
};

// Binds many kinds of setting in one component, so that a single template can exercise them
// together. The defaults of the number, flag and list fields differ from the values in kRunner, so
// a setting that was not applied shows up.
struct Mover : Component {
    ENGINE_COMPONENT(Mover)
    float speed = 1.f;
    int lanes = 3;
    bool loop = false;
    std::string label;
    Vec3 offset{0.f};
    Color tint;
    LayerMask mask;
    Curve curve;
    Settings nested;
    // Written in JSON as a path of object names, such as Model/Head, looked up from the object
    // that holds the component.
    Ref<GameObject> target;
    Ref<Transform> anchor;
    TemplateRef spawn;
    // What Awake saw: references must already be resolved.
    bool targetSeenInAwake = false;
    void Bind(SettingsBinder& b) override {
        b("speed", speed)("lanes", lanes)("loop", loop)("label", label)("offset", offset)("tint", tint)("mask", mask)(
            "curve", curve)("nested", nested)("target", target)("anchor", anchor)("spawn", spawn);
    }
    // Keeps what was true at this moment; a check after Instantiate returns could not tell whether
    // the reference was filled in before or after Awake.
    void Awake() override { targetSeenInAwake = static_cast<bool>(target); }
};

// Binds the name that component JSON already uses to choose the component type. AddTemplate has to
// refuse it even when the JSON gives no setting at all.
struct Shadowing : Component {
    ENGINE_COMPONENT(Shadowing)
    int type = 0;
    void Bind(SettingsBinder& b) override { b("type", type); }
};

// Refers to a component instead of an object: the path finds an object, which must then carry a
// Mover, or the template is refused.
struct Finder : Component {
    ENGINE_COMPONENT(Finder)
    Ref<Mover> mover;
    void Bind(SettingsBinder& b) override { b("mover", mover); }
};

struct Ranged : Component {
    ENGINE_COMPONENT(Ranged)
    float wide = 0.f;
    float narrow = 0.f;
    // Range applies to the setting bound just before it, so narrow is held to 0 to 1 and wide is
    // not.
    void Bind(SettingsBinder& b) override { b("wide", wide)("narrow", narrow).Range(0, 1); }
};

// The engine is a member, so it exists before SetUp and is still there in TearDown, when the
// content is cleared.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, so the registry is given the same types repeatedly within one
        // process.
        ComponentRegistry::Get().Add<Mover>();
        ComponentRegistry::Get().Add<Finder>();
        ComponentRegistry::Get().Add<Shadowing>();
        ComponentRegistry::Get().Add<Ranged>();
        Content::Get().Clear();
        // The folder test loads layers of its own, and this keeps them from reaching the tests
        // that rely on the default numbers, such as Player being 6.
        LayerSetup::Get().ResetToDefaults();
        Log::SetQuiet(true);
    }
    void TearDown() override {
        Content::Get().Clear();
        Log::SetQuiet(false);
    }
    Engine eng;
};

// Shared by several tests and also written to disk by the folder test. Head is inactive on purpose
// of the checks below: a reference must still find it, and the flag must survive instantiation.
const Json kRunner = Json::parse(R"({
  "name": "Runner", "tag": "Bot", "layer": "Player", "position": [1, 2, 3],
  "components": [
    { "type": "Mover", "speed": 4.5, "lanes": 5, "loop": true, "label": "hi", "offset": [0, 1, 0],
      "tint": "#FF000080", "mask": ["Ground", "Player"], "curve": [[0, 0], [1, 10]],
      "nested": { "gain": 2, "steps": [1, 2] }, "target": "Model/Head", "anchor": "Model" },
    { "type": "Finder", "mover": "" }
  ],
  "children": [ { "name": "Model", "children": [ { "name": "Head", "active": false } ] } ]
})");

}  // namespace

TEST_F(ContentTest, TemplateSettingsAndReferencesBind) {
    ASSERT_TRUE(Content::Get().AddTemplate("Runner", kRunner).ok());
    // The position given here replaces the template's own, so x is 10 and not 1.
    GameObject* go = Instantiate(TemplateRef{"Runner"}, Vec3(10, 0, 0), math::Euler(0, 90, 0));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->tag(), "Bot");
    EXPECT_EQ(go->layer(), 6);
    EXPECT_FLOAT_EQ(go->transform().position().x, 10.f) << "instantiate places the root";
    auto* m = go->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->speed, 4.5f);
    EXPECT_EQ(m->lanes, 5);
    EXPECT_TRUE(m->loop);
    EXPECT_EQ(m->label, "hi");
    // The last two hex digits of the colour are alpha: 80 is 128 out of 255.
    EXPECT_NEAR(m->tint.a, 128.f / 255.f, 1e-6);
    // A mask has one bit per layer: Ground is layer 3 and Player layer 6, so 8 + 64 = 72.
    EXPECT_EQ(m->mask.value, (1u << 3) | (1u << 6));
    // Halfway between the keys (0, 0) and (1, 10).
    EXPECT_FLOAT_EQ(m->curve.Evaluate(0.5f), 5.f);
    EXPECT_FLOAT_EQ(m->nested.gain, 2.f);
    EXPECT_EQ(m->nested.steps, (std::vector<int>{1, 2}));
    ASSERT_TRUE(m->target);
    EXPECT_EQ(m->target->name, "Head");
    EXPECT_FALSE(m->target->activeSelf());
    EXPECT_EQ(m->anchor.Get(), go->transform().Find("Model"));
    EXPECT_TRUE(m->targetSeenInAwake) << "references resolve before Awake";
    EXPECT_EQ(go->GetComponent<Finder>()->mover.Get(), m);
}

TEST_F(ContentTest, NestedInstancesWithOverrides) {
    // Runner goes in first, because a template that names an unknown one is refused when it is
    // added.
    ASSERT_TRUE(Content::Get().AddTemplate("Runner", kRunner).ok());
    Json level = Json::parse(R"({ "name": "Level", "children": [
        { "template": "Runner", "name": "Left", "position": [-2, 0, 0], "set": { "Mover": { "speed": 9 } } },
        { "template": "Runner", "name": "Right", "position": [2, 0, 0] } ] })");
    ASSERT_TRUE(Content::Get().AddTemplate("Level", level).ok());
    GameObject* go = Instantiate(TemplateRef{"Level"});
    ASSERT_NE(go, nullptr);
    auto* left = go->transform().Find("Left");
    auto* right = go->transform().Find("Right");
    ASSERT_TRUE(left && right);
    // The override changes this instance only: Left gets 9, while Right still reads 4.5 from the
    // template.
    EXPECT_FLOAT_EQ(left->gameObject()->GetComponent<Mover>()->speed, 9.f);
    EXPECT_FLOAT_EQ(right->gameObject()->GetComponent<Mover>()->speed, 4.5f);
    // Paths inside an instance are relative to that instance.
    EXPECT_EQ(right->gameObject()->GetComponent<Mover>()->target->transform().parent()->parent(), right);
    EXPECT_FLOAT_EQ(left->position().x, -2.f);
}

TEST_F(ContentTest, ARangeLimitsOnlyTheSettingItFollows) {
    // The limited setting left out: the one bound before it is not held to its limits.
    ASSERT_TRUE(
        Content::Get().AddTemplate("Wide", Json::parse(R"({"components": [{"type": "Ranged", "wide": 5}]})")).ok());
    GameObject* go = Instantiate(TemplateRef{"Wide"});
    ASSERT_NE(go, nullptr);
    EXPECT_FLOAT_EQ(go->GetComponent<Ranged>()->wide, 5.f);
    // A setting missing from the JSON keeps the default of its field.
    EXPECT_FLOAT_EQ(go->GetComponent<Ranged>()->narrow, 0.f);
    // With both given, 5 for wide still passes although it lies outside the limits of narrow, and
    // 0.5 lies within them.
    ASSERT_TRUE(
        Content::Get()
            .AddTemplate("Both", Json::parse(R"({"components": [{"type": "Ranged", "wide": 5, "narrow": 0.5}]})"))
            .ok());
}

struct ErrorCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and must differ between cases.
    const char* name;
    const char* json;
    const char* expected;  // substring of the single error
};

// The fixture already derives from Test, so only the parameter interface is added; SetUp and
// TearDown are inherited.
class ContentErrorsTest : public ContentTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ContentErrorsTest, NamesFileAndJsonPath) {
    // The third argument is the source name that the messages begin with.
    ContentErrors e = Content::Get().AddTemplate("Broken", Json::parse(GetParam().json), "broken.json");
    ASSERT_FALSE(e.ok());
    EXPECT_NE(e.Joined().find(GetParam().expected), std::string::npos) << e.Joined();
    EXPECT_EQ(Content::Get().FindTemplate("Broken"), nullptr) << "a broken template is not kept";
}

// Each case holds one mistake, and its path leads to the offending key, down into nested settings.
// A fraction for an integer is refused, not rounded. The reserved name is reported at the
// component itself, since the JSON has no key to point to. In OutOfRange the value of wide is
// legal for both settings, so only narrow can be the cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentErrorsTest,
    ::testing::Values(ErrorCase{"UnknownType", R"({"components": [{"type": "Nope"}]})",
                                "broken.json: /components/0/type: unknown component type 'Nope'"},
                      ErrorCase{"UnknownSetting", R"({"components": [{"type": "Mover", "sped": 1}]})",
                                "broken.json: /components/0/sped: unknown setting 'sped' of Mover"},
                      ErrorCase{"WrongType", R"({"components": [{"type": "Mover", "lanes": 2.5}]})",
                                "broken.json: /components/0/lanes: expected an integer"},
                      ErrorCase{"WrongVector", R"({"components": [{"type": "Mover", "offset": [1, 2]}]})",
                                "/components/0/offset: expected an array of 3 numbers"},
                      ErrorCase{"DanglingReference", R"({"components": [{"type": "Mover", "target": "Nowhere"}]})",
                                "/components/0/target: dangling reference 'Nowhere'"},
                      ErrorCase{"MissingComponentOnTarget", R"({"components": [{"type": "Finder", "mover": ""}]})",
                                "has no Mover component"},
                      ErrorCase{"UnknownTag", R"({"tag": "Nobody"})", "/tag: unknown tag 'Nobody'"},
                      ErrorCase{"UnknownLayer", R"({"layer": "Lava"})", "/layer: unknown layer"},
                      ErrorCase{"UnknownTemplate", R"({"children": [{"template": "Ghost"}]})",
                                "/children/0/template: unknown template 'Ghost'"},
                      ErrorCase{"NestedUnknown", R"({"components": [{"type": "Mover", "nested": {"gian": 1}}]})",
                                "/components/0/nested/gian: unknown setting 'gian'"},
                      ErrorCase{"ReservedSettingName", R"({"components": [{"type": "Shadowing"}]})",
                                "/components/0: Shadowing binds the reserved setting name 'type'"},
                      ErrorCase{"UnknownMember", R"({"chidren": []})", "/chidren: unknown member 'chidren'"},
                      ErrorCase{"OutOfRange", R"({"components": [{"type": "Ranged", "wide": 0.5, "narrow": 3}]})",
                                "broken.json: /components/0/narrow: 3 is outside the allowed range 0 to 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentTest, FolderLoadValidatesEverythingAndBuildsScenes) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("content-test-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "scenes");
    // The stream is a temporary, so it is flushed and closed when the statement ends, before Load
    // reads the file.
    auto write = [&](fs::path p, const std::string& text) { std::ofstream(dir / p) << text; };
    write("layers.json", R"({"layers": {"0": "Default", "3": "Ground", "6": "Player"}, "tags": ["Bot"],
                              "ignoreCollisions": [["Player", "Player"]]})");
    write("templates/Runner.json", kRunner.dump());
    // The path in Pointer begins with a slash, so it is looked up from the top of the scene and
    // can reach into R1, a separate object.
    write("scenes/boot.json", R"({"name": "Boot", "objects": [
        {"name": "Keeper", "surviveLoads": true},
        {"template": "Runner", "name": "R1"},
        {"name": "Pointer", "components": [{"type": "Mover", "target": "/R1/Model"}]}]})");
    // The scene's place in this list is the index that LoadScene takes below.
    write("scenes.json", R"({"scenes": ["scenes/boot.json"]})");
    ContentErrors e = Content::Get().Load(dir.string());
    ASSERT_TRUE(e.ok()) << e.Joined();
    // Only the pair Player with Player was listed, so Player still collides with Ground.
    EXPECT_FALSE(LayerSetup::Get().LayersCollide(6, 6));
    EXPECT_TRUE(LayerSetup::Get().LayersCollide(3, 6));
    // Has to come before LoadScene, which relies on the installed builder to create the objects
    // from the loaded JSON.
    Content::Get().InstallSceneBuilder();
    ASSERT_TRUE(eng.scenes().LoadScene(0));
    EXPECT_EQ(eng.scenes().activeScene().name, "Boot");
    GameObject* pointer = FindGameObject("Pointer");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetComponent<Mover>()->target->name, "Model");
    // The surviveLoads flag puts the object in the persistent scene instead of the one being
    // loaded.
    EXPECT_EQ(FindGameObject("Keeper")->scene(), &eng.scenes().persistentScene());

    write("templates/Bad.json", R"({"components": [{"type": "Mover", "speed": "fast"}]})");
    e = Content::Get().Load(dir.string());
    // Loading the same folder again must report the new file alone, with no complaint about
    // templates known from the first load. The assertion also guards the access to messages[0].
    ASSERT_EQ(e.messages.size(), 1u) << e.Joined();
    EXPECT_NE(e.messages[0].find("Bad.json: /components/0/speed: expected a number"), std::string::npos);
    fs::remove_all(dir);
}

// A scene reference that does not resolve where the template is placed fails the instance: it
// returns nothing and leaves nothing behind, neither loose in the scene nor under the parent.
TEST_F(ContentTest, FailedInstanceLeavesNothingBehind) {
    // A and its children are valid and come before the failing B, so there are finished objects to
    // take away again.
    Json broken = Json::parse(R"({ "name": "Level", "children": [
        { "name": "A", "children": [ { "name": "A1" }, { "name": "A2" } ] },
        { "name": "B", "components": [ { "type": "Mover", "target": "/HUD/NoSuchBar" } ] } ] })");
    // A path with a leading slash is accepted here, while an unresolved path inside the template,
    // as in the DanglingReference case, fails at once.
    ASSERT_TRUE(Content::Get().AddTemplate("Level", broken).ok()) << "scene references wait for a scene";
    // Counts afresh at every call, so the same lambda serves before and after.
    auto sceneObjects = [&] { return eng.scenes().activeScene().objects().size(); };
    const size_t before = sceneObjects();
    EXPECT_EQ(Instantiate(TemplateRef{"Level"}), nullptr);
    EXPECT_EQ(sceneObjects(), before);

    GameObject* holder = GameObject::Create("Holder");
    EXPECT_EQ(Instantiate(TemplateRef{"Level"}, &holder->transform()), nullptr);
    EXPECT_EQ(holder->transform().childCount(), 0u);
    // The one extra object is the holder; nothing of the failed instance is counted.
    EXPECT_EQ(sceneObjects(), before + 1);
}
