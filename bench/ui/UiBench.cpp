// UI and character costs per frame: laying out and building the draw list of a 200-element
// canvas whose 50 labels change every frame, the same with unchanged labels, and the animator +
// rig update of 30 characters, and whole frames (animators, rigs, one physics step) of 30
// characters with and without their ragdolls (off: kinematic limb bodies following the pose).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

using namespace engine;

namespace {

// The engine is the first member, so it exists before the constructor body creates objects and is
// destroyed last. texts holds plain pointers to the 50 labels so the benchmarks can reach them
// without a search.
struct CanvasScene {
    Engine eng;
    std::vector<UiText*> texts;
    CanvasScene() {
        UiSystem::Get().SetScreenSize({1080.f, 1920.f});
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        // Ten columns by fifteen rows: i = 149 lands in column 9, row 14, at x = 9 * 70 - 350 =
        // 280 and y = 14 * 40 - 300 = 260. The steps of 70 and 40 exceed the 60 by 30 size, so
        // neighbours do not overlap.
        for (int i = 0; i < 150; ++i) {
            GameObject* go = GameObject::Create("Img", &c->transform());
            auto* img = go->AddComponent<UiImage>();
            img->rectTransform()->SetSizeDelta({60.f, 30.f});
            img->rectTransform()->SetAnchoredPosition({float(i % 10) * 70.f - 350.f, float(i / 10) * 40.f - 300.f});
            // Indices 0, 3, ... 147 make 50 of the 150 images half filled, so the draw list covers
            // two kinds of image geometry.
            if (i % 3 == 0) {
                img->type = ImageType::Filled;
                img->SetFillAmount(0.5f);
            }
        }
        // Three columns, with i = 49 in column 1 of row 16 at (0, 960). These 50 plus the 150
        // images make the 200 elements; the canvas root is not counted.
        for (int i = 0; i < 50; ++i) {
            GameObject* go = GameObject::Create("Txt", &c->transform());
            auto* t = go->AddComponent<UiText>();
            t->rectTransform()->SetSizeDelta({300.f, 60.f});
            t->rectTransform()->SetAnchoredPosition({float(i % 3) * 320.f - 320.f, float(i / 3) * 60.f});
            texts.push_back(t);
        }
    }
};

void BM_Canvas200_50TextsChanging(benchmark::State& state) {
    // Built outside the timed loop, so creating the objects is not measured.
    CanvasScene s;
    UiDrawList list;
    int frame = 0;
    std::string buf;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < s.texts.size(); ++i) {
            // Label i shows frame + i: label 0 reads 1 in the first iteration and 2 in the next.
            // Each label therefore differs from its own previous text in every iteration.
            buf = std::to_string(frame + int(i));
            buf += "<size=12><color=#FDDF40>KM/H</color></size>";
            s.texts[i]->SetText(buf);
        }
        UiSystem::Get().UpdateLayout();
        UiSystem::Get().BuildDrawList(list);
        // Keeps the compiler from dropping the work as unused.
        benchmark::DoNotOptimize(list.vertices.data());
    }
    // Read after the loop, so it reports the size of the last list, not a sum over iterations.
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}
BENCHMARK(BM_Canvas200_50TextsChanging)->Unit(benchmark::kMicrosecond);

void BM_Canvas200_Unchanged(benchmark::State& state) {
    CanvasScene s;
    for (size_t i = 0; i < s.texts.size(); ++i) s.texts[i]->SetText("12<size=12><color=#FDDF40>KM/H</color></size>");
    UiDrawList list;
    // With the texts set and one list built before timing, the first timed iteration already
    // repeats known content.
    UiSystem::Get().BuildDrawList(list);
    for (auto _ : state) {
        // The setter still runs for every label with an equal string, so the cost of those calls
        // is part of the result.
        for (size_t i = 0; i < s.texts.size(); ++i)
            s.texts[i]->SetText("12<size=12><color=#FDDF40>KM/H</color></size>");
        UiSystem::Get().UpdateLayout();
        UiSystem::Get().BuildDrawList(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(BM_Canvas200_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_Animator30Characters(benchmark::State& state) {
    Engine eng;
    std::string err;
    // One controller is shared by all 30 animators; each keeps its own parameter values and layer
    // state.
    auto c = AnimatorController::FromJson(Json::parse(R"({"parameters":[{"name":"speedRun","type":"float","default":1},
      {"name":"InAir","type":"bool"}],"layers":[{"states":[{"name":"run","clip":"Run","speedParameter":"speedRun"},
      {"name":"air","clip":"Air"}],"anyState":[{"to":"air","duration":0.2,
      "conditions":[{"parameter":"InAir","mode":"if"}]}]}]})"),
                                          err);
    std::vector<Animator*> anims;
    for (int i = 0; i < 30; ++i) {
        GameObject* go = GameObject::Create("Runner");
        go->transform().SetPosition({float(i), 0.f, 0.f});
        auto* rig = go->AddComponent<CharacterRig>();
        auto* a = go->AddComponent<Animator>();
        // Must come before SetBool: the parameter values are created here, and without a
        // controller SetBool only logs a warning.
        a->SetController(c);
        a->rig = rig;
        // Ten of the 30 start a 0.2 s fade to air, about twelve steps of 1/60 s, while the others
        // stay in run.
        a->SetBool("InAir", i % 3 == 0);
        anims.push_back(a);
    }
    // Step is called directly, past Update and its culling test. One iteration is 30 steps, so the
    // reported time is for the whole group.
    for (auto _ : state)
        for (Animator* a : anims) a->Step(1.f / 60.f);
}
BENCHMARK(BM_Animator30Characters)->Unit(benchmark::kMicrosecond);

// A full frame of 30 running characters; state.range(0) = 1 gives each a ragdoll that is off.
void BM_Frame30Characters(benchmark::State& state) {
    Engine eng;
    std::string err;
    auto c = AnimatorController::FromJson(Json::parse(R"({"parameters":[{"name":"speedRun","type":"float","default":1}],
      "layers":[{"states":[{"name":"run","clip":"Run","speedParameter":"speedRun"}]}]})"),
                                          err);
    for (int i = 0; i < 30; ++i) {
        GameObject* go = GameObject::Create("Runner");
        go->transform().SetPosition({float(i % 6) * 1.5f, 0.f, float(i / 6) * 2.f});
        auto* rig = go->AddComponent<CharacterRig>();
        rig->buildVisuals = false;
        auto* a = go->AddComponent<Animator>();
        a->SetController(c);
        a->rig = rig;
        if (state.range(0)) go->AddComponent<Ragdoll>();
    }
    // Five untimed frames keep one-time work of the first frames out of the measurement.
    eng.RunFrames(5, 0.02f);
    for (auto _ : state) eng.Frame(0.02f);  // one fixed step per frame
}
BENCHMARK(BM_Frame30Characters)->Arg(0)->Arg(1)->ArgName("ragdollsOff")->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
