/*
 * Copies one meter's serial, TCP and slave settings from its device-file entry into the settings a
 * Modbus link is opened with, without checking any of them.
 */
#include "meter_poller/meter_link.h"

namespace gw::meter {

ModbusLinkSettings LinkSettingsOf(const MeterConfig& meter) {
    ModbusLinkSettings link;
    link.comm_type = meter.i32_ModbusCommType;
    link.serial_port = meter.i8_SerialPort;
    link.baud_rate = meter.Baudrate;
    link.parity = meter.Parity;
    link.data_bits = meter.Databits;
    link.stop_bits = meter.Stopbits;
    link.ip = meter.i8_ModbusCommIP;
    link.port = meter.i32_ModbusCommPort;
    link.slave_id = meter.SlaveID;
    link.tcp_timeout_s = meter.i32CommTimeout;
    return link;
}

}  // namespace gw::meter
