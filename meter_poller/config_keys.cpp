/*
 * Builds numbered setting names by joining the parts with underscores, as in "SlaveID_2" or
 * "StartRegister_2_1".
 */
#include "meter_poller/config_keys.h"

#include <cstdio>

namespace gw::meter {

std::string Key(const char* family, int n) {
    return std::string(family) + "_" + std::to_string(n);
}

std::string Key(const char* family, int n, int k) {
    return std::string(family) + "_" + std::to_string(n) + "_" + std::to_string(k);
}

}  // namespace gw::meter
