/*
 * Passes the text unchanged to the trace in base.
 */
#include "viewer/ShownTextTrace.h"

#include "base/TextTrace.h"

void TraceShownText(const QString& text)
{
    TraceText(text);
}
