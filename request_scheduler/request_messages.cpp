/*
 * Formats the scheduler's requests and hands them to a sink. Each builder lists its application
 * id, a request or alarm id and, for the line sources, the line or device numbers in a fixed
 * order, lets records::WriteRequestText turn them into text, and passes that to Send, which logs
 * and publishes it once. Nothing is kept between calls, so counting the ids is the caller's job.
 */
#include "request_scheduler/request_messages.h"

#include <cstdio>

namespace gw::vendrik {

namespace {

void Send(RequestSink& sink, const std::string& topic, const std::string& text) {
    std::printf("######## cfg->topic = <%s> ########\n", topic.c_str());
    std::printf("######## cfg->msglen = <%ld> ########\n", static_cast<long>(text.size()));
    std::printf("######## cfg->message = <%s> ########\n", text.c_str());
    sink.Publish(topic, text);
}

}  // namespace

void publishAppDataRequest(RequestSink& sink, const std::string& topic, int app_id,
                           int64_t request_id) {
    Send(sink, topic, records::WriteRequestText({app_id, request_id}));
}

void publishAppDataRequestAlarm(RequestSink& sink, const std::string& topic, int app_id,
                                int64_t alarm_id) {
    Send(sink, topic, records::WriteRequestText({app_id, alarm_id}));
}

void publishAppDataMultiRequest(RequestSink& sink, const std::string& topic, int64_t request_id,
                                int meter, int line, uint32_t pause) {
    std::printf("RS485 request of meter %d, line %d\n", meter, line);
    Send(sink, topic, records::WriteRequestText({kAppIdRS485, request_id, line}));
    sink.Sleep(pause);
}

void publishAppDataMultiRequestRS232(RequestSink& sink, const std::string& topic,
                                     int64_t request_id, int line) {
    Send(sink, topic, records::WriteRequestText({kAppIdRS232, request_id, line}));
}

void publishAppDataMultiRequestSNMP(RequestSink& sink, const std::string& topic, int64_t request_id,
                                    int device, int line) {
    Send(sink, topic, records::WriteRequestText({kAppIdSNMP, request_id, device, line}));
}

}  // namespace gw::vendrik
