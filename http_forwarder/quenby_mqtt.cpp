#include "http_forwarder/quenby_mqtt.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "forwarding/file_logger.h"

namespace gw::http {

const MqttClientDefaults kQuenbyClientDefaults = {1883, 20, 60, true, true, 3, 2, -1, "127.0.0.1"};

namespace {

// A received message waiting for the worker: the index into SourceSlots() of
// every subscribe slot its topic matched (empty: printed and logged only).
struct QueuedMessage {
    std::string topic;
    std::string payload;
    std::vector<size_t> slots;
};

// Messages that arrive while the worker is busy wait here; the collector
// keeps at most one record per source in flight, so the queue stays short.
// Beyond the bound a message is dropped (the collector sends it again).
constexpr size_t kQueueMax = 1000;

class RecordWorker {
  public:
    void Start(QuenbyContext* context) {
        context_ = context;
        thread_ = std::thread([this] { Run(); });
        thread_.detach();  // lives as long as the process
    }

    void Push(QueuedMessage message) {
        {
            std::lock_guard<std::mutex> lock(queue_mutex_);
            if (queue_.size() >= kQueueMax) {
                printf("Record queue full: message on %s dropped\n", message.topic.c_str());
                return;
            }
            queue_.push_back(std::move(message));
        }
        queue_ready_.notify_one();
    }

  private:
    void Run() {
        while (true) {
            QueuedMessage message;
            {
                std::unique_lock<std::mutex> lock(queue_mutex_);
                queue_ready_.wait(lock, [this] { return !queue_.empty(); });
                message = std::move(queue_.front());
                queue_.pop_front();
            }
            Handle(message);
        }
    }

    void Handle(const QueuedMessage& message) {
        const std::string text = message.payload.substr(0, message.payload.find('\0'));
        FileLogger(message.topic);
        FileLogger(text);
        if (message.slots.empty()) {
            printf("Message on %s is not a record topic of this forwarder\n",
                   message.topic.c_str());
            return;
        }
        for (size_t index : message.slots) {
            const SourceSlot& slot = SourceSlots()[index];
            switch (slot.source) {
                case Source::kRS485:
                    printf("Consolidated HTTP RS485 Data\n");
                    break;
                case Source::kDIO:
                    printf("DIO Data Received \n");
                    break;
                case Source::kSNMP:
                    printf("SNMP Data Received \n");
                    break;
                default:
                    printf("%s Data Received \n", SourceName(slot.source));
            }
            try {
                qv_handle_sub_data(*context_, slot, message.payload);
            } catch (const std::exception& e) {
                // Nothing may end the worker: the record is simply not
                // acknowledged, and the collector sends it again.
                printf("Record on %s not handled: %s\n", message.topic.c_str(), e.what());
            }
        }
    }

    QuenbyContext* context_ = nullptr;
    std::thread thread_;
    std::mutex queue_mutex_;
    std::condition_variable queue_ready_;
    std::deque<QueuedMessage> queue_;
};

RecordWorker g_worker;

void on_message_callback(struct mosquitto* /*mosq*/, void* obj,
                         const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg == nullptr || message == nullptr) {
        return;
    }
    printf("on_message_callback:\n");
    if (mosquitto_client_message_prologue(cfg, message) != 1) {
        return;  // dropped, or the copy failed: no acknowledgement
    }
    auto* context = static_cast<QuenbyContext*>(cfg->app_data);
    try {
        QueuedMessage queued;
        queued.topic = message->topic != nullptr ? message->topic : "";
        if (message->payload != nullptr && message->payloadlen > 0) {
            queued.payload.assign(static_cast<const char*>(message->payload),
                                  static_cast<size_t>(message->payloadlen));
        }
        const auto& topics = context->config.MosquittoClientcfg.SubscribeTopic;
        for (size_t index = 0; index < SourceSlots().size(); ++index) {
            const std::string& topic =
                topics[static_cast<size_t>(SourceSlots()[index].subscribe_slot - 1)];
            if (!topic.empty() && topic == queued.topic) {
                queued.slots.push_back(index);
            }
        }
        g_worker.Push(std::move(queued));
    } catch (const std::exception& e) {
        printf("Failure: message on the network thread: %s\n", e.what());
    }
}

}  // namespace

int qv_mosquitto_initialization(MqttClientConfig& cfg, QuenbyContext& context) {
    mosquitto_client_config_init(&cfg, kQuenbyClientDefaults);
    cfg.debug = true;
    cfg.quiet = false;
    // Quenby_sub_client_config_load: the configured subscribe topics, which
    // the check below validates and every connection subscribes.
    const MosquittoClientSettings& mqtt = context.config.MosquittoClientcfg;
    const size_t count = std::min<size_t>(mqtt.NoOfSubscribeTopics, kMaxTopics);
    cfg.topics.assign(mqtt.SubscribeTopic.begin(), mqtt.SubscribeTopic.begin() + count);
    cfg.topic_count = static_cast<int>(count);
    for (const SourceSlot& slot : SourceSlots()) {
        const std::string& topic =
            mqtt.SubscribeTopic[static_cast<size_t>(slot.subscribe_slot - 1)];
        if (topic.find_first_of("+#") != std::string::npos) {
            printf(
                "Warning: SubscribeTopic%d '%s' holds a wildcard; %s records are matched by "
                "exact topic text and will not be handled\n",
                slot.subscribe_slot, topic.c_str(), SourceName(slot.source));
        }
    }
    if (mosquitto_client_topic_check(&cfg, CLIENT_SUB) != 0) {
        printf("Failure: qv_mosquitto_client_topic_check\n");
        return -1;
    }
    printf("Success: qv_mosquitto_client_topic_check\n");

    context.publish_ack = [&cfg](const std::string& topic, const std::string& payload) {
        std::lock_guard<std::mutex> lock(cfg.publish_mutex);
        cfg.topic = topic;
        cfg.message = payload;
        cfg.msglen = static_cast<int>(payload.size());
        int rc = mosquitto_client_publish(&cfg);
        cfg.message.clear();
        cfg.msglen = 0;
        return rc == 0 ? 0 : -1;
    };
    cfg.on_message = on_message_callback;
    cfg.app_data = &context;
    if (mosquitto_client_init(&cfg, "QuenbyApp") != 0) {
        printf("Failure: mosquitto_client_init\n");
        return -1;
    }
    printf("Success: mosquitto_client_init\n");
    g_worker.Start(&context);
    if (mosquitto_client_connect(&cfg) != 0) {
        printf("Failure: mosquitto_client_connect\n");
        return -1;
    }
    printf("Success: mosquitto_client_connect\n");
    return 0;
}

}  // namespace gw::http
