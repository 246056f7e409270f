// The gateway's two libconfig files in /root/tarnlyd/etc/config/:
// SerialPortConfig.cfg (the master's serial line) and TcpPortConfig.cfg (the
// TCP side, the log level and the client blocks that map each slave id to
// one Modbus TCP server). Read once at start; a change needs a restart.
#pragma once

#include <string>

#include "modbus_gateway/gateway_types.h"

namespace gw::gateway {

constexpr const char* kSerialPortConfigPath = "/root/tarnlyd/etc/config/SerialPortConfig.cfg";
constexpr const char* kTcpPortConfigPath = "/root/tarnlyd/etc/config/TcpPortConfig.cfg";

// init_port_configs: every field zero, every client entry unconfigured
// (sockfd -1, clientPort -1).
void InitPortConfigs(SerialPortConfig& serial, TcpPortConfig& tcp);

// read_serial_port_config: 0, or -1 when the file cannot be read (libconfig's
// "%s:%d - %s\n" on standard error). A missing key leaves its field.
int ReadSerialPortConfig(SerialPortConfig& serial, const std::string& path);

// read_tcp_port_config: 0 or -1 as above. Sets g_logLevel from LogLevel.
// A client block whose SlaveID is outside 0-255 is skipped, and a slave id
// whose clientIP is neither "ANY..." nor an IPv4 address, or whose port is
// outside 0-65535, stays unconfigured; each is reported on standard output.
// maxNumberOfThreads is 2 x noOfClients, at most kMaxThreadsCap.
int ReadTcpPortConfig(TcpPortConfig& tcp, const std::string& path);

// read_gateway_config: both files from their fixed paths; -1 when either
// cannot be read.
int ReadGatewayConfig(SerialPortConfig& serial, TcpPortConfig& tcp);

// The server address of a clientIP: 0.0.0.0 (the local host) when its first
// three characters are "ANY", else the dotted IPv4 address. False when it is
// neither.
bool ResolveClientIp(const std::string& clientIP, struct in_addr* address);

}  // namespace gw::gateway
