/*
 * Empty definitions of three setup reads; ReadSetupNormal always returns 0.
 */
#include "scope/product_klx300.h"

void CProductKLX300::ReadSetupAll() {}

int CProductKLX300::ReadSetupNormal() { return 0; }

void CProductKLX300::ReadDDSSetup() {}
