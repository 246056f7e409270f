// The meter data record and its register field, built from block results.
#include "meter_poller/meter_record.h"

#include <gtest/gtest.h>

#include <memory>

using namespace gw::meter;

namespace {

std::unique_ptr<SendParams> TwoBlockMeter() {
    auto p = std::make_unique<SendParams>();
    FixedPacketConfig& fp = p->FixedPacketConfig;
    fp.Individualregisterstartmark = "<";
    fp.Individualregisterendmark = ">";
    fp.BlockSeperatorCharacter = "#";
    fp.DeviceID = "GW1";
    MeterConfig& m = p->RS485PortConfig[0].Meters[1];
    m.MeterID = 42;
    m.i8_Model = "M";
    m.EnergyMeterType = 1;
    m.SlaveID = 7;
    m.NumOfBlocks = 2;
    m.StartRegister[0] = 40001;
    m.i32_NumberOfRegisters[0] = 2;
    m.i32_FunctionalCode[0] = 3;
    m.StartRegister[1] = 1;
    m.i32_NumberOfRegisters[1] = 3;
    m.i32_FunctionalCode[1] = 1;
    return p;
}

}  // namespace

TEST(MeterRecord, FieldsByDeviceIdSwitchAndRecordType) {
    auto p = TwoBlockMeter();
    const MeterConfig& m = p->RS485PortConfig[0].Meters[1];
    // The last block failed: the status is 0 although block 0 was read.
    const BlockResult blocks[2] = {{true, "40001-2-A-B"}, {false, "1-3-E-E-E"}};
    p->FixedPacketConfig.MultiblockEnable = 1;
    const std::string field = BuildRegisterField(*p, m, blocks, 2);
    // The three numbers after the status equal block 1's settings (start register 1, function code
    // 1, three registers), not block 0's 40001, 3 and 2.
    EXPECT_EQ(field, "\"0\",\"1\",\"1\",\"3\",\"<\",\"40001-2-A-B#1-3-E-E-E\",\">\",");
    p->FixedPacketConfig.MultiblockEnable = 0;
    // With MultiblockEnable off the blocks are joined by "-" instead of the configured "#". The
    // last block succeeded here, so the status is 255.
    const BlockResult flat[2] = {{true, "A-B"}, {true, "1-0-1"}};
    EXPECT_EQ(BuildRegisterField(*p, m, flat, 2),
              "\"255\",\"1\",\"1\",\"3\",\"<\",\"A-B-1-0-1\",\">\",");

    MeterRequest r;
    r.record_type = kRecordAlarm;
    r.req_id = 9;
    r.line = 1;
    r.meter = 2;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int.
    r.alarm_status = -2147483647 - 1;  // mask bit 31: printed signed
    r.event_status = 3;
    p->FixedPacketConfig.DeviceIDEnable = 1;
    EXPECT_EQ(BuildMeterRecord(*p, r, "F,", "T"),
              "2,\"GW1\",2,9,1,42,\"M\",1,7,\"\",F,\"T\",-2147483648,3,\"00\",\"00:00:00\",");
    // With the switch off the device id is left out altogether, not printed empty, so each later
    // field moves one place forward.
    p->FixedPacketConfig.DeviceIDEnable = 0;
    r.record_type = kRecordInternal;  // masks belong to alarm data requests only
    // The request still holds both masks from above, yet they print as 0,0; the record type field
    // changes from 2 to 1.
    EXPECT_EQ(BuildMeterRecord(*p, r, "F,", "T"),
              "2,1,9,1,42,\"M\",1,7,\"\",F,\"T\",0,0,\"00\",\"00:00:00\",");
}
