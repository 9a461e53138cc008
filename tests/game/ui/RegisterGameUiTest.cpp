/*
 * Registers the game's UI components, then looks up each listed name in the shared registry and
 * checks that the component created from it reports that same name.
 */
#include <gtest/gtest.h>

#include "engine/content/ComponentRegistry.h"
#include "game/ui/RegisterGameUi.h"

namespace {

TEST(RegisterGameUi, ContentNamesResolveToTheirTypes) {
    RegisterGameUiComponents();
    auto& r = engine::ComponentRegistry::Get();
    for (const char* name : {"UIManager", "RaceCounter", "StartOffsetForEnd", "CollidersSizeController",
                             "CollisionListener", "SkinSelector", "CamFolow"}) {
        ASSERT_TRUE(r.Has(name)) << name;
        EXPECT_STREQ(r.Create(name)->typeName(), name);
    }
}

}  // namespace
