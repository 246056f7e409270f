// The RS232 record and the poller's reading of its requests.
#include <gtest/gtest.h>

#include "rs232_poller/lorrick_app.h"
#include "rs232_poller/rs232_reads.h"

namespace {

using namespace gw::rs232;

// EnergyMeterType is left at 0, which is why the expected record shows "0,7" after the model: type
// 0, then slave 7.
RS232Device Device() {
    RS232Device d;
    d.i8_Model = "RTU-232";
    d.SlaveID = 7;
    d.StartRegister = 100;
    d.i32_FunctionalCode = 4;
    d.i32_NumberOfRegisters = 2;
    d.MeterID = 12;
    return d;
}

// The failure text has three letters, which shows that it is repeated whole for each byte and not
// cut to one character.
gw::records::IoFixedPacketConfig Marks(int site_enable) {
    gw::records::IoFixedPacketConfig fp;
    fp.Registerstartmark = "<";
    fp.Registerendmark = ">";
    fp.FailureDataCharacter = "ERR";
    fp.SiteIDEnable = site_enable;
    fp.SiteID = "A SITE NAME LONGER THAN FORTY-NINE CHARACTERS, KEPT WHOLE";
    return fp;
}

TEST(RS232Record, DataTextAndRecordOfAReadAndOfAFailure) {
    // The bytes cover the cases of the hex form: zero, a single digit and two digits.
    EXPECT_EQ(DataText(true, Device(), Marks(1), {0x00, 0x0A, 0x01, 0xFF}),
              "\"255\",\"100\",\"4\",\"2\",\"<\",\"0-A-1-FF\",\">\",");
    // No data is passed, so the four ERR items come from the register count alone: 2 x 2.
    EXPECT_EQ(DataText(false, Device(), Marks(1), {}),
              "\"0\",\"100\",\"4\",\"2\",\"<\",\"ERR-ERR-ERR-ERR\",\">\",");
    RecordHeader header;
    header.device_number = 3;
    header.record_type = kRecordAlarm;
    header.req_id = 9;
    header.interface_id = 1;
    const std::string data = DataText(true, Device(), Marks(1), {0x00, 0x0A, 0x01, 0xFF});
    EXPECT_EQ(BuildRS232Record(header, Device(), Marks(1), data, "2024-01-02 03:04:05"),
              "3,\"A SITE NAME LONGER THAN FORTY-NINE CHARACTERS, KEPT WHOLE\",2,9,1,12,"
              "\"RTU-232\",0,7," +
                  data + "\"2024-01-02 03:04:05\",\"00\",\"00:00:00\"");
    // With the site id off the type follows the device number at once. Nine characters reach
    // device 3, type 2, request 9, interface 1 and the first digit of MeterID 12.
    EXPECT_EQ(BuildRS232Record(header, Device(), Marks(0), data, "T").substr(0, 9), "3,2,9,1,1");
}

TEST(RS232Requests, EachTopicReadsItsDevicesAndNothingUnconfigured) {
    LorrickParams params;
    params.Topics.i8_PellmarSubTopics[0] = "multi";
    params.Topics.i8_PellmarSubTopics[1] = "data";
    params.Topics.i8_PellmarSubTopics[2] = "alarm";
    params.Port.i32_NumberOfMeters = 3;
    // Devices 1 and 3 share MeterID 5, so a request for that meter must return both, in file
    // order.
    params.Port.Devices[0].MeterID = 5;
    params.Port.Devices[1].MeterID = 6;
    params.Port.Devices[2].MeterID = 5;
    using V = std::vector<int32_t>;
    // The last field is a MeterID on "data" but a device number on "alarm". `refused` is kept
    // apart from the type because a foreign application id or topic also gives -1, yet without a
    // refusal.
    const struct {
        const char* topic;
        const char* payload;
        int type;
        V devices;
        bool refused;
    } cases[] = {
        {"multi", "<,13,1,1,>", kRecordMulti, V{1, 2, 3}, false},
        {"data", "<,13,1,1,5,>", kRecordData, V{1, 3}, false},
        {"alarm", "<,13,1,1,2,>", kRecordAlarm, V{2}, false},
        {"alarm", "<,13,1,1,4,>", -1, V{}, true},
        {"alarm", "<,13,1,1,>", -1, V{}, true},
        {"data", "<,13,1,1,7,>", -1, V{}, true},
        {"multi", "<,13,1,2,>", -1, V{}, true},
        {"multi", "<,13,1,>", -1, V{}, true},
        {"multi", "<,12,1,1,>", -1, V{}, false},
        {"other", "<,13,1,1,>", -1, V{}, false},
    };
    for (const auto& c : cases) {
        const RequestPlan plan = PlanRequest(params, c.topic, c.payload);
        EXPECT_EQ(plan.record_type, c.type) << c.topic << " " << c.payload;
        EXPECT_EQ(plan.devices, c.devices) << c.topic << " " << c.payload;
        // Checks that a reason is given, not how it is worded.
        EXPECT_EQ(!plan.refusal.empty(), c.refused) << c.topic << " " << c.payload;
    }
}

}  // namespace
