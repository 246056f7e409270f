/*
 * Turns poll requests arriving over MQTT into SNMP reads and sends one record for each accepted
 * request, whether the read worked or not. RunDunmere sets up the daemon and hands over to
 * RunDunmereLoop, which loads the settings, writes the community file, starts the worker and then
 * brings up the MQTT client. The client's callback is given that worker; on its thread PlanRequest
 * judges each message and SNMP_Producer_Handler polls, builds the record and publishes it. The
 * worker reads the settings and the community file without a lock, so both must be complete before
 * it starts.
 */
#include "snmp_poller/dunmere_app.h"

#include <cstdio>
#include <memory>

#include "common/daemon_kit.h"
#include "common/kits/poller_mqtt.h"
#include "common/log.h"
#include "common/message_worker.h"
#include "common/mqtt_helpers.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/visible_text.h"
#include "records/request_text.h"
#include "snmp_poller/community_file.h"

namespace gw::snmp {

namespace {

// The client lives as long as the process and is never torn down.
MqttClientConfig g_mqtt;
// Written once at start, before the worker runs; read-only afterwards.
CommunityFile g_community;

void Log(const char* text) {
    vFileLogger(text);
}

// A log line that carries a record, its values as the agent gave them: in
// its visible form (its own line end kept), cut where a record shown whole
// with the line's words and topic around it ends.
constexpr size_t kShownRecordLineChars = kShownRecordChars + 200;
void LogWithRecord(const char* text) {
    std::string line = text;
    // The line end is taken off before VisibleText and put back afterwards, so it still ends the
    // log line instead of being shown as a visible character.
    const bool line_end = !line.empty() && line.back() == '\n';
    if (line_end)
        line.pop_back();
    vFileLogger((VisibleText(line, kShownRecordLineChars) + (line_end ? "\n" : "")).c_str());
}

// The worker is handed to the client as a bare pointer, so it must outlive the connection;
// RunDunmereLoop keeps it static for that. The defaults go in first so that the settings below
// stand over them.
int Mosquitto_Initialization(const SNMPMainStructure& s, MessageWorker& worker) {
    mosquitto_client_config_init(&g_mqtt, kClientDefaultsCommon);
    g_mqtt.max_inflight = 20;
    g_mqtt.keepalive = s.Topics.i32_KeepAlive;
    g_mqtt.qos = s.Topics.i32_SubscribeQos;
    g_mqtt.pub_qos = s.Topics.i32_PublishQOS;
    g_mqtt.host = "127.0.0.1";
    g_mqtt.debug = true;
    g_mqtt.topics.clear();
    for (int n = 0; n < s.Topics.NoOfSubscribeTopics; ++n)
        g_mqtt.topics.push_back(s.Topics.SubscribeTopics[n]);
    g_mqtt.topic_count = s.Topics.NoOfSubscribeTopics;
    g_mqtt.on_message = PollerMessageCallbackWithExitLine;
    g_mqtt.app_data = &worker;
    MqttBringUp steps;
    steps.id_base = "mosqSNMP";
    // Only the subscribe topics are checked, their lines without the mode.
    steps.check_publish_topic = false;
    steps.mode_in_check_lines = false;
    steps.retry.attempts = 4;
    steps.retry.pause = [] { SleepInMilliSecond(5000, true); };
    steps.retry.log = Log;
    if (mosquitto_client_bring_up(&g_mqtt, steps) != 0)
        return -1;
    Log("Success: mosquitto_client_connect\n");
    return 0;
}

// SNMP_Producer_Handler: the poll with its attempts, then the record.
void SNMP_Producer_Handler(const SNMPMainStructure& s, const SnmpRequest& request) {
    // Device numbers count from 1 and the vector from 0: device 2 is Devices[1]. PlanRequest must
    // have accepted the number, as nothing is checked here.
    const SNMPDevice& device = s.Devices[static_cast<size_t>(request.device_number - 1)];
    char stamp[100];
    // Taken before the first attempt, so the record carries the time its poll began, however long
    // the attempts last.
    GetTimeStamp(stamp, sizeof stamp);
    std::printf("Current System TimeStamp = %s\n", stamp);
    std::string data_text;
    bool ok = false;
    // MaxNoOfRetries counts all attempts, the first included. With 3, a dead device costs three
    // reads and three pauses of 500 ms, the last one after the final failure, and later requests
    // wait meanwhile. With 0 nothing is read and the failure record goes out at once.
    for (int32_t j = 0; j < s.i32_MaxNoOfRetries; ++j) {
        std::printf("++++++++++++++Retry : %d  SNMP ID : %d +++++++++++++++++\n", j,
                    request.device_number);
        const auto run = [](const std::vector<std::string>& argv, std::string* output) {
            return RunCommandCapture(argv, output, g_community.ChildEnvironment());
        };
        if (ReadSNMP(
                s, device, g_community.CommunityArguments(), run,
                [](const std::string& line) { Log(line.c_str()); }, &data_text) == 0) {
            ok = true;
            break;
        }
        SleepInMilliSecond(500, true);
    }
    // A failed poll still yields a record with the failure text in place of the values, published
    // on the same topic as a good one.
    if (!ok) {
        data_text = FailureDataText(s, device);
        std::printf("gi8_SendRegVal=%s\n", data_text.c_str());
    }
    std::printf("Values of Each SNMP Device*********************** %s**********************\n",
                VisibleText(data_text, kShownRecordChars).c_str());
    std::printf("In PackDataToSend alarm flag: %d\n", request.record_type == kRecordAlarm ? 1 : 0);
    const std::string record = BuildSNMPRecord(s, request, device, data_text, stamp);
    const std::string shown = VisibleText(record, kShownRecordChars);
    std::printf(
        "\n\n\n *************************** Prepared Data To Send = %s ********************* "
        "\n\n\n",
        shown.c_str());
    // Indexes count from 0 while the setting names count from 1: a periodic record goes to
    // SendPublishTopic1 and an alarm record, index 3, to SendPublishTopic4. PlanRequest marks no
    // poll as kRecordData.
    const int topic_index = request.record_type == kRecordPeriodic ? 0
                            : request.record_type == kRecordData   ? 1
                                                                   : 3;
    const std::string& topic = s.Topics.PublishTopics[topic_index];
    std::printf("######## cfg->topic = <%s> ########\n", topic.c_str());
    std::printf("######## cfg->msglen = <%zu> ########\n", record.size());
    std::printf("######## cfg->message = <%s> ########\n", shown.c_str());
    MqttPublishAndLog(g_mqtt, s.Topics.i32_PublishQOS, topic, record, LogWithRecord);
}

}  // namespace

// Has no side effects; it only reads its arguments. A plan without poll, data_request or refusal
// means the message is not for this poller and is dropped without a refusal line. For
// "<,14,7,2,1,>" on the first topic with three devices configured, the result is a periodic poll
// of device 2 with request id 7.
SnmpPlan PlanRequest(const SNMPMainStructure& s, const std::string& topic,
                     const std::string& payload) {
    SnmpPlan plan;
    const std::vector<int32_t> numbers = records::RequestNumbers(payload, 4);
    if (numbers.empty() || numbers[0] != records::kAppIdSNMP)
        return plan;
    const SNMPMqttTopics& t = s.Topics;
    // A topic slot beyond the configured count or left empty matches nothing. If two slots hold
    // the same topic, the lower one wins, as they are tried in order.
    auto is = [&](int n) {
        return n < t.NoOfSubscribeTopics && !t.SubscribeTopics[n].empty() &&
               topic == t.SubscribeTopics[n];
    };
    if (is(0)) {
        plan.request.record_type = kRecordPeriodic;
    } else if (is(1)) {
        plan.data_request = true;
        return plan;
    } else if (is(2)) {
        plan.request.record_type = kRecordAlarm;
    } else {
        return plan;
    }
    // Tested only after the topic has matched, so a short message on another topic is not reported
    // as refused, and a data request needs no more than the application number.
    if (numbers.size() < 4) {
        plan.refusal = "request id, device and interface must be whole numbers";
        return plan;
    }
    plan.request.req_id = numbers[1];
    plan.request.device_number = numbers[2];
    plan.request.interface_id = numbers[3];
    if (plan.request.interface_id != 1) {
        plan.refusal = "interface " + std::to_string(plan.request.interface_id) + " is not 1";
        return plan;
    }
    // Keeps the later Devices[device_number - 1] in range. When no device could be configured the
    // count is 0 and every number is refused.
    if (plan.request.device_number < 1 || plan.request.device_number > s.NoofSNMPDevices) {
        plan.refusal = "device " + std::to_string(plan.request.device_number) + " is outside 1.." +
                       std::to_string(s.NoofSNMPDevices);
        return plan;
    }
    plan.poll = true;
    return plan;
}

namespace {

// After the lock and the signal thread: the settings, the MQTT client and
// the loop.
int RunDunmereLoop() {
    // Static, so the worker's function can use it without a capture and it stays alive as long as
    // the worker thread does.
    static std::unique_ptr<SNMPMainStructure> state(new SNMPMainStructure());
    // A missing or broken file never stops the poller: it runs with what it has.
    ReadConfig(*state);
    // Has to precede worker.Start(), since each poll takes its arguments and environment from
    // g_community. If the write fails, the poller goes on and snmpget is given no community.
    g_community.Write(kCommunityDir, state->ReadCommunity);

    static MessageWorker worker(0, [](const ReceivedMessage& message) {
        PrintPollerRequest(message);
        const SnmpPlan plan = PlanRequest(*state, message.topic, message.payload);
        if (!plan.refusal.empty()) {
            const std::string line = "Request on " + message.topic + " refused: " + plan.refusal;
            std::puts(line.c_str());
            Log(line.c_str());
            return;
        }
        if (plan.data_request) {
            std::puts("IOCard1/K736/IREQ/EnergyMeterDataRequest received");
            return;
        }
        if (!plan.poll)
            return;
        std::printf("\n ******************** App ID = %d ******************** \n",
                    records::kAppIdSNMP);
        std::printf("\n ******************** Req ID = %d ******************** \n",
                    plan.request.req_id);
        std::printf("\n ******************** TempSNMP ID = %d ******************** \n",
                    plan.request.device_number);
        std::printf("\n ******************** Interface ID = %d ******************** \n",
                    plan.request.interface_id);
        std::puts(plan.request.record_type == kRecordAlarm
                      ? "IOCard1/K736/E/AppDataMultiReqAlarm received"
                      : "IOCard1/K736/E/AppDataMultiReq received");
        std::printf("\n ******************** SNMP ID = %d ******************** \n",
                    plan.request.device_number);
        SNMP_Producer_Handler(*state, plan.request);
    });
    // Started before the client connects, so the first request received already has a thread to
    // serve it.
    worker.Start();
    if (Mosquitto_Initialization(*state, worker) != 0) {
        std::puts("Failure: Mosquitto_Initialization, So returning from Main thread");
        return 1;
    }
    std::puts("Sucesss: Mosquitto_Initialization");
    std::puts("Sucesss: Mosquitto_Initialization");
    std::printf("cfg.status : %d\n", g_mqtt.status.load());
    std::printf("cfg.quiet : %d\n", g_mqtt.quiet ? 1 : 0);
    for (;;)
        SleepInMilliSecond(500, true);
}

}  // namespace

int RunDunmere(int argc, char** argv) {
    // The prepare step set by BannerFace is copied into the wrapper below before being replaced;
    // calling face.prepare from inside the wrapper instead would make it call itself.
    DaemonFace face = BannerFace({"/tmp/Log/Dunmere", "/tmp/Log/Dunmere/SNMPLog.txt",
                                  "/etc/logrotate.d/SNMPLogrotateConfig", "/tmp/SNMP", "SNMP",
                                  "SNMP", "SNMP: Failed to handle SIGBUS", Log});
    // The SNMP poller prints "MAIN" first, ends with 1 when the lock cannot
    // be handled and ends its signal failure lines.
    face.prepare = [banner_prepare = face.prepare] {
        std::puts("MAIN");
        banner_prepare();
    };
    face.error_status = 1;
    for (SignalFailureText& line : face.signal_failure_lines)
        line.printed += "\n";
    face.run = RunDunmereLoop;
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::snmp
