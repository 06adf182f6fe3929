#include "platform/gdi.h"
#include "platform/gdi_bits.h"
#include "platform/cdc.h"
