/*
 * Loads the serial line settings and the table of TCP servers, which is indexed by slave id.
 * ReadGatewayConfig runs the serial reader, then the TCP reader, and stops at the first file that
 * cannot be read. The TCP reader first fills the table from the client blocks and then checks the
 * filled entries; a clientPort of -1 marks an entry as unconfigured throughout. InitPortConfigs
 * has to run before the readers, because a missing key leaves its field as it was.
 */
#include "modbus_gateway/gateway_config.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>

#include "common/config_checks.h"
#include "common/config_reader.h"
#include "common/root_path.h"
#include "modbus_gateway/gateway_log.h"

namespace gw::gateway {

namespace {

constexpr const char* kDaemon = "tarnlyd";

std::string Key(const char* base, int32_t n) {
    return base + std::to_string(n);
}

}  // namespace

void InitPortConfigs(SerialPortConfig& serial, TcpPortConfig& tcp) {
    serial = SerialPortConfig();
    tcp.adressFamily.clear();
    tcp.noOfRetries = 0;
    tcp.delayBetweenConnectionRequest = 0;
    tcp.inactivityTimeout = 0;
    tcp.maxNumberOfThreads = 0;
    tcp.noOfClients = 0;
    // The port must go back to -1 and not to 0: port 0 would pass for a configured slave id, both
    // in the check below and in the daemon.
    for (TcpClientConfig& client : tcp.clients) {
        client = TcpClientConfig();  // sockfd -1, clientPort -1
    }
}

bool ResolveClientIp(const std::string& clientIP, struct in_addr* address) {
    // Only the first three characters count, so "ANY" and "ANYTHING" both match. An empty or
    // shorter text does not match and is then turned down by inet_pton.
    if (clientIP.compare(0, 3, "ANY") == 0) {
        address->s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, clientIP.c_str(), address) == 1;
}

int ReadSerialPortConfig(SerialPortConfig& serial, const std::string& path) {
    gw::ConfigReader cfg;
    if (!cfg.Load(path)) {
        gw::ReportUnreadableFile(kDaemon, path, "the gateway ends: it has no serial line");
        return -1;
    }
    cfg.String("SerialPort", &serial.serialPort);
    cfg.Int("Baudrate", &serial.baudrate);
    cfg.Int("Parity", &serial.parity);
    cfg.Int("Databits", &serial.databits);
    cfg.Int("Stopbits", &serial.stopbits);
    gw::ReportMissingKeys(kDaemon, cfg);
    return 0;
}

int ReadTcpPortConfig(TcpPortConfig& tcp, const std::string& path) {
    gw::ConfigReader cfg;
    if (!cfg.Load(path)) {
        gw::ReportUnreadableFile(kDaemon, path,
                                 "the gateway ends: it has no TCP server for any slave id");
        return -1;
    }
    cfg.String("AdressFamily", &tcp.adressFamily);
    cfg.Int("NoOfRetries", &tcp.noOfRetries);
    cfg.Int("DelayBetweenConnectionRequest", &tcp.delayBetweenConnectionRequest);
    cfg.Int("InactivityTimeout", &tcp.inactivityTimeout);
    int32_t level = 0;
    const bool has_level = cfg.Int("LogLevel", &level);
    // The level goes through a local so that a missing key leaves g_logLevel at its present value
    // instead of setting it to 0.
    if (has_level) {
        g_logLevel = level;
    }
    if (cfg.Int("noOfClients", &tcp.noOfClients)) {
        // Doubled in 64 bits because a large count would overflow 32: 2000000000 becomes
        // 4000000000 and is then cut to the cap. A count of -3 gives -6 and so 0.
        const int64_t wanted = 2 * static_cast<int64_t>(tcp.noOfClients);
        tcp.maxNumberOfThreads = static_cast<int32_t>(
            wanted < 0 ? 0 : (wanted > kMaxThreadsCap ? kMaxThreadsCap : wanted));
        std::printf("sTCPPortConfig_t->maxNumberOfThreads = %d\n", tcp.maxNumberOfThreads);
    }
    // n is the number of the block in the file, not the slave id; a count of 0 or less reads no
    // block.
    for (int32_t n = 1; n <= tcp.noOfClients; ++n) {
        int32_t slave = 0;
        if (!cfg.Int(Key("SlaveID", n), &slave)) {
            continue;
        }
        // The slave id becomes the table index below, so this check has to come first.
        if (slave < 0 || slave >= kClientTableSize) {
            std::printf("SlaveID%d = %d is outside 0-255: client block %d skipped\n", n, slave, n);
            continue;
        }
        // Two blocks with the same SlaveID share one entry: the later one overwrites the keys it
        // has, and the earlier one's values remain for those it lacks.
        TcpClientConfig& client = tcp.clients[static_cast<size_t>(slave)];
        client.slaveID = slave;
        cfg.String(Key("clientIP", n), &client.clientIP);
        cfg.Int(Key("clientPort", n), &client.clientPort);
        cfg.Int(Key("ResponseWaitTime", n), &client.responseWaitTime);
        cfg.Int(Key("ConnectionTimeout", n), &client.connectionTimeout);
    }
    // A server address that cannot be taken as written is never guessed: the
    // slave id stays without a server rather than reaching another one.
    for (TcpClientConfig& client : tcp.clients) {
        // Covers both unused slave ids and blocks without a clientPort, whose clientIP is then not
        // looked at.
        if (client.clientPort == -1) {
            continue;
        }
        if (!ResolveClientIp(client.clientIP, &client.address)) {
            std::printf(
                "clientIP '%s' of Slave ID %d is not an IPv4 address: Slave ID %d left "
                "unconfigured\n",
                client.clientIP.c_str(), client.slaveID, client.slaveID);
            client.clientPort = -1;
        } else if (client.clientPort < 0 || client.clientPort > 65535) {
            std::printf(
                "clientPort %d of Slave ID %d is not a TCP port: Slave ID %d left "
                "unconfigured\n",
                client.clientPort, client.slaveID, client.slaveID);
            // Ports such as -2 or 70000 end here, while 0 is accepted. Resetting to -1 makes the
            // entry look as if it had never been configured.
            client.clientPort = -1;
        }
    }
    std::string consequence;
    for (const std::string& key : cfg.MissingKeys()) {
        // The lengths 7 and 10 are those of the two prefixes, so numbered keys such as "SlaveID3"
        // match. One such key is enough to set the text.
        if (key.compare(0, 7, "SlaveID") == 0 || key.compare(0, 10, "clientPort") == 0) {
            consequence =
                "those settings stay empty or 0, and a client block without its SlaveID or "
                "clientPort serves no slave id";
        }
    }
    // LogLevel is named apart because it keeps its value when missing, which the line printed
    // below says.
    gw::ReportMissingKeys(kDaemon, cfg, consequence, {"LogLevel"});
    if (!has_level) {
        std::printf("%s: %s has no LogLevel; the log level stays %d\n", kDaemon,
                    ::WhereLooked(path).c_str(), g_logLevel.load());
    }
    bool any = false;
    for (const TcpClientConfig& client : tcp.clients) {
        any = any || client.clientPort != -1;
    }
    // An empty table is reported but is no failure: the function still returns 0 and the gateway
    // goes on to start.
    if (!any) {
        std::printf("%s: %s configures no slave id with a TCP server; no query is answered\n",
                    kDaemon, ::WhereLooked(path).c_str());
    }
    std::puts("Reading Done Successfully");
    return 0;
}

int ReadGatewayConfig(SerialPortConfig& serial, TcpPortConfig& tcp) {
    // When this fails the TCP file is not read at all, so the log level stays unchanged too.
    if (ReadSerialPortConfig(serial, kSerialPortConfigPath) == -1) {
        return -1;
    }
    if (ReadTcpPortConfig(tcp, kTcpPortConfigPath) == -1) {
        return -1;
    }
    return 0;
}

}  // namespace gw::gateway
