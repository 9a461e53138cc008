// The terrain run: chunk layout, drops, waterfalls and biome switches on a real engine and
// content loader; the per-vertex height function; the deformation job; the floor a finish
// raises the land to; the decoration layout; NoisePlane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Noise.h"
#include "engine/jobs/ParallelFor.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RegisterRender.h"
#include "engine/render/RenderSettings.h"
#include "game/RegisterGame.h"
#include "game/terrain/Biom.h"
#include "game/terrain/Chunck.h"
#include "game/terrain/ChunkTemplate.h"
#include "game/terrain/NoisePlane.h"
#include "game/terrain/TerrainFloor.h"
#include "game/terrain/WayGen.h"

using namespace engine;
using game::Chunck;
using game::LayerStruct;
using game::WayGen;

namespace {

// Builds real terrain runs from JSON templates and checks what they leave behind: chunk places,
// gap props, mesh heights, placed trees and renderer states. The fixture registers the templates,
// Run turns generator settings into a live WayGen, and the tests read its public lists. Layout
// happens as the generator becomes active, so settings, templates and any start pose must be ready
// before that. Mesh heights and decorations are read only after a frame has run. Layer shaping and
// the per-vertex job are also tested alone, without an engine, to pin down the arithmetic that the
// chunk tests build on.
class TerrainWorld : public ::testing::Test {
protected:
    // Being a member, the engine exists before SetUp and outlives TearDown, so the content
    // registry is emptied while the scene is still alive.
    Engine eng;
    void SetUp() override {
        Log::SetQuiet(true);
        // Layers, content and the biome cache are process-wide, so they are put back to a known
        // state before the tests register anything of their own.
        LayerSetup::Get().ResetToDefaults();
        Content::Get().Clear();
        game::Biom::ClearCache();
        RegisterPhysicsComponents();
        RegisterGameComponents();
        // These three names are the ones Run and Biome fall back on. Only Chunk needs a component,
        // since the tests merely look at where the Jump and Fall objects stand.
        Expect(Content::Get().AddTemplate("Chunk", Json{{"name", "Chunk"}, {"components", {{{"type", "Chunck"}}}}}));
        Expect(Content::Get().AddTemplate("Jump", Json{{"name", "Jump"}}));
        Expect(Content::Get().AddTemplate("Fall", Json{{"name", "Fall"}}));
    }
    void TearDown() override {
        Content::Get().Clear();
        game::Biom::ClearCache();
        Log::SetQuiet(false);
    }
    // ASSERT_TRUE returns from the enclosing function, which is why this helper is void. A failure
    // here marks the test as failed but does not stop the caller.
    static void Expect(const ContentErrors& e) { ASSERT_TRUE(e.ok()) << e.Joined(); }

    // With no layers the chunk has nothing to shape it, so the layout tests see plain positions.
    // The default depth of 180 is where their multiples of 180 come from; tests that need a
    // smaller mesh overwrite scalePolZ on the returned object.
    static Json Biome(int scalePolX = 2, Json layers = Json::array(), Json waterFall = Json::array({"Fall"})) {
        return {{"scalePolX", scalePolX}, {"scalePolZ", 180}, {"globalScaleX", 1},
                {"globalScaleZ", 1},      {"layers", layers}, {"_waterFall", waterFall}};
    }

    // A run built from content, laid out when its generator is enabled.
    WayGen* Run(Json settings) {
        // The settings arrive by value, so the defaults filled in here do not reach the caller's
        // object, and a key the caller has set is kept.
        settings["type"] = "WayGen";
        if (!settings.contains("chunckWave")) settings["chunckWave"] = "Chunk";
        if (!settings.contains("_triggerJump")) settings["_triggerJump"] = "Jump";
        Json t{{"name", "Terrain"}, {"components", Json::array({settings})}};
        // Some tests call this several times in their loops, so adding the name Run again has to
        // be accepted.
        ContentErrors e = Content::Get().AddTemplate("Run", t);
        EXPECT_TRUE(e.ok()) << e.Joined();
        GameObject* go = Content::Get().Instantiate(*Content::Get().FindTemplate("Run"));
        // Null comes back when there is no object or no generator on it; callers stop on that with
        // ASSERT_NE before touching the run.
        return go ? go->GetComponent<WayGen>() : nullptr;
    }
};

TEST_F(TerrainWorld, FiveChunksWithoutGapsLieEveryScalePolZAtHeightZero) {
    WayGen* w = Run({{"sizeZ", 5}, {"_bioms", {{{"index", 0}, {"biom", Biome()}}}}});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->_chuncks.size(), 5u);
    const float expected[] = {0.f, 180.f, 360.f, 540.f, 720.f};
    for (int i = 0; i < 5; ++i) {
        Vec3 p = w->_chuncks[i]->transform().localPosition();
        EXPECT_FLOAT_EQ(p.z, expected[i]);
        EXPECT_FLOAT_EQ(p.y, 0.f);
        EXPECT_EQ(w->_chuncks[i]->_indZ, i);
        EXPECT_EQ(w->_chuncks[i]->maxCountChuncks, 5);
    }
    // The biome does name a waterfall, so an empty list here shows that it takes a gap, not just a
    // biome, to place one.
    EXPECT_TRUE(w->triggers.empty());
    EXPECT_TRUE(w->waterFalls.empty());
    EXPECT_EQ(w->capSpawner, -1);
}

