// Everything an integration test usually needs from the test support library.
#pragma once

#include "tests/support/board_paths.h"
#include "tests/support/broker.h"
#include "tests/support/command_output.h"
#include "tests/support/mqtt_capture.h"
#include "tests/support/netns.h"
#include "tests/support/process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/readiness.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"
