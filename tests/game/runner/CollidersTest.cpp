/*
 * Checks two runner helpers on engine objects: one copies height, radius and centre from a
 * vehicle's capsules into the runner's own and later puts the old values back, the other passes a
 * zone's trigger events on to callbacks. The first has its capsules and their sizes stored by the
 * end of the first frame, so that frame must come before a swap. The second depends on its active
 * flag and its callback lists, which may change between frames.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/runner/CollidersSizeController.h"
#include "game/runner/CollisionListener.h"

namespace {

using engine::CapsuleCollider;
using engine::GameObject;

CapsuleCollider* AddCapsule(GameObject* go, bool trigger, float h, float r, engine::Vec3 c) {
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->SetIsTrigger(trigger);
    cap->SetHeight(h);
    cap->SetRadius(r);
    cap->SetCenter(c);
    return cap;
}

TEST(CollidersSizeController, SwapsAndRestoresBothCapsules) {
    engine::Engine eng;
    GameObject* runner = GameObject::Create("Runner");
    // The trigger capsule sits on a child and the solid one on the runner itself, so the search
    // has to reach below its own object.
    GameObject* child = GameObject::Create("Body", &runner->transform());
    CapsuleCollider* solid = AddCapsule(runner, false, 2.f, 0.5f, {0, 1, 0});
    CapsuleCollider* trigger = AddCapsule(child, true, 2.2f, 0.6f, {0, 1.1f, 0});
    AddCapsule(child, true, 9.f, 9.f, {9, 9, 9});  // a second trigger is not the one stored
    auto* sizes = runner->AddComponent<game::CollidersSizeController>();
    eng.RunFrames(1);
    ASSERT_EQ(sizes->_trigger.Get(), trigger);
    ASSERT_EQ(sizes->_regular.Get(), solid);
    EXPECT_FLOAT_EQ(sizes->_triggerColliderHeight, 2.2f);
    EXPECT_FLOAT_EQ(sizes->_colliderRadius, 0.5f);

    GameObject* vehicle = GameObject::Create("Vehicle");
    CapsuleCollider* vTrigger = AddCapsule(vehicle, true, 3.f, 1.2f, {0, 0.5f, 1});
    CapsuleCollider* vSolid = AddCapsule(vehicle, false, 2.5f, 1.f, {0, 0.4f, 1});
    // The solid capsule goes first, the trigger second. The runner keeps its own two components
    // and takes over just their dimensions.
    sizes->SetColliders({vSolid, vTrigger});
    EXPECT_FLOAT_EQ(trigger->height(), 3.f);
    EXPECT_FLOAT_EQ(trigger->radius(), 1.2f);
    EXPECT_FLOAT_EQ(trigger->center().z, 1.f);
    EXPECT_FLOAT_EQ(solid->height(), 2.5f);
    EXPECT_FLOAT_EQ(solid->radius(), 1.f);
    EXPECT_FLOAT_EQ(solid->center().y, 0.4f);

    // Restoring works from the values stored at the start, so a swap must not overwrite that
    // stored copy.
    sizes->ResetColliders();
    EXPECT_FLOAT_EQ(trigger->height(), 2.2f);
    EXPECT_FLOAT_EQ(trigger->radius(), 0.6f);
    EXPECT_FLOAT_EQ(trigger->center().y, 1.1f);
    EXPECT_FLOAT_EQ(solid->height(), 2.f);
    EXPECT_FLOAT_EQ(solid->radius(), 0.5f);
    EXPECT_FLOAT_EQ(solid->center().y, 1.f);
}

TEST(CollisionListener, ForwardsTriggerEventsOfARealWorldWhileActive) {
    engine::Engine eng;
    GameObject* zone = GameObject::Create("Zone");
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({2, 2, 2});
    auto* listener = zone->AddComponent<game::CollisionListener>();
    int enters = 0, stays = 0, exits = 0;
    listener->AddOnTriggerEnter([&](engine::Collider&) { ++enters; });
    listener->AddOnTriggerStay([&](engine::Collider&) { ++stays; });
    listener->AddOnTriggerExit([&](engine::Collider&) { ++exits; });

    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({0, 0, -5});
    auto* body = ball->AddComponent<engine::Rigidbody>();
    // A kinematic body is not moved by gravity or contacts, so the ball stays where the test puts
    // it.
    body->SetIsKinematic(true);
    ball->AddComponent<engine::CapsuleCollider>();
    eng.RunFrames(3);
    EXPECT_EQ(enters, 0);
    ball->transform().SetPosition({0, 0, 0});
    eng.RunFrames(3);
    EXPECT_EQ(enters, 1);
    EXPECT_GT(stays, 0);
    // Switched off before the ball leaves, so the exit falls into the inactive time.
    listener->IsActive = false;
    ball->transform().SetPosition({0, 0, -5});
    eng.RunFrames(3);
    EXPECT_EQ(exits, 0) << "an inactive listener forwards nothing";
    listener->IsActive = true;
    // The listener is active again for the second entry, so the count staying at 1 is due to the
    // emptied lists and not to the flag.
    listener->ClearAll();
    ball->transform().SetPosition({0, 0, 0});
    eng.RunFrames(3);
    EXPECT_EQ(enters, 1) << "cleared lists call nobody";
}

}  // namespace
