#pragma once

class CViewerContext;

// The viewer's send-by-mail command (F8); true when the mail was handed on.
bool SendByMail(CViewerContext& view);
