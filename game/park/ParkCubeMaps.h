#pragma once

class Texture;

// The park's sky and board-reflection cube maps, as start-up and a park change load them. Parks 2
// and above are downloaded: their pictures are opened from the support folder.

// Releases the cube map (its GL texture counted off), frees the record and clears the pointer.
void ParkCubeMaps_Release(Texture*& pTexture);

// Replaces whatever pTexture holds by a new cube map of the six faces, in the park table's order,
// for the current park. A missing face leaves that face empty.
void ParkCubeMaps_Load(Texture*& pTexture, const char* const* pszFaces);
