// The messages the command processor sends: ControlData (switch a relay, set
// an analog output) to the digital and analog services, IORequest (read one
// input) to both, ReadRs485Request and WriteRs485Request to the meter
// poller, the READALL request, the CommandResponse that answers every
// command, and the HealthEvent. Each builder returns the exact bytes
// published; a NUL that travels is the last byte of the text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "command_processor/command_parse.h"
#include "common/visible_text.h"
#include "records/health_event.h"

namespace gw::command {

// What a ControlData message carries.
struct ControlRecord {
    uint8_t ui8_ControlType = 0;  // 2 relay or digital output, 4 analog output
    uint8_t ui8_IONumber = 0;
    uint8_t ui8_IOValue = 0;   // type 2: 0 off, 1 on
    float f32_IOValue = 0.0f;  // types 4 and 6
};

// "<,type,number,value,request id,>" and its NUL: the value as a whole
// number for type 2, with two decimals for types 4 and 6, absent for any
// other type. The request id is that of relay entry 1, whatever the message
// switches (the digital service reads it but acts on number and value).
std::string PackControlDataPublishMsg(const ControlRecord& control, int32_t entry1_request_id);

// "<,kind,number,request id,>" without a NUL; the request id whole.
std::string PackIORequestPublishMsg(uint8_t kind, uint8_t number, int32_t request_id);

// The application id of the RS485 requests (the meter poller's 12), kept
// between requests: set by a request for interface 1 or 2, and carried as it
// is by a request for any other interface (0 before the first).
struct ApplicationIdRecord {
    uint8_t ui8_AppId = 0;
};

// "<,app id,request id,interface,meter,>" without a NUL.
std::string PackReadRs485RequestPublishMsg(ApplicationIdRecord& app_id, const ReadRs485Command& cmd,
                                           int32_t request_id);

// "<,request id mod 256,port,slave,function code,start,count" followed by the
// data with every "#" turned into "," and ">", without a NUL.
std::string PackWriteRs485RequestPublishMsg(const WriteRs485Command& cmd, int32_t request_id);

// The READALL request: "\"<\",<TAB>,request id,\">\"" without a NUL.
std::string PackReadAllRequest(int32_t request_id);

// "<,request id mod 256,result,YYYY-MM-DD hh:mm:ss,>" and its NUL.
std::string BuildCommandResponse(int32_t request_id, const std::string& result,
                                 const std::string& stamp);

// PublishHealthEvent: the HealthEvent of `event` (records/health_event.h,
// without a NUL) published once on `topic`, the configuration's
// HealthEventPublishTopic, through `publish` (Mosquitto_Publish); returns its
// 0 or 1. The command processor watches no health of its own yet, so nothing
// calls it; it is here so that the form and topic stay the ones the other
// services use.
using records::HealthEventPubData;
using records::PackHealthEventData;
using PublishFunction = std::function<int(const std::string& topic, const std::string& payload)>;
int PublishHealthEvent(const HealthEventPubData& event, const std::string& topic,
                       const PublishFunction& publish);

// The request id as the replies carry it: its low 8 bits.
unsigned ReplyId(int32_t request_id);

// What Ravelle prints and logs of what a sender put in a command
// (common/visible_text.h): never raw.
using gw::VisibleText;

}  // namespace gw::command
