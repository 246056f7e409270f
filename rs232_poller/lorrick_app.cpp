/*
 * Serves meter requests that arrive over MQTT by reading RS232 devices. A message passes to a
 * worker thread, where PlanRequest turns its topic and payload into a list of devices, a refusal
 * or nothing. The devices are then read one after another on a single serial line, and their
 * records are published on the topic that belongs to the kind of request. The start-up order is
 * settings, worker, client; afterwards the main thread only sleeps. The objects the worker uses
 * are static or global, so they outlast the function that sets them up.
 */
#include "rs232_poller/lorrick_app.h"

#include <cstdio>
#include <memory>

#include "common/daemon_kit.h"
#include "common/kits/poller_mqtt.h"
#include "common/log.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "records/request_text.h"
#include "rs232_poller/rs232_reads.h"

namespace gw::rs232 {

namespace {

// The client lives as long as the process and is never torn down.
MqttClientConfig g_mqtt;

void WriteLogRotateLog(const char* text) {
    vFileLogger(text);
}

// Its signal lines carry the meter poller's names, as they always have.
const BannerDaemonStart kStart = {
    /*log_dir=*/"/tmp/Log/Lorrick",
    /*log_file=*/"/tmp/Log/Lorrick/LorrickLogrotateLog.txt",
    /*logrotate_config=*/"/etc/logrotate.d/LorrickLogrotateConfig",
    /*lock_path=*/"/tmp/Lorrick",
    /*instance_name=*/"Lorrick",
    /*signal_name=*/"Pellmar1",
    /*sigbus_failure_log=*/"Corvane: Failed to handle SIGBUS",
    /*log=*/WriteLogRotateLog,
};

}  // namespace

// Works from its arguments alone and touches neither the port nor the broker. There are three
// outcomes: a refusal text to log, a record type with its devices, or a plan returned as created,
// which the caller skips without a word.
RequestPlan PlanRequest(const LorrickParams& params, const std::string& topic,
                        const std::string& payload) {
    RequestPlan plan;
    // The numbers are, in order, the application id, the request id, the interface id and the
    // meter.
    const std::vector<int32_t> numbers = records::RequestNumbers(payload, 4);
    if (numbers.empty() || numbers[0] != records::kAppIdRS232)
        return plan;
    const MqttTopics& topics = params.Topics;
    // The topic decides the kind of request. Earlier slots win: if two slots hold the same topic,
    // the message counts as the first of them. An empty slot matches nothing, not even an empty
    // topic.
    const bool multi =
        !topics.i8_PellmarSubTopics[0].empty() && topic == topics.i8_PellmarSubTopics[0];
    const bool data =
        !multi && !topics.i8_PellmarSubTopics[1].empty() && topic == topics.i8_PellmarSubTopics[1];
    const bool alarm = !multi && !data && !topics.i8_PellmarSubTopics[2].empty() &&
                       topic == topics.i8_PellmarSubTopics[2];
    if (!multi && !data && !alarm)
        return plan;
    // Three numbers are enough for a multi request; data and alarm requests need the fourth,
    // checked further down.
    if (numbers.size() < 3) {
        plan.refusal = "the request id and the interface must be whole numbers";
        return plan;
    }
    plan.req_id = numbers[1];
    plan.interface_id = numbers[2];
    if (plan.interface_id != 1) {
        plan.refusal = "interface " + std::to_string(plan.interface_id) + " is not 1";
        return plan;
    }
    const RS232PortConfig& port = params.Port;
    if (multi) {
        plan.record_type = kRecordMulti;
        // Devices are numbered from 1, so three configured meters give 1, 2, 3. With no meters the
        // list stays empty, and the request is accepted but reads nothing.
        for (int32_t n = 1; n <= port.i32_NumberOfMeters; ++n)
            plan.devices.push_back(n);
        return plan;
    }
    if (numbers.size() < 4) {
        plan.refusal = "no meter named";
        return plan;
    }
    const int32_t meter = numbers[3];
    // A data request names a MeterID, which is looked up among the configured devices. If two
    // devices share the id, both are read.
    if (data) {
        for (int32_t n = 1; n <= port.i32_NumberOfMeters; ++n) {
            if (port.Devices[n - 1].MeterID == meter)
                plan.devices.push_back(n);
        }
        if (plan.devices.empty()) {
            plan.refusal = "no device has MeterID " + std::to_string(meter);
            return plan;
        }
        plan.record_type = kRecordData;
        return plan;
    }
    // An alarm request names the device's position, not its MeterID. With three meters, the second
    // having MeterID 17, a data request for 17 reads device 2, while an alarm request for 17 is
    // refused and has to say 2.
    if (meter < 1 || meter > port.i32_NumberOfMeters) {
        plan.refusal = "device " + std::to_string(meter) + " is outside 1.." +
                       std::to_string(port.i32_NumberOfMeters);
        return plan;
    }
    plan.devices.push_back(meter);
    plan.record_type = kRecordAlarm;
    return plan;
}

namespace {

// After the lock and the signal thread: the settings, the MQTT client and
// the loop.
int RunLorrickLoop() {
    // The settings live as long as the process.
    static std::unique_ptr<LorrickParams> params(new LorrickParams());
    // Comes before the worker and the client, since both depend on the settings.
    if (ReadRS232Configs(*params) != 0) {
        ReportMainConfigFailure(WriteLogRotateLog);
        return -1;
    }

    // Static because the worker's thread goes on using it. That thread takes one message at a
    // time, so two requests do not share the port at once.
    static io::SerialLine line;
    // Builds the function that publishes one finished record. Multi records go to publish topic 0,
    // data records to 1 and the rest, the alarm records, to 3; index 2 is not used here. Only the
    // record type is captured, as params is static.
    const auto publish_for = [](int record_type) {
        return [record_type](const std::string& record) {
            const MqttTopics& t = params->Topics;
            const std::string& topic = record_type == kRecordMulti  ? t.i8_PellmarPubTopics[0]
                                       : record_type == kRecordData ? t.i8_PellmarPubTopics[1]
                                                                    : t.i8_PellmarPubTopics[3];
            std::printf("######## cfg->topic = <%s> ########\n", topic.c_str());
            std::printf("######## cfg->msglen = <%zu> ########\n", record.size());
            std::printf("######## cfg->message = <%s> ########\n", record.c_str());
            MqttPublishAndLog(g_mqtt, t.i32_PublishQOS, topic, record, WriteLogRotateLog);
        };
    };
    // Every request that arrives is served, in arrival order, on the worker's
    // thread: the serial reads never hold up the broker connection.
    static MessageWorker worker(0, [publish_for](const ReceivedMessage& message) {
        PrintPollerRequest(message);
        const RequestPlan plan = PlanRequest(*params, message.topic, message.payload);
        // The refusal is tested before the record type, because a refused plan may have no type
        // set and would otherwise vanish without a log line.
        if (!plan.refusal.empty()) {
            const std::string line_text =
                "Request on " + message.topic + " refused: " + plan.refusal;
            std::puts(line_text.c_str());
            WriteLogRotateLog(line_text.c_str());
            return;
        }
        // Drops messages that are not for this poller, and keeps a negative type from being used
        // as an index into kReceived below.
        if (plan.record_type < 0)
            return;
        std::printf("\n ******************** App ID = %d ******************** \n",
                    records::kAppIdRS232);
        std::printf("\n ******************** Req ID = %d ******************** \n", plan.req_id);
        std::printf("\n ******************** Interface ID = %d ******************** \n",
                    plan.interface_id);
        // Indexed by the record type, so the order multi, data, alarm has to agree with the values
        // of the kRecord constants. The texts are fixed and do not follow the configured topics.
        static const char* const kReceived[] = {
            "IOCard1/K736/E/AppDataMultiReqRS232 received",
            "IOCard1/K736/IREQ/RS232DataRequest received",
            "IOCard1/K736/E/AppDataMultiReqAlarmRS232 received"};
        std::puts(kReceived[plan.record_type]);
        // A new header for each device keeps values from one reading out of the next. For data
        // requests half a second follows every device, the last one included: two matching devices
        // add one second.
        for (int32_t n : plan.devices) {
            RecordHeader header;
            header.device_number = n;
            header.record_type = plan.record_type;
            header.req_id = plan.req_id;
            header.interface_id = plan.interface_id;
            ReadRS232Meter(line, *params, header, publish_for(plan.record_type));
            if (plan.record_type == kRecordData)
                SleepInMilliSecond(500);
        }
    });
    // Started before the client connects, so that a request arriving right after the subscription
    // finds the thread running.
    worker.Start();

    std::vector<std::string> topics;
    // Always the first three topics; an empty one is not subscribed.
    for (int i = 0; i < 3; ++i)
        topics.push_back(params->Topics.i8_PellmarSubTopics[i]);
    PollerClientParams client;
    client.id_base = "Pellmar1";
    client.connect_attempts = 6;
    client.log = WriteLogRotateLog;
    // A failed bring-up ends the loop function with -1, as a failed read of the settings does;
    // once past this point it does not return.
    if (PollerMosquittoInitialization(g_mqtt, topics, worker, client) != 0) {
        std::puts("Error in Mqtt Initialization Main");
        return -1;
    }
    std::printf("sSendParams.MqttTopics.i32_NumOfSubscribedTopics : %d\n",
                params->Topics.i32_NumOfSubscribedTopics);
    // The wait is above 0 (the shared floor when the file sets none).
    for (;;)
        SleepInMilliSecond(
            static_cast<uint32_t>(params->Topics.i32_MainLoopWaitIntervalInMilliSec));
}

}  // namespace

// BannerFace fills in the daemon's paths and names, and `run` supplies the work that RunDaemonFace
// is to carry out.
int RunLorrick(int argc, char** argv) {
    DaemonFace face = BannerFace(kStart);
    face.run = RunLorrickLoop;
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::rs232
