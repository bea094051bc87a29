/*
 * Holds one unowned host pointer; replacing it deletes nothing.
 */
#include "tutor/TutorHost.h"

namespace {
TutorHost* g_tutorHost = nullptr;
} // namespace

TutorHost* GetTutorHost()
{
    return g_tutorHost;
}

void SetTutorHost(TutorHost* host)
{
    g_tutorHost = host;
}
