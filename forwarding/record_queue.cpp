/*
 * Builds the callback that prints each dropped record's topic and passes the line to a log
 * function.
 */
#include "forwarding/record_queue.h"

#include <cstdio>

namespace gw::fwd {

MessageWorker::DropReporter RecordDropReporter(void (*log)(const std::string&)) {
    return [log](const ReceivedMessage& message) {
        const std::string line = "Record queue full (" + std::to_string(kRecordQueueMax) +
                                 " waiting): message on " + message.topic + " dropped";
        std::printf("%s\n", line.c_str());
        // With a null log the line is only printed.
        if (log != nullptr)
            log(line);
    };
}

}  // namespace gw::fwd
