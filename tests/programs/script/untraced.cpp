// Linked into script_untraced alone: the program `script` with its trace
// switched off before it starts, for the test that runs the kept scripts
// with the trace on and off.
#include "engine/vm/trace_log.h"

namespace {

const bool kTraceOff = [] {
    Trace().SetEnabled(false);
    return true;
}();

}  // namespace
