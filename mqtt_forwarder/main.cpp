// Ostrel: the MQTT forwarder daemon.
#include "common/daemon_kit.h"
#include "mqtt_forwarder/ostrel_app.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::mqtt::OstrelMain, argc, argv, {"OstrelApp", stdout, 1});
}
