#include "tests/example_daemon/example_app.h"

#include <unistd.h>

#include <cstdio>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/run_command.h"
#include "tests/example_daemon/example_mqtt.h"

int ExampleMain(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "ExampleDaemon";
    UseLineBufferedStdout();
    MakeDirectories("/tmp/Log/ExampleApp");
    InitLogFile("/tmp/Log/ExampleApp/ExampleLog.txt");

    const InstanceOutcome lock = TakeInstanceLock(
        "/tmp/ExampleDaemon", program, BannerInstanceTexts(program, "ExampleDaemon"), WriteLogLine);
    if (lock != InstanceOutcome::kDaemon)
        return lock == InstanceOutcome::kClient ? 0 : 1;

    StartDaemonSignals("ExampleDaemon", SigHandlerForm::kPrintAndLog, WriteLogLine,
                       {{"Failed to handle signals\n", "ExampleDaemon: Failed to handle signals"}});

    if (ExampleMqttStart() != 0) {
        std::printf("Failure: Mosquitto_Initialization\n");
        return 0;
    }
    std::printf("Success: Mosquitto_Initialization\n");
    for (;;) {
        pause();  // everything happens on the network and signal threads
    }
}
