/*
 * Plays Modbus slaves whose tables live in memory, over TCP and over a serial line. Each simulator
 * runs one thread that obtains a whole request and passes it to ModbusDevice::Serve(), which logs
 * it and has libmodbus reply from the tables. For TCP libmodbus does the framing; for RTU, Run()
 * collects bytes and Dispatch() cuts them into requests and picks the device by slave id. The
 * device's mutex guards tables and log between that thread and the test. Stop() joins the thread
 * before it frees the context the thread uses.
 */
#include "tests/support/modbus_sim.h"

#include <gtest/gtest.h>
#include <modbus.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace gwtest {

namespace {
// One entry for each 16-bit protocol address, 0 to 65535.
constexpr int kTableSize = 65536;
}

ModbusDevice::ModbusDevice()
    : mapping_(modbus_mapping_new(kTableSize, kTableSize, kTableSize, kTableSize)) {}

ModbusDevice::~ModbusDevice() {
    modbus_mapping_free(mapping_);
}

void ModbusDevice::SetHolding(int address, uint16_t value) {
    SetHolding(address, std::vector<uint16_t>{value});
}

void ModbusDevice::SetHolding(int address, const std::vector<uint16_t>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The block is written under one lock, so a poll cannot see half of a value that spans two
    // registers. Values past the table's end are dropped: three values at 65534 fill 65534 and
    // 65535 only.
    for (size_t i = 0; i < values.size() && address + i < kTableSize; ++i) {
        mapping_->tab_registers[address + i] = values[i];
    }
}

uint16_t ModbusDevice::Holding(int address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shows client writes as well, since modbus_reply applies them to this same table.
    return mapping_->tab_registers[address];
}

void ModbusDevice::SetInput(int address, uint16_t value) {
    SetInput(address, std::vector<uint16_t>{value});
}

void ModbusDevice::SetInput(int address, const std::vector<uint16_t>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < values.size() && address + i < kTableSize; ++i) {
        mapping_->tab_input_registers[address + i] = values[i];
    }
}

void ModbusDevice::SetCoil(int address, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    mapping_->tab_bits[address] = on ? 1 : 0;
}

bool ModbusDevice::Coil(int address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mapping_->tab_bits[address] != 0;
}

void ModbusDevice::SetDiscrete(int address, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    mapping_->tab_input_bits[address] = on ? 1 : 0;
}

std::vector<ModbusRequest> ModbusDevice::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t ModbusDevice::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

void ModbusDevice::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

bool ModbusDevice::Serve(modbus_t* ctx, const uint8_t* request, int length, int header_length) {
    std::lock_guard<std::mutex> lock(mutex_);
    ModbusRequest r;
    // The slave id is the last header byte and the function code follows it. In the RTU request 11
    // 03 00 6B 00 03 (hex, header length 1) that gives slave 17, function 3, address 107 and count
    // 3.
    const uint8_t* pdu = request + header_length;
    r.slave = request[header_length - 1];
    r.function = pdu[0];
    // Function code, address and a second word take five bytes; a shorter request is logged with
    // address and count 0.
    if (length >= header_length + 5) {
        r.address = (pdu[1] << 8) | pdu[2];
        // Functions 5 and 6 carry the value to write where the others carry a count.
        r.count = (r.function == 5 || r.function == 6) ? 1 : ((pdu[3] << 8) | pdu[4]);
    }
    requests_.push_back(r);
    // Tested after logging, so a test can still prove that a silent device was asked.
    if (silent_)
        return false;
    modbus_reply(ctx, request, length, mapping_);
    return true;
}

// ---------------------------------------------------------------- TCP

ModbusTcpSim::~ModbusTcpSim() {
    Stop();
}

bool ModbusTcpSim::Start(int port) {
    ctx_ = modbus_new_tcp("127.0.0.1", port);
    if (ctx_ == nullptr) {
        ADD_FAILURE() << "modbus_new_tcp: " << modbus_strerror(errno);
        return false;
    }
    listen_fd_ = modbus_tcp_listen(ctx_, 16);
    if (listen_fd_ < 0) {
        ADD_FAILURE() << "Modbus TCP sim cannot listen on port " << port << ": "
                      << modbus_strerror(errno);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return false;
    }
    // Cleared before the thread starts; left true by an earlier Stop(), it would end Run() at
    // once.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ModbusTcpSim::Run() {
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int header = modbus_get_header_length(ctx_);
    while (!stopping_) {
        pollfd pfd{listen_fd_, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0)
            continue;
        // libmodbus takes the socket by pointer, so it gets a copy and listen_fd_ stays as Stop()
        // needs it.
        int s = listen_fd_;
        if (modbus_tcp_accept(ctx_, &s) < 0)
            continue;
        client_fd_ = modbus_get_socket(ctx_);
        ++connections_;
        // Stays with this client until it disconnects; others wait in the listen backlog
        // meanwhile. The 100 ms polls let an idle connection notice stopping_.
        while (!stopping_) {
            pollfd cfd{client_fd_, POLLIN, 0};
            const int ready = poll(&cfd, 1, 100);
            if (ready == 0)
                continue;
            if (ready < 0)
                break;
            const int rc = modbus_receive(ctx_, query);
            if (rc < 0)
                break;  // the client closed the connection
            if (rc == 0)
                continue;
            device_.Serve(ctx_, query, rc, header);
        }
        const int fd = client_fd_.exchange(-1);
        if (fd >= 0)
            close(fd);
        // The descriptor is closed by now and its number may be reused, so the context must not
        // keep it.
        modbus_set_socket(ctx_, -1);
    }
}

