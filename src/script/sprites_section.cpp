// SPRITES and MOVELISTS sections: filled in by the 2D effects.
#include "script/script.h"
void loadSpritesAndMoveLists(const std::string&) {}
