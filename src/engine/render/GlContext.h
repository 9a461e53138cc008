// Internal: the GL context lifetime as the renderer sees it. Every GL object records the
// context generation it was made in; deleting one from another (or no) context is skipped,
// because its names died with that context.
#pragma once
#include <cstdint>

namespace engine::gl {

// 0 while no renderer context is live.
uint32_t CurrentGeneration();
// A new context became current (returns its generation) / the current one is going away.
uint32_t BeginContext();
void EndContext();

void DeleteTexture(uint32_t& id, uint32_t generation);
void DeleteBuffers(uint32_t& vao, uint32_t& vbo, uint32_t& ibo, uint32_t generation);

}  // namespace engine::gl
