// The request messages the scheduler sends, for the whole system: plain
// ASCII between the marks "<" and ">", every field followed by a comma,
// decimal numbers, published without a terminating NUL.
//   AppDataReq            <,A,R,>       A 1 (AIO), 2 (DIO), 15 (temperature)
//   AppDataReqAlarm       <,A,N,>       A 2 or 15, N the alarm id
//   AppDataMultiReq       <,12,R,L,>    RS485 line L
//   AppDataMultiReqRS232  <,13,R,1,>
//   AppDataMultiReqSNMP   <,14,R,D,1,>  SNMP device D of line 1
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace gw::vendrik {

// Application ids of the requests.
constexpr int kAppIdAIO = 1;
constexpr int kAppIdDIO = 2;
constexpr int kAppIdRS485 = 12;
constexpr int kAppIdRS232 = 13;
constexpr int kAppIdSNMP = 14;
constexpr int kAppIdTemperature = 15;

// "<," then "<n>," for each number, then ">".
std::string RequestText(std::initializer_list<int64_t> numbers);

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
