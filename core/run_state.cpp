/*
 * Keeps one process-wide RunState and hands it out by reference, so callers change it in place.
 */
#include "core/run_state.h"

namespace fw {

namespace {
RunState g_runState;
}

RunState& Run() { return g_runState; }

} // namespace fw