void ModbusTcpSim::Stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        listen_fd_ = -1;
    }
    if (ctx_ != nullptr) {
        modbus_free(ctx_);
        ctx_ = nullptr;
    }
}

// ---------------------------------------------------------------- RTU

uint16_t ModbusCrc16(const uint8_t* data, size_t length) {
    // Bits are taken lowest first. For a first byte 0x01 the register becomes 0xFFFE, then 0x7FFF
    // after one shift, then 0x3FFF ^ 0xA001 = 0x9FFE. No input bytes give 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

ModbusRtuSim::~ModbusRtuSim() {
    Stop();
}

ModbusDevice& ModbusRtuSim::Slave(int slave) {
    auto& device = slaves_[slave];
    if (!device)
        device = std::make_unique<ModbusDevice>();
    // The map owns the device through a pointer, so this reference stays valid when more slaves
    // are added.
    return *device;
}

bool ModbusRtuSim::Start(const std::string& device_path) {
    // The context only carries the RTU backend that sends the replies; the
    // requests are read and framed here.
    ctx_ = modbus_new_rtu(device_path.c_str(), 9600, 'N', 8, 1);
    if (ctx_ == nullptr || modbus_connect(ctx_) != 0) {
        ADD_FAILURE() << "Modbus RTU sim cannot open " << device_path << ": "
                      << modbus_strerror(errno);
        if (ctx_ != nullptr)
            modbus_free(ctx_);
        ctx_ = nullptr;
        return false;
    }
    // Borrowed from the context: modbus_close() closes it, and Stop() merely resets the number.
    fd_ = modbus_get_socket(ctx_);
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ModbusRtuSim::Run() {
    std::vector<uint8_t> buffer;
    uint8_t chunk[512];
    while (!stopping_) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0)
            continue;
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        // A read may bring part of a request or several at once; what Dispatch() cannot use yet
        // stays in `buffer` for the next round.
        buffer.insert(buffer.end(), chunk, chunk + n);
        Dispatch(buffer);
    }
}

// Takes every complete request off the front of `buffer`.
void ModbusRtuSim::Dispatch(std::vector<uint8_t>& buffer) {
    while (buffer.size() >= 4) {
        const int function = buffer[1];
        size_t length;
        switch (function) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
                // Slave, function, two bytes of address, two of count or value, and two of CRC.
                length = 8;
                break;
            case 15:
            case 16:
                // The data length is the seventh byte, so the size is unknown until that has come.
                if (buffer.size() < 7)
                    return;
                length = 9 + buffer[6];
                // Nine bytes surround the data: writing two registers carries 4 data bytes, 13 in
                // all.
                break;
            default:
                // Not a request this line carries: resynchronise on the next byte.
                ++bad_frames_;
                buffer.erase(buffer.begin());
                continue;
        }
        if (buffer.size() < length)
            return;
        // The CRC travels low byte first: 01 03 00 00 00 01 ends in 84 0A, read here as 0x0A84.
        const uint16_t crc = static_cast<uint16_t>(buffer[length - 2] | (buffer[length - 1] << 8));
        if (ModbusCrc16(buffer.data(), length - 2) != crc) {
            ++bad_frames_;
            // Dropping one byte, not the whole length, keeps a real request that may start inside
            // the bad bytes.
            buffer.erase(buffer.begin());
            continue;
        }
        const int slave = buffer[0];
        auto it = slaves_.find(slave);
        // A request for an id nobody added is removed without an answer and is not counted as a
        // bad frame.
        if (it != slaves_.end()) {
            // Sleeps in the only serving thread, so it holds up the other slaves on the line, and
            // Stop() as well.
            if (delay_ms_ > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
            // One context answers for all slaves, so it takes on the addressed id before each
            // reply.
            modbus_set_slave(ctx_, slave);
            it->second->Serve(ctx_, buffer.data(), static_cast<int>(length), 1);
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    }
}

void ModbusRtuSim::Stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (ctx_ != nullptr) {
        modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
        fd_ = -1;
    }
}

}  // namespace gwtest
