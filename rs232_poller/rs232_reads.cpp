/*
 * Polls one serial device and turns the outcome into a text record. ReadRS232Meter repeats
 * ReadRS232Registers until an attempt succeeds or the retries run out, then passes the result
 * through DataText and BuildRS232Record and hands one record to `publish`, whether the read worked
 * or not. Retries are nested: an attempt opens the line, may send the same request several times,
 * and closes the line again before it returns. The caller must pass a device number that exists in
 * the configuration, as it is used directly as an index.
 */
#include "rs232_poller/rs232_reads.h"

#include <cstdio>

#include "common/time_utils.h"
#include "io/modbus_rtu_frame.h"

namespace gw::rs232 {

namespace {

// An attempt without a valid answer pauses before each of five reads and between the exchanges: 5
// x 500 + 4 x 500 = 4500 ms, on top of the time spent in the reads.
constexpr int kExchanges = 5;
constexpr uint32_t kExchangePauseMs = 500;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Serves the printout alone: the raw parity number goes to the serial settings, and '?' does not
// stop the read.
char ParityChar(uint8_t parity) {
    switch (parity) {
        case 0:
            return 'N';
        case 1:
            return 'O';
        case 2:
            return 'E';
        default:
            return '?';
    }
}

}  // namespace

std::string DataText(bool ok, const RS232Device& device, const records::IoFixedPacketConfig& fp,
                     const std::vector<uint8_t>& data) {
    std::string text = Quoted(ok ? "255" : "0") + "," +
                       Quoted(std::to_string(device.StartRegister)) + "," +
                       Quoted(std::to_string(device.i32_FunctionalCode)) + "," +
                       Quoted(std::to_string(device.i32_NumberOfRegisters)) + "," +
                       Quoted(fp.Registerstartmark) + ",\"";
    // A failed read has no bytes to count, so the length comes from the configured registers: 2
    // registers give 4 placeholders, the same number of items as a good read of that device.
    const size_t count = ok ? data.size() : 2u * device.i32_NumberOfRegisters;
    for (size_t i = 0; i < count; ++i) {
        // The separator goes before every item but the first, so the text has no trailing '-'.
        if (i > 0)
            text += '-';
        if (ok) {
            // A byte needs at most two digits and the terminator. "%X" writes no leading zero:
            // 0x0A becomes "A" and 0x00 becomes "0".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%X", data[i]);
            text += hex;
        } else {
            text += fp.FailureDataCharacter;
        }
    }
    // Ends with a comma on purpose: BuildRS232Record appends the quoted stamp directly after this
    // text.
    text += "\"," + Quoted(fp.Registerendmark) + ",";
    return text;
}

std::string BuildRS232Record(const RecordHeader& header, const RS232Device& device,
                             const records::IoFixedPacketConfig& fp, const std::string& data_text,
                             const std::string& stamp) {
    std::string record = std::to_string(header.device_number);
    // The optional field brings its own leading comma, so leaving it out does not leave an empty
    // field behind the device number.
    if (fp.SiteIDEnable == 1)
        record += "," + Quoted(fp.SiteID);
    record += "," + std::to_string(header.record_type) + ",";
    record += std::to_string(header.req_id) + "," + std::to_string(header.interface_id) + "," +
              std::to_string(device.MeterID) + ",";
    record += Quoted(device.i8_Model) + ",";
    record += std::to_string(device.EnergyMeterType) + "," + std::to_string(device.SlaveID) + ",";
    record += data_text;
    record += Quoted(stamp) + "," + Quoted("00") + "," + Quoted("00:00:00");
    return record;
}

int ReadRS232Registers(io::SerialLine& line, const RS232Device& d, int n,
                       std::vector<uint8_t>& data) {
    std::printf("Parity after check = %c\n", ParityChar(d.Parity));
    std::printf("Serial_port : %s\n", d.i8_SerialPort.c_str());
    std::printf("SerialPort length = %zu\n", d.i8_SerialPort.size());
    std::printf("EnergyMeterType_%d = %d\n", n, d.EnergyMeterType);
    std::printf("Model_%d = %s\n", n, d.i8_Model.c_str());
    std::printf("Baudrate_%d = %d\n", n, d.Baudrate);
    std::printf("Parity_%d = %d\n", n, d.Parity);
    std::printf("Databits_%d = %d\n", n, d.Databits);
    std::printf("Stopbits_%d = %d\n", n, d.Stopbits);
    std::printf("StartRegister_%d = %d\n", n, d.StartRegister);
    std::printf("NumberOfRegisters_%d = %d\n", n, d.i32_NumberOfRegisters);
    std::printf("SlaveID_%d = %d\n", n, d.SlaveID);

    // Built once and sent unchanged in every exchange, since the device and the registers asked
    // for do not vary within an attempt.
    uint8_t request[io::kReadRequestLength];
    io::BuildModbusReadRequest(d.SlaveID, d.i32_FunctionalCode, d.StartRegister,
                               d.i32_NumberOfRegisters, request);
    std::printf("Command to be Sent : ");
    io::PrintHexBytes(request, sizeof request);

    // A failed open returns without Close. Once the line is open, each way out of this function
    // closes it, so the next attempt starts with a fresh Open.
    if (line.Open(d.i8_SerialPort) != 0) {
        std::printf("\n Port %s Open Failed\n", d.i8_SerialPort.c_str());
        return -1;
    }
    std::printf("\n Port %s Open Success\n", d.i8_SerialPort.c_str());
    // In SerialSettings' order: baud rate, flow control, parity, data bits,
    // stop bits, read time-out.
    const io::SerialSettings settings{d.Baudrate, d.FlowControl, d.Parity,
                                      d.Databits, d.Stopbits,    d.Delay};
    if (line.Init(settings) != 0) {
        std::printf("\n\n PORT %s INITIALIZATION FAILED\n", d.i8_SerialPort.c_str());
        line.Close();
        return -1;
    }
    std::printf(
        "\n\n PORT %s INITIALIZATION "
        "SUCCESSFUL\nbaudrate=%d\nparity=%d\ndatabits=%d\nstopbits=%d\n",
        d.i8_SerialPort.c_str(), d.Baudrate, d.Parity, d.Databits, d.Stopbits);

    // The answer's full length follows from the register count. It sizes the buffer and is also
    // the number of bytes asked of Read, so a read cannot run past the buffer.
    const size_t expected = io::ReadAnswerLength(d.i32_NumberOfRegisters);
    std::vector<uint8_t> answer(expected);
    int result = -1;
    for (int k = 1; k <= kExchanges; ++k) {
        std::printf("\ncount_1 = %d\n", k);
        // A failed write is printed but does not cut the exchange short: the pause and the read
        // follow all the same, and the answer check decides.
        const long written = line.Write(request, sizeof request);
        if (written > 0) {
            std::printf(" Command sent = ");
            io::PrintHexBytes(request, sizeof request);
            std::printf(" Write bytes = %ld\n", written);
        } else {
            std::puts(" WRITE FAILED");
        }
        std::printf("Expt_bytes : %zu\n", expected);
        // Clears what an earlier exchange left, so that old bytes cannot sit behind a shorter new
        // answer.
        std::fill(answer.begin(), answer.end(), 0);
        std::printf("count_2 = %d\n", k);
        // Gives the device time to answer before the line is read.
        SleepInMilliSecond(kExchangePauseMs);
        const int got = line.Read(answer.data(), expected);
        std::printf(" Data returned = %d\n", got);
        // Zero or a negative count leaves nothing to check, and the loop goes on to the next
        // exchange.
        if (got > 0) {
            std::printf(" Data ret = %d\n", got);
            std::printf(" Data Read = ");
            io::PrintHexBytes(answer.data(), static_cast<size_t>(got));
            // Only an answer of this slave to this request counts: its CRC,
            // address, function code and byte count must all match.
            const io::AnswerCheck check =
                io::CheckReadAnswer(answer.data(), static_cast<size_t>(got), d.SlaveID,
                                    d.i32_FunctionalCode, d.i32_NumberOfRegisters);
            if (check == io::AnswerCheck::kOk) {
                result = got;
                break;
            }
            std::printf(" Read Failed: %s\n", io::AnswerCheckText(check));
        }
        // No pause after the last exchange: ReadRS232Meter makes its own after a failed attempt.
        if (k < kExchanges)
            SleepInMilliSecond(kExchangePauseMs);
    }
    // `data` is written here and nowhere else in the function, so a failed attempt leaves the
    // caller's vector untouched.
    if (result > 0) {
        std::printf("Energy Meter must return = %zu registers\n", expected);
        std::printf("Return value from meter = %d registers\n", result);
        // Drops the address, function code and byte count in front and the two CRC bytes behind.
        // For 2 registers the answer has 9 bytes, and positions 3 to 6 are kept, 4 data bytes.
        data.assign(answer.begin() + 3, answer.begin() + static_cast<long>(expected) - 2);
        for (size_t i = 0; i < data.size(); ++i) {
            // The printed index is the byte's place in the whole answer, so the first data byte
            // shows as 3.
            std::printf("gi8_TempRegValToHold[%zu]=%d (0x%X)\n", i + 3, data[i], data[i]);
        }
    }
    line.Close();
    return result;
}

void ReadRS232Meter(io::SerialLine& line, const LorrickParams& params, const RecordHeader& header,
                    const std::function<void(const std::string&)>& publish) {
    const int n = header.device_number;
    const RS232Device& device = params.Port.Devices[n - 1];
    // Taken once before the first attempt: the record carries the time the reading began, even if
    // a later retry succeeded.
    const std::string stamp = NowYearFirst(StampLines::kSuccess);
    std::printf("Current System TimeStamp = %s\n", stamp.c_str());
    const std::string stars(43, '*');
    std::printf("%s\n     Reading Energy Meter %d Data           \n%s\n", stars.c_str(), n,
                stars.c_str());
    std::vector<uint8_t> data;
    bool ok = false;
    // The setting counts attempts, not extra tries: 3 means three at most. With 0 or less no
    // attempt is made, and the failure record is published straight away.
    for (int32_t j = 0; j < params.Port.i32_MaxNoOfRetries; ++j) {
        std::printf("++++++++++++++Retry : %d  Meter : %d +++++++++++++++++\n", j, n);
        if (ReadRS232Registers(line, device, n, data) >= 0) {
            ok = true;
            break;
        }
        SleepInMilliSecond(kExchangePauseMs);
    }
    if (!ok) {
        std::printf("Failure: Fail To Read Energy Meter No: %d\n", n);
        std::printf(
            "sSendParams.RS232PortConfig.i32_FunctionalCode[sSendParams.MqttAppDataReqFields."
            "i32_MeterID-1]: %d\n",
            device.i32_FunctionalCode);
        std::printf(
            "sSendParams.RS232PortConfig.i32_NumberOfRegisters[sSendParams.MqttAppDataReqFields."
            "i32_MeterID-1]: %d\n",
            device.i32_NumberOfRegisters);
    }
    // After a failure `data` is still empty, and DataText does not look at it in that case.
    const std::string data_text = DataText(ok, device, params.FixedPacket, data);
    std::printf("gi8_SendRegVal=%s\n", data_text.c_str());
    std::printf(
        "\n\n\n *************************** Final data in Register = %s ********************* "
        "\n\n\n",
        data_text.c_str());
    std::printf("In PackDataToSend alarm flag: %d\n", header.record_type == kRecordAlarm ? 1 : 0);
    const std::string record =
        BuildRS232Record(header, device, params.FixedPacket, data_text, stamp);
    std::printf(
        "\n\n\n *************************** Prepared Data To Send = %s ********************* "
        "\n\n\n",
        record.c_str());
    // Called on this thread with the line already closed, once per call of this function.
    publish(record);
}

}  // namespace gw::rs232