// The gap's offsets are carried forward from its index: with a depth of 10 and a height of 4 at
// index 2, chunk 1 stays at (y 0, z 180), while chunks 2, 3 and 4 lie at y -4 and z 370, 550 and
// 730. In the second case the same numbers must come out, though the ignored entry asks for 50 and
// 40.
TEST_F(TerrainWorld, GapDropsEveryLaterChunkAndPlacesTriggerAndWaterfall) {
    struct Case {
        const char* name;
        Json gaps;
    } cases[] = {
        {"one gap", Json::array({{{"index", 2}, {"distantInDepth", 10}, {"distantInHeight", 4}}})},
        // Only the first entry with an index counts.
        {"two gaps at one index", Json::array({{{"index", 2}, {"distantInDepth", 10}, {"distantInHeight", 4}},
                                               {{"index", 2}, {"distantInDepth", 50}, {"distantInHeight", 40}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WayGen* w = Run({{"sizeZ", 5}, {"_gaps", c.gaps}, {"_bioms", {{{"index", 0}, {"biom", Biome(4)}}}}});
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->_chuncks.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            Vec3 p = w->_chuncks[i]->transform().localPosition();
            bool after = i >= 2;
            EXPECT_FLOAT_EQ(p.y, after ? -4.f : 0.f) << "chunk " << i;
            EXPECT_FLOAT_EQ(p.z, 180.f * i + (after ? 10.f : 0.f)) << "chunk " << i;
        }
        // The trigger stands in the middle of chunk 1's far edge.
        ASSERT_EQ(w->triggers.size(), 1u);
        // x is half the width of 4, and z is 2 * 180 without the gap's 10. Height 0 shows that the
        // trigger belongs to the ground before the drop.
        EXPECT_EQ(w->triggers[0]->transform().localPosition(), Vec3(2.f, 0.f, 360.f));
        // The waterfall is made while chunk 2 is laid out: after it, before chunk 3; with nothing
        // under it to settle on it keeps its local place.
        ASSERT_EQ(w->waterFalls.size(), 1u);
        GameObject* fall = w->waterFalls[0].Get();
        // Sibling order records the order of creation under the run, so it reveals at which step
        // of the layout the waterfall was made.
        int fallIndex = fall->transform().GetSiblingIndex();
        EXPECT_GT(fallIndex, w->_chuncks[2]->transform().GetSiblingIndex());
        EXPECT_LT(fallIndex, w->_chuncks[3]->transform().GetSiblingIndex());
        // The waterfall already has the gap applied: z is 10 + 360 + 3 = 373, three units past the
        // near edge of chunk 2, and y is the lowered -4.
        EXPECT_EQ(fall->transform().localPosition(), Vec3(2.f, -4.f, 10.f + 2 * 180 + 3));
        EXPECT_FLOAT_EQ(w->gloabalOffsetGapY, -4.f);
        EXPECT_FLOAT_EQ(w->gloabalOffsetGapZ, 10.f);
        // Removed at once, so the first case's chunks are not in the scene while the second case
        // is laid out.
        Engine::Current().DestroyImmediate(w->gameObject());
    }
}

TEST_F(TerrainWorld, WaterfallSettlesThirtyBelowTheGroundUnderIt) {
    // A ground slab on layer 3 under the drop; the generator stands away from the origin, and the
    // waterfall still finds the ground under its own place.
    GameObject* ground = GameObject::Create("Ground");
    ground->SetLayer(3);
    // The slab is 2 thick around y -20, so its top is at -19. It spans x 30 to 70 and z 200 to
    // 600: the waterfall's world x of 50 is above it, but its local x of 2 is not, so a lookup by
    // local position would miss.
    ground->transform().SetPosition({50.f, -20.f, 400.f});
    ground->AddComponent<BoxCollider>()->SetSize({40.f, 2.f, 400.f});
    Json settings{{"sizeZ", 4},
                  {"_gaps", {{{"index", 2}, {"distantInDepth", 10}, {"distantInHeight", 4}}}},
                  {"_bioms", {{{"index", 0}, {"biom", Biome(4)}}}}};
    settings["type"] = "WayGen";
    settings["chunckWave"] = "Chunk";
    settings["_triggerJump"] = "Jump";
    Expect(Content::Get().AddTemplate("Run2", Json{{"name", "T"}, {"components", {settings}}}));
    // The pose is passed to Instantiate because the layout, with its ground lookup, runs inside
    // that call. Moving the run afterwards would be too late, which is also why the Run helper is
    // not used here.
    GameObject* go =
        Content::Get().Instantiate(*Content::Get().FindTemplate("Run2"), Vec3(48.f, 0.f, 0.f), Quat(1, 0, 0, 0));
    WayGen* w = go->GetComponent<WayGen>();
    ASSERT_EQ(w->waterFalls.size(), 1u);
    Vec3 p = w->waterFalls[0]->transform().position();
    EXPECT_NEAR(p.x, 50.f, 1e-4f);
    // The top of the slab at -19 less 30 gives -49, whatever the size of the gap's own drop of 4.
    EXPECT_NEAR(p.y, -19.f - 30.f, 1e-3f);
    EXPECT_NEAR(p.z, 10.f + 363.f, 1e-3f);
}

TEST_F(TerrainWorld, BiomeSwitchesAtItsIndexAndLogsChanged) {
    std::vector<size_t> changedAt;
    WayGen* current = nullptr;
    // Each "Changed" message stores how many chunks existed when it was logged, which tells before
    // which chunk the switch took place. The value 99 would mean that the layout ran before
    // current was set.
    int hook = Log::AddHook([&](LogLevel, std::string_view m) {
        if (m == "Changed") changedAt.push_back(current ? current->_chuncks.size() : 99);
    });
    Json settings{{"type", "WayGen"},
                  {"chunckWave", "Chunk"},
                  {"_triggerJump", "Jump"},
                  {"sizeZ", 5},
                  {"_bioms", {{{"index", 0}, {"biom", Biome(2)}}, {{"index", 3}, {"biom", Biome(3)}}}}};
    // The object is created inactive so that the generator's pointer can be stored before
    // SetActive starts the layout; otherwise the hook could not count chunks.
    Expect(Content::Get().AddTemplate("Run3", Json{{"name", "T"}, {"active", false}, {"components", {settings}}}));
    GameObject* go = Content::Get().Instantiate(*Content::Get().FindTemplate("Run3"));
    current = go->GetComponent<WayGen>();
    go->SetActive(true);
    // The hook holds references to locals of this test, so it is taken out before any ASSERT can
    // leave the function.
    Log::RemoveHook(hook);
    ASSERT_EQ(current->_chuncks.size(), 5u);
    // Taking the first biome counts as a change too, logged with no chunks yet. The second comes
    // with three chunks made, just before chunk 3.
    EXPECT_EQ(changedAt, (std::vector<size_t>{0, 3}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(current->_chuncks[i]->scalePolX, i < 3 ? 2 : 3) << "chunk " << i;
    EXPECT_EQ(current->_chuncks[0]->_biom.biom, current->_chuncks[2]->_biom.biom);
    EXPECT_NE(current->_chuncks[2]->_biom.biom, current->_chuncks[3]->_biom.biom);
}

TEST_F(TerrainWorld, EmptyBiomListAndDividingByZeroAreRefusedAtLoad) {
    // Nothing is instantiated here: AddTemplate alone has to report the bad settings.
    auto errorsOf = [&](Json settings) {
        settings["type"] = "WayGen";
        settings["chunckWave"] = "Chunk";
        return Content::Get().AddTemplate("Bad", Json{{"name", "Bad"}, {"components", {settings}}});
    };
    EXPECT_FALSE(errorsOf({{"_bioms", Json::array()}}).ok());
    // The height multiplies the layer's shaped value, so a height of 0 makes this divisor 0 at all
    // points.
    Json divideZero = Biome(2, Json::array({{{"sign", 3}, {"height", 0}, {"scaleX", 1}, {"scaleZ", 1}}}));
    ContentErrors e = errorsOf({{"_bioms", {{{"index", 0}, {"biom", divideZero}}}}});
    ASSERT_FALSE(e.ok());
    EXPECT_NE(e.Joined().find("divide"), std::string::npos) << e.Joined();
    // The height is 1 this time, but a band centred on 0 with a width of 0 clamps each raw value
    // to 0, so the divisor vanishes all the same.
    Json zeroBand = Biome(
        2, Json::array(
               {{{"sign", 3}, {"height", 1}, {"withTransition", true}, {"posTransition", 0}, {"scaleTransition", 0}}}));
    EXPECT_FALSE(errorsOf({{"_bioms", {{{"index", 0}, {"biom", zeroBand}}}}}).ok());
    // A sound divide layer loads.
    Json sound = Biome(2, Json::array({{{"sign", 0}, {"height", 1}, {"scaleX", 0.1}, {"scaleZ", 0.1}},
                                       {{"sign", 3}, {"height", 2}, {"scaleX", 0.1}, {"scaleZ", 0.1}}}));
    EXPECT_TRUE(errorsOf({{"_bioms", {{{"index", 0}, {"biom", sound}}}}}).ok());
}

// The band clamps to posTransition plus or minus scaleTransition, here 0.1 to 0.3: 0.5 becomes
// 0.3, -0.3 becomes 0.1 and 0.25 passes. The plateau takes the larger of raw and offsetHeight, the
// cut the smaller, so 0.6 stays 0.6 on the plateau and becomes 0.3 on the cut.
TEST(TerrainLayer, TransitionBandAndPlateau) {
    LayerStruct band;
    band.withTransition = true;
    band.posTransition = 0.2f;
    band.scaleTransition = 0.1f;
    band.height = 1.f;
    LayerStruct plateau;
    plateau.offsetHeight = 0.3f;
    plateau.isPositiveOffset = true;
    plateau.height = 1.f;
    LayerStruct cut = plateau;
    cut.isPositiveOffset = false;
    struct Case {
        const LayerStruct* layer;
        float raw, expected;
    } cases[] = {
        {&band, 0.5f, 0.3f},    {&band, -0.3f, 0.1f}, {&band, 0.25f, 0.25f}, {&plateau, 0.1f, 0.3f},
        {&plateau, 0.6f, 0.6f}, {&cut, 0.6f, 0.3f},   {&cut, 0.1f, 0.1f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.layer->Shape(c.raw), c.expected, 1e-6f) << "raw " << c.raw;
    LayerStruct tall = plateau;
    tall.height = 4.f;
    // The order matters: 0.1 is first lifted to 0.3, then multiplied by 4 for 1.2. Multiplying
    // first would give 0.4, which the plateau would leave alone.
    EXPECT_NEAR(tall.Shape(0.1f), 1.2f, 1e-6f);  // the height multiplies the shaped value
}

TEST(TerrainLayer, VertexDeformationKeepsDownFacesAndSkipsZeroDivisors) {
    LayerStruct base;
    base.noiseType = game::NoiseSettings::PNoise;
    base.scaleX = base.scaleZ = 0.37f;
    base.height = 3.f;
    LayerStruct divisor;
    divisor.noiseType = game::NoiseSettings::CNoise;  // classic Perlin is 0 on every lattice point
    divisor.scaleX = divisor.scaleZ = 1.f;
    divisor.height = 1.f;
    divisor.sign = game::Sign::divide;
    LayerStruct layers[] = {base, divisor};
    // Three vertices for three paths: one on a lattice point, one facing down, and one between
    // lattice points where the divisor counts. The first starts at height 5, which shows that the
    // job replaces the old height instead of adding to it.
    std::vector<Vec3> v = {{0.f, 5.f, 0.f}, {2.f, 5.f, 3.f}, {0.5f, 0.f, 0.25f}};
    std::vector<Vec3> n = {{0.f, 1.f, 0.f}, {0.f, -1.f, 0.f}, {0.f, 1.f, 0.f}};
    Chunck::UpdateMeshJob job;
    // The job only points into these arrays, so they must outlive it and keep their size while it
    // runs.
    job.vertices = v.data();
    job.normals = n.data();
    job.layers = layers;
    job.layerCount = 2;
    job.scalePoleX = 4;
    job.scalePoleZ = 4;
    for (size_t i = 0; i < v.size(); ++i) job.Execute(i);
    // Lattice point: the divisor is 0 there, so the height is the first layer alone.
    EXPECT_FLOAT_EQ(v[0].y, base.getNoiseValue(0.f, 0.f, 0, 0, 4, 4));
    // A face looking down keeps its height.
    EXPECT_EQ(v[1], Vec3(2.f, 5.f, 3.f));
    // Elsewhere both layers count.
    float expected = base.getNoiseValue(0.5f, 0.25f, 0, 0, 4, 4) / divisor.getNoiseValue(0.5f, 0.25f, 0, 0, 4, 4);
    EXPECT_FLOAT_EQ(v[2].y, expected);
    for (const Vec3& p : v) EXPECT_TRUE(std::isfinite(p.y));
}

TEST_F(TerrainWorld, DeformedChunksJoinWithoutSeamsAndMatchTheSerialAnswer) {
    // The layers mix three noise types with several signs and end with a plateau, so the
    // comparison below covers more than a plain sum.
    Json layers = Json::array({
        {{"noiseType", 0}, {"scaleX", 0.05}, {"scaleZ", 0.03}, {"height", 6}},
        {{"noiseType", 1}, {"scaleX", 0.11}, {"scaleZ", 0.13}, {"height", 2}, {"sign", 0}},
        {{"noiseType", 2}, {"scaleX", 0.2}, {"scaleZ", 0.2}, {"height", 1.5}, {"sign", 1}},
        {{"noiseType", 0},
         {"scaleX", 0.02},
         {"scaleZ", 0.02},
         {"height", 1},
         {"sign", 2},
         {"offsetHeight", 0.4},
         {"isPositiveOffset", true}},
    });
    Json biome = Biome(12, layers);
    biome["scalePolZ"] = 24;
    WayGen* w = Run({{"sizeZ", 3}, {"_bioms", {{{"index", 0}, {"biom", biome}}}}});
    ASSERT_NE(w, nullptr);
    // The deformation has to be finished and collected within this frame; isInit and the handle
    // that is no longer valid confirm it before the vertices are read.
    eng.RunFrames(1);
    const int nx = 12, nz = 24;
    for (int k = 0; k < 3; ++k) {
        Chunck* c = w->_chuncks[k].Get();
        ASSERT_TRUE(c->isInit);
        ASSERT_FALSE(c->meshModificationJobHandle.valid());
        const auto& mv = c->waterMesh->vertices;
        ASSERT_EQ(mv.size(), size_t((nx + 1) * (nz + 1)));
        // The worker threads' answer equals a serial pass of the same height function.
        Chunck::UpdateMeshJob serial;
        std::vector<Vec3> flat(mv.size());
        std::vector<Vec3> up(mv.size(), Vec3(0.f, 1.f, 0.f));
        // The serial pass starts from flat points at the same x and z, with normals facing up so
        // that no vertex is skipped.
        for (size_t i = 0; i < mv.size(); ++i) flat[i] = Vec3(mv[i].x, 0.f, mv[i].z);
        serial.vertices = flat.data();
        serial.normals = up.data();
        serial.layers = c->layers.data();
        serial.layerCount = c->layers.size();
        // The chunk's index goes into the noise position, so the pattern runs on from one chunk to
        // the next instead of starting again.
        serial.positionZ = k;
        serial.scalePoleX = nx;
        serial.scalePoleZ = nz;
        for (size_t i = 0; i < flat.size(); ++i) serial.Execute(i);
        float spread = 0.f;
        for (size_t i = 0; i < mv.size(); ++i) {
            ASSERT_FLOAT_EQ(mv[i].y, flat[i].y) << "chunk " << k << " vertex " << i;
            spread = std::max(spread, std::abs(mv[i].y));
        }
        // Without this check two flat surfaces would agree and the comparison would prove nothing.
        EXPECT_GT(spread, 0.5f) << "the layers shape the surface";
        if (k == 0) continue;
        // The far row of the chunk before meets this chunk's first row.
        const auto& pv = w->_chuncks[k - 1]->waterMesh->vertices;
        // Vertices are stored row by row along x, nx + 1 to a row, so the last row starts at 24 *
        // 13 = 312. Local heights can be compared directly because this run has no gaps and its
        // chunks share one height.
        for (int j = 0; j <= nx; ++j)
            EXPECT_NEAR(pv[size_t(nz) * (nx + 1) + j].y, mv[size_t(j)].y, 1e-4f) << "chunk " << k << " column " << j;
    }
}

// The surface of a run at a world point (x, z): the chunk under it, its bilinear height.
float SurfaceAt(WayGen& w, float x, float z) {
    for (auto& ref : w._chuncks) {
        Chunck* c = ref.Get();
        // Working in the chunk's own space lets the run be moved and scaled. Only x and z of the
        // result are used, so this suits runs that are not tilted.
        Vec3 local = c->transform().InverseTransformPoint({x, 0.f, z});
        // Both edges are included, so a point on a shared edge is answered by the earlier chunk.
        // scalePolY serves as the chunk's extent along z.
        if (local.z < 0.f || local.z > float(c->scalePolY) || local.x < 0.f || local.x > float(c->scalePolX)) continue;
        return c->transform().TransformPoint({local.x, c->SurfaceHeight(local.x, local.z), local.z}).y;
    }
    // NaN marks a point that no chunk covers; the caller catches it with isfinite.
    return std::numeric_limits<float>::quiet_NaN();
}

TEST_F(TerrainWorld, AFloorRaisesTheRunPastItsPlaceClimbsIntoHillsAndLeavesNoSeam) {
    // A flat run 18 below a track ending at z 90 (three chunks of 60, scaled as the levels scale
    // theirs): before the ramp the land keeps its height, past the floor's place it lies just
    // under the track, then climbs by climbHeight; bumps stay within their height.
    struct Case {
        const char* name;
        float bump;
    };
    for (const Case& k : {Case{"smooth", 0.f}, Case{"bumpy", 4.f}}) {
        SCOPED_TRACE(k.name);
        GameObject* floorGo = GameObject::Create("RunOut");
        floorGo->transform().SetPosition({0.f, 0.f, 90.f});
        auto* floor = floorGo->AddComponent<game::TerrainFloor>();
        floor->depth = 0.4f;
        // With the floor at z 90, the ramp takes up z 60 to 90, the flat 90 to 110 and the climb
        // 110 to 150. The land ends at -0.4 + 10 = 9.6.
        floor->rampLength = 30.f;
        floor->blend = 0.f;
        floor->flatLength = 20.f;
        floor->climbLength = 40.f;
        floor->climbHeight = 10.f;
        floor->bumpHeight = k.bump;
        floor->bumpScale = 0.05f;
        Json biome = Biome(10);
        biome["scalePolZ"] = 20;
        WayGen* w = Run({{"sizeZ", 3}, {"_bioms", {{{"index", 0}, {"biom", biome}}}}});
        ASSERT_NE(w, nullptr);
        // The run is placed before the first frame, so the heights are worked out with its final
        // pose. Ten units at scale 2 cover x -10 to 10, and 20 at scale 3 make chunks 60 long.
        w->transform().SetPosition({-10.f, -18.f, 0.f});
        w->transform().SetLocalScale({2.f, 1.f, 3.f});
        eng.RunFrames(1);
        ASSERT_EQ(w->_chuncks.size(), 3u);
        float lowest = 1e9f, highest = -1e9f, previous = -1e9f;
        for (float z = 0.f; z <= 180.f; z += 1.5f) {
            const float y = SurfaceAt(*w, 0.f, z);
            ASSERT_TRUE(std::isfinite(y)) << "z " << z;
            if (z <= 60.f) {
                EXPECT_NEAR(y, -18.f, 1e-4f) << "before the ramp, z " << z;
            }
            // Rows lie 3 apart, so 108 is the last one on the flat. Beyond it the surface is
            // interpolated towards the row at 111, which is already on the climb.
            if (z >= 90.f && z <= 108.f) {
                EXPECT_NEAR(y, -0.4f, 1e-3f) << "the flat, z " << z;
            }
            // Bumps may go down as well as up, so steady rising and an exact hill height are asked
            // of the smooth case only.
            if (k.bump == 0.f) {
                EXPECT_GE(y, previous - 1e-4f) << "rising only, z " << z;
                if (z >= 150.f) {
                    EXPECT_NEAR(y, 9.6f, 1e-3f) << "the hills, z " << z;
                }
            } else if (z >= 150.f) {
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            }
            previous = y;
        }
        if (k.bump > 0.f) {
            EXPECT_GE(lowest, 9.6f - 4.f - 1e-3f);
            EXPECT_LE(highest, 9.6f + 4.f + 1e-3f);
            EXPECT_GT(highest - lowest, 0.5f) << "the hills roll";
        }
        // The floor follows the world, not the chunk: rows shared by neighbours agree.
        for (int c = 1; c < 3; ++c) {
            // Each chunk has 21 rows of 11 vertices, so its far row starts at index 20 * 11 = 220.
            const auto& before = w->_chuncks[c - 1]->waterMesh->vertices;
            const auto& after = w->_chuncks[c]->waterMesh->vertices;
            for (int j = 0; j <= 10; ++j)
                EXPECT_NEAR(before[size_t(20) * 11 + j].y, after[size_t(j)].y, 1e-4f)
                    << "chunk " << c << " column " << j;
        }
        eng.DestroyImmediate(w->gameObject());
        // The floor goes too, or the bumpy case would have two floors in the scene.
        eng.DestroyImmediate(floorGo);
    }
}

TEST_F(TerrainWorld, DecorationsSpreadTheirBudgetOverTheChunkAndKeepOffTheFloorsCorridor) {
    // Every cell qualifies for a tree; the budget of 40 is far below the places there are. The
    // trees stand over the whole length of the chunk, and none in the corridor a floor keeps.
    Expect(Content::Get().AddTemplate("Tree", Json{{"name", "Tree"}, {"components", {{{"type", "ChunkTemplate"}}}}}));
    // A step of 1 over 20 by 100 offers about 2000 cells, and the wide height range keeps height
    // from ruling any out.
    Expect(Content::Get().AddTemplate("DecoChunk", Json{{"name", "DecoChunk"},
                                                        {"components",
                                                         {{{"type", "Chunck"},
                                                           {"countStepSpawnObjectsX", 1},
                                                           {"countStepSpawnObjectsZ", 1},
                                                           {"maxCountObjects", 40},
                                                           {"objectsHeight", {-100, 100}}}}}}));
    GameObject* floorGo = GameObject::Create("RunOut");
    // The corridor this gives is 8 wide around x 10. It starts with the ramp at z 60 - 20 = 40 and
    // ends at 60 + 30 = 90.
    floorGo->transform().SetPosition({10.f, 5.f, 60.f});
    auto* floor = floorGo->AddComponent<game::TerrainFloor>();
    floor->rampLength = 20.f;
    floor->clearWidth = 8.f;
    floor->clearLength = 30.f;
    Json biome = Biome(20);
    biome["scalePolZ"] = 100;
    biome["_Objects"] = {"Tree"};
    WayGen* w = Run({{"sizeZ", 1}, {"chunckWave", "DecoChunk"}, {"_bioms", {{{"index", 0}, {"biom", biome}}}}});
    ASSERT_NE(w, nullptr);
    eng.RunFrames(1);
    std::vector<game::ChunkTemplate*> trees = FindObjectsOfType<game::ChunkTemplate>();
    ASSERT_EQ(trees.size(), 40u);
    int nearHalf = 0, farHalf = 0;
    for (auto* t : trees) {
        const Vec3 p = t->transform().position();
        (p.z < 50.f ? nearHalf : farHalf) += 1;
        EXPECT_FALSE(std::fabs(p.x - 10.f) < 4.f && p.z > 40.f && p.z < 90.f)
            << "a tree in the corridor at " << p.x << ", " << p.z;
    }
    // The corridor takes more from the far half, 320 of its 1000 square units against 80 in the
    // near one. An even spread of 40 trees over the free area is about 23 near and 17 far, so 15
    // leaves some room on both sides.
    EXPECT_GE(nearHalf, 15);
    EXPECT_GE(farHalf, 15) << "the far part of the chunk is not left bare";
}

TEST_F(TerrainWorld, ObjectsAreDrawnOnlyAsFarAsTheFogLetsThemShow) {
    // A long narrow chunk of trees with a camera at its near end. A tree's renderers are on
    // while any part of it can be nearer than the draw distance where the bend draws it, off
    // past it, and back on when the camera comes close; a renderer off in the template stays
    // off. The draw distance is the fog's end unless the chunk sets one, and none without fog.
    RegisterRenderComponents();
    // Crown is the renderer to be switched, while Spare is off from the start and shows whether
    // switching wrongly turns on renderers that the template left off.
    Expect(Content::Get().AddTemplate(
        "Tree", Json{{"name", "Tree"},
                     {"components", {{{"type", "ChunkTemplate"}}}},
                     {"children",
                      {{{"name", "Crown"},
                        {"position", {0, 2, 0}},
                        {"components", {{{"type", "MeshRenderer"}, {"mesh", "box"}}}}},
                       {{"name", "Spare"},
                        {"components", {{{"type", "MeshRenderer"}, {"mesh", "box"}, {"enabled", false}}}}}}}}));
    Expect(Content::Get().AddTemplate("DecoChunk", Json{{"name", "DecoChunk"},
                                                        {"components",
                                                         {{{"type", "Chunck"},
                                                           {"countStepSpawnObjectsX", 5},
                                                           {"countStepSpawnObjectsZ", 8},
                                                           {"objectsHeight", {-100, 100}}}}}}));
    Json biome = Biome(10);
    biome["scalePolZ"] = 400;
    biome["_Objects"] = {"Tree"};
    GameObject* camGo = GameObject::Create("Camera");
    camGo->AddComponent<Camera>();
    struct Case {
        bool fog;
        float fogEnd, drawDistance, expected;
    };
    const float none = std::numeric_limits<float>::infinity();
    // In order: the fog's end is used, the chunk's own distance overrides it, and without fog
    // there is no limit.
    for (const Case& k :
         {Case{true, 120.f, 0.f, 120.f}, Case{true, 120.f, 200.f, 200.f}, Case{false, 120.f, 0.f, none}}) {
        RenderSettings::Get().fog = k.fog;
        RenderSettings::Get().fogEnd = k.fogEnd;
        WayGen* w = Run({{"sizeZ", 1}, {"chunckWave", "DecoChunk"}, {"_bioms", {{{"index", 0}, {"biom", biome}}}}});
        ASSERT_NE(w, nullptr);
        Chunck* c = w->_chuncks[0].Get();
        c->objectsDrawDistance = k.drawDistance;
        EXPECT_EQ(c->ObjectsDrawDistance(), k.expected);
        // The two camera places make trees change state both ways. At a distance of 120, those
        // near z 0 are drawn from -10 and hidden from 250, and those around z 250 the reverse.
        for (float camZ : {-10.f, 250.f}) {
            camGo->transform().SetPosition({5.f, 3.f, camZ});
            eng.RunFrames(1);
            ASSERT_GT(c->placedObjects.size(), 40u);
            int shown = 0, hidden = 0;
            for (const Chunck::PlacedObject& o : c->placedObjects) {
                ASSERT_TRUE(o.object);
                GameObject* tree = o.object.Get();
                const Vec3 p = tree->transform().position();
                // The distance is taken to the crown's centre, 2 above the root. Trees from 0.5
                // inside the limit to 3 beyond it are left unchecked, since their size decides
                // there. With an infinite limit each tree counts as near and none as far.
                const float d = glm::length(Vec3(p.x, p.y + 2.f, p.z) - Vec3(5.f, 3.f, camZ));
                // A unit box grown by at most 1.25 (its crown half a unit off at most): the object's
                // sphere counted twice reaches 2.2 past its centre.
                const bool near = d<k.expected - 0.5f, far = d> k.expected + 3.f;
                const bool on = tree->transform().Find("Crown")->gameObject()->GetComponent<MeshRenderer>()->enabled();
                if (near) {
                    EXPECT_TRUE(on) << "a tree " << d << " away is drawn";
                }
                if (far) {
                    EXPECT_FALSE(on) << "a tree " << d << " away is not drawn";
                }
                EXPECT_FALSE(tree->transform().Find("Spare")->gameObject()->GetComponent<MeshRenderer>()->enabled());
                (on ? shown : hidden) += 1;
            }
            EXPECT_GT(shown, 0);
            if (std::isfinite(k.expected)) {
                EXPECT_GT(hidden, 0) << "camera at z " << camZ;
            }
        }
        // The list lives in the chunk, so the trees are removed first, while the chunk that holds
        // it still exists.
        for (const Chunck::PlacedObject& o : c->placedObjects) eng.DestroyImmediate(o.object.Get());
        eng.DestroyImmediate(w->gameObject());
    }
    // The fog settings are global and TearDown does not touch them, so they are reset here for the
    // tests that follow.
    RenderSettings::Reset();
    eng.DestroyImmediate(camGo);
}

TEST_F(TerrainWorld, NoisePlaneReappliesAChangedPowerWithoutRebuilding) {
    GameObject* go = GameObject::Create("Plane");
    auto* plane = go->AddComponent<game::NoisePlane>();
    plane->_xSize = 8;
    plane->_zSize = 6;
    // The grid steps by whole units, so a start at (0, 0) would put each vertex on a noise lattice
    // point and leave no relief to measure. The fractions keep the samples between lattice points.
    plane->startPoint = Vec2(0.3f, 0.7f);
    eng.RunFrames(1);
    ASSERT_EQ(plane->generations, 1);
    ASSERT_EQ(plane->_mesh->name, "Grid");
    ASSERT_EQ(plane->_mesh->vertices.size(), size_t(9 * 7));
    // Holding the pointer lets the test show that the new power is written into the same mesh, not
    // into a replacement.
    std::shared_ptr<Mesh> mesh = plane->_mesh;
    // Subtracting 0.5 centres the 0 to 1 noise on zero, so power scales the relief both up and
    // down around the plane.
    auto height = [&](const Vec3& v, float power) {
        return (Noise::PerlinNoise(0.3f + v.x * 1.f, 0.7f + v.z * 1.f) - 0.5f) * power;
    };
    for (const Vec3& v : mesh->vertices) ASSERT_FLOAT_EQ(v.y, height(v, 3.f));
    // Faces look up.
    EXPECT_GT(mesh->normals[10].y, 0.f);
    plane->power = 7.f;
    eng.RunFrames(1);
    // The count of generations stays at 1 although the heights change, and lastPower records which
    // power the vertices now carry.
    EXPECT_EQ(plane->generations, 1);
    EXPECT_EQ(plane->_mesh, mesh);
    EXPECT_FLOAT_EQ(plane->lastPower, 7.f);
    // On a flat grid the height check would hold for any power, so at least one vertex has to be
    // clearly off zero.
    bool anyNonZero = false;
    for (const Vec3& v : mesh->vertices) {
        ASSERT_FLOAT_EQ(v.y, height(v, 7.f));
        anyNonZero |= std::abs(v.y) > 1e-3f;
    }
    EXPECT_TRUE(anyNonZero);
}

}  // namespace
