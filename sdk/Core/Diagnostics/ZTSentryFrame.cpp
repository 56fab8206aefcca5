/*
 * Writes a frame's four optional texts under their report keys; a fresh frame has only "function"
 * to give, with its placeholder.
 */
#include "Core/Diagnostics/ZTSentryFrame.h"

ZTSentryFrame::ZTSentryFrame() : function_("<redacted>") {}

zentari::platform::Map ZTSentryFrame::serialize()
{
    zentari::platform::Map dictionary;
    setIfPresent(dictionary, "symbol_addr", symbolAddress_);
    setIfPresent(dictionary, "function", function_);
    setIfPresent(dictionary, "package", package_);
    setIfPresent(dictionary, "instruction_addr", instructionAddress_);
    return dictionary;
}
