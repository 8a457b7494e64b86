/*
 * Storage for the pointer positions; static storage starts every coordinate at 0.
 */
#include "config/pointer.h"

int32_t g_MousePosX[kIODevices];
int32_t g_MousePosY[kIODevices];
