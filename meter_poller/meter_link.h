// A meter's Modbus link: the link settings its device-file entry gives.
#pragma once

#include "io/modbus_link.h"
#include "meter_poller/send_params.h"

namespace gw::meter {

using io::BlockAddress;
using io::kMaxReadBits;
using io::kMaxReadRegisters;
using io::kModbusRtu;
using io::kModbusTcp;
using io::LinkFailure;
using io::ModbusContext;
using io::ModbusLinkSettings;
using io::NewRtuContext;
using io::OpenModbusLink;
using io::ParityLetter;
using io::ReadByFunctionCode;

// The serial line, the TCP address, the slave id and the TCP time-out of one
// meter.
ModbusLinkSettings LinkSettingsOf(const MeterConfig& meter);

}  // namespace gw::meter
