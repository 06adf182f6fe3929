/*
 * An empty definition of the product's queued-settings send; calling it does nothing.
 */
#include "scope/product_klx300.h"

void CProductKLX300::SendQueuedSettings() {}
