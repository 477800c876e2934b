#pragma once
// A block as saved scores and demonstrations hand it to the replay: decoded into the rings and
// played from its start, its score counted again from the events it carries.
#include <cstddef>
#include <cstdint>

void FuzzReplay_Play(uint8_t* pBlock, size_t nBytes);
