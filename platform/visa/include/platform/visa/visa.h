/* Instrument I/O library: the subset of the VISA interface the link uses.
 *
 * Resources:
 *   TCPIP[board]::host::port::SOCKET        raw TCP socket (TCP_NODELAY)
 *   ASRL[n]::INSTR                          serial port /dev/ttyS(n-1)
 *   ASRL/dev/<name>::INSTR                  serial port by device path
 *   USB[board]::vid::pid::serial[::intf]::INSTR
 *                                           USBTMC device over libusb-1.0
 *                                           (vid/pid decimal or 0x-hex)
 * Serial ports are opened raw, 115200 baud, 8 data bits, no parity, one stop
 * bit. Every read and write is bounded by the session's VI_ATTR_TMO_VALUE.
 *
 * A USB device without a serial-number string is named by its bus and port
 * path in the serial field ("USB0::0x1209::0x0001::1-2.4::INSTR").
 * Test and bench hook (see visa_test.h): extra resources for discovery.
 */
// Rules: the VISA C API (`platform/visa/visa.h`).
// Resources:
//   - `TCPIP[n]::host::port::SOCKET`: bounded non-blocking connect,
//     `TCP_NODELAY`.
//   - `ASRL[n]::INSTR` (`/dev/ttyS(n-1)`) and `ASRL/dev/...::INSTR`: raw 115200
//     8N1; only ports with a device behind them are listed.
//   - `USB[n]::vid::pid::serial[::intf]::INSTR`: USBTMC over libusb, the kernel
//     driver detached while open, the framing in pure functions (`usbtmc.h`).
//     A device without a serial-number string is named by its bus and port
//     path, `...::1-2.4::INSTR`.
// What holds:
//   - Every read and write is bounded by the session time-out.
//   - `brisoltVisaInterrupt` (an extension) ends a read or write waiting on one
//     session from another thread (an event descriptor polled beside the port,
//     a socket shutdown for a blocked `recv`, 100 ms slices of a USB
//     transfer), and every later one, with `VI_ERROR_ABORT`.
//   - USBTMC recovery (`usbtmc::Link`): at open GET_CAPABILITIES (the
//     termination character is asked only of a device that has it),
//     INITIATE_CLEAR / CHECK_CLEAR_STATUS with the read-out of what the device
//     holds, then a clear of both bulk halts. After a failed read
//     INITIATE_ABORT_BULK_IN / CHECK_ABORT_BULK_IN_STATUS with the read-out;
//     after a failed write INITIATE_ABORT_BULK_OUT /
//     CHECK_ABORT_BULK_OUT_STATUS and a clear of the bulk-out halt. At most 50
//     status checks 10 ms apart, 1 MiB read out; every step traced
//     (`USB:`/`USBTMC:` lines, stderr under `BRISOLT_DEBUG_TRACE`).
//   - Test-only discovery backend: `brisoltVisaSetTestResources` or
//     `BRISOLT_VISA_RESOURCES="A;B;NAME=TARGET"` (+
//     `BRISOLT_VISA_ONLY_LISTED=1`); an alias session keeps its listed name and
//     reports its target's `VI_ATTR_INTF_TYPE`.
#ifndef BRISOLT_PLATFORM_VISA_H
#define BRISOLT_PLATFORM_VISA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t ViByte;
typedef ViByte* ViPByte;
typedef ViByte* ViBuf;
typedef ViByte* ViPBuf;
typedef const ViByte* ViConstBuf;
typedef char ViChar;
typedef ViChar* ViPChar;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef int16_t ViInt16;
typedef uint16_t ViUInt16;
typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef ViUInt32* ViPUInt32;
typedef ViUInt16 ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViSession* ViPSession;
typedef ViObject ViFindList;
typedef ViFindList* ViPFindList;
typedef ViUInt32 ViAttr;
typedef uint64_t ViAttrState;
typedef void* ViPAttrState;
typedef ViUInt32 ViAccessMode;

/* C++ sees the typed constants through static_cast. */
#ifdef __cplusplus
#define VI_CONST_(type, value) static_cast<type>(value)
#else
#define VI_CONST_(type, value) ((type)(value))
#endif

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0
#define VI_NO_LOCK 0
#define VI_FIND_BUFLEN 256
#define VI_TMO_IMMEDIATE 0
#define VI_TMO_INFINITE 0xFFFFFFFFu

