#pragma once

// The viewer's send-by-mail command (F8). The application registers it once
// at start.
void RegisterMailCommand();
