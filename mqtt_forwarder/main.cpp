// Ostrel: the MQTT forwarder daemon.
#include "mqtt_forwarder/ostrel_app.h"

int main(int argc, char** argv) {
    return gw::mqtt::OstrelMain(argc, argv);
}
