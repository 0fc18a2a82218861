#pragma once
// The SPRITES and MOVELISTS sections of the scene script.
#include <cstdint>
#include <span>
#include <string>

// Reads a whole scene script from memory and appends its sprites and move lists. fileName only
// names the script in messages. An invalid number throws ScriptNumberError (script_reader.h).
void loadSpritesAndMoveListsText(std::span<const uint8_t> bytes, const std::string& fileName);
// The same through the pack layer; an invalid number ends the program with a message.
void loadSpritesAndMoveLists(const std::string& fileName);

// The largest grid a sprite may have, in vertices each way; larger grids are refused.
constexpr int32_t SPRITE_MAX_GRID = 1024;
