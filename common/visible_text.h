// Outside bytes made fit for a terminal and a log: a payload, a field of an
// event, anything a peer sent that is printed.
#pragma once

#include <cstddef>
#include <string>

namespace gw {

// How much of a received text (a payload, a topic, a peer's answer, a value
// taken from them) a daemon prints or logs: a whole request, command or event
// and more; a flood is cut.
constexpr size_t kShownReceivedChars = 600;

// `text` as it may be printed or logged: printable ASCII as it is, every other
// byte (a zero byte, a control byte, a byte above 0x7E) as \xNN; cut to
// `max_chars` characters of the original with "..." when longer.
std::string VisibleText(const std::string& text, size_t max_chars = std::string::npos);

}  // namespace gw
