/*
 * Registers the text label component and defines its constructor and destructor.
 */
#include "engine/graphics/text_mesh.h"

namespace engine {

TextMesh::TextMesh() = default;
TextMesh::~TextMesh() = default;

ENGINE_REGISTER_COMPONENT(TextMesh);

}  // namespace engine
