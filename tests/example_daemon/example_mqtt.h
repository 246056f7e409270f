// The example daemon's local MQTT client: subscribes "example/in" and answers
// each message with "got:<payload>" on "example/out".
#pragma once

// Client set-up and up to four connect attempts a second apart. 0 or -1.
int ExampleMqttStart();