/* Completion and error codes (negative values are errors). */
#define VI_SUCCESS VI_CONST_(ViStatus, 0)
#define VI_SUCCESS_TERM_CHAR VI_CONST_(ViStatus, 0x3FFF0005)
#define VI_SUCCESS_MAX_CNT VI_CONST_(ViStatus, 0x3FFF0006)
#define VI_WARN_NSUP_ATTR_STATE VI_CONST_(ViStatus, 0x3FFF0084)
#define VI_ERROR_SYSTEM_ERROR VI_CONST_(ViStatus, 0xBFFF0000u)
#define VI_ERROR_INV_OBJECT VI_CONST_(ViStatus, 0xBFFF000Eu)
#define VI_ERROR_RSRC_LOCKED VI_CONST_(ViStatus, 0xBFFF000Fu)
#define VI_ERROR_INV_EXPR VI_CONST_(ViStatus, 0xBFFF0010u)
#define VI_ERROR_RSRC_NFOUND VI_CONST_(ViStatus, 0xBFFF0011u)
#define VI_ERROR_INV_RSRC_NAME VI_CONST_(ViStatus, 0xBFFF0012u)
#define VI_ERROR_INV_ACC_MODE VI_CONST_(ViStatus, 0xBFFF0013u)
#define VI_ERROR_TMO VI_CONST_(ViStatus, 0xBFFF0015u)
#define VI_ERROR_NSUP_ATTR VI_CONST_(ViStatus, 0xBFFF001Du)
#define VI_ERROR_NSUP_ATTR_STATE VI_CONST_(ViStatus, 0xBFFF001Eu)
#define VI_ERROR_ATTR_READONLY VI_CONST_(ViStatus, 0xBFFF001Fu)
#define VI_ERROR_ALLOC VI_CONST_(ViStatus, 0xBFFF003Cu)
#define VI_ERROR_IO VI_CONST_(ViStatus, 0xBFFF003Eu)
#define VI_ERROR_NSUP_OPER VI_CONST_(ViStatus, 0xBFFF0067u)
#define VI_ERROR_USER_BUF VI_CONST_(ViStatus, 0xBFFF0071u)
#define VI_ERROR_ABORT VI_CONST_(ViStatus, 0xBFFF0072u)
#define VI_ERROR_CONN_LOST VI_CONST_(ViStatus, 0xBFFF00A6u)

/* Attributes. */
#define VI_ATTR_RSRC_NAME VI_CONST_(ViAttr, 0xBFFF0002u)
#define VI_ATTR_SEND_END_EN VI_CONST_(ViAttr, 0x3FFF0016u)
#define VI_ATTR_TERMCHAR VI_CONST_(ViAttr, 0x3FFF0018u)
#define VI_ATTR_TMO_VALUE VI_CONST_(ViAttr, 0x3FFF001Au)
#define VI_ATTR_ASRL_BAUD VI_CONST_(ViAttr, 0x3FFF0021u)
#define VI_ATTR_TERMCHAR_EN VI_CONST_(ViAttr, 0x3FFF0038u)
#define VI_ATTR_INTF_TYPE VI_CONST_(ViAttr, 0x3FFF0171u)

/* Interface types (VI_ATTR_INTF_TYPE). */
#define VI_INTF_ASRL 4
#define VI_INTF_USB 7
#define VI_INTF_TCPIP 6

ViStatus viOpenDefaultRM(ViPSession vi);
ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]);
ViStatus viFindNext(ViFindList vi, ViChar desc[]);
ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);
ViStatus viClose(ViObject vi);
ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
/* attrValue points to a ViUInt32 for numeric attributes, ViBoolean for the
 * *_EN ones, ViByte for VI_ATTR_TERMCHAR, ViChar[256] for VI_ATTR_RSRC_NAME. */
ViStatus viGetAttribute(ViObject vi, ViAttr attrName, ViPAttrState attrValue);
ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);

/* Extension of this library: ends a read or write in progress on the
 * instrument session `vi` (from any thread, at once: it does not wait for
 * the operation) and makes every later read and write of that session fail
 * with VI_ERROR_ABORT until it is closed. Other sessions are not touched.
 * For a program that closes while its instrument is silent. */
ViStatus brisoltVisaInterrupt(ViSession vi);

#ifdef __cplusplus
}
#endif

#endif
