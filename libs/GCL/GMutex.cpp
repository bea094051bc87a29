/*
 * Turns the flag into the starting count; waiting and releasing are inherited.
 */
#include "libs/GCL/GMutex.h"

GMutex::GMutex(bool initiallyFree) : GSemaphore(initiallyFree ? 1 : 0, 1)
{
}
