// LW::DefaultModalSession is declared with its base in ModalSession.h; this header is the name
// callers include for it.
#pragma once

#include "document/ModalSession.h"
