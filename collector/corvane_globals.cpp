/*
 * Holds the collector's shared state, resets it and tells which sources are switched on. The reset
 * also wipes the configuration, so it has to run before the configuration is read and before other
 * threads start.
 */
#include "collector/corvane_types.h"

CorvaneMainStructure gCorvaneMainStructure;
std::atomic<uint8_t> gui8_WanStatus{0};
std::atomic<int32_t> gi32_SendRecordsFlag{0};

std::atomic<uint32_t> gui32_StoredRecordCount[6];

namespace {
SourceSendState g_send_state[kSourceCount];
}  // namespace

// Returns the live slot, not a copy; src must be below kSourceCount.
SourceSendState& SendStateOf(Source src) {
    return g_send_state[src];
}

void Initialize_GlobalVariables() {
    gCorvaneMainStructure = CorvaneMainStructure();
    // Takes references because atomics cannot be copied; each value is zeroed in turn, not all in
    // one step.
    const auto clear = [](auto&... values) { ((values = 0), ...); };
    for (SourceSendState& st : g_send_state)
        clear(st.Retry, st.NoRecords, st.FirstSent, st.Due, st.Released, st.LastSentTime,
              st.LastSentNum, st.FlagSetTime);
    gui8_WanStatus = 0;
    gi32_SendRecordsFlag = 0;
}

// Exactly 1 enables a source; a flag of 2 counts as off. RS485 flags 0, 0, 1, 0 give true at the
// third line.
bool SourceEnabled(const CorvaneMainStructure& s, Source src) {
    const CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    switch (src) {
        case Source::kAIO:
            return c.i32_DataSourcesEnableFlags[AIO] == 1;
        case Source::kDIO:
            return c.i32_DataSourcesEnableFlags[DIO] == 1;
        case Source::kTemperature:
            return c.i32_DataSourcesEnableFlags[TEMPERATURE] == 1;
        case Source::kRS485:
            for (int l = RS485Line1; l <= RS485Line4; ++l)
                if (c.i32_DataSourcesRS485EnableFlags[l] == 1)
                    return true;
            return false;
        case Source::kRS232:
            return c.i32_DataSourcesRS232EnableFlags[RS232Line1] == 1;
        case Source::kSNMP:
            return c.i32_DataSourcesSNMPEnableFlags[SNMPLine1] == 1;
        default:
            return false;
    }
}
