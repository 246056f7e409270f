/*
 * Reads the blocks of one meter over Modbus and turns them into a published record. ReadMeter
 * takes the bus lock, has ReadEnergyMeterBlock fetch each block in turn, passes the results to
 * BuildRegisterField and hands the joined field to PackDataToSend. Each try opens its own link in
 * TryRtu or TryTcp, and both share ReadConfiguredBlock for the checks and the read. A block that
 * cannot be read does not stop the record: its text is filled with the configured failure
 * characters and its status is marked as not read.
 */
#include "meter_poller/block_reads.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/time_utils.h"
#include "meter_poller/meter_link.h"
#include "meter_poller/meter_record.h"
#include "meter_poller/pellmar_log.h"

namespace gw::meter {

namespace {

// The values of a block that was read: "%X" joined by "-".
void AppendValues(std::string& text, int32_t function_code, int count, const uint16_t* regs,
                  const uint8_t* bits) {
    // Eight characters are enough because a 16-bit value prints as at most four hex digits plus
    // the terminator. Two registers holding 10 and 255 give "A-FF", without leading zeros.
    char value[8];
    for (int i = 0; i < count; ++i) {
        // Function codes 3 and 4 deliver registers and the others deliver bits, so only the array
        // that the read filled is looked at.
        const unsigned v = (function_code == 3 || function_code == 4) ? regs[i] : bits[i];
        std::snprintf(value, sizeof value, "%X", v);
        if (i > 0)
            text += '-';
        text += value;
    }
}

// In multi-block mode a block starting at register 100 with 2 registers gets "100-2-" in front of
// its values. In any other mode the prefix is empty, so callers can add it without a check.
std::string Prefix(const SendParams& params, const MeterConfig& meter, int32_t block) {
    if (params.FixedPacketConfig.MultiblockEnable != 1)
        return {};
    return std::to_string(meter.StartRegister[block]) + "-" +
           std::to_string(meter.i32_NumberOfRegisters[block]) + "-";
}

// The default branch stands for code 2. That holds because ReadConfiguredBlock turns away codes
// outside 1 to 4 before it asks for a label.
const char* FunctionCodeLabel(int32_t fc, bool tcp) {
    switch (fc) {
        case 3:
            return tcp ? "Function Code 3 for holding registers" : "Function Code 3";
        case 4:
            return tcp ? "Function Code 4 for input registers" : "Function Code 4";
        case 1:
            return tcp ? "Function Code 1 read_bits" : "Function Code 1";
        default:
            return tcp ? "Function Code 2 read_input_bits " : "Function Code 2";
    }
}

// Checks the block's function code and protocol address, then reads it:
// false (with the reason printed) when the definition cannot be read; else
// `n` is the read's result.
bool ReadConfiguredBlock(modbus_t* ctx, const MeterConfig& meter, int32_t block, bool tcp,
                         uint16_t* regs, uint8_t* bits, int& n) {
    const int32_t fc = meter.i32_FunctionalCode[block];
    const int32_t count = meter.i32_NumberOfRegisters[block];
    int address = 0;
    if (fc < 1 || fc > 4) {
        std::puts("Invalid Function Code");
        return false;
    }
    // BlockAddress fills the protocol address that the read below uses. The configured start
    // register itself is never sent to the read call.
    if (!BlockAddress(fc, meter.StartRegister[block], count, address)) {
        std::printf("Start register %d is outside the protocol addresses for function code %d\n",
                    meter.StartRegister[block], fc);
        return false;
    }
    std::puts(FunctionCodeLabel(fc, tcp));
    // A true return only means that the read was attempted. The callers must still test `n`, which
    // is negative when the read failed.
    n = ReadByFunctionCode(ctx, fc, address, count, regs, bits);
    return true;
}

// One try over RTU; true when the block was read into `result`.
bool TryRtu(const SendParams& params, const MeterConfig& meter, int32_t meter_pos, int32_t block,
            BlockResult& result) {
    // The link is opened anew for every try, so a retry does not depend on the state a failed try
    // left behind.
    std::printf("Parity after check = %c\n", ParityLetter(meter.Parity));
    LinkFailure failure = LinkFailure::kNone;
    ModbusContext ctx = OpenModbusLink(LinkSettingsOf(meter), &failure);
    if (failure == LinkFailure::kCreate) {
        std::printf("Unable to create the libmodbus context for RTU for meter %d\n", meter_pos - 1);
        WriteLogRotateLog("Unable to create the libmodbus context for RTU\n,");
        return false;
    }
    if (failure == LinkFailure::kSlave) {
        std::puts("Unable to set the slave ID in  context for RTU");
        WriteLogRotateLog("Unable to set the slave ID in  context for RTU\n");
        return false;
    }
    if (failure == LinkFailure::kConnect) {
        std::puts("modbus connection failed");
        char line[96];
        std::snprintf(line, sizeof line, "modbus connection failed for energy meter %d\n",
                      meter_pos - 1);
        WriteLogRotateLog(line);
        return false;
    }
    const int32_t fc = meter.i32_FunctionalCode[block];
    // The buffers are sized for the largest read of each kind and are static to stay off the
    // stack, with one copy per thread. Old values remain in them between calls, so only the first
    // `n` entries may be used after a read.
    static thread_local uint16_t regs[kMaxReadRegisters];
    static thread_local uint8_t bits[kMaxReadBits];
    int n = 0;
    if (!ReadConfiguredBlock(ctx.get(), meter, block, false, regs, bits, n))
        return false;
    std::printf("Read Return Function Code %d:%d\n", fc, n);
    if (n < 0) {
        std::puts("Fail to read energy meter registers");
        WriteLogRotateLog("Fail to read energy meter\n");
        return false;
    }
    // The result is written only once the read has succeeded, so a failed try leaves no partial
    // text for the next one.
    result.text = Prefix(params, meter, block);
    // The number of values comes from what the read returned, not from the configured count.
    AppendValues(result.text, fc, n, regs, bits);
    return true;
}

// One try over TCP.
bool TryTcp(const SendParams& params, const MeterConfig& meter, int32_t block,
            BlockResult& result) {
    LinkFailure failure = LinkFailure::kNone;
    ModbusContext ctx = OpenModbusLink(LinkSettingsOf(meter), &failure);
    if (failure == LinkFailure::kCreate) {
        WriteLogRotateLog("Unable to create the libmodbus context for TCP\n,");
        std::printf("Failed to create modbus_new_tcp: %s\n", modbus_strerror(errno));
        return false;
    }
    if (failure == LinkFailure::kConnect) {
        WriteLogRotateLog("Unable to connect with modbus device for modbus_connect\n,");
        std::printf("Failed to connect: %s\n", modbus_strerror(errno));
        return false;
    }
    const int sock = modbus_get_socket(ctx.get());
    // Ten seconds for each socket receive and send. A failure to set either limit is printed and
    // the read goes ahead with the socket as it is.
    struct timeval tv = {10, 0};
    if (setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        std::fprintf(stderr, "Error setting socket receive timeout: %s\n", std::strerror(errno));
    }
    if (setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
        std::fprintf(stderr, "Error setting socket send timeout: %s\n", std::strerror(errno));
    }
    const int32_t fc = meter.i32_FunctionalCode[block];
    static thread_local uint16_t regs[kMaxReadRegisters];
    static thread_local uint8_t bits[kMaxReadBits];
    int n = 0;
    if (!ReadConfiguredBlock(ctx.get(), meter, block, true, regs, bits, n))
        return false;
    std::printf("i32_read_ret value after reading register values = %d\n", n);
    if (n < 0) {
        std::printf("Failed to read input/holding registers: %s\n", modbus_strerror(errno));
        WriteLogRotateLog("Unable to read input/holding registers\n,");
        return false;
    }
    // The context is not needed past this point, as the values are already in the local buffers.
    ctx.Reset();
    result.text = Prefix(params, meter, block);
    AppendValues(result.text, fc, n, regs, bits);
    return true;
}

}  // namespace

// `line` and `meter_pos` count from 1 and `block` from 0, so the first two are lowered by one for
// the arrays. They are not range-checked here.
BlockResult ReadEnergyMeterBlock(const SendParams& params, int32_t line, int32_t meter_pos,
                                 int32_t block) {
    const RS485PortConfig& port = params.RS485PortConfig[line - 1];
    const MeterConfig& meter = port.Meters[meter_pos - 1];
    BlockResult result;
    // The setting counts all tries, not extra ones after the first: 3 means three tries. With 0 or
    // less the loop is skipped and the block goes straight to the failure text.
    for (int32_t attempt = 0; attempt < port.i32_MaxNoOfRetries; ++attempt) {
        std::printf("++++++++++++++Retry : %d  Interface %d  Meter : %d +++++++++++++++++\n",
                    attempt, line, meter_pos);
        bool ok = false;
        // Any other communication type leaves `ok` false, so every try fails without touching a
        // link.
        if (meter.i32_ModbusCommType == 1) {
            std::puts("Modbus CommType is 1 (RTU), so query meters");
            ok = TryRtu(params, meter, meter_pos, block, result);
        } else if (meter.i32_ModbusCommType == 2) {
            std::puts("Modbus CommType is 2 (TCP), so query meters");
            ok = TryTcp(params, meter, block, result);
        }
        std::printf("i32_MeterRtnValue after reading data from the connected meter = %d\n",
                    ok ? 0 : -1);
        if (ok) {
            result.read = true;
            return result;
        }
        // The pause also follows the last failed try, so three failed tries add 300 ms while the
        // caller holds the bus lock.
        SleepInMilliSecond(100, true);
    }
    std::printf("Failure: Fail To Read Energy Meter No: %d\n", meter_pos);
    result.read = false;
    // The failure text has the same shape as a read block. With start register 100, 3 registers,
    // the failure text "F" and multi-block mode on, it becomes "100-3-F-F-F".
    result.text = Prefix(params, meter, block);
    const std::string& fail = params.FixedPacketConfig.FailureDataCharacter;
    // A count no read can carry is filled at most for the protocol maximum.
    const int32_t fill = std::min<int32_t>(meter.i32_NumberOfRegisters[block], kMaxReadBits);
    // A zero or negative count adds no failure characters, leaving just the prefix.
    for (int32_t i = 0; i < fill; ++i) {
        if (i > 0)
            result.text += '-';
        result.text += fail;
    }
    return result;
}

std::string BuildRegisterField(const SendParams& params, const MeterConfig& meter,
                               const BlockResult* blocks, int32_t count) {
    const FixedPacketConfig& fp = params.FixedPacketConfig;
    // `count` must be at least 1, as the last block is indexed directly. ReadMeter ensures this by
    // returning early for a meter without blocks.
    const int32_t last = count - 1;
    char head[160];
    // The status tells about the last block only. If block 1 fails and block 2 is read, the head
    // says 255 and the failure shows only in the text of block 1.
    std::snprintf(head, sizeof head, "\"%d\",\"%d\",\"%d\",\"%d\",\"%s\",\"",
                  blocks[last].read ? 255 : 0, meter.StartRegister[last],
                  meter.i32_FunctionalCode[last], meter.i32_NumberOfRegisters[last],
                  fp.Individualregisterstartmark.c_str());
    std::string field = head;
    // Multi-block mode separates blocks with the configured separator; without
    // it the blocks form one value list joined by "-", so the field stays one
    // quoted text that the collector accepts.
    const std::string& separator =
        fp.MultiblockEnable == 1 ? fp.BlockSeperatorCharacter : std::string("-");
    // Blocks "A-B" and "C" become "A-B-C" without multi-block mode. With it, the configured
    // separator stands between them and each text carries its own prefix.
    for (int32_t b = 0; b < count; ++b) {
        if (b > 0)
            field += separator;
        field += blocks[b].text;
    }
    field += "\",\"" + fp.Individualregisterendmark + "\",";
    return field;
}

int ReadMeter(PollerIo& io, const MeterRequest& request) {
    const SendParams& params = io.params;
    const MeterConfig& meter = params.RS485PortConfig[request.line - 1].Meters[request.meter - 1];
    const int32_t count = meter.NumOfBlocks;
    // Returning before the lock is taken keeps a meter without blocks from waiting for the bus,
    // and nothing is published for it.
    if (count <= 0)
        return -1;
    // The lock lasts until the function returns, so it covers all blocks, their retries and the
    // call to PackDataToSend. Other holders of this mutex cannot get between two blocks of one
    // meter.
    std::lock_guard<std::mutex> bus(io.bus_mutex);
    // The array fits because ReadLine clamps NumOfBlocks to the same limit when it loads the
    // configuration.
    BlockResult blocks[kMaxBlocksPerMeter];
    std::string stamp;
    for (int32_t b = 0; b < count; ++b) {
        if (request.line == 1)
            std::printf("###########Reading iblock : %d#####################\n", b);
        // The record carries the time its last block was started.
        stamp = NowYearFirst(StampLines::kSuccess);
        std::printf("Current System TimeStamp = %s\n", stamp.c_str());
        blocks[b] = ReadEnergyMeterBlock(params, request.line, request.meter, b);
    }
    const std::string field = BuildRegisterField(params, meter, blocks, count);
    std::printf("gi8_SendRegVal : %s\n", field.c_str());
    PackDataToSend(io, request, field, stamp);
    // The result is 0 even when every block failed, since a record with failure text was still
    // handed over.
    return 0;
}

}  // namespace gw::meter
