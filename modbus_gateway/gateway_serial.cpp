/*
 * Brings up the serial line and moves frames over it. Setup opens the device, has LineSettings
 * check and translate the configuration, applies the result and derives silence_us_, which
 * ReadFrame then uses to frame queries. Setup must therefore succeed before the first read.
 * ReadFrame and WriteFrame exclude each other through mutex_; Setup takes no lock.
 */
#include "modbus_gateway/gateway_serial.h"

#include <cstdio>

#include "io/rtu_frame_reader.h"

namespace gw::gateway {

namespace {

// Acts as a whitelist: a rate not listed here, such as 57600, makes LineSettings fail.
bool KnownBaudRate(int32_t baud) {
    switch (baud) {
        case 50:
        case 75:
        case 110:
        case 134:
        case 150:
        case 200:
        case 300:
        case 600:
        case 1200:
        case 1800:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
        case 115200:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Fills the settings while it checks, so after -1 they may be half set: 9 data bits are refused
// once speed and parity are already stored. Use them only after 0.
int LineSettings(const SerialPortConfig& config, gw::io::SerialSettings* settings) {
    if (!KnownBaudRate(config.baudrate)) {
        return -1;
    }
    settings->baud_rate = config.baudrate;
    settings->flow_control = 0;
    if (config.parity == 0) {
        settings->parity = 0;
        std::puts("parity disabled");
    } else if (config.parity == 1) {
        // The gateway's Parity 1 is even parity (the layer's 2): PARENB set
        // and PARODD cleared, whatever the port had before.
        settings->parity = 2;
        std::puts("Parity enabled");
    } else {
        std::puts("Invalid value for parity");
        return -1;
    }
    if (config.databits < 5 || config.databits > 8) {
        std::puts("Invalid value for Databits");
        return -1;
    }
    settings->data_bits = config.databits;
    if (config.stopbits == 1) {
        std::puts("One stop bit enabled");
    } else if (config.stopbits == 2) {
        std::puts("two stop bits enabled");
    } else {
        std::puts("Invalid value for stop bits");
        return -1;
    }
    settings->stop_bits = config.stopbits;
    settings->delay_ms = 0;
    return 0;
}

int GatewaySerial::Setup(const SerialPortConfig& config) {
    if (line_.Open(config.serialPort) != 0) {
        return -1;
    }
    std::puts("Port opened successfully");
    gw::io::SerialSettings settings;
    if (LineSettings(config, &settings) != 0) {
        return -1;
    }
    if (line_.Init(settings) != 0) {
        std::printf("\nERROR ! in Setting attributes");
        return -1;
    }
    // Computed after LineSettings has accepted the values, so the speed is nonzero and parity is 0
    // or 1 here.
    silence_us_ = gw::io::RtuFrameSilenceMicros(config.baudrate, config.databits,
                                                config.parity != 0, config.stopbits);
    std::printf("\nBaudRate = %d \nDatabits = %d \nStopBits = %d \nParity   = %d\n",
                config.baudrate, config.databits, config.stopbits, config.parity);
    return line_.Descriptor();
}

int GatewaySerial::ReadFrame(uint8_t* buffer, size_t capacity) {
    // Held through the wait for the first byte too, so an answer from another thread can be
    // delayed by an idle read.
    std::lock_guard<std::mutex> lock(mutex_);
    bool overlong = false;
    const int n = gw::io::ReadRtuFrame(line_.Descriptor(), buffer, capacity, kFrameWaitMs,
                                       silence_us_, &overlong);
    if (n < 0) {
        std::perror("read");
        return -1;
    }
    if (n > 0) {
        std::printf("Buffer recieved : ");
        for (int i = 0; i < n; ++i) {
            std::printf("%02X ", buffer[i]);
        }
        std::printf("\n");
    }
    // The result can exceed what the buffer holds: a capacity of 256 gives 257. Compare it with
    // the capacity before using it as a length; the dump above uses n for that reason.
    return overlong ? static_cast<int>(capacity) + 1 : n;
}

long GatewaySerial::WriteFrame(const uint8_t* frame, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    return line_.Write(frame, length);
}

}  // namespace gw::gateway
