/*
 * Guards GL deletes with a generation number, so that an object made in one context cannot delete
 * a same-numbered object of a later one.
 */
#include "engine/render/GlContext.h"

#include <GLES3/gl3.h>

namespace engine::gl {
namespace {
uint32_t g_current = 0;
uint32_t g_counter = 0;
}  // namespace

uint32_t CurrentGeneration() { return g_current; }
uint32_t BeginContext() {
    g_current = ++g_counter;
    return g_current;
}
void EndContext() { g_current = 0; }

void DeleteTexture(uint32_t& id, uint32_t generation) {
    if (id && generation == g_current && g_current != 0) glDeleteTextures(1, &id);
    id = 0;
}

void DeleteBuffers(uint32_t& vao, uint32_t& vbo, uint32_t& ibo, uint32_t generation) {
    if (generation == g_current && g_current != 0) {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
    }
    // Zeroed even when the deletes were skipped, so a second call finds nothing to delete.
    vao = vbo = ibo = 0;
}

}  // namespace engine::gl
