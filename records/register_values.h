// Register value types: how 16-bit Modbus registers (function codes 3 and 4)
// and single bits (function codes 1 and 2) become numbers and texts.
//
// These helpers are pure and are linked by every program that converts
// register values (the poller's alarm evaluation and both forwarders' register
// maps), so each exists once in the tree. All widths are fixed: the board is a
// 32-bit MIPS where `long` is 32 bits, and the results here must be the same
// there and on a 64-bit build machine.
#pragma once

#include <cstdint>
#include <string>

namespace gw::records {

// RegisterDataType codes of alarm/event definitions and register maps.
enum RegisterDataType : int32_t {
    kRegHex = 0,            // "%X" of r0, or of CombineRegisters(r0, r1) for two registers
    kRegFloat1234 = 1,      // IEEE-754 single, r0 high word
    kRegFloat4321 = 2,      // IEEE-754 single, r1 high word
    kRegUint16 = 3,         // unsigned 16-bit
    kRegUint16Swapped = 4,  // unsigned 16-bit, bytes exchanged
    kRegInt16 = 5,          // signed 16-bit
    kRegInt16Swapped = 6,   // signed 16-bit, bytes exchanged
    kRegUint32_1234 = 7,    // unsigned 32-bit, r0 high word
    kRegUint32_4321 = 8,    // unsigned 32-bit, r1 high word
    kRegInt32_1234 = 9,     // signed 32-bit, r0 high word
    kRegInt32_4321 = 10,    // signed 32-bit, r1 high word
    kRegCoil = 11,          // coil state: first byte of the read data, 1 when non-zero
};

// Number of registers a code takes from a read (0 for an unsupported code,
// and for code 0 the caller's register count of 1 or 2 decides).
int32_t RegistersNeeded(int32_t data_type);

// (first << 16) | second, unsigned.
uint32_t RegistersToUint32_1234(uint16_t first, uint16_t second);
// The same bits as a signed number.
int32_t RegistersToInt32_1234(uint16_t first, uint16_t second);
// (second << 16) | first, unsigned.
uint32_t RegistersToUint32_4321(uint16_t first, uint16_t second);
// The same bits as a signed number.
int32_t RegistersToInt32_4321(uint16_t first, uint16_t second);

uint16_t RegisterToUint16(uint16_t reg);
int16_t RegisterToInt16(uint16_t reg);
uint16_t RegisterToUint16Swapped(uint16_t reg);
int16_t RegisterToInt16Swapped(uint16_t reg);

// (high << 16) + low.
uint32_t CombineRegisters(uint16_t high, uint16_t low);

// base to the power exponent by repeated single-precision multiplication
// (a negative exponent multiplies by 1/base).
float FloatPower(int32_t base, int32_t exponent);

// IEEE-754 single-precision decode by hand. Magnitudes below 0.0625 (biased
// exponent below 123, zero and subnormals included) give +0.0: meters report
// noise around zero that must not show as a reading. A biased exponent of
// 255 gives +/-infinity by the sign bit, NaN words included.
float DecodeIEEE754Float(uint32_t word);

// The text form of a value of `data_type` (the poller's forms: "%X", "%.4f",
// "%u", "%d", "1"/"0"). `regs` holds at least `reg_count` registers (two
// registers are read for the two-register codes, so pass a buffer of at least
// two); `first_byte` is the first byte of the read data (the first bit after a
// coil or input read, the low byte of the first register after a register
// read). Returns false and leaves `out` unchanged for an unsupported code (and
// prints "Unsupported DataType: %d\n") or for code 0 with a count other than 1
// or 2. The 32-bit codes print their "Result = ..." step line.
bool FormatRegisterValue(int32_t data_type, const uint16_t* regs, int32_t reg_count,
                         uint8_t first_byte, std::string& out);

}  // namespace gw::records
