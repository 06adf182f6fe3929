// The serial-bus trigger modes, indexes 9 to 13 of the trigger container.
// UART, LIN and CAN watch one signal (single level); SPI and IIC a clock and a
// data line (two lines). Their settings are held by field
// (CTriggerMode::GetValue) with the defaults of their rows in the trigger
// table (trigger_params.cpp); indexed data bytes and mask flags refuse an
// index outside the table (false, nothing stored; -1 read).
#pragma once

#include <cstdint>

#include "scope/model/trigger/trigger_mode.h"

// SPI timeout limits (ns): 100 ns .. 1 s.
inline constexpr int64_t kSPITimeoutMin = 100;
inline constexpr int64_t kSPITimeoutMax = 1000000000LL;

// 9: idle level 0 high, 1 low; condition 0 start, 1 stop, 2 read data,
// 3 parity error, 4 communication error; baud; parity 0 none, 1 odd, 2 even;
// data bits, width code 0-3 for 5-8 bits; data; when (relation) 0 equal,
// 1 not equal, 2 greater, 3 less; auxiliary value (stored only).
using CTriggerModeUART = CTriggerModeOf<CTriggerModeSingleLevel, 9>;
// 10: idle level 0 high, 1 low; condition 0 interval field, 1 sync field,
// 2 identifier field, 3 data, 4 identifier, 5 identifier and data; baud;
// identifier; four data bytes and valid flags (data mask).
using CTriggerModeLIN = CTriggerModeOf<CTriggerModeSingleLevel, 10>;
// 11: idle level 0 low, 1 high; condition code 0-8; baud; identifier
// (64-bit); four data bytes and valid flags; auxiliary value (stored only).
using CTriggerModeCAN = CTriggerModeOf<CTriggerModeSingleLevel, 11>;
// 12: SCL (Source) and SDA sources, active line; clock slope 0 positive,
// 1 negative; data width 0-4 for 4, 8, 16, 24, 32 bits; data mask; data;
// timeout (Time) in ns.
using CTriggerModeSPI = CTriggerModeOf<CTriggerModeTwoLine, 12>;
// 13: SCL (Source) and SDA sources, active line; address; eight data bytes
// and flags; condition 0 start, 1 stop, 2 acknowledge lost, 3 address not
// acknowledged, 4 read data, 5 restart.
using CTriggerModeIIC = CTriggerModeOf<CTriggerModeTwoLine, 13>;
