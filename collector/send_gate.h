// The send gate gi32_SendRecordsFlag: the send thread starts a pass only
// while it is 1. The message callback closes it while a record is inserted
// and opens it at the end of every handled message; the readers of the
// polled sources close it after every completed read, and those of DIO and
// Temperature after a publish, so that the next pass follows the next MQTT
// message.
//
// A message handled while a pass runs has already opened the gate for the
// pass after it (an acknowledgement that released a source among them). A
// close by a reader of that same pass must not undo it: the released source
// would then wait for a message that may never come. So every opening is
// counted, a pass notes the count when it tests the gate, and a reader's
// close takes effect only when the gate has not been opened since.
#pragma once

#include <cstdint>

// The end of a handled message (or of a record insert): the gate is 1.
void OpenSendGate();

// A record is being inserted: the gate is 0 until OpenSendGate.
void CloseSendGateForInsert();

// The top of a pass: true when the gate is 1. The pass's readers close the
// gate against the openings counted here.
bool SendGateOpenForPass();

// A reader's close after its read or publish: the gate becomes 0 unless a
// message has opened it since the current pass tested it.
void CloseSendGateAfterRead();

// The gate to 0 with the count of openings cleared (start-up).
void ResetSendGate();
