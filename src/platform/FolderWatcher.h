#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Watches one folder (not its sub-folders) for file-name changes: a file
// created, deleted or renamed. A thread of its own waits on the kernel's
// notification and calls the handler there, once per batch of changes.
class CFolderWatcher
{
public:
    CFolderWatcher();
    ~CFolderWatcher();
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

    // Stops a running watch, then watches the folder. False when the folder
    // cannot be watched; nothing runs then.
    bool Start(const QString& folder, std::function<void()> onChange);
    // Ends the watch and waits until the thread has finished. Safe to call
    // when nothing runs.
    void Stop();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
