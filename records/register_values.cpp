/*
 * Turns raw 16-bit registers into numbers and then into text. FormatRegisterValue picks a
 * conversion by data type code; the two-register codes first join their words, the word order
 * being set by which register goes into the high half. Floats are then decoded arithmetically by
 * DecodeIEEE754Float, which scales with FloatPower. The functions share no state, so they can be
 * called in any order.
 */
#include "records/register_values.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace gw::records {

// Hex counts as one register here although FormatRegisterValue also takes two, so a caller wanting
// two must decide that itself.
int32_t RegistersNeeded(int32_t data_type) {
    switch (data_type) {
        case kRegHex:
        case kRegUint16:
        case kRegUint16Swapped:
        case kRegInt16:
        case kRegInt16Swapped:
        case kRegCoil:
            return 1;
        case kRegFloat1234:
        case kRegFloat4321:
        case kRegUint32_1234:
        case kRegUint32_4321:
        case kRegInt32_1234:
        case kRegInt32_4321:
            return 2;
        default:
            return 0;
    }
}

// Widening before the shift keeps the high word out of signed int arithmetic. Registers 0x0001 and
// 0x0002 give 0x00010002, which is 65538.
uint32_t RegistersToUint32_1234(uint16_t first, uint16_t second) {
    return (static_cast<uint32_t>(first) << 16) | second;
}

int32_t RegistersToInt32_1234(uint16_t first, uint16_t second) {
    // Two's complement reinterpretation without implementation-defined casts.
    uint32_t bits = RegistersToUint32_1234(first, second);
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t RegistersToUint32_4321(uint16_t first, uint16_t second) {
    return (static_cast<uint32_t>(second) << 16) | first;
}

int32_t RegistersToInt32_4321(uint16_t first, uint16_t second) {
    uint32_t bits = RegistersToUint32_4321(first, second);
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t RegisterToUint16(uint16_t reg) {
    return reg;
}

// Copies the bits instead of converting the value, so 0xFFFE becomes -2.
int16_t RegisterToInt16(uint16_t reg) {
    int16_t value;
    std::memcpy(&value, &reg, sizeof value);
    return value;
}

// Masking before the left shift keeps the result within 16 bits: 0x1234 becomes 0x3412.
uint16_t RegisterToUint16Swapped(uint16_t reg) {
    return static_cast<uint16_t>(((reg & 0x00FFu) << 8) | (reg >> 8));
}

int16_t RegisterToInt16Swapped(uint16_t reg) {
    return RegisterToInt16(RegisterToUint16Swapped(reg));
}

// The shifted high word has sixteen zero low bits, so the addition cannot carry and equals a
// bitwise OR.
uint32_t CombineRegisters(uint16_t high, uint16_t low) {
    return (static_cast<uint32_t>(high) << 16) + low;
}

float FloatPower(int32_t base, int32_t exponent) {
    float b = static_cast<float>(base);
    // Held in 64 bits because negating INT32_MIN would overflow 32. An exponent of 0 skips the
    // loop and gives 1.
    int64_t e = exponent;
    if (e < 0) {
        b = 1.0f / b;
        e = -e;
    }
    float result = 1.0f;
    for (int64_t i = 0; i < e; ++i)
        result *= b;
    return result;
}

float DecodeIEEE754Float(uint32_t word) {
    const uint32_t sign = word >> 31;
    const int32_t biased = static_cast<int32_t>((word >> 23) & 0xFFu);
    const uint32_t fraction = word & 0x7FFFFFu;
    const int32_t exponent = biased - 127;
    if (exponent < -4)
        return 0.0f;

    // Starts at the implicit leading 1; fraction bits from 22 down add 0.5, 0.25 and so on. For
    // 0x41480000 the exponent is 130 - 127 = 3, bits 22 and 19 give 1.5625, and 1.5625 * 8 = 12.5.
    float significand = 1.0f;
    float weight = 0.5f;
    for (int bit = 22; bit >= 0; --bit) {
        if (fraction & (1u << bit))
            significand += weight;
        weight /= 2.0f;
    }
    float result = significand * FloatPower(2, exponent);
    return sign ? -result : result;
}

bool FormatRegisterValue(int32_t data_type, const uint16_t* regs, int32_t reg_count,
                         uint8_t first_byte, std::string& out) {
    char text[100];
    // Read before the type is known, so regs must point to at least one register even for a coil
    // or an unsupported code.
    const uint16_t r0 = regs[0];
    switch (data_type) {
        case kRegHex:
            // Hex is the one type that consults reg_count; the others take a fixed number of
            // registers.
            if (reg_count == 1) {
                std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(r0));
            } else if (reg_count == 2) {
                // No zero padding: 0x0001 and 0x000A give "1000A", while a zero first register
                // leaves just "A".
                std::snprintf(text, sizeof text, "%" PRIX32, CombineRegisters(r0, regs[1]));
            } else {
                return false;
            }
            break;
        case kRegFloat1234:
            std::snprintf(text, sizeof text, "%.4f",
                          static_cast<double>(DecodeIEEE754Float(CombineRegisters(r0, regs[1]))));
            break;
        case kRegFloat4321:
            // Swapped arguments make the second register supply the sign and exponent.
            std::snprintf(text, sizeof text, "%.4f",
                          static_cast<double>(DecodeIEEE754Float(CombineRegisters(regs[1], r0))));
            break;
        case kRegUint16:
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(RegisterToUint16(r0)));
            break;
        case kRegUint16Swapped:
            std::snprintf(text, sizeof text, "%u",
                          static_cast<unsigned>(RegisterToUint16Swapped(r0)));
            break;
        case kRegInt16:
            std::snprintf(text, sizeof text, "%d", static_cast<int>(RegisterToInt16(r0)));
            break;
        case kRegInt16Swapped:
            std::snprintf(text, sizeof text, "%d", static_cast<int>(RegisterToInt16Swapped(r0)));
            break;
        case kRegUint32_1234:
        case kRegUint32_4321: {
            uint32_t v = data_type == kRegUint32_1234 ? RegistersToUint32_1234(r0, regs[1])
                                                      : RegistersToUint32_4321(r0, regs[1]);
            std::printf("Result = %" PRIX32 "(%" PRIu32 ")\n", v, v);
            std::snprintf(text, sizeof text, "%" PRIu32, v);
            break;
        }
        case kRegInt32_1234:
        case kRegInt32_4321: {
            int32_t v = data_type == kRegInt32_1234 ? RegistersToInt32_1234(r0, regs[1])
                                                    : RegistersToInt32_4321(r0, regs[1]);
            // PRIX32 expects an unsigned argument, hence the cast; -2 prints as FFFFFFFE(-2).
            std::printf("Result = %" PRIX32 "(%" PRId32 ")\n", static_cast<uint32_t>(v), v);
            std::snprintf(text, sizeof text, "%" PRId32, v);
            break;
        }
        case kRegCoil:
            std::snprintf(text, sizeof text, "%d", first_byte != 0 ? 1 : 0);
            break;
        default:
            std::printf("Unsupported DataType: %d\n", static_cast<int>(data_type));
            return false;
    }
    // Reached only by supported types, which is what keeps out unchanged on a false return.
    out = text;
    return true;
}

}  // namespace gw::records
