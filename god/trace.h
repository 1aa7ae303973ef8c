// The per-frame state trace (KN_TRACE=file), a test aid.
#pragma once

// One line for this pass of the frame loop; nothing without KN_TRACE.
void TraceFrame();
