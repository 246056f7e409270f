// The messages the command processor sends: IORequest (read one input) to
// the digital and analog services, ReadRs485Request and WriteRs485Request to
// the meter poller, the READALL request and the HealthEvent. Each builder
// returns the exact bytes published. ControlData (records/control_data.h),
// CommandResponse (records/command_response.h) and the command texts it
// reads (records/command_text.h) are the forms its peers share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/visible_text.h"
#include "records/command_response.h"
#include "records/command_text.h"
#include "records/control_data.h"
#include "records/health_event.h"

namespace gw::command {

using records::CommandFields;
using records::CommandMessage;
using records::CommandWord;
using records::DoCommand;
using records::FindCommandWord;
using records::ParseDo;
using records::ParseReadIo;
using records::ParseReadRs485;
using records::ParseRelay;
using records::ParseSetAo;
using records::ParseSystemValue;
using records::ParseWriteRs485;
using records::ReadIoCommand;
using records::ReadRs485Command;
using records::RelayCommand;
using records::ReplyId;
using records::ResultWord;
using records::SetAoCommand;
using records::SplitCommandMessage;
using records::WriteRs485Command;

// The ControlData of an output switching, printed as the other messages
// are; the request id is that of relay entry 1, whatever the message
// switches (the digital service reads it but acts on number and value).
std::string PackControlDataPublishMsg(const records::ControlData& control);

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

// The meter poller's write request (records/meter_request.h): the reply id
// of `request_id`, port, slave, function code, start, count, then each value
// of the data as the command gave it.
std::string PackWriteRs485RequestPublishMsg(const WriteRs485Command& cmd, int32_t request_id);

// The READALL request (records/meter_request.h).
std::string PackReadAllRequest(int32_t request_id);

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

// What Ravelle prints and logs of what a sender put in a command
// (common/visible_text.h): never raw.
using gw::VisibleText;

}  // namespace gw::command
