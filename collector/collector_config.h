// The collector's configuration files, read once at start-up into
// CorvaneMainStructure: DataSourcesConfig.cfg, CorvaneGeneric.cfg,
// CorvaneMqtt.cfg, the collector's keys of FixedPacketConfig.cfg and
// SoftwareVersion.cfg (the per-database files are in db_config.h).
#pragma once

#include <string>

#include "collector/corvane_types.h"
#include "records/board_files.h"

// Board paths of the files.
using gw::records::kCorvaneGenericConfigPath;
using gw::records::kCorvaneMqttConfigPath;
using gw::records::kDataSourcesConfigPath;
using gw::records::kFixedPacketConfigPath;
constexpr const char* kSoftwareVersionConfigPath =
    "/root/SoftwareVersionComponent/etc/Config/SoftwareVersion.cfg";

// Each reader: 0, or -1 when the file cannot be parsed or a required key is
// missing. `path` is a board path (opened through RootPath()).
int ReadSourcesConfig(CorvaneMainStructure* s, const char* path);
int ReadGenericConfig(CorvaneMainStructure* s, const char* path);
int ReadTopicsConfig(CorvaneMainStructure* s, const char* path);
int ReadSiteIDCfg(CorvaneMainStructure* s, const char* path);
int ReadSoftwareVersionCfg(CorvaneMainStructure* s, const char* path);

// Reads every file in the fixed order; always 0. When DataSourcesConfig.cfg
// cannot be read nothing else is read.
int ReadConfig(CorvaneMainStructure* s);

// The main loop's pause when MainWhileLoopSleepInterval is 0 or not set.
constexpr int kMainLoopPauseFloorMs = 100;

// Start-up checks of the configuration read: a MainWhileLoopSleepInterval of 0
// takes kMainLoopPauseFloorMs (warned), a ring size of 0 for an enabled
// source disables that source's ring (reported), settings that make rows
// unmatchable or unselectable are warned about, and each enabled source
// whose column file does not name one column per value its standard record
// gives under the settings read is told (printed and logged): that none of
// its records can be stored, or, for an RS485, RS232 or SNMP column file
// with more columns, which of its records are. Returns the number of
// problems reported.
int CheckCorvaneConfig(CorvaneMainStructure* s);
