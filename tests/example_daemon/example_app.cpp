/*
 * Fills a DaemonFace with names and callbacks and hands it to RunDaemonFace; its run callback
 * starts the MQTT client and then parks the calling thread for good.
 */
#include "tests/example_daemon/example_app.h"

#include <unistd.h>

#include <cstdio>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/run_command.h"
#include "tests/example_daemon/example_mqtt.h"

int ExampleMain(int argc, char** argv) {
    DaemonFace face;
    face.name = "ExampleDaemon";
    face.lock_path = "/tmp/ExampleDaemon";
    face.instance_texts = [](const std::string& program) {
        return BannerInstanceTexts(program, "ExampleDaemon");
    };
    face.log = WriteLogLine;
    // The directory comes first because the log file lies inside it.
    face.prepare = [] {
        MakeDirectories("/tmp/Log/ExampleApp");
        InitLogFile("/tmp/Log/ExampleApp/ExampleLog.txt");
    };
    face.signal_failure_lines = {
        {"Failed to handle signals\n", "ExampleDaemon: Failed to handle signals"}};
    face.run = [] {
        if (ExampleMqttStart() != 0) {
            std::printf("Failure: Mosquitto_Initialization\n");
            return 0;
        }
        std::printf("Success: Mosquitto_Initialization\n");
        for (;;) {
            // pause returns once a signal handler has run on this thread, so the loop puts it back
            // to sleep.
            pause();  // everything happens on the network and signal threads
        }
    };
    return RunDaemonFace(face, argc, argv);
}
