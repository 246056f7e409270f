// The request messages the scheduler sends, for the whole system, in the
// request text of records/request_text.h (published without a NUL):
//   AppDataReq            <,A,R,>       A 1 (AIO), 2 (DIO), 15 (temperature)
//   AppDataReqAlarm       <,A,N,>       A 2 or 15, N the alarm id
//   AppDataMultiReq       <,12,R,L,>    RS485 line L
//   AppDataMultiReqRS232  <,13,R,1,>
//   AppDataMultiReqSNMP   <,14,R,D,1,>  SNMP device D of line 1
#pragma once

#include <cstdint>
#include <string>

#include "records/request_text.h"

namespace gw::vendrik {

using records::kAppIdAIO;
using records::kAppIdDIO;
using records::kAppIdRS232;
using records::kAppIdRS485;
using records::kAppIdSNMP;
using records::kAppIdTemperature;

// Where the scheduler's requests go: the MQTT client in the daemon, a
// recorder in tests. Publish prints and sends one request; Sleep pauses.
class RequestSink {
  public:
    virtual ~RequestSink() = default;
    virtual void Publish(const std::string& topic, const std::string& text) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The builders (each prints the topic, length and message, then publishes
// once through the sink; the result is not looked at).
void publishAppDataRequest(RequestSink& sink, const std::string& topic, int app_id,
                           int64_t request_id);
void publishAppDataRequestAlarm(RequestSink& sink, const std::string& topic, int app_id,
                                int64_t alarm_id);
// The meter number is only printed; `pause` is slept after the publish.
void publishAppDataMultiRequest(RequestSink& sink, const std::string& topic, int64_t request_id,
                                int meter, int line, uint32_t pause);
void publishAppDataMultiRequestRS232(RequestSink& sink, const std::string& topic,
                                     int64_t request_id, int line);
void publishAppDataMultiRequestSNMP(RequestSink& sink, const std::string& topic, int64_t request_id,
                                    int device, int line);

}  // namespace gw::vendrik
