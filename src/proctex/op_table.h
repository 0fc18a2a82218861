#pragma once
// The names of the generator's operations and of their parameters, for the text form of
// programs and for the previews of the authoring tool.
#include <cstdint>
#include <span>
#include <string_view>

#include "proctex/proctex.h"

enum class GenParamKind : uint8_t { Buffer, Int, Float };

struct GenOpInfo {
    int32_t code;
    const char* name;
    int32_t paramCount;
    const char* params[GEN_PARAMS];
    GenParamKind kinds[GEN_PARAMS];
};

std::span<const GenOpInfo> genOps();  // in code order
const GenOpInfo* genOpByCode(int32_t code);
const GenOpInfo* genOpByName(std::string_view name);  // exact name, then ignoring case
