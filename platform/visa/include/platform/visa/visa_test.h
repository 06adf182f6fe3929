/* Discovery backend for tests, benchmarks and trials without hardware.
 *
 * viFindRsrc lists, besides the ports and devices found on the system, the
 * extra resources given here (entries separated by ';'). An entry may be an
 * alias "NAME=TARGET": it is listed as NAME and opened as TARGET, so that a
 * test can present e.g. "USB0::0x1209::0x0001::SN1::INSTR" that leads to the
 * fake instrument's "TCPIP0::127.0.2.9::5025::SOCKET".
 *
 * The same can be given without code through the environment:
 *   BRISOLT_VISA_RESOURCES="ASRL/dev/pts/7::INSTR;TCPIP0::127.0.0.2::5025::SOCKET"
 *   BRISOLT_VISA_ONLY_LISTED=1   (hide the system's own ports and devices)
 * A call of brisoltVisaSetTestResources replaces what the environment gives;
 * brisoltVisaSetTestResources(NULL, VI_TRUE) returns to the environment.
 */
#ifndef BRISOLT_PLATFORM_VISA_TEST_H
#define BRISOLT_PLATFORM_VISA_TEST_H

#include "platform/visa/visa.h"

#ifdef __cplusplus
extern "C" {
#endif

/* list may be NULL (no extra resources). includeSystem VI_FALSE hides the
 * system's serial ports and USB devices from discovery. */
void brisoltVisaSetTestResources(const char* list, ViBoolean includeSystem);

#ifdef __cplusplus
}
#endif

#endif
