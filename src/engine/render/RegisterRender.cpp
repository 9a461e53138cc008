/*
 * Hands the render module's component types to the shared component registry, so that each of them
 * is known there; it has to run before anything looks these types up.
 */
#include "engine/render/RegisterRender.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"

namespace engine {

void RegisterRenderComponents() {
    auto& r = ComponentRegistry::Get();
    r.Add<Camera>();
    r.Add<MeshRenderer>();
    r.Add<BlobShadow>();
    r.Add<ParticleSystem>();
    r.Add<TrailRenderer>();
    r.Add<MotionBlur>();
    r.Add<RenderEnvironment>();
}

}  // namespace engine
